#pragma once
// Diagnostics of the procedural decoder: post-mortems of failed passes in
// the context's dump file, the classification of caught faults, result-code
// texts, and developer dumps (never called by the decoder itself).
#include <cstdint>
#include <cstdio>

#include "decoder/InitDec.h"

// A context writes at most this many post-mortems, so a damaged stream can
// neither grow its dump file without bound nor keep slowing decoding down.
constexpr int32_t kMaxPostMortemsPerContext = 16;
// And none once its dump file has reached this size (several contexts, or a
// re-initialised one, may share a file name made in the same second).
constexpr long kMaxDumpFileBytes = 1L << 20;

// Description of a result code or its negation; "No description" otherwise.
const char* GetDecoderErrorDescription(int code);
const char* GetExceptionString(uint32_t code);
const char* GetExceptionFlag(uint32_t flags);
// Runs the run-time heap check; *status receives its result.
const char* GetHeapCheckString(int* status);

// 1 when a fault caught in the colour-fill pass may be continued (-7), 0 when
// it is critical (-5). record/faultContext: EXCEPTION_RECORD*, CONTEXT*.
int IsCriticalError(const void* exceptionRecord, const void* faultContext);
// Makes the fault guard use IsCriticalError; done once by the first decode.
void InstallDecoderFaultClassifier();

// Appends one post-mortem of the context to its dump file, unless the
// context has used up its kMaxPostMortemsPerContext or the file its size cap.
void DumpDecoderInformation(KYVDecodingContext* ctx, const char* heading);
// The context writes no post-mortem from now on: its failures are answers its owner asks for (a
// probe of whether a frame decodes alone), and each post-mortem walks the stack with symbols (the
// first one of a process starts symbol help: most of a second and tens of megabytes under Wine).
void ForgoPostMortems(KYVDecodingContext* ctx);
// Sections of a post-mortem.
void DumpDecodingContextToFile(const KYVDecodingContext* ctx, FILE* file);
void DumpStats(const KYVDecodingContextStats* stats, FILE* file);
// Whether symbol help was started in this process (by a look-up that names a symbol).
bool SymbolHelpStarted();
// Starts symbol help now, unless it was started before.
void StartSymbolHelp();
// names: with the symbol of each frame's addresses; without, the walk starts no symbol help (whose
// first start reads the program's debug information: seconds and tens of MB) and each look-up
// prints its fallback text.
void WalkStack(FILE* file, bool names = true);
void DumpStackInformation(FILE* file);
void InterpretException(uint32_t code, uint32_t flags, const void* address, FILE* file);
void DumpExceptionRegisters(const KYVDecodingContext* ctx, FILE* file);
// Walks at most maxFrames frames from faultContext (a CONTEXT*, or null for
// the caller's own) under lock (a CRITICAL_SECTION*); returns the result of
// the last symbol lookup.
int WalkStackFrames(void* lock, const void* faultContext, int* frameCount, int maxFrames, FILE* file);
int WalkStackFrames(void* lock, const void* faultContext, int* frameCount, int maxFrames, FILE* file,
                    bool names);

// Line, source file name (after the last backslash) and symbol of address;
// 0 when both were found, else the system error of the last failed lookup
// (then 0, "<No File>" and "<No Symbol>"). Buffers hold 260 characters.
int GetSymFileLine(void* process, uint64_t address, unsigned* line, char* fileName, char* symbolName);
// The part of path after its last backslash (all of it without one).
const char* SplitFilePath(const char* path);

// Developer dumps at fixed paths; the decoder never calls them.
void DumpAllTables(const KYVDecodingContext* ctx);
void DumpTable(const char* name, const void* address, unsigned long size, int elementSize);
void DumpDecodingContext(const KYVDecodingContext* ctx, int number);
void WriteTempRGBFrame(const KYVDecodingContext* ctx);
void PrintStackFrames();
void PrintStackInformation();
void PrintExceptionRecord(const void* exceptionRecord);
void WalkHeapWithInfo(int maximumBlocks);
long HL_do_cfs_Handler(void* exceptionPointers);
// The table dump into any file (DumpTable's body), for tests.
void WriteTable(FILE* file, const char* name, const void* address, unsigned long size, int elementSize);
