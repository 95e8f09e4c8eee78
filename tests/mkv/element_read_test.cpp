// The element reads: the forms of leaves and masters, the failure path, the probing read, the
// segment start and the level-1 locations, and the hooks of single classes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_parse_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

// A file with one track entry holding children; the tree after the pre-parse.
struct OneTrack {
    // The parse runs inside the constructor, so a test that wants to see its traces must create
    // its TraceCapture before this object. The children are joined into one track entry, and an
    // empty Tags master follows the track list, so the entry is not the last element of the file.
    explicit OneTrack(std::initializer_list<Bytes> children)
        : bytes(File({Master(kTracksId, {Element(kTrackEntryId, Concat(children))}), Master(kTagsId, {})})),
          parser(bytes) {
        parser->Parse();
    }
    // Must stay declared before parser: members are initialised in declaration order, and parser
    // is constructed from these bytes.
    Bytes bytes;
    ParserOver parser;
};

// Leaf values through the read of their type, one row per form.
struct LeafCase {
    const char* name;
    Bytes element;  // a child of the track entry
    // Judges the entry after the whole file was parsed, so a row can check a value, a count or the
    // order of repeated elements.
    std::function<bool(MKV::MkvTrackEntry*)> holds;
};

class LeafForms : public testing::TestWithParam<LeafCase> {};

TEST_P(LeafForms, ReadTheValueOfTheirType) {
    // The tested element stands between a track number and a track type. The type can be read
    // correctly only if the reader stopped right at the end of the tested element, so a wrong
    // length shows up there even when the value itself is right.
    OneTrack file({Uint(0xD7, 5), GetParam().element, Uint(0x83, 1)});
    MKV::MkvTrackEntry* entry = file.parser.Entry();
    EXPECT_TRUE(GetParam().holds(entry));
    // The element after it was read as well: no recovery was needed.
    EXPECT_EQ(entry->TrackType()->Value(), 1u);
    EXPECT_EQ(entry->TrackNumber()->Value(), 5u);
}

// Some rows fix rules that are easy to break. FF 38 is sign-extended from its two bytes: 0xFF38 is
// 65336, less 65536 gives -200. An unsigned leaf without payload is 0, not unknown. A flag of 2 is
// out of range and becomes the default 1. The floats 0.5 and 0.125 have exact binary forms, so
// comparing them with == is sound in both widths.
INSTANTIATE_TEST_SUITE_P(
    Element, LeafForms,
    testing::Values(
        LeafCase{"UnsignedEightBytes", Element(0x6DE7, BigEndian(0x0102030405060708ULL, 8)),
                 [](MKV::MkvTrackEntry* e) { return e->TrackMinCache()->Value() == 0x0102030405060708ULL; }},
        LeafCase{"UnsignedEmptyIsZero", Element(0x6DE7, {}),
                 [](MKV::MkvTrackEntry* e) { return e->TrackMinCache()->Value() == 0; }},
        LeafCase{"SignedNegative", Element(0x537F, {0xFF, 0x38}),
                 [](MKV::MkvTrackEntry* e) { return e->TrackOffset()->Value() == -200; }},
        LeafCase{"FloatOfFourBytes", Float(0x23314F, 0.5, 4),
                 [](MKV::MkvTrackEntry* e) { return e->TrackTimecodeScale()->Value() == 0.5; }},
        LeafCase{"FloatOfEightBytes", Float(0x23314F, 0.125),
                 [](MKV::MkvTrackEntry* e) { return e->TrackTimecodeScale()->Value() == 0.125; }},
        LeafCase{"TextEndsAtAZeroByte", Element(0x536E, {'a', 'b', 0, 'c'}),
                 [](MKV::MkvTrackEntry* e) { return e->TrackName()->Value() == "ab"; }},
        LeafCase{"Bytes", Element(0x63A2, {1, 2, 0, 3}),
                 [](MKV::MkvTrackEntry* e) {
                     // The zero byte in the middle is kept, unlike in a text leaf, where the value
                     // ends at it.
                     return e->CodecPrivate()->Value() == Bytes({1, 2, 0, 3});
                 }},
        LeafCase{"RangeFailureTakesTheDefault", Uint(0xB9, 2),
                 [](MKV::MkvTrackEntry* e) { return e->TrackFlagEnabled()->Value() == 1; }},
        LeafCase{"RepeatableTextsKeepFileOrder", Concat({Text(0x3B4040, "x"), Text(0x3B4040, "")}),
                 [](MKV::MkvTrackEntry* e) {
                     // The second text is empty and still counts as an entry of its own, so the
                     // count is 2 and index 1 is valid.
                     return e->CodecInfoURLCount() == 2 && e->CodecInfoURL(0)->Value() == "x" &&
                            e->CodecInfoURL(1)->Value().empty();
                 }}),
    [](const testing::TestParamInfo<LeafCase>& info) { return std::string(info.param.name); });

