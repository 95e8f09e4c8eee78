// Post-mortems: their sections, their order and their cap.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "decoder/DebugTools.h"
#include "decoder/FrameDec.h"
#include "support/decoder_context.h"
#include "support/dump_file.h"

namespace {

using KYV::test::DecoderContext;
using KYV::test::MakeInitInfo;
using KYV::test::ScratchDumpFile;

// The search resumes one character after each hit, so overlapping matches count too. Text without
// a match gives 0.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Positions of the section markers, which must rise.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& markers) {
    size_t last = 0;
    for (const std::string& m : markers) {
        const size_t at = text.find(m, last);
        // A fatal assertion in a helper leaves only the helper: the calling test goes on with its
        // remaining checks after a missing marker.
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << m;
        // The next search starts after the marker just found, so a marker listed twice must also
        // occur twice. Text between markers is not checked.
        last = at + m.size();
    }
}

TEST(DiagnosticsPostMortem, FailedPassWithoutFaultHasNoExceptionSection) {
    DecoderContext ctx(MakeInitInfo(64, 48, 16));
    ScratchDumpFile dump("nofault");
    dump.AttachTo(ctx.get());
    const uint8_t data[] = {8, 45, 0, 0, 0, 0, 0, 0};  // colour-fill header with N = 45: out of range
    uint8_t* out = nullptr;
    // The pass is given 3 bytes of the array. It must report -6 and, on the way out, write the
    // post-mortem that is read next.
    ASSERT_EQ(DecodeFrameEX(ctx.get(), data, 3, 0, &out), -6);
    const std::string text = dump.Text();
    // The markers are compared literally, the line number 2114 included, so a change to what the
    // dump prints there has to be made here as well.
    ExpectInOrder(text, {"\n\n=====================================================================\n\n",
                         ">>>File: ", "\n>>>Line: 2114\n>>>Time: ", "\ndo_cfs() failed\n",
                         "Stack Trace ----------------------------------------\n\n",
                         "End Stack Trace ----------------------------------------\n\n",
                         "\n\nStackWalker64 Dump of Stack Frames---------------\n\n",
                         "End of StackWalker64 dump-------------------------\n\n",
                         "\n\nDecoding Context Dump ------------------------\n\n",
                         "End of Decoding Context Dump--------------------------\n\n\n\n",
                         "Start of Statistics Dump------------------------------------------\n",
                         "\n\nEnd of Statistics Dump--------------------------------------------\n\n"});
    // No exception was recorded in the context, so both the exception section and the register
    // list must be absent.
    EXPECT_EQ(text.find("Exception code:"), std::string::npos);
    EXPECT_EQ(text.find("\trax: "), std::string::npos);
    EXPECT_EQ(Count(text, ">>>File: "), 1u);
}

TEST(DiagnosticsPostMortem, FaultRecordAddsExceptionAndRegisters) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ScratchDumpFile dump("fault");
    dump.AttachTo(ctx.get());
    // The fault is written into the context by hand and the dump is called directly, so nothing
    // really faults here. The address 0x1234 belongs to no module, which is why the expected text
    // names no file and no symbol.
    ctx->exceptionCode = 0xC0000005;
    ctx->exceptionFlags = 0;
    ctx->exceptionAddress = reinterpret_cast<void*>(0x1234);
    // Each register gets 7 in its upper half and its index in the lower. The dump is expected to
    // show only the lower 32 bits, so rax, at index 2, prints as 2. The list below also pins the
    // order of printing, which differs from the order of the array: rax and rbx come before rbp
    // and rsp.
    for (int i = 0; i < 16; ++i) ctx->exceptionRegisters[i] = 0x100000000ull * 7 + i;  // rbp, rsp, rax, ...
    DumpDecoderInformation(ctx.get(), "do_fractals_alpha() failed");
    const std::string text = dump.Text();
    ExpectInOrder(text,
                  {"do_fractals_alpha() failed\n", "\nException code:    0xc0000005 (Access violation)\n",
                   "Exception Flags:   0x0 (Execution_Continuable)\n", "Exception Address: ",
                   "  @ <No File> Line 0, <No Symbol>\n", "\n\trax: 0000000002 (0x00000002)\t",
                   "\trbx: 0000000003 (0x00000003)\n", "\trbp: 0000000000 (0x00000000)\t",
                   "\trsp: 0000000001 (0x00000001)\n", "\tr8:  0000000008 (0x00000008)\t",
                   "\tr15: 0000000015 (0x0000000f)\n\n\n", "Stack Trace ---"});
}

