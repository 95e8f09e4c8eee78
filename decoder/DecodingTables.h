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

// Sets every size field, clears the table pointers and stats, then allocates the tables in their
// fixed order. Returns 0, or -1 at the first failed allocation (tables made so far stay set).
int AllocateTables(KYVDecodingContext* ctx);
// Releases every table present and clears its pointer.
void ReleaseTables(KYVDecodingContext* ctx);

// Displacement products, bit reversal and split increments (geometry must be set).
void BuildDisplacementTables(KYVDecodingContext* ctx);
void BuildSplitIncrements(KYVDecodingContext* ctx);
void BuildSpiral(KYVDecodingContext* ctx);
void BuildCodeLookupTables(KYVDecodingContext* ctx);
void BuildQBitTables(KYVDecodingContext* ctx);
// Returns 0 (other colour depths, which cannot arise, would give -10).
int BuildQVectors(KYVDecodingContext* ctx);
int BuildQVectorsFor32BitColors(KYVDecodingContext* ctx);

// The 121 base q vectors as three channel arrays.
void collect_indexed_qdata(int16_t a[kBaseQVectors], int16_t b[kBaseQVectors], int16_t c[kBaseQVectors]);
// Packs three channel offsets into a q vector. order 1 puts c lowest and a third; borrow makes the
// packed word add channel-wise as a plain integer.
uint32_t ComposeQVector32(int a, int b, int c, int order, int borrow);