TEST(ElementRead, AnOutOfRangeValueIsTracedAndTheReadGoesOn) {
    // Created before the file, because OneTrack parses in its constructor and the message is
    // traced during that parse.
    TraceCapture trace;
    OneTrack file({Uint(0xD7, 1), Uint(0x83, 255), Uint(0xB9, 0)});
    // A track type has no default to fall back on, so the rejected 255 leaves the unknown value.
    EXPECT_EQ(file.parser.Entry()->TrackType()->Value(), UNKNOWN_VALUE);
    // The flag's default is 1, so reading 0 here proves that the element behind the rejected one
    // was really read.
    EXPECT_EQ(file.parser.Entry()->TrackFlagEnabled()->Value(), 0u);
    EXPECT_NE(trace.Text().find(L"Invalid value"), std::wstring::npos);
}

// Failures: the value after the failed read, and where reading resumed.
struct FailureCase {
    const char* name;
    // A whole element with its own header, or just a header whose payload is missing.
    Bytes bad;
    std::function<bool(MKV::MkvTrackEntry*)> holds;
    // Text that must occur in the trace, or null where the row makes no demand on it.
    const wchar_t* traced;
};

class FailedLeaves : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedLeaves, TakeTheirDefaultAndReadingResumesAtTheNextElement) {
    // Has to exist before OneTrack, whose constructor does the parse that traces the failure.
    TraceCapture trace;
    // The recovery's chain from any of these leads through CodecID (window 256) in this entry.
    OneTrack file({Uint(0xD7, 3), GetParam().bad, Text(0x86, "V_X"), Uint(0x83, 2)});
    MKV::MkvTrackEntry* entry = file.parser.Entry();
    // The failed leaf holds its default if it has one (1.0 for the timecode scale, an empty name)
    // and otherwise the unknown value.
    EXPECT_TRUE(GetParam().holds(entry));
    // The codec ID follows the bad element directly, so finding it intact shows that the recovery
    // did not skip past the next good element.
    EXPECT_EQ(entry->CodecID()->Value(), "V_X");
    EXPECT_EQ(entry->TrackType()->Value(), 2u);
    EXPECT_EQ(entry->TrackNumber()->Value(), 3u);
    if (GetParam().traced != nullptr) {
        EXPECT_NE(trace.Text().find(GetParam().traced), std::wstring::npos);
    }
}

