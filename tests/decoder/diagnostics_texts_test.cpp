// Texts of the decoder diagnostics: result codes, faults, heap states,
// symbol fallbacks and the fault classification.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>

#include "decoder/DebugTools.h"

namespace {

// A code and its negation share one text, so 7 reads like -7. Codes past 13 in either direction
// fall to "No description". INT_MIN is listed because it has no positive int counterpart: a lookup
// that negates its argument must still end at the fallback.
TEST(DiagnosticsTexts, ResultCodeDescriptionsForCodeOrNegation) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "OK"},
                 {-1, "Memory Error"},
                 {1, "Memory Error"},
                 {-2, "Invalid Blockwidth"},
                 {-3, "Stub Call"},
                 {-4, "Invalid Context"},
                 {-5, "Critical Error"},
                 {-6, "Incorrect Frame Type"},
                 {-7, "Minor Continuable Error"},
                 {7, "Minor Continuable Error"},
                 {-8, "Invalid Huffman Codelength"},
                 {-9, "No Decoder Information"},
                 {-10, "Unsupported Color Depth"},
                 {-11, "Insufficient Frame Buffer Memory"},
                 {-12, "Invalid User-Allocated Frame Buffers"},
                 {-13, "Unable to get concurrency lock"},
                 {13, "Unable to get concurrency lock"},
                 {-14, "No description"},
                 {14, "No description"},
                 {INT_MIN, "No description"},
                 {INT_MAX, "No description"}};
    // Several rows share a text, so a failure also prints the code.
    for (const auto& c : cases) EXPECT_STREQ(GetDecoderErrorDescription(c.code), c.text) << c.code;
}

TEST(DiagnosticsTexts, ExceptionCodesAndFlags) {
    EXPECT_STREQ(GetExceptionString(1), "Non-continuable");
    EXPECT_STREQ(GetExceptionString(0xC0000005), "Access violation");
    EXPECT_STREQ(GetExceptionString(0xC000001D), "Illegal instruction");
    EXPECT_STREQ(GetExceptionString(0xC0000094), "Integer divide-by-zero");
    EXPECT_STREQ(GetExceptionString(0xC00000FD), "Stack overflow");
    EXPECT_STREQ(GetExceptionString(0x80000003), "Debugger breakpoint");
    // A code with no text of its own gets a fallback string, not null.
    EXPECT_STREQ(GetExceptionString(0xE06D7363), "Unknown exception");
    EXPECT_STREQ(GetExceptionFlag(0), "Execution_Continuable");
    EXPECT_STREQ(GetExceptionFlag(8), "Exception_StackInvalid");
    EXPECT_STREQ(GetExceptionFlag(64), "Exception_CollidedUnwind");
    EXPECT_STREQ(GetExceptionFlag(0xFFFFFFFFu), "Exception_ContinueExecution");
    // 3 is 1 | 2: a combination is not split into its bits but gets the fallback.
    EXPECT_STREQ(GetExceptionFlag(3), "Unknown");
}

TEST(DiagnosticsTexts, HeapCheckOfAnIntactHeap) {
    // Starts at a value other than the expected one, so a status left unwritten fails the test.
    int status = 0;
    EXPECT_STREQ(GetHeapCheckString(&status), "Heap OK");
    // -2 is _HEAPOK of the C runtime. The raw status comes back through the pointer, its text as
    // the return value.
    EXPECT_EQ(status, -2);
}

TEST(DiagnosticsTexts, FileNameAfterTheLastBackslash) {
    EXPECT_STREQ(SplitFilePath("c:\\src\\decoder\\FrameDec.cpp"), "FrameDec.cpp");
    EXPECT_STREQ(SplitFilePath("FrameDec.cpp"), "FrameDec.cpp");
    // With nothing after the last backslash the result is an empty string; EXPECT_STREQ would
    // reject a null pointer here.
    EXPECT_STREQ(SplitFilePath("dir\\"), "");
}

TEST(DiagnosticsTexts, FailedSymbolLookupGivesTheFallbacks) {
    // 99 shows that a failed lookup still overwrites the line number.
    unsigned line = 99;
    char file[MAX_PATH], symbol[MAX_PATH];
    // Nonzero means failure here. The outputs are filled all the same, so a caller can print them
    // without testing the result.
    EXPECT_NE(GetSymFileLine(GetCurrentProcess(), 0, &line, file, symbol), 0);
    EXPECT_EQ(line, 0u);
    EXPECT_STREQ(file, "<No File>");
    EXPECT_STREQ(symbol, "<No Symbol>");
}

// The result runs against the name: 0 means critical, 1 means the decoder may continue.
TEST(DiagnosticsTexts, FaultsOutsideAnyModuleOrWithoutSymbolsAreCritical) {
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    rec.ExceptionAddress = nullptr;  // no symbol at address 0
    EXPECT_EQ(IsCriticalError(&rec, nullptr), 0);
    // Without a record there is nothing to classify, and the answer is critical.
    EXPECT_EQ(IsCriticalError(nullptr, nullptr), 0);
    // A fault that is no access violation, in our own code, with an intact
    // heap, may be continued.
    rec.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    // Any address inside a decoder function will do; no fault is raised, the record is only filled
    // in by hand.
    rec.ExceptionAddress = reinterpret_cast<void*>(&GetDecoderErrorDescription);
    EXPECT_EQ(IsCriticalError(&rec, nullptr), 1);
}

}  // namespace
