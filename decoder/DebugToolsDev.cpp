// Developer dumps at fixed paths and on standard output. Nothing in the
// decoder or the player calls them; they serve a developer's debugger
// session.
#include <windows.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "decoder/DebugTools.h"
#include "decoder/DebugToolsInternal.h"

namespace {

// The folder has to exist already: fopen creates the file but not its directories, and without the
// folder the table and context dumps only print a message.
const char* const kTablesFolder = "c:\\Temp\\Tables\\";
const char* const kPlatformTag = "WIN64";
// The "#" flag with %d and the far-pointer size of %p change nothing in
// the run time's output, so they are left out.
const char* const kOffsetFormat = "%06d:\t";
// Sizes are in hex with at least four digits, so a block of 32 bytes reads 0020.
const char* const kHeapBlockFormat = "%03d) %6s block at %p of size %4.4X\n";

}  // namespace

// Writes the four header lines first, so a table without an address or with an unsupported element
// size still leaves a record of what was asked for. The caller keeps ownership of the file.
void WriteTable(FILE* f, const char* name, const void* address, unsigned long size, int elementSize) {
    std::fprintf(f, "Table name    = %s\n", name);
    std::fprintf(f, "Table address = %p (hex)\n", address);
    std::fprintf(f, "Table size    = %lu bytes\n", size);
    std::fprintf(f, "Element size  = %d bytes\n\n", elementSize);
    // Only these sizes have a print branch below; the test also keeps an element size of 0 out of
    // the divisions that follow.
    if (address == nullptr || (elementSize != 1 && elementSize != 2 && elementSize != 4)) return;
    const auto* p = static_cast<const uint8_t*>(address);
    // Gives 10, 5 or 2 elements per line for sizes 1, 2 and 4. Four-byte tables therefore show 8
    // bytes per line, with the labels 0, 8, 16 and so on.
    const unsigned long perLine = 10 / static_cast<unsigned long>(elementSize);
    // Bytes at the end that do not fill an element are left out: 10 bytes of four-byte elements
    // print as two.
    const unsigned long count = size / static_cast<unsigned long>(elementSize);
    for (unsigned long i = 0; i < count; ++i) {
        const uint8_t* e = p + i * static_cast<unsigned long>(elementSize);
        // The label is the offset in bytes, not the element's index.
        if (i % perLine == 0) std::fprintf(f, kOffsetFormat, static_cast<int>(i * elementSize));
        // Most significant byte first.
        if (elementSize == 1)
            std::fprintf(f, "%02X ", e[0]);
        else if (elementSize == 2)
            std::fprintf(f, "%02X%02X ", e[1], e[0]);
        else
            std::fprintf(f, "%02X%02X%02X%02X ", e[3], e[2], e[1], e[0]);
        // Ends a full line, and also the last one when it is only partly filled.
        if (i % perLine == perLine - 1 || i + 1 == count) std::fputs("\n", f);
    }
}

// The name becomes part of the file name, so it must be valid there: "q_vectortbl1" goes to
// q_vectortbl1_WIN64.txt in the tables folder. An earlier dump of the same name is overwritten.
void DumpTable(const char* name, const void* address, unsigned long size, int elementSize) {
    const std::string path = std::string(kTablesFolder) + name + "_" + kPlatformTag + ".txt";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::printf("Unable to create output file.\n");
        return;
    }
    WriteTable(f, name, address, size, elementSize);
    std::fclose(f);
}