// The rows fail at different points. Twelve value bytes do not fit into 64 bits, and two bytes are
// no float width. The last row announces 200 bytes of text but brings none, so its size reaches
// beyond the track entry, and the reader has to resume right behind that header instead of jumping
// 200 bytes ahead.
INSTANTIATE_TEST_SUITE_P(
    Element, FailedLeaves,
    testing::Values(
        FailureCase{"UnsignedOfTwelveBytes", Element(0x23E383, Bytes(12, 1)),
                    [](MKV::MkvTrackEntry* e) { return e->TrackDefaultDuration()->Value() == UNKNOWN_VALUE; },
                    L"Largest valid value 64 bits"},
        FailureCase{"FloatOfTwoBytes", Element(0x23314F, {0x3F, 0x80}),
                    [](MKV::MkvTrackEntry* e) { return e->TrackTimecodeScale()->Value() == 1.0; },
                    L"Invalid floating point format"},
        // Eight value bytes behind a size field of five: 13 bytes against the maximum of 12.
        FailureCase{"LengthOverTheMaximum", Concat({Id(0x23E383), Vint(8, 5), BigEndian(40, 8)}),
                    [](MKV::MkvTrackEntry* e) { return e->TrackDefaultDuration()->Value() == UNKNOWN_VALUE; },
                    L"Element TrackDefaultDuration: ElementLength too large (13)"},
        FailureCase{"TextPastItsParent", Concat({Id(0x536E), Vint(200, 1)}),
                    [](MKV::MkvTrackEntry* e) { return e->TrackName()->Value().empty(); }, nullptr}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ElementRead, AFailureThatTheRecoveryCannotResolveLeavesTheRead) {
    // A tag's leaf fails in tags of unknown size, with nothing ahead to resume at.
    Bytes bytes = File({UnknownSizeMaster(
        kTagsId,
        {UnknownSizeMaster(0x7373, {UnknownSizeMaster(0x67C8, {Concat({Id(0x4484), Vint(9, 1)})})})})});
    ParserOver parser(bytes);
    // The leaf's header: the two ID bytes 44 84, then 89, a one-byte size field holding 9. The
    // file ends right there, so the nine bytes are missing.
    unsigned long long at = Find(bytes, {0x44, 0x84, 0x89});
    // The stack holds the path down to the simple tag, as the loop leaves it.
    parser->Parse();
    // The parse above has moved the reader on, so it is set back to the broken leaf before that
    // leaf is read directly.
    parser.At(at);
    try {
        // Called on the leaf itself, so the exception is seen where it leaves the read.
        parser.Seg().Tags()->Tag()->TagSimple()->TagDefault()->Read(parser.get(), MKV::kElementStateNormal);
        FAIL();
    } catch (const KYV::matroska_invalid_data_exception& e) {
        EXPECT_NE(e.describe().find(L"Encountered end of file while searching for an element"),
                  std::wstring::npos);
    }
    // Although the read ended in an exception, the leaf was given its default of 1 first and is
    // not left half read.
    EXPECT_EQ(parser.Seg().Tags()->Tag()->TagSimple()->TagDefault()->Value(), 1u);
}

TEST(ElementRead, AProbingReadLeavesTheElementAndItsValueAsTheyWere) {
    // The entry holds two track numbers, 7 and 9, and keeps the 7. A probing read of the second
    // one must not bring in the 9.
    OneTrack file({Uint(0xD7, 7), Uint(0x83, 1), Uint(0xD7, 9)});
    MKV::MkvTrackEntry* entry = file.parser.Entry();
    unsigned long long second = Find(file.bytes, Uint(0xD7, 9));
    unsigned long long position = entry->TrackNumber()->Position();
    file.parser.At(second);
    // The element is D7 81 09: one ID byte, one size byte and one payload byte, hence an end three
    // bytes after its start.
    unsigned long long result = entry->TrackNumber()->Read(file.parser.get(), MKV::kElementStateProbe);
    EXPECT_EQ(result, second + 3);  // after the payload
    EXPECT_EQ(file.parser.Reader().GetCurrentPosition(), second + 3);
    EXPECT_EQ(entry->TrackNumber()->Value(), 7u);
    EXPECT_EQ(entry->TrackNumber()->Position(), position);
}

TEST(ElementRead, AProbingMasterReadReturnsItsPayloadStartAndTouchesNothing) {
    OneTrack file({Uint(0xD7, 7), Master(0xE0, {Uint(0xB0, 64)})});
    MKV::MkvTrackVideo* video = file.parser.Entry()->TrackVideo();
    // The pattern includes the first child's ID, so that it matches the video master and not a
    // stray E0 83 elsewhere in the file.
    unsigned long long at = Find(file.bytes, {0xE0, 0x83, 0xB0});
    file.parser.At(at);
    // A leaf is read to its end, but a master is read only past its own header, here the two bytes
    // E0 83, so that its children can be read next.
    EXPECT_EQ(video->Read(file.parser.get(), MKV::kElementStateProbe), at + 2);
    EXPECT_EQ(video->Position(), at);
    // A normal master read leaves the reader at the payload start too.
    file.parser.At(at);
    EXPECT_EQ(video->Read(file.parser.get(), MKV::kElementStateNormal), at + 2);
    EXPECT_EQ(file.parser.Reader().GetCurrentPosition(), at + 2);
    // The payload is the single child B0 81 40, three bytes; the master's own two header bytes are
    // not counted.
    EXPECT_EQ(video->ElementLength(), 3u);
}

TEST(ElementRead, TheSegmentReadFixesTheSegmentStart) {
    Bytes bytes = File({Master(kInfoId, {Uint(0x2AD7B1, 1000)})});
    ParserOver parser(bytes);
    parser->Parse();
    EXPECT_EQ(parser->SegmentStartPosition(), SegmentPayloadStart());
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 1000u);
}