TEST(DiagnosticsPostMortem, ContextDumpListsEveryFieldWithItsOffset) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ScratchDumpFile dump("context");
    FILE* f = std::fopen(dump.Path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    DumpDecodingContextToFile(ctx.get(), f);
    // Closing the file flushes it; the text must not be read before that.
    std::fclose(f);
    const std::string text = dump.Text();
    // A field added to or dropped from the dump changes this count, and so does an array element,
    // since elements such as dummy4[2] have lines of their own.
    EXPECT_EQ(Count(text, "\n"), 162u);  // one line per field
    char line[200];
    // The expected line is built with the dump's own layout: the name padded to 34 characters,
    // then value and offset, each in decimal and hex. The value 64 is 16 pixels of 4 bytes. Taking
    // the offset from offsetof keeps the test valid when the structure's layout moves.
    std::snprintf(line, sizeof line, "%-34s = %10u (0x%08x)\tOffset: %08d (0x%08x)\n", "Framebufwidth", 64u,
                  64u, static_cast<int>(offsetof(KYVDecodingContext, Framebufwidth)),
                  static_cast<unsigned>(offsetof(KYVDecodingContext, Framebufwidth)));
    EXPECT_NE(text.find(line), std::string::npos) << line;
    // Element 2 is expected 2 bytes after the start of the array, so its elements are one byte
    // wide.
    std::snprintf(line, sizeof line, "%-34s = %10u (0x%08x)\tOffset: %08d (0x%08x)\n", "dummy4[2]", 0u, 0u,
                  static_cast<int>(offsetof(KYVDecodingContext, dummy4) + 2),
                  static_cast<unsigned>(offsetof(KYVDecodingContext, dummy4) + 2));
    EXPECT_NE(text.find(line), std::string::npos) << line;
    ExpectInOrder(text, {"FrameType ", "Framewidth ", "qbits_and_sub_21factor ", "size_splitincrement1 ",
                         "size_extraq_vect3 ", "size_flg24_mult4maxnumlevels ", "size_scratchblock ",
                         "trunc_bit_discard ", "dummy1[0]", "complement_max_cfcodelength ", "dummy8[2]",
                         "stats ", "zoomProcs ", "Numallocs "});
}

TEST(DiagnosticsPostMortem, StatisticsDumpLayout) {
    // The remaining counters start at zero, and the dump lists them as 0 rather than leaving them
    // out, as start_from_gray shows.
    KYVDecodingContextStats s{};
    s.do_cfs = 3;
    s.cfblock1 = 11;
    s.cfblock2 = 12;
    s.SameSourceDest = 4;
    ScratchDumpFile dump("stats");
    FILE* f = std::fopen(dump.Path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    DumpStats(&s, f);
    // Null statistics still produce a line saying that there are none, expected after the end of
    // the first dump. A null file, in the call after it, must simply be tolerated.
    DumpStats(nullptr, f);
    DumpStats(&s, nullptr);
    std::fclose(f);
    const std::string text = dump.Text();
    ExpectInOrder(text,
                  {"\n\nStart of Statistics Dump", "Statistical information available\n\n",
                   "Function Call Frequency\n-----------------------\n\n", "do_cfs( ):\t3\n",
                   "          start_from_gray:      0\n",
                   "                 cfblock1:     11                 cfblock2:     12\n",
                   "\ndo_fractals( ):\t0\n", "\nOne_24:\n", "\nTwo_24:\n", "\nSplit Blocks:\n",
                   "\nBlock Collisions\n", "           SameSourceDest:      4\n\nEnd of Statistics Dump",
                   "No statistical information available\n"});
}

TEST(DiagnosticsPostMortem, CappedDumpFileTakesNoMore) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ScratchDumpFile dump("cap");
    dump.AttachTo(ctx.get());
    {
        // Binary mode keeps the size exact, and the file is closed before the dump tries to open
        // it.
        FILE* f = std::fopen(dump.Path().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file is filled to exactly the cap, the smallest size at which a further post-mortem
        // must add nothing.
        const std::vector<char> filler(kMaxDumpFileBytes, 'x');
        std::fwrite(filler.data(), 1, filler.size(), f);
        std::fclose(f);
    }
    DumpDecoderInformation(ctx.get(), "do_cfs() failed");
    EXPECT_EQ(dump.Text().size(), static_cast<size_t>(kMaxDumpFileBytes));
}

TEST(DiagnosticsPostMortem, UnopenableDumpFileIsSkipped) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    char name[MAX_PATH];
    // GetTempPathA returns a path that ends in a backslash, so the folder name follows it
    // directly. Opening a file for writing does not create missing folders, so the open fails; the
    // process id keeps the name from matching a folder that exists.
    std::snprintf(name, sizeof name, "%skyv_no_such_folder_%lu\\x.dmp.txt", folder, GetCurrentProcessId());
    std::snprintf(ctx->dumpFileName, sizeof ctx->dumpFileName, "%s", name);
    DumpDecoderInformation(ctx.get(), "do_cfs() failed");
    EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // nothing made, nothing thrown
    EXPECT_EQ(ctx->postMortemCount, 1);  // the attempt counts against the context's cap
}

