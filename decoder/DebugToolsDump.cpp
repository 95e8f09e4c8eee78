// The post-mortem of a failed pass and its exception, register and
// statistics sections.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/kyv_reader_work.h"
#include "decoder/DebugTools.h"
#include "decoder/DebugToolsInternal.h"

namespace {

// Line number printed in a post-mortem's header (the diagnostics module's own).
constexpr int kPostMortemLine = 2114;

// asctime's 26-character form: "Www Mmm dd hh:mm:ss yyyy\n".
void localTimeText(char (&out)[32]) {
    // GetLocalTime gives wDayOfWeek as 0 for Sunday to 6 for Saturday, which is the order of this
    // table. The remainder taken below keeps the index inside it for any value.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t;
    GetLocalTime(&t);
    // The text is 24 characters, a newline and the terminator, so 26 of the 32 bytes are used.
    // wMonth counts from 1: January gives (1 + 11) % 12 = 0 and December (12 + 11) % 12 = 11. A
    // day below 10 is padded with a space, not a zero.
    std::snprintf(out, sizeof out, "%s %s %2d %02d:%02d:%02d %4d\n", days[t.wDayOfWeek % 7],
                  months[(t.wMonth + 11) % 12], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
}

// One printable statistic: the label, and where its value lies inside KYVDecodingContextStats.
// Groups are plain arrays of these with no stored length, so each must close with an entry whose
// name is null.
struct Counter {
    const char* name;
    size_t offset;
    bool joinNext;  // shares its line with the next counter
};

// The label and the offset come from the same field name, so they cannot drift apart, and a field
// that is renamed in the struct stops the build here. C ends the output line after its counter; J
// leaves it open for the next one.
#define C(n) \
    Counter { #n, offsetof(KYVDecodingContextStats, n), false }
#define J(n) \
    Counter { #n, offsetof(KYVDecodingContextStats, n), true }
// The null name is what stops printGroup. Without it the loop would run on into whatever follows
// the array.
#define END \
    Counter { nullptr, 0, false }

// Groups of the statistics dump: a title, then counters up to END.
const Counter kCfs[] = {C(start_from_gray), C(do_static_cf),
                        J(cfblock1),        C(cfblock2),
                        J(cfblock4_2),      C(cfblock8_2),
                        C(cf_block16_2),    J(cf_block1_3),
                        C(cfblock2_3),      J(cfblock4_3),
                        C(cfblock8_3),      C(cfblock16_3),
                        C(xhandler_do_cfs), END};
// The last counter before END has to be a C entry in every group. A J there would leave the line
// open, and the blank line DumpStats writes next would only end it.
const Counter kFractals[] = {C(splitblock),
                             J(method_1),
                             C(method_2),
                             J(method_3),
                             C(method_5),
                             J(method_6),
                             C(method_7),
                             C(check_block),
                             C(xhandler_do_fractals),
                             END};
// As an example of the pairing, one16_24_6bitq and one16_24_7bitq share a line, and one16_24_8bitq
// then has a line to itself. Reordering entries therefore changes the layout as well as the
// sequence.
const Counter kOne24[] = {C(one_to_one_16x16_24),  J(one16_24_6bitq),
                          C(one16_24_7bitq),       C(one16_24_8bitq),
                          J(one8_24_6bitq),        C(one8_24_7bitq),
                          C(one8_24_8bitq),        J(one4_24_6bitq),
                          C(one4_24_7bitq),        C(one4_24_8bitq),
                          J(one2_24_6bitq),        C(one2_24_7bitq),
                          C(one2_24_8bitq),        J(one1_24_6bitq),
                          C(one1_24_7bitq),        C(one1_24_8bitq),
                          J(xhandler_do_one24_16), C(xhandler_do_one24_8),
                          J(xhandler_do_one24_4),  C(xhandler_do_one24_2),
                          C(xhandler_do_one24_1),  END};
const Counter kTwo24[] = {J(one_to_one16x16_15_eq5), C(one_to_one16x16_15_lt5),   J(one_to_one8x8_15_eq5),
                          C(one_to_one8x8_15_lt5),   J(one_to_one4x4_15_eq5),     C(one_to_one4x4_15_lt5),
                          J(one_to_one2x2_15_eq5),   C(one_to_one2x2_15_lt5),     J(one_to_one1x1_15_eq5),
                          C(one_to_one1x1_15_lt5),   J(two_to_one16x16_15_a_eq5), C(two_to_one16x16_15_a_lt5),
                          J(two_to_one8x8_15_a_eq5), C(two_to_one8x8_15_a_lt5),   J(two_to_one4x4_15_a_eq5),
                          C(two_to_one4x4_15_a_lt5), J(two_to_one2x2_15_a_eq5),   C(two_to_one2x2_15_a_lt5),
                          J(two_to_one1x1_15_a_eq5), C(two_to_one1x1_15_a_lt5),   J(two_to_one16x16_15_s),
                          C(two_to_one8x8_15_s),     J(two_to_one4x4_15_s),       C(two_to_one2x2_15_s),
                          C(two_to_one1x1_15_s),     J(two16_24a_6bitq),          C(two16_24a_7bitq),
                          C(two16_24a_8bitq),        J(two8_24a_6bitq),           C(two8_24a_7bitq),
                          C(two8_24a_8bitq),         J(two4_24a_6bitq),           C(two4_24a_7bitq),
                          C(two4_24a_8bitq),         J(two16_16a_lt5_eq5),        C(two8_16a_lt5_eq5),
                          J(two4_16a_lt5_eq5),       C(two2_16a_lt5_eq5),         C(two1_16a_lt5_eq5),
                          J(xhandler_do_two24a_16),  C(xhandler_do_two24a_8),     J(xhandler_do_two24a_4),
                          C(xhandler_do_two24a_2),   C(xhandler_do_two24a_1),     END};
// Four counters for each of B16, B8, B4 and B2, printed as two lines of two.
const Counter kSplits[] = {J(B16_SplitBlock0),
                           C(B16_SplitBlock1),
                           J(B16_SplitBlock2),
                           C(B16_SplitBlock3),
                           J(B8_SplitBlock0),
                           C(B8_SplitBlock1),
                           J(B8_SplitBlock2),
                           C(B8_SplitBlock3),
                           J(B4_SplitBlock0),
                           C(B4_SplitBlock1),
                           J(B4_SplitBlock2),
                           C(B4_SplitBlock3),
                           J(B2_SplitBlock0),
                           C(B2_SplitBlock1),
                           J(B2_SplitBlock2),
                           C(B2_SplitBlock3),
                           END};
const Counter kCollisions[] = {J(B16_YesCollision), C(B16_NoCollision), J(B8_YesCollision), C(B8_NoCollision),
                               END};

#undef C
#undef J
#undef END

// Reads exactly four bytes, so a field listed in the tables has to be a 32-bit counter; a narrower
// one would pull in its neighbour's bytes. Copying avoids reading the struct through a pointer of
// another type.
uint32_t counterValue(const KYVDecodingContextStats* s, size_t offset) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(s) + offset, sizeof v);
    return v;
}

// The width of 24 fits the longest label in the tables, two_to_one16x16_15_a_eq5, so the columns
// line up. Values are printed as signed: a counter past 2147483647 shows as negative.
void printGroup(const KYVDecodingContextStats* s, const Counter* group, FILE* f) {
    for (; group->name != nullptr; ++group) {
        std::fprintf(f, " %24s: %6d", group->name, static_cast<int>(counterValue(s, group->offset)));
        if (!group->joinNext) std::fputs("\n", f);
    }
}

// Whether the dump file still takes post-mortems: it must open, and stay
// below its cap.
FILE* openDumpFile(const char* name) {
    // Append mode keeps earlier post-mortems and creates the file if there is none. On success the
    // caller owns the stream and must close it.
    FILE* f = std::fopen(name, "a");
    if (f == nullptr) return nullptr;
    // Where an append stream stands before its first write is up to the C library. The seek makes
    // ftell report the file's size here, and gives the caller a true starting position.
    std::fseek(f, 0, SEEK_END);
    // The size is tested only before writing, so a file just under the cap still takes one whole
    // post-mortem and may end above it.
    if (std::ftell(f) >= kMaxDumpFileBytes) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

// Writes the code and flags as numbers with their texts, then resolves the faulting address to a
// file, line and symbol. The look-up takes the Debug Help lock itself, so the caller need not hold
// it.
void InterpretException(uint32_t code, uint32_t flags, const void* address, FILE* f) {
    if (f == nullptr) return;
    std::fprintf(f, "\nException code:    0x%x (%s)\n", code, GetExceptionString(code));
    std::fprintf(f, "Exception Flags:   0x%x (%s)\n", flags, GetExceptionFlag(flags));
    std::fprintf(f, "Exception Address: %p ", address);
    unsigned line = 0;
    char file[MAX_PATH], symbol[MAX_PATH];
    LockedSymFileLine(reinterpret_cast<uint64_t>(address), &line, file, symbol);
    std::fprintf(f, "  @ %s Line %d, %s\n", file, static_cast<int>(line), symbol);
}

// Prints the sixteen saved registers in a reading order that differs from their storage order: the
// first row shown, rax, is read from index 2, and rbp from index 0 comes seventh. Both pointers
// must be valid.
void DumpExceptionRegisters(const KYVDecodingContext* c, FILE* f) {
    // Stored as rbp, rsp, rax, rbx, rcx, rdx, rsi, rdi, r8 .. r15.
    static const struct {
        const char* name;
        int index;
    } order[16] = {{"rax:", 2},  {"rbx:", 3},  {"rcx:", 4},  {"rdx:", 5}, {"rsi:", 6},  {"rdi:", 7},
                   {"rbp:", 0},  {"rsp:", 1},  {"r8:", 8},   {"r9:", 9},  {"r10:", 10}, {"r11:", 11},
                   {"r12:", 12}, {"r13:", 13}, {"r14:", 14}, {"r15:", 15}};
    for (int i = 0; i < 16; ++i) {
        // Only the low 32 bits are shown, once as signed decimal and once as hex. A register
        // holding 0xffffffff prints as -000000001 (0xffffffff), and the upper half of a 64-bit
        // pointer does not appear.
        const auto low = static_cast<uint32_t>(c->exceptionRegisters[order[i].index]);
        std::fprintf(f, "\t%-5s%010d (0x%08x)%s", order[i].name, static_cast<int>(low), low,
                     i % 2 ? "\n" : "\t");
    }
}

// Missing statistics are a normal case and leave a single line in the dump, so callers can pass
// the context's pointer untested.
void DumpStats(const KYVDecodingContextStats* s, FILE* f) {
    if (f == nullptr) return;
    if (s == nullptr) {
        std::fputs("No statistical information available\n", f);
        return;
    }
    std::fputs("\n\n", f);
    std::fputs("Start of Statistics Dump------------------------------------------\n", f);
    std::fputs("Statistical information available\n\n", f);
    std::fputs("Function Call Frequency\n", f);
    std::fputs("-----------------------\n\n", f);
    // The two totals, do_cfs and do_fractals, head their groups and have a layout of their own, so
    // they are printed here and not listed in the tables.
    std::fprintf(f, "do_cfs( ):\t%d\n", static_cast<int>(s->do_cfs));
    printGroup(s, kCfs, f);
    std::fputs("\n", f);
    std::fprintf(f, "do_fractals( ):\t%d\n", static_cast<int>(s->do_fractals));
    printGroup(s, kFractals, f);
    std::fputs("\n", f);
    std::fputs("One_24:\n", f);
    printGroup(s, kOne24, f);
    std::fputs("\n", f);
    std::fputs("Two_24:\n", f);
    printGroup(s, kTwo24, f);
    std::fputs("\n", f);
    std::fputs("Split Blocks:\n", f);
    printGroup(s, kSplits, f);
    std::fputs("\n", f);
    std::fputs("Block Collisions\n", f);
    printGroup(s, kCollisions, f);
    // Uses printGroup's format so that it lines up under the collision counters. Its line is ended
    // by the newlines that open the closing banner.
    std::fprintf(f, " %24s: %6d", "SameSourceDest", static_cast<int>(s->SameSourceDest));
    std::fputs("\n\nEnd of Statistics Dump--------------------------------------------\n\n", f);
}

// Uses up the context's allowance at once, so that later calls of DumpDecoderInformation for it
// return before touching the file. Other contexts keep their own counts.
void ForgoPostMortems(KYVDecodingContext* c) {
    if (c != nullptr) c->postMortemCount = kMaxPostMortemsPerContext;
}

// Writes one whole post-mortem: header, exception and registers if there was one, both stack
// sections, the context and the statistics. It reports nothing back; a null context, a spent
// allowance, or a file that is full or cannot be opened just means no output.
void DumpDecoderInformation(KYVDecodingContext* c, const char* heading) {
    if (c == nullptr) return;
    // Every attempt counts, so an unopenable file is not retried frame after frame.
    if (c->postMortemCount >= kMaxPostMortemsPerContext) return;
    ++c->postMortemCount;
    FILE* f = openDumpFile(c->dumpFileName);
    if (f == nullptr) return;
    // openDumpFile left the stream at the end of the file, so this is the length before the
    // post-mortem and the base for the byte count below.
    const long start = std::ftell(f);
    char when[32];
    localTimeText(when);
    std::fputs("\n\n=====================================================================\n\n", f);
    // The time text already ends in a newline, so the one in the format leaves a blank line before
    // the heading.
    std::fprintf(f, ">>>File: %s\n>>>Line: %d\n>>>Time: %s\n", __FILE__, kPostMortemLine, when);
    std::fprintf(f, "%s\n", heading != nullptr ? heading : "");
    // A zero code means that no exception was recorded, and the address, flags and registers are
    // then left out.
    if (c->exceptionCode != 0) {
        InterpretException(c->exceptionCode, c->exceptionFlags, c->exceptionAddress, f);
        std::fputs("\n", f);
        DumpExceptionRegisters(c, f);
        std::fputs("\n\n", f);
    }
    // This trace starts from the current call, not from the registers saved with the exception, so
    // its first frames belong to the diagnostics themselves.
    DumpStackInformation(f);
    std::fputs("\n\nStackWalker64 Dump of Stack Frames---------------\n\n", f);
    // A pass that failed on its data has no fault to locate: its walk names no symbols, so a
    // damaged frame costs no loading of the program's debug information.
    WalkStack(f, c->exceptionCode != 0);
    std::fputs("End of StackWalker64 dump-------------------------\n\n", f);
    std::fputs("\n\nDecoding Context Dump ------------------------\n\n", f);
    DumpDecodingContextToFile(c, f);
    std::fputs("End of Decoding Context Dump--------------------------\n\n", f);
    std::fputs("\n\n", f);
    DumpStats(c->stats, f);
    // A post-mortem is the decoder's work too: tens of kB written for a frame of a few bytes.
    const long end = std::ftell(f);
    // ftell gives -1 on failure: the first test drops a failed start, the second a failed end.
    // With a start of 1000 and an end of 41000, 40000 bytes are counted. The position must be
    // taken before fclose, after which the stream is gone.
    if (start >= 0 && end > start) KYV::CountReaderWork(static_cast<uint64_t>(end - start));
    std::fclose(f);
}