TEST(ElementRead, WithoutASegmentHeaderTheFirstLevel1ElementFixesTheStart) {
    // A SeekHead whose payload starts at 100, then an Info: the start is 95 and stays.
    ParserOver parser(Concat({Bytes(95, 0x00), Master(kSeekHeadId, {Bytes{0xEC, 0x81, 0x00}}),
                              Master(kInfoId, {Uint(0x2AD7B1, 1)})}));
    // These bytes hold no segment header, so the segment is put on the recovery's stack by hand,
    // at position 0 and with unknown size. The level-1 elements then have a parent to belong to.
    parser.Recovery().AddElement(kSegmentId, 0, MKV::kElementStateNormal, UNKNOWN_VALUE);
    // Skips the 95 zero bytes of padding, so that reading begins at the seek head.
    parser.Reader().SetCurrentPosition(95, false);
    parser.ReadAll();
    EXPECT_EQ(parser->SegmentStartPosition(), 95u);
    // The Info at 103 lies 8 bytes into the segment; the seek head ignores its own location.
    MKV::MkvSeekHeader* seekHead = parser.Seg().SeekHeader();
    // The seek head takes 95 to 102: a four-byte ID, one size byte and three payload bytes. The
    // Info therefore starts at 103, and 103 - 95 = 8 is filed, relative to the segment start and
    // not to the file.
    EXPECT_EQ(seekHead->LocationIndex(kInfoId)->Size(), 1u);
    EXPECT_EQ(seekHead->LocationIndex(kInfoId)->FirstLocation(), 8u);
}

TEST(ElementRead, AProbingReadFixesNoSegmentStartAndFilesNoLocation) {
    Bytes bytes = Concat({EbmlHeader(), Segment({Master(kTracksId, {})})});
    ParserOver parser(bytes);
    unsigned long long segment = EbmlHeader().size();
    parser.At(segment);
    parser.Seg().Read(parser.get(), MKV::kElementStateProbe);
    // The start is still 0, its value before any normal read of the segment or of a level-1
    // element.
    EXPECT_EQ(parser->SegmentStartPosition(), 0u);
    // Now the segment is on the stack as if read normally, but its start is still not fixed. That
    // is the state in which a normal read of a level-1 element would fix it.
    parser.Recovery().AddElement(kSegmentId, segment, MKV::kElementStateNormal, UNKNOWN_VALUE);
    // Twelve bytes are counted for the segment's own header, which brings the reader to the Tracks
    // element.
    parser.At(segment + 12);
    parser.Seg().Tracks()->Read(parser.get(), MKV::kElementStateProbe);
    EXPECT_EQ(parser->SegmentStartPosition(), 0u);
    // Filing a location creates a seek head when the file has none, so a count of zero shows that
    // no location was filed.
    EXPECT_EQ(parser.Seg().SeekHeaderCount(), 0u);
}

TEST(ElementRead, AnInfoBeforeAnySeekHeadLeavesOneSeekHeadWithItsLocation) {
    ParserOver parser(File({Uint(0xEC, 0), Master(kInfoId, {Uint(0x2AD7B1, 1)})}));
    parser->Parse();
    ASSERT_EQ(parser.Seg().SeekHeaderCount(), 1u);
    // The file holds no seek head, so this one was made to take the location. The element before
    // the Info is EC 81 00, three bytes, which puts the Info 3 bytes into the segment.
    EXPECT_EQ(parser.Seg().SeekHeader()->LocationIndex(kInfoId)->FirstLocation(), 3u);
}

// The sought ID is stored as its raw ID bytes, not as a number, and comes before the position.
// That order matters, because a position is filed under the ID read before it.
Bytes SeekEntry(unsigned long long id, unsigned long long position) {
    return Master(kSeekId, {Element(0x53AB, Id(id)), Uint(0x53AC, position)});
}