// Lists the context's tables with the element size each is printed in, then writes each to a file
// of its own, so one that cannot be opened does not stop the others. Tables reached by pointer
// take their length from the matching size_ field, arrays inside the context from sizeof. The
// truncx table is dumped from truncx_mult4_start, not from truncx_mult4.
void DumpAllTables(const KYVDecodingContext* c) {
    if (c == nullptr) return;
    const struct {
        const char* name;
        const void* address;
        unsigned long size;
        int elementSize;
    } tables[] = {
        {"splitIncrement1", c->splitincrement1, c->size_splitincrement1, 4},
        {"splitIncrement2", c->splitincrement2, c->size_splitincrement2, 4},
        {"splitIncrement3", c->splitincrement3, c->size_splitincrement3, 4},
        {"splitIncrement4", c->splitincrement4, c->size_splitincrement4, 4},
        {"address_offsettbl", c->address_offsettbl, c->size_address_offsettbl, 4},
        {"q_vectortbl1m4", c->q_vectortbl1m4, c->size_q_vectortbl1m4, 4},
        {"q_vectortbl2m4", c->q_vectortbl2m4, c->size_q_vectortbl2m4, 4},
        {"q_vectortbl3m4", c->q_vectortbl3m4, c->size_q_vectortbl3m4, 4},
        {"q_vectortbl1", c->q_vectortbl1, c->size_q_vectortbl1, 4},
        {"q_vectortbl2", c->q_vectortbl2, c->size_q_vectortbl2, 4},
        {"q_vectortbl3", c->q_vectortbl3, c->size_q_vectortbl3, 4},
        {"extraq_vect1", c->extraq_vect1, c->size_extraq_vect1, 4},
        {"extraq_vect2", c->extraq_vect2, c->size_extraq_vect2, 4},
        {"extraq_vect3", c->extraq_vect3, c->size_extraq_vect3, 4},
        {"Multframebufwidthtbl", c->Multframebufwidthtbl, c->size_Multframebufwidthtbl, 4},
        {"Multframebytesperpixeltbl", c->Multframebytesperpixeltbl, c->size_Multframebytesperpixeltbl, 4},
        {"Bit_reversetbl", c->Bit_reversetbl, c->size_Bit_reversetbl, 1},
        {"cf_huffcodetbl", c->cf_huffcodestbl, c->size_cf_huffcodestbl, 2},
        {"cf_shorthuffinvtbl", c->cf_shorthuffinvtbl, c->size_cf_shorthuffinvtbl, 1},
        {"cf_longhuffinvtbl", c->cf_longhuffinvtbl, c->size_cf_longhuffinvtbl, 1},
        {"cf_codelengthtbl", c->cf_codelengthtbl, c->size_cf_codelengthtbl, 1},
        {"cf_offsettbl", c->cf_offsettbl, c->size_cf_offsettbl, 4},
        {"address_huffinvtbl", c->address_huffinvtbl, c->size_address_huffinvtbl, 1},
        {"q_huffinvtbl", c->q_huffinvtbl, c->size_q_huffinvtbl, 1},
        {"method_huffinvtbl", c->method_huffinvtbl, c->size_method_huffinvtbl, 1},
        {"truncx_mult4_start", c->truncx_mult4_start, c->size_truncx_mult4, 1},
        {"fewerqbitsoffset_div4_tbl", c->fewerqbitsoffset_div4_tbl, c->size_fewerqbitsoffset_div4_tbl, 4},
        {"qbits_esc3_tbl", c->qbits_esc3_tbl, c->size_qbits_esc3_tbl, 4},
        {"qbits_esc3and_tbl", c->qbits_esc3and_tbl, c->size_qbits_esc3and_tbl, 4},
        {"qbits_esc_offset_tbl", c->qbits_esc_offset_tbl, c->size_qbits_esc_offset_tbl, 4},
        {"qbits_11factor_tbl", c->qbits_11factor_tbl, c->size_qbits_11factor_tbl, 4},
        {"qbits_and_sub_21factor_tbl", c->qbits_and_sub_21factor_tbl, c->size_qbits_and_sub_21factor_tbl, 4},
        {"qbits_esc3", c->qbits_esc3, sizeof c->qbits_esc3, 4},
        {"qbits_esc3and", c->qbits_esc3and, sizeof c->qbits_esc3and, 4},
        {"qbits_esc_offset", c->qbits_esc_offset, sizeof c->qbits_esc_offset, 4},
        {"qbits_11factor", c->qbits_11factor, sizeof c->qbits_11factor, 4},
        {"qbits_and_sub_21factor", c->qbits_and_sub_21factor, sizeof c->qbits_and_sub_21factor, 4},
    };
    // Tables of other colour depths stay null and are skipped.
    for (const auto& t : tables)
        if (t.address != nullptr) DumpTable(t.name, t.address, t.size, t.elementSize);
}

// The number keeps several dumps of one session apart; reusing one overwrites that file. With a
// null context the file is still created but stays empty.
void DumpDecodingContext(const KYVDecodingContext* c, int number) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%sDecodingContext_%s-%d%s", kTablesFolder, kPlatformTag, number,
                  ".txt");
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        std::printf("Unable to create decoding context output file: %s\n", path);
        return;
    }
    std::printf("Dumping decoding context to %s...\n", path);
    DumpDecodingContextToFile(c, f);
    std::fclose(f);
}

// Writes bare pixels without a header, so whoever opens the file must know the width, height and
// pixel size.
void WriteTempRGBFrame(const KYVDecodingContext* c) {
    if (c == nullptr || c->Next_framebufptr == nullptr) return;
    // Binary mode matters: in text mode the run time would put a carriage return before each pixel
    // byte of value 10.
    FILE* f = std::fopen("c:\\temp\\frame.RGB.data", "wb");
    if (f == nullptr) return;
    // The factors are widened before multiplying, so the product is formed in 64 bits. A 1920 x
    // 1080 frame of 4 bytes per pixel gives 8294400 bytes, read as one run from Next_framebufptr,
    // which must hold that many.
    const size_t bytes = static_cast<size_t>(c->Framewidth) * static_cast<size_t>(c->Frameheight) *
                         static_cast<size_t>(c->Framebytesperpixel);
    std::fwrite(c->Next_framebufptr, 1, bytes, f);
    std::fclose(f);
}

