#pragma once
// The lookup tables of a decoding context: allocation, release and the builders that fill the
// tables whose content does not change from frame to frame. Only 32-bit pixels are served: the
// tables of other colour depths are never allocated.
#include <cstdint>

#include "decoder/InitDec.h"

// Entry counts.
constexpr int kQVectorTbl1Entries = 38175;
constexpr int kQVectorTbl1m4Entries = 32889;
constexpr int kExtraQVectEntries = 584;
constexpr int kBaseQVectors = 121;
// Offsets of the regions of q_vectortbl1.
constexpr int kQVec5BitBase = 726;
constexpr int kQVec4BitBase = 33494;
constexpr int kQVec3BitBase = 37590;
constexpr int kQVec2BitBase = 38102;
constexpr int kQVec1BitBase = 38166;
constexpr int kQVecZero = 38174;

// Sets every size field, clears the table pointers and stats, then allocates the context's own
// tables in their fixed order and attaches the shared q vector tables (AttachQVectors). Returns 0,
// or the code of the first failure (tables made so far stay set).
int AllocateTables(KYVDecodingContext* ctx);
// Releases every table present (detaches the shared ones) and clears its pointer.
void ReleaseTables(KYVDecodingContext* ctx);

// Displacement products, bit reversal and split increments (geometry must be set).
void BuildDisplacementTables(KYVDecodingContext* ctx);
void BuildSplitIncrements(KYVDecodingContext* ctx);
void BuildSpiral(KYVDecodingContext* ctx);
void BuildCodeLookupTables(KYVDecodingContext* ctx);
void BuildQBitTables(KYVDecodingContext* ctx);
// The q vector tables of a colour order (1: BGR) into q1, q1m4 and extra (of the context's sizes).
void BuildQVectorTables(int order, uint32_t* q1, uint32_t* q1m4, uint32_t* extra);
// Points the context's q vector tables (q_vectortbl1, q_vectortbl1m4, extraq_vect1; its sizes and
// colour order set) at the set its colour order shares with the other contexts alive, made now
// when it has none. Returns 0, -1 when the set cannot be made (the pointers stay null), or -10 for
// another colour depth than 32 bits, which cannot arise.
int AttachQVectors(KYVDecodingContext* ctx);
// Lets go of the context's shared set (released with its last user) and clears its pointers.
void DetachQVectors(KYVDecodingContext* ctx);

// The 121 base q vectors as three channel arrays.
void collect_indexed_qdata(int16_t a[kBaseQVectors], int16_t b[kBaseQVectors], int16_t c[kBaseQVectors]);
// Packs three channel offsets into a q vector. order 1 puts c lowest and a third; borrow makes the
// packed word add channel-wise as a plain integer.
uint32_t ComposeQVector32(int a, int b, int c, int order, int borrow);