TEST(ElementRead, SeekEntriesAreFiledByKindAndEveryListedClusterIsKept) {
    ParserOver parser(File({Master(kSeekHeadId, {SeekEntry(kInfoId, 100), SeekEntry(kTracksId, 200),
                                                 SeekEntry(kCuesId, 4096), SeekEntry(kClusterId, 5000),
                                                 SeekEntry(kClusterId, 9000), SeekEntry(kSeekHeadId, 7)})}));
    parser->Parse();
    MKV::MkvSeekHeader* seekHead = parser.Seg().SeekHeader();
    // Each entry of the file stays in the tree as read, the one pointing to a seek head included;
    // filing by kind happens in addition to that.
    EXPECT_EQ(seekHead->SeekPointCount(), 6u);
    EXPECT_EQ(seekHead->LocationIndex(kInfoId)->FirstLocation(), 100u);
    EXPECT_EQ(seekHead->LocationIndex(kTracksId)->FirstLocation(), 200u);
    // A seek looks for the earliest of them where a cluster starts.
    EXPECT_EQ(seekHead->ClustersStartLocationsContainer()->Size(), 2u);
    EXPECT_EQ(seekHead->ClustersStartLocationsContainer()->Location(0), 5000u);
    EXPECT_EQ(seekHead->ClustersStartLocationsContainer()->Location(1), 9000u);
    EXPECT_EQ(seekHead->CuesStartLocationsContainerCount(), 1u);
    // Each call takes the next cues position that has not been handed out yet. With one entry
    // listed, the first call gives 4096 and the second reports that none is left.
    EXPECT_EQ(seekHead->ProcessNextCuesSection(), 4096u);
    EXPECT_EQ(seekHead->ProcessNextCuesSection(), UNKNOWN_VALUE);
}

TEST(ElementRead, ASeekPositionBeforeItsSeekIdFilesNothing) {
    ParserOver parser(
        File({Master(kSeekHeadId, {Master(kSeekId, {Uint(0x53AC, 300), Element(0x53AB, Id(kTagsId))})})}));
    parser->Parse();
    // When the position 300 was read, no ID was known yet, and the ID that follows does not file
    // it afterwards.
    EXPECT_EQ(parser.Seg().SeekHeader()->LocationIndex(kTagsId)->Size(), 0u);
    // The entry itself is still complete: the ID is read and kept even though its position was not
    // filed.
    EXPECT_EQ(parser.Seg().SeekHeader()->SeekPoint()->SeekID()->Value(), kTagsId);
}

// Display size from pixel size, and output frequency from sampling frequency.
struct HookCase {
    const char* name;
    // Must not be empty, since the test takes its first byte to choose the master.
    Bytes children;  // of the track's video or audio element
    unsigned long long displayWidth, displayHeight;
    double samplingFrequency, outputFrequency;
};

class Hooks : public testing::TestWithParam<HookCase> {};

TEST_P(Hooks, CopyIntoTheEntryBeingRead) {
    const HookCase& c = GetParam();
    // B5 starts a sampling frequency, and 78 is the first byte of the output frequency's ID 78B5;
    // both belong in the audio master E1. Any other first byte, such as B0 or 54, puts the
    // children into the video master E0.
    unsigned long long master = c.children[0] == 0xB5 || c.children[0] == 0x78 ? 0xE1 : 0xE0;
    OneTrack file({Uint(0xD7, 1), Element(master, c.children)});
    MKV::MkvTrackEntry* entry = file.parser.Entry();
    // Both parts are checked in each row although the file holds just one of them. The part it
    // lacks must read as its defaults: an unknown display size, or 8000.0 and 0.0 for the
    // frequencies.
    EXPECT_EQ(entry->TrackVideo()->VideoDisplayWidth()->Value(), c.displayWidth);
    EXPECT_EQ(entry->TrackVideo()->VideoDisplayHeight()->Value(), c.displayHeight);
    EXPECT_EQ(entry->TrackAudio()->AudioSamplingFreq()->Value(), c.samplingFrequency);
    EXPECT_EQ(entry->TrackAudio()->AudioOutputSamplingFreq()->Value(), c.outputFrequency);
}

constexpr unsigned long long U = UNKNOWN_VALUE;