// A null context makes the walk start at the caller's own stack; it stops after 100 frames at the
// latest.
void PrintStackFrames() {
    int frames = 0;
    WalkStackFrames(nullptr, nullptr, &frames, 100, stdout);
}

void PrintStackInformation() { DumpStackInformation(stdout); }

void PrintExceptionRecord(const void* exceptionRecord) {
    const auto* rec = static_cast<const EXCEPTION_RECORD*>(exceptionRecord);
    if (rec == nullptr) return;
    InterpretException(rec->ExceptionCode, rec->ExceptionFlags, rec->ExceptionAddress, stdout);
    // Only an access violation carries the two values read below: the kind of access first, then
    // the address it was aimed at. The count is checked before either is read.
    if (rec->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || rec->NumberParameters < 2) return;
    switch (rec->ExceptionInformation[0]) {
        case 0:
            std::printf("Attempted to read from inaccessible data\n");
            break;
        case 1:
            std::printf("Attempted to write to inaccessible data\n");
            break;
        case 8:
            std::printf("User mode data execution prevention (DEP) violation\n");
            break;
        default:
            std::printf("Unknown access violation type\n");
            break;
    }
    unsigned line = 0;
    char file[MAX_PATH], symbol[MAX_PATH];
    // Looks up the address that was accessed, not the instruction that did it. The result can be
    // ignored because the look-up fills in its fallback texts before trying, so an address in
    // plain data prints as "<No File>" and "<No Symbol>".
    LockedSymFileLine(rec->ExceptionInformation[1], &line, file, symbol);
    std::printf("%p  @ %s Line %d, %s\n", reinterpret_cast<void*>(rec->ExceptionInformation[1]), file,
                static_cast<int>(line), symbol);
}

// Lists the run-time heap block by block and sums up used and free bytes. The zeroed info makes
// _heapwalk begin at the first entry, and each call then moves it on to the next, so info must be
// kept between calls.
void WalkHeapWithInfo(int maximumBlocks) {
    _HEAPINFO info{};
    int status = _HEAPOK;
    int blocks = 0;
    long long used = 0, freeBytes = 0;
    // The limit is tested before the walk moves on, so status keeps its last value when the limit
    // ends the loop. With a limit of 2 on a longer heap, blocks 0 and 1 print, status is still
    // _HEAPOK and the message below advises a larger limit. A limit of 0 ends the same way.
    while (blocks < maximumBlocks && (status = _heapwalk(&info)) == _HEAPOK) {
        const bool inUse = info._useflag == _USEDENTRY;
        std::printf(kHeapBlockFormat, blocks, inUse ? "->USED" : "  FREE", static_cast<void*>(info._pentry),
                    static_cast<unsigned>(info._size));
        (inUse ? used : freeBytes) += static_cast<long long>(info._size);
        ++blocks;
    }
    switch (status) {
        case _HEAPEND:
            std::printf("OK - end of heap\n");
            break;
        case _HEAPEMPTY:
            std::printf("OK - empty heap\n");
            break;
        case _HEAPOK:
            std::printf("OK - but not end of heap, increase maxBlock to extend walk\n");
            break;
        case _HEAPBADPTR:
            std::printf("ERROR - bad pointer to heap\n");
            break;
        case _HEAPBADNODE:
            std::printf("ERROR - bad node in heap\n");
            break;
        case _HEAPBADBEGIN:
            std::printf("ERROR - bad start of heap\n");
            break;
        default:
            std::printf("ERROR - unknown heap status: %d\n", status);
            break;
    }
    // Reached after the error endings too; the totals then cover the blocks listed before the walk
    // broke off.
    std::printf("Number of heap blocks = %d, bytes in use = %d, bytes free = %d\n", blocks,
                static_cast<int>(used), static_cast<int>(freeBytes));
}

// Takes the EXCEPTION_POINTERS that Windows gives an exception filter; the pointer and both
// records in it must be valid, since they are read without a test.
long HL_do_cfs_Handler(void* exceptionPointers) {
    auto* info = static_cast<EXCEPTION_POINTERS*>(exceptionPointers);
    const EXCEPTION_RECORD* rec = info->ExceptionRecord;
    std::printf("\nException caught by HighLevelExceptionHandler");
    InterpretException(rec->ExceptionCode, rec->ExceptionFlags, rec->ExceptionAddress, stdout);
    std::printf("Num of parameters: %d\n", static_cast<int>(rec->NumberParameters));
    info->ContextRecord->Rip += 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}
