// The typed element reads (positions they record) and the debug prints.

#include <gtest/gtest.h>

#include <functional>

#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

// Feeds hand-built byte streams to the typed element reads and checks the decoded value with the
// positions written back, then checks the exact text of the debug prints. A read goes on from
// wherever the reader stands, so the ID is consumed first where a test has one, and consecutive
// reads must follow the order of the bytes. Three numbers come back by reference into a Frame,
// which later reads overwrite, so they are checked before the next read. The print tests gather
// output in a TraceCapture that must exist before the print runs.
struct Frame {
    unsigned long long position = 0;
    // The meaning depends on the kind of element: for a sized value this is where its size field
    // starts and length counts that field too; for a master it is the first payload byte and
    // length is the payload alone.
    unsigned long long data = 0;
    unsigned long long length = 0;
};

// A parser stand-in: the reads take anything whose Reader() gives the primitive reader.
struct FakeParser {
    // The pointer is to the parser's own member, so it is good only while the parser lives.
    MKV::IContainerReader* Reader() { return &reader; }
    MKV::ContainerReader reader;
};

TEST(TypedReads, AValueRecordsItsElementDataAndLength) {
    // An element of ID 0x4286 at 5 whose one-byte size announces 2 payload bytes.
    MKV::ContainerReader reader;
    reader.Open(new KYV::MemoryByteStream(Bytes(5, 0) + Bytes{0x42, 0x86, 0x82, 0x01, 0x00, 0xEE}));
    reader.SetCurrentPosition(5, true);
    reader.SetCurrentElementPosition(0);
    unsigned long long id = 0;
    reader.ReadID(id);
    Frame f;
    unsigned long long value = 0;
    unsigned long long end =
        MKV::Read(&reader, value, MKV::kLevel1, L"EBMLVersion", f.position, f.data, f.length, false);
    // The payload 01 00 is big-endian: 1 x 256 + 0 = 256.
    EXPECT_EQ(value, 256u);
    EXPECT_EQ(f.position, 5u);
    // The two ID bytes sit at 5 and 6, so 7 is the size byte 0x82, not the payload, which starts
    // at 8.
    EXPECT_EQ(f.data, 7u);
    // One size byte plus two payload bytes; the read therefore ends at 7 + 3 = 10, leaving 0xEE
    // unread.
    EXPECT_EQ(f.length, 3u);
    EXPECT_EQ(end, 10u);
    EXPECT_EQ(f.data + f.length, end);
}

TEST(TypedReads, AMasterRecordsItsPayload) {
    MKV::ContainerReader reader;
    reader.Open(new KYV::MemoryByteStream({0x1A, 0x45, 0xDF, 0xA3, 0x40, 0x10}));
    reader.SetCurrentElementPosition(0);
    unsigned long long id = 0;
    reader.ReadID(id);
    Frame f;
    // Four ID bytes and the two-byte size 40 10 end at 6, which is returned. The stream stops
    // there too: a master's read takes its header only and does not need the announced payload to
    // be present.
    EXPECT_EQ(MKV::Read(&reader, MKV::kLevel0, L"EBML", f.position, f.data, f.length, false), 6u);
    EXPECT_EQ(f.position, 0u);
    EXPECT_EQ(f.data, 6u);
    // The leading 1 bit of 0x40 marks a two-byte size and is dropped from the value: 0x4010
    // becomes 0x10, or 16.
    EXPECT_EQ(f.length, 16u);
}