// The results depend on element order. A display width of 100 survives a later pixel width of 64,
// but an output frequency of 44100 is overwritten by a later sampling frequency of 22050. A
// display unit of 2 stops the copy only if it comes first; after the pixel sizes, 64 and 48 are
// already in place. A pixel width of 0 gives no display width. A sampling frequency of 0 is
// replaced by its default, and that 8000 is what gets copied.
INSTANTIATE_TEST_SUITE_P(
    Element, Hooks,
    testing::Values(HookCase{"PixelSizeOnly", Concat({Uint(0xB0, 64), Uint(0xBA, 48)}), 64, 48, 8000.0, 0.0},
                    HookCase{"DisplayWidthFirst", Concat({Uint(0x54B0, 100), Uint(0xB0, 64), Uint(0xBA, 48)}),
                             100, 48, 8000.0, 0.0},
                    HookCase{"DisplayWidthAfter", Concat({Uint(0xB0, 64), Uint(0x54B0, 100)}), 100, U, 8000.0,
                             0.0},
                    HookCase{"DisplayUnitTwoFirst", Concat({Uint(0x54B2, 2), Uint(0xB0, 64), Uint(0xBA, 48)}),
                             U, U, 8000.0, 0.0},
                    HookCase{"DisplayUnitTwoAfter", Concat({Uint(0xB0, 64), Uint(0xBA, 48), Uint(0x54B2, 2)}),
                             64, 48, 8000.0, 0.0},
                    HookCase{"PixelWidthZero", Concat({Uint(0xB0, 0)}), U, U, 8000.0, 0.0},
                    HookCase{"SamplingFrequencyOnly", Float(0xB5, 44100.0), U, U, 44100.0, 44100.0},
                    HookCase{"OutputFrequencyAfter", Concat({Float(0xB5, 22050.0), Float(0x78B5, 44100.0)}),
                             U, U, 22050.0, 44100.0},
                    HookCase{"OutputFrequencyBefore", Concat({Float(0x78B5, 44100.0), Float(0xB5, 22050.0)}),
                             U, U, 22050.0, 22050.0},
                    HookCase{"SamplingFrequencyZero", Float(0xB5, 0.0), U, U, 8000.0, 8000.0}),
    [](const testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

TEST(ElementRead, AProbingReadRunsNoHook) {
    // The entry has both parts but no display width, and an output frequency of 1.0, so a copy
    // into either would be visible. The two elements to probe are appended behind the segment.
    Bytes bytes =
        Concat({File({Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 1), Master(0xE0, {Uint(0xBA, 48)}),
                                                                Master(0xE1, {Float(0x78B5, 1.0)})})})}),
                Uint(0xB0, 64), Float(0xB5, 5.0)});
    ParserOver parser(bytes);
    parser->Parse();
    MKV::MkvTrackEntry* entry = parser.Entry();
    for (const Bytes& element : {Uint(0xB0, 64), Float(0xB5, 5.0)}) {
        parser.At(Find(bytes, element));
        // Both IDs are one byte long, so the element's first byte is its whole ID.
        parser->ReadElementPayload(element[0], MKV::kElementStateProbe);
    }
    // Had the hooks run, the width would be 64 here and the output frequency below 5.0.
    EXPECT_EQ(entry->TrackVideo()->VideoDisplayWidth()->Value(), UNKNOWN_VALUE);
    EXPECT_EQ(entry->TrackAudio()->AudioOutputSamplingFreq()->Value(), 1.0);
}

// What a track's content encodings make of its frames.
struct EncodingCase {
    const char* name;
    Bytes encodings;  // the ContentEncoding elements
    // Bytes to put back in front of each frame; empty where nothing was stripped or the track is
    // refused.
    Bytes stripped;
    // The reason for refusing the track's frames, or empty if they can be used.
    std::string unsupported;
};

Bytes Encoding(std::initializer_list<Bytes> children) { return Element(0x6240, Concat(children)); }
Bytes Compression(std::initializer_list<Bytes> children) { return Element(0x5034, Concat(children)); }

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, DecideHeaderStrippingOrRefusal) {
    OneTrack file({Uint(0xD7, 1), Element(0x6D80, GetParam().encodings), Uint(0x83, 1)});
    EXPECT_EQ(file.parser.Entry()->HeaderStrippingData(), GetParam().stripped);
    EXPECT_EQ(file.parser.Entry()->UnsupportedContentEncoding(), GetParam().unsupported);
}