// A damaged stream fails frame after frame: each context writes its first
// post-mortems and then no more, while a fresh context starts its own count.
TEST(DiagnosticsPostMortem, PostMortemsAreCappedPerContext) {
    const uint8_t data[] = {8, 45, 0, 0, 0, 0, 0, 0};  // colour-fill header with N = 45: -6
    ScratchDumpFile first("percontext1");
    ScratchDumpFile second("percontext2");
    DecoderContext a(MakeInitInfo(16, 16, 16));
    DecoderContext b(MakeInitInfo(16, 16, 16));
    first.AttachTo(a.get());
    second.AttachTo(b.get());
    uint8_t* out = nullptr;
    // Five passes more than the cap allows: each must still return -6, so the result of a decode
    // does not depend on whether its post-mortem was written.
    for (int i = 0; i < kMaxPostMortemsPerContext + 5; ++i)
        ASSERT_EQ(DecodeFrameEX(a.get(), data, 3, 0, &out), -6);
    EXPECT_EQ(Count(first.Text(), ">>>File: "), static_cast<size_t>(kMaxPostMortemsPerContext));
    EXPECT_EQ(a->postMortemCount, kMaxPostMortemsPerContext);
    EXPECT_LT(first.Text().size(), static_cast<size_t>(kMaxDumpFileBytes));  // the count stopped it

    // The second context has failed only once, and the first one's exhausted count must not keep
    // it from writing.
    ASSERT_EQ(DecodeFrameEX(b.get(), data, 3, 0, &out), -6);
    EXPECT_EQ(Count(second.Text(), ">>>File: "), 1u);
    EXPECT_EQ(b->postMortemCount, 1);
}

TEST(DiagnosticsPostMortem, AContextThatForgoesThemWritesNone) {
    const uint8_t data[] = {8, 45, 0, 0, 0, 0, 0, 0};  // colour-fill header with N = 45: -6
    ScratchDumpFile dump("forgone");
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    dump.AttachTo(ctx.get());
    // The context has a dump file attached by now, so it is this call, and not a missing name,
    // that keeps the post-mortems from being written.
    ForgoPostMortems(ctx.get());
    uint8_t* out = nullptr;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(DecodeFrameEX(ctx.get(), data, 3, 0, &out), -6);
    // Invalid attributes mean that the file does not exist at all, which is stricter than finding
    // it empty.
    EXPECT_EQ(GetFileAttributesA(dump.Path().c_str()), INVALID_FILE_ATTRIBUTES);
    ForgoPostMortems(nullptr);  // nothing to forgo
}