TEST(TypedReads, AMasterOfUnknownSize) {
    MKV::ContainerReader reader;
    reader.Open(
        new KYV::MemoryByteStream({0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    unsigned long long id = 0;
    reader.ReadID(id);
    Frame f;
    MKV::Read(&reader, MKV::kLevel0, L"Segment", f.position, f.data, f.length, false);
    // A size whose value bits are all ones is EBML's unknown size, so it must come out as the
    // marker and not as a huge number.
    EXPECT_EQ(f.length, MKV::UNKNOWN_VALUE);
    // Four ID bytes and eight size bytes: the payload position is known even when its length is
    // not.
    EXPECT_EQ(f.data, 12u);
}

TEST(TypedReads, EveryValueTypeThroughTheParserForm) {
    FakeParser parser;
    parser.reader.Open(new KYV::MemoryByteStream(
        Bytes{0x81, 0xFF} +                                            // signed -1
        Bytes{0x84, 0x3F, 0x80, 0x00, 0x00} +                          // float 1.0
        Bytes{0x83, 'a', 'b', 'c'} + Bytes{0x82, 9, 8} +               // text, bytes
        Bytes{0x01} + Bytes{0x86} + Bytes{0x03} + Bytes{0xFF, 0xFE} +  // flag, byte, lacing, 16-bit
        Bytes{0x40, 0x02}));                                           // variable-length track number
    Frame f;
    long long s = 0;
    MKV::Read(&parser, s, MKV::kLevel2, L"DateUTC", f.position, f.data, f.length, false);
    EXPECT_EQ(s, -1);
    double d = 0;
    MKV::Read(&parser, d, MKV::kLevel2, L"Duration", f.position, f.data, f.length, false);
    EXPECT_EQ(d, 1.0);
    std::string t;
    MKV::Read(&parser, t, MKV::kLevel2, L"Title", f.position, f.data, f.length, false);
    EXPECT_EQ(t, "abc");
    // The size byte 0x83 and three characters.
    EXPECT_EQ(f.length, 4u);
    std::vector<unsigned char> b;
    MKV::Read(&parser, b, MKV::kLevel2, L"SegmentUID", f.position, f.data, f.length, false);
    EXPECT_EQ(b, (Bytes{9, 8}));
    bool flag = false;
    MKV::Read(&parser, flag, MKV::kLevel4, L"ElementInvisible", f.position, f.data, f.length, false);
    EXPECT_TRUE(flag);
    // From here on the values carry no size field, so length is the width of the value itself.
    EXPECT_EQ(f.length, 1u);
    unsigned char byte = 0;
    MKV::Read(&parser, byte, MKV::kLevel4, L"FrameFlag", f.position, f.data, f.length, false);
    // Taken whole: read as a size, 0x86 would announce six bytes and throw off the reads after it.
    EXPECT_EQ(byte, 0x86);
    MKV::_FrameLacing lacing = MKV::kLacingNone;
    MKV::Read(&parser, lacing, MKV::kLevel4, L"ElementLacing", f.position, f.data, f.length, false);
    EXPECT_EQ(lacing, MKV::kLacingFixedSize);
    short code = 0;
    MKV::Read(&parser, code, MKV::kLevel4, L"FrameTimeCode", f.position, f.data, f.length, false);
    // FF FE is big-endian two's complement, 0xFFFE, hence -2.
    EXPECT_EQ(code, -2);
    EXPECT_EQ(f.length, 2u);
    unsigned long long track = 0;
    MKV::ReadVariable(&parser, track, MKV::kLevel4, L"FrameTrackNumber", f.position, f.data, f.length, false);
    // Coded like a size: 40 02 loses its length marker and gives 2, in two bytes.
    EXPECT_EQ(track, 2u);
    EXPECT_EQ(f.length, 2u);
}

TEST(TypedReads, NothingReachesTheTraceWithoutThePrintFlag) {
    TraceCapture capture;
    MKV::ContainerReader reader;
    reader.Open(new KYV::MemoryByteStream({0x81, 0x05}));
    Frame f;
    unsigned long long value = 0;
    MKV::Read(&reader, value, MKV::kLevel1, L"EBMLVersion", f.position, f.data, f.length, false);
    EXPECT_TRUE(capture.Lines().empty());
    // The first read consumed both bytes, so the reader goes back to read the same element again,
    // this time printing.
    reader.SetCurrentPosition(0, true);
    MKV::Read(&reader, value, MKV::kLevel1, L"EBMLVersion", f.position, f.data, f.length, true);
    EXPECT_EQ(capture.Text(), L"  <EBMLVersion>5</EBMLVersion>\n");
}

TEST(Prints, Formatters) {
    KYV::string s;
    EXPECT_STREQ(MKV::fmtValue(s, MKV::UNKNOWN_VALUE), L"unknown");
    EXPECT_STREQ(MKV::fmtValue(s, 5ULL), L"5");
    EXPECT_STREQ(MKV::fmtValue(s, -5LL), L"-5");
    // The signed overload must recognise the same bit pattern, or an unknown value would print as
    // a negative number.
    EXPECT_STREQ(MKV::fmtValue(s, static_cast<long long>(MKV::UNKNOWN_VALUE)), L"unknown");
    EXPECT_STREQ(MKV::fmtDecHexValue(s, 255), L"255=0xFF");
    EXPECT_STREQ(MKV::fmtDecHexValue(s, MKV::UNKNOWN_VALUE), L"unknown");
}

TEST(Prints, LinesOfEachType) {
    struct Case {
        // Deferred in a function because the table is built before any capture exists; the loop
        // calls it once one does.
        std::function<void()> print;
        std::wstring text;
    } cases[] = {
        {[] { MKV::Print(true, MKV::kLevel0, L"F"); }, L" <F>true</F>\n"},
        {[] { MKV::Print(static_cast<short>(-3), MKV::kLevel2, L"T"); }, L"   <T>-3</T>\n"},
        {[] { MKV::Print(static_cast<unsigned char>(200), MKV::kLevel1, L"B"); }, L"  <B>200</B>\n"},
        {[] { MKV::Print(MKV::kLacingXiph, MKV::kLevel4, L"x"); },
         L"     <framelacing>     xiph</framelacing>\n"},
        {[] { MKV::Print(MKV::kLacingFixedSize, MKV::kLevel0, L"x"); },
         L" <framelacing>fixedsize</framelacing>\n"},
        {[] { MKV::Print(static_cast<MKV::_FrameLacing>(5), MKV::kLevel0, L"x"); }, L""},
        {[] { MKV::Print(1.5, MKV::kLevel6, L"D"); }, L"       <D>1.500000</D>\n"},
        {[] { MKV::Print(std::string("a%sb"), MKV::kLevel1, L"N%d"); }, L"  <N%d>a%sb</N%d>\n"},
        {[] { MKV::Print(MKV::kLevel1, L"Info", 10, 30, 20); },
         L"  <Info position='10=0xA' dataLength='20=0x14' nextElement='30=0x1E'>\n"},
        {[] { MKV::PrintOpenContainer(MKV::kLevel1, L"SeekHeader", L"update='true'"); },
         L"  <SeekHeader update='true'>\n"},
        {[] { MKV::PrintCloseContainer(MKV::kLevel1, L"SeekHeader"); }, L""},
        {[] { MKV::Print(std::vector<unsigned char>{}, MKV::kLevel0, L"E"); }, L" <E size='0=0x0'></E>\n"},
        {[] {
             // The unknown level prints no indent, while level 0 prints one space and each level
             // after it one more. Bytes are two hex digits, each behind a space.
             MKV::Print(std::vector<unsigned char>{0x0A, 0xFF}, MKV::kLevelUnknown, L"E");
         },
         L"<E size='2=0x2'> 0A FF</E>\n"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so its text holds that case's output alone, including
        // none at all where the expected text is empty.
        TraceCapture capture;
        c.print();
        EXPECT_EQ(capture.Text(), c.text);
    }
}

TEST(Prints, ByteVectorsShowFortyBytes) {
    // The last size shown in full and the first one cut short.
    for (size_t size : {40u, 41u}) {
        TraceCapture capture;
        MKV::Print(std::vector<unsigned char>(size, 0x11), MKV::kLevel0, L"E");
        std::wstring text = capture.Text();
        size_t pairs = 0;
        // The leading space keeps the search to the dumped bytes, since the size attribute holds
        // no such text.
        for (size_t at = text.find(L" 11"); at != std::wstring::npos; at = text.find(L" 11", at + 1)) ++pairs;
        EXPECT_EQ(pairs, 40u);
        // Checks both ways: 41 bytes must end in the ellipsis and 40 must not.
        EXPECT_EQ(text.find(L" ...") != std::wstring::npos, size == 41);
    }
}

}  // namespace