// The algorithm may follow its settings, so the outcome cannot be settled when the settings are
// read. Settings count as stripped bytes only with algorithm 3: under zlib the 7 is ignored. A
// compression without an algorithm counts as zlib. An encryption element refuses the track even
// when it is empty. Of two header strippings the later replaces the earlier, {2, 2} and not {1, 2,
// 2}.
INSTANTIATE_TEST_SUITE_P(
    Track, Encodings,
    testing::Values(
        EncodingCase{"HeaderStripping",
                     Encoding({Compression({Uint(0x4254, 3), Element(0x4255, {0, 0, 1})})}),
                     {0, 0, 1},
                     ""},
        EncodingCase{"AlgorithmAfterSettings",
                     Encoding({Compression({Element(0x4255, {9, 8}), Uint(0x4254, 3)})}),
                     {9, 8},
                     ""},
        EncodingCase{
            "EmptySettings", Encoding({Compression({Uint(0x4254, 3), Element(0x4255, {})})}), {}, ""},
        EncodingCase{"Zlib",
                     Encoding({Compression({Uint(0x4254, 0), Element(0x4255, {7})})}),
                     {},
                     "zlib-compressed frames"},
        EncodingCase{
            "CompressionWithoutAlgorithmIsZlib", Encoding({Compression({})}), {}, "zlib-compressed frames"},
        EncodingCase{"Lzo", Encoding({Compression({Uint(0x4254, 2)})}), {}, "lzo1x-compressed frames"},
        EncodingCase{"Encryption",
                     Encoding({Uint(0x5033, 1), Element(0x5035, Uint(0x47E1, 5))}),
                     {},
                     "encrypted frames"},
        EncodingCase{"EncryptionElementAlone", Encoding({Element(0x5035, {})}), {}, "encrypted frames"},
        EncodingCase{"TheLastHeaderStrippingWins",
                     Concat({Encoding({Compression({Uint(0x4254, 3), Element(0x4255, {1})})}),
                             Encoding({Compression({Uint(0x4254, 3), Element(0x4255, {2, 2})})})}),
                     {2, 2},
                     ""}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(ElementRead, ChaptersAndTagsKeepTheirQueuesInFileOrder) {
    // Two languages in one display, to show that repeated leaves are queued and do not overwrite
    // each other.
    Bytes display = Master(0x80, {Text(0x85, "One"), Text(0x437C, "ger"), Text(0x437C, "fre")});
    ParserOver parser(
        File({Master(kChaptersId, {Master(0x45B9, {Uint(0x45BC, 0), Master(0xB6, {Uint(0x73C4, 11), display}),
                                                   Master(0xB6, {Uint(0x73C4, 12), Uint(0x98, 2)})})}),
              Master(kTagsId, {Master(0x7373, {Master(0x63C0, {Uint(0x63C5, 0), Uint(0x63C5, 4)}),
                                               Master(0x67C8, {Text(0x45A3, "A"), Uint(0x4484, 2)})})}),
              Master(kAttachmentsId, {Master(0x61A7, {Text(0x466E, "f"), Uint(0x46AE, 0)})})}));
    parser->Parse();
    MKV::MkvEditionEntry* edition = parser.Seg().Chapters()->EditionEntry();
    EXPECT_EQ(edition->EditionUID()->Value(), UNKNOWN_VALUE);  // 0 is out of range
    ASSERT_EQ(edition->ChapterAtomContainer()->size(), 2u);
    EXPECT_EQ(edition->ChapterAtomContainer()->at(0)->ChapterDisplay()->ChapterString()->Value(), "One");
    EXPECT_EQ(
        edition->ChapterAtomContainer()->at(0)->ChapterDisplay()->ChapterLanguageContainer()->at(1)->Value(),
        "fre");
    // The file's 2 is out of range for a flag, so the default 0 stands.
    EXPECT_EQ(edition->ChapterAtomContainer()->at(1)->ChapterFlagHidden()->Value(), 0u);
    MKV::MkvTag* tag = parser.Seg().Tags()->Tag();
    EXPECT_EQ(tag->TagTargets()->TagTrackUIDCount(), 2u);
    // Zero is a valid value for a tag's track UID and is kept, unlike the edition's and the
    // attached file's UID, where 0 is refused.
    EXPECT_EQ(tag->TagTargets()->TagTrackUID(0)->Value(), 0u);
    // Again a flag of 2 in the file, but this one's default is 1.
    EXPECT_EQ(tag->TagSimple()->TagDefault()->Value(), 1u);
    // The file gives no language for the tag, so this is the default.
    EXPECT_EQ(tag->TagSimple()->TagLanguage()->Value(), "und");
    MKV::MkvAttachedFile* attached = parser.Seg().Attachments()->AttachedFile();
    EXPECT_EQ(attached->FileName()->Value(), "f");
    EXPECT_EQ(attached->FileUID()->Value(), UNKNOWN_VALUE);
}

}  // namespace