TEST(DiagnosticsPostMortem, StackWalkStopsAtItsFrameLimit) {
    ScratchDumpFile dump("walk");
    FILE* f = std::fopen(dump.Path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    int frames = 0;
    // The counter starts at 0 and the limit is 2, so the walk must stop after its second frame
    // although the stack goes deeper.
    WalkStackFrames(nullptr, nullptr, &frames, 2, f);
    std::fclose(f);
    const std::string text = dump.Text();
    EXPECT_EQ(frames, 2);
    ExpectInOrder(text, {"Stack Frame: 1\n", "            \tValue\t\t  Address Mode\tSegment\n",
                         "\tPC (RIP)  ", " AddrModeFlat\t", "\tReturn    ", "Stack Frame: 2\n"});
    // These are the messages of a walk that came to its own end, as the next test expects; one
    // stopped by the limit prints neither.
    EXPECT_EQ(text.find("StackWalk64 completed"), std::string::npos);
    EXPECT_EQ(text.find("Base frame reached"), std::string::npos);
}

TEST(DiagnosticsPostMortem, FullWalkEndsWithTheWalkersMessage) {
    ScratchDumpFile dump("fullwalk");
    FILE* f = std::fopen(dump.Path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    WalkStack(f);
    DumpStackInformation(f);
    std::fclose(f);
    const std::string text = dump.Text();
    // Either message will do, since which of the two ends a walk depends on how the walker leaves
    // the last frame.
    const bool ended = text.find("StackWalk64 completed\n") != std::string::npos ||
                       text.find("Base frame reached\n") != std::string::npos;
    EXPECT_TRUE(ended);
    ExpectInOrder(text, {"Stack Trace ----", "Frame 0:\n\nVolatile register context:\n\trip = ",
                         "End Stack Trace ----------------------------------------\n\n"});
}

TEST(DiagnosticsPostMortem, TableDumpFormat) {
    const uint32_t table[3] = {0x01020304, 0xA0B0C0D0, 7};
    ScratchDumpFile dump("table");
    FILE* f = std::fopen(dump.Path().c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The size is given in bytes and the last argument is the width of an element. Four-byte
    // elements are printed as whole numbers, 01020304, and not in the order of their bytes in
    // memory. Two fit on a row, so the second row starts at 000008.
    WriteTable(f, "q_vectortbl1", table, sizeof table, 4);
    // Twelve single bytes go ten to a row, and the label 000010 of the second row shows that
    // offsets are printed in decimal.
    const uint8_t bytes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    WriteTable(f, "bytes", bytes, sizeof bytes, 1);
    std::fclose(f);
    const std::string text = dump.Text();
    ExpectInOrder(
        text, {"Table name    = q_vectortbl1\n", "Table address = ", " (hex)\n", "Table size    = 12 bytes\n",
               "Element size  = 4 bytes\n\n", "000000:\t01020304 A0B0C0D0 \n", "000008:\t00000007 \n",
               "Table name    = bytes\n", "000000:\t00 01 02 03 04 05 06 07 08 09 \n", "000010:\t0A 0B \n"});
}

}  // namespace

namespace {

// A colour-fill fault ends the pass with -5 when judged critical, and then
// no post-mortem is written; judged continuable it is -7 with one.
TEST(DiagnosticsPostMortem, ColourFillFaultIsJudgedByTheClassifier) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ScratchDumpFile dump("cffault");
    dump.AttachTo(ctx.get());
    void* noAccess = VirtualAlloc(nullptr, 4096 * 2, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(noAccess, nullptr);
    // The context's real buffer is kept so that it can be put back once the pass is over.
    uint8_t* const saved = ctx->Current_framebufptr;
    ctx->Current_framebufptr = static_cast<uint8_t*>(noAccess);  // the repeated frame's source
    uint8_t* out = nullptr;
    // Frame type 2 takes no data and repeats the frame before it, so the pass reads from the page
    // without access and faults there.
    const int r = DecodeFrameEX(ctx.get(), nullptr, 0, 2, &out);
    // This has to come before the page is freed and before the assertions below, which may leave
    // the test early: otherwise the context would be torn down holding a pointer to memory that is
    // not its own.
    ctx->Next_framebufptr = saved;  // the swap put the unreadable page there
    // With MEM_RELEASE the size must be 0; the whole reservation is released at once.
    VirtualFree(noAccess, 0, MEM_RELEASE);
    ASSERT_TRUE(r == -5 || r == -7) << r;
    // The fault is recorded in the context under either verdict, even when no post-mortem is
    // written.
    EXPECT_EQ(ctx->exceptionCode, 0xC0000005u);
    const std::string text = dump.Text();
    if (r == -5) {
        EXPECT_TRUE(text.empty());
    } else {
        EXPECT_NE(text.find("Exception code:    0xc0000005 (Access violation)"), std::string::npos);
    }
}

}  // namespace
