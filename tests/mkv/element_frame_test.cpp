// The element frame: statics, defaults, accessors and queues, ownership, range checks with their
// trace texts, and the two exceptions of the element reads.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"
#include "support/mkv_heap_count.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

TEST(ElementFrame, ANewElementHasNoPosition) {
    // The position reads must come first, since the writes further down give the element a place.
    // With the data position still unset, NextElementPosition answers UNKNOWN_VALUE instead of
    // adding the length to it.
    MKV::MkvTrackEntry entry;
    EXPECT_EQ(entry.Position(), MKV::UNKNOWN_VALUE);
    EXPECT_EQ(entry.ElementLength(), 0u);
    EXPECT_EQ(entry.ElementDataPosition(), MKV::UNKNOWN_VALUE);
    EXPECT_EQ(entry.NextElementPosition(), MKV::UNKNOWN_VALUE);
    // Built from the entry's address while the entry is still unplaced, so the new base object has
    // no end position either.
    MKV::ElementBase copy(&entry);
    EXPECT_EQ(copy.NextElementPosition(), MKV::UNKNOWN_VALUE);
    // Both accessors return writable references, so a caller places an element by assigning
    // through them. The end is data position plus length, here 10 + 5 = 15; Position() is never
    // set in this test and plays no part in the sum.
    entry.ElementDataPosition() = 10;
    entry.ElementLength() = 5;
    EXPECT_EQ(entry.NextElementPosition(), 15u);
}

TEST(ElementFrame, Statics) {
    MKV::MkvEBML ebml;
    EXPECT_EQ(ebml.ID(), 0x1A45DFA3u);
    EXPECT_STREQ(ebml.Name(), L"EBML");
    EXPECT_EQ(ebml.Level(), MKV::kLevel0);
    // The static members can be read without an instance, while ID(), Name() and Level() reach the
    // same kind of data through an object.
    EXPECT_EQ(MKV::MkvTagSimple::m_id, 0x67C8u);
    EXPECT_STREQ(MKV::MkvChapterProcessTime::m_name, L"ChapterProcessTime");
    EXPECT_EQ(MKV::MkvChapterProcessTime::m_level, MKV::kLevel6);
    // Zero is not a valid EBML ID, so this element cannot be told apart by an ID read from a file.
    EXPECT_EQ(MKV::MkvFrameTimeCode::m_id, 0u);
    EXPECT_EQ(MKV::MkvElementNumberOfFamesInTheLace::m_level, MKV::kLevel4);
}

TEST(ElementFrame, NewLeavesHoldTheirDefaults) {
    // Each leaf is a temporary that lives until the end of its statement, so Value() has to be
    // compared in that same statement.
    EXPECT_EQ(MKV::MkvEBMLMaxSizeLength().Value(), 8u);
    EXPECT_EQ(MKV::MkvSeekID().Value(), MKV::UNKNOWN_VALUE);
    EXPECT_EQ(MKV::MkvDocType().Value(), "matroska");
    EXPECT_EQ(MKV::MkvTrackLanguage().Value(), "eng");
    EXPECT_EQ(MKV::MkvChapterLanguage().Value(), "eng");
    EXPECT_EQ(MKV::MkvTagLanguage().Value(), "und");
    EXPECT_EQ(MKV::MkvTitle().Value(), "");
    EXPECT_TRUE(MKV::MkvCodecPrivate().Value().empty());
    EXPECT_TRUE(MKV::MkvSimpleBlock().Value().empty());
    EXPECT_EQ(MKV::MkvDuration().Value(), 0.0);
    EXPECT_EQ(MKV::MkvAudioSamplingFreq().Value(), 8000.0);
    // UNKNOWN_VALUE is unsigned and this leaf holds a signed number, so the cast makes both sides
    // of the comparison the same type.
    EXPECT_EQ(MKV::MkvDateUTC().Value(), static_cast<long long>(MKV::UNKNOWN_VALUE));
    EXPECT_EQ(MKV::MkvReferenceBlock().Value(), 144115188075855871LL);
    EXPECT_EQ(MKV::MkvTrackOffset().Value(), 0);
    EXPECT_EQ(MKV::MkvFrameTrackNumber().Value(), MKV::UNKNOWN_VALUE);
    EXPECT_EQ(MKV::MkvFrameTimeCode().Value(), 0);
    EXPECT_EQ(MKV::MkvElementNumberOfFamesInTheLace().Value(), 1);
    EXPECT_EQ(MKV::MkvElementLacing().Value(), MKV::kLacingNone);
    EXPECT_FALSE(MKV::MkvElementInvisible().Value());
    // Comparing addresses shows that Default() returns a reference to the static member itself,
    // not to a copy of it.
    EXPECT_EQ(&MKV::MkvDocType::Default(), &MKV::MkvDocType::m_default);
    EXPECT_EQ(MKV::MkvTagTargetTypeValue::Default(), 50u);
}

TEST(ElementFrame, RepeatableChildrenLiveInALazyQueue) {
    MKV::MkvInfo info;
    // Asking for the count or the container creates nothing. Both have to be checked before the
    // call without an index, which does create a child.
    EXPECT_EQ(info.SegmentFamilyCount(), 0u);
    EXPECT_EQ(info.SegmentFamilyContainer(), nullptr);
    // The indexed form never creates a child: on an element with no queue it throws, just as it
    // does for an index past the end.
    EXPECT_THROW(info.SegmentFamily(0), std::out_of_range);
    MKV::MkvSegmentFamily* made = info.SegmentFamily();
    EXPECT_EQ(info.SegmentFamilyCount(), 1u);
    EXPECT_EQ(info.SegmentFamily(), made);  // the last one, no second one made
    MKV::MkvSegmentFamily* second = info.AddSegmentFamily();
    // Without an index the accessor follows the newest child, so its result changes after every
    // Add. Code that needs a particular child must pass its index, counted from 0 in order of
    // adding.
    EXPECT_EQ(info.SegmentFamily(), second);
    EXPECT_EQ(info.SegmentFamily(0), made);
    EXPECT_EQ(info.SegmentFamily(1), second);
    EXPECT_THROW(info.SegmentFamily(2), std::out_of_range);
    ASSERT_NE(info.SegmentFamilyContainer(), nullptr);
    EXPECT_EQ(info.SegmentFamilyContainer()->size(), 2u);
}

TEST(ElementFrame, SingleChildrenAreEmbedded) {
    MKV::MkvTrackEntry entry;
    // Two calls give the same address, so a single child needs no Add call and can be read at once
    // with its defaults in place.
    EXPECT_EQ(entry.TrackVideo(), entry.TrackVideo());
    EXPECT_EQ(entry.TrackVideo()->VideoPixelWidth()->Value(), MKV::UNKNOWN_VALUE);
    EXPECT_EQ(entry.TrackAudio()->AudioChannels()->Value(), 1u);
    MKV::MkvSegment segment;
    EXPECT_EQ(segment.Cues(), segment.Cues());
    EXPECT_NE(segment.Clusters(), nullptr);
    // Tracks belongs to the repeatable kind, unlike Cues: the count is 0 until the first Tracks()
    // call makes one, and the second call returns that same object.
    EXPECT_EQ(segment.TracksCount(), 0u);
    MKV::MkvTracks* tracks = segment.Tracks();
    EXPECT_EQ(segment.TracksCount(), 1u);
    EXPECT_EQ(segment.Tracks(), tracks);
}

// A queue child that counts its destruction.
struct Counted {
    explicit Counted(int id = 0) : id(id) {}
    virtual ~Counted() { order().push_back(id); }
    // The list is shared by all tests in this process, so a test has to clear it just before the
    // deletion it wants to observe.
    static std::vector<int>& order() {
        static std::vector<int> list;
        return list;
    }
    int id;
};

TEST(ElementFrame, EraseDeletesTheLastChildFirst) {
    std::deque<Counted*>* queue = nullptr;
    // A null queue is accepted and left null, which covers a parent whose queue was never made.
    MKV::erase_ptrdeque(queue);
    EXPECT_EQ(queue, nullptr);
    // The null entry is skipped without disturbing the order: going from the back, 3 and 2 are
    // deleted, the gap is passed over, then 1.
    queue = new std::deque<Counted*>{new Counted(1), nullptr, new Counted(2), new Counted(3)};
    Counted::order().clear();
    MKV::erase_ptrdeque(queue);
    EXPECT_EQ(Counted::order(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(queue, nullptr);
}

TEST(ElementFrame, EraseMapDeletesInKeyOrder) {
    // The entries are listed as 30, 10, 20, but std::map sorts by key, so the walk meets 10, the
    // null at 20, then 30. The null leaves no trace in the list.
    std::map<unsigned long long, Counted*> map{{30, new Counted(30)}, {10, new Counted(10)}, {20, nullptr}};
    Counted::order().clear();
    MKV::erase_ptrmap(map);
    EXPECT_EQ(Counted::order(), (std::vector<int>{10, 30}));
    EXPECT_TRUE(map.empty());
}

// A full tree with queues at every depth, built under a new segment.
std::unique_ptr<MKV::MkvSegment> FullTree() {
    // The caller owns only the segment. Every pointer returned by the calls below belongs to its
    // parent in the tree and must not be deleted separately.
    auto segment = std::make_unique<MKV::MkvSegment>();
    MKV::MkvTrackEntry* entry = segment->Tracks()->AddTrackEntry();
    entry->AddCodecInfoURL()->Value() = "a";
    entry->AddTrackTranslate()->AddTrackTranslateEditionUID();
    entry->ContentEncodings()->AddContentEncoding()->ContentCompression()->ContentCompSettings()->Value() = {
        1};
    segment->Chapters()->AddEditionEntry()->AddChapterAtom()->AddChapterDisplay()->AddChapterLanguage();
    segment->AddTags()->AddTag()->AddTagSimple();
    segment->Info()->AddChapterTranslate()->AddChapterTranslateEditionUID();
    segment->Cues()->AddCuePoint()->AddCueTrackPositions()->AddCueReference();
    return segment;
}

TEST(ElementFrame, DestroyingTheRootsFreesTrees) {
    // Whatever a first tree makes once for the process (statics made on first use) is made before
    // the heap is read.
    FullTree().reset();
    // The counter covers the whole process, so nothing else may allocate between the readings.
    // That is why all three are stored first and the assertions, which may use the heap
    // themselves, come afterwards.
    const long long before = mkvdump::g_heapInUse.load();
    auto segment = FullTree();
    const long long built = mkvdump::g_heapInUse.load();
    segment.reset();
    const long long after = mkvdump::g_heapInUse.load();
    // The tree took memory, and its root's destruction gave every byte of it back.
    EXPECT_GT(built - before, static_cast<long long>(sizeof(MKV::MkvSegment)));
    EXPECT_EQ(after, before);
}

TEST(SegmentMembers, WriteCounters) {
    MKV::MkvSegment segment;
    EXPECT_EQ(segment.MemoryInUseWrite(), 0u);
    EXPECT_EQ(segment.MaxClusterSizeWrite(), 15728640u);
    // The counter is a running sum: 1000 + 2000 - 1000 leaves 2000.
    segment.IncrementMemoryInUseWrite(1000);
    segment.IncrementMemoryInUseWrite(2000);
    segment.DecrementMemoryInUseWrite(1000);
    EXPECT_EQ(segment.MemoryInUseWrite(), 2000u);
}

TEST(TrackMembers, RunTimeStateStartsEmpty) {
    MKV::MkvTracks tracks;
    EXPECT_EQ(tracks.PrimaryTrack(), 0u);
    tracks.PrimaryTrack(5);
    EXPECT_EQ(tracks.PrimaryTrack(), 5u);
    EXPECT_THROW(tracks.GetTrackByIndex(0), std::out_of_range);
    MKV::MkvTrackEntry* first = tracks.AddTrackEntry();
    MKV::MkvTrackEntry* second = tracks.AddTrackEntry();
    EXPECT_EQ(tracks.GetTrackByIndex(0), first);
    EXPECT_EQ(tracks.GetTrackByIndex(1), second);
    EXPECT_EQ(tracks.TrackEntry(1), second);
    EXPECT_THROW(tracks.GetTrackByIndex(2), std::out_of_range);
    EXPECT_EQ(first->FrameCount(), 0u);
    EXPECT_TRUE(first->HeaderStrippingData().empty());
    // A new track counts as used until it is switched off, while the other state checked here
    // starts at zero or empty.
    EXPECT_TRUE(first->TrackIsUsed());
    first->TrackIsUsed(false);
    EXPECT_FALSE(first->TrackIsUsed());
    EXPECT_EQ(first->LastBlockAddedTimeCode(), 0u);
    EXPECT_EQ(first->Sample_TimeStamp(), 0u);
    EXPECT_EQ(first->Sample_Size(), 0u);
    EXPECT_EQ(first->Sample_Duration(), 0u);
    EXPECT_EQ(first->Sample_SeekTime(), 0.0);
    EXPECT_EQ(first->Sample_FetchTime(), 0.0);
}

// The range checks: the value after the check, and whether "Invalid value" was traced.
template <typename Element, typename Value>
void ExpectCheck(Value in, Value out, bool traced) {
    // The capture has to exist before CheckRange runs, or the trace text would not be collected.
    TraceCapture capture;
    Element element;
    // Writing through Value() stores the number unchecked; only the CheckRange call replaces a bad
    // one.
    element.Value() = in;
    element.CheckRange();
    if constexpr (std::is_floating_point_v<Value>) {
        // NaN is unequal to itself, so EXPECT_EQ could never confirm it. The constexpr branch
        // keeps isnan away from the integer leaves.
        if (std::isnan(out))
            EXPECT_TRUE(std::isnan(element.Value()));
        else
            EXPECT_EQ(element.Value(), out);
    } else {
        EXPECT_EQ(element.Value(), out);
    }
    std::wstring text = capture.Text();
    // The comparison works both ways: a rejected value must be traced, and an accepted one must
    // leave no such message.
    EXPECT_EQ(text.find(L"Invalid value") != std::wstring::npos, traced) << text;
    if (traced) {
        EXPECT_NE(text.find(L"CheckRange: Invalid value: data error: Invalid value"), std::wstring::npos)
            << text;
        EXPECT_EQ(text.back(), L'\n');
    }
}

TEST(RangeChecks, EachFormReplacesOnlyWhatItRejects) {
    // Both arguments of ExpectCheck must deduce one Value type, so integers are written with the
    // ULL suffix to match U.
    const unsigned long long U = MKV::UNKNOWN_VALUE;
    // The accepted range is 1 to 254: both ends pass unchanged, and their neighbours 0 and 255
    // become UNKNOWN_VALUE.
    ExpectCheck<MKV::MkvTrackType>(255ULL, U, true);
    ExpectCheck<MKV::MkvTrackType>(0ULL, U, true);
    ExpectCheck<MKV::MkvTrackType>(254ULL, 254ULL, false);
    ExpectCheck<MKV::MkvTrackType>(1ULL, 1ULL, false);
    ExpectCheck<MKV::MkvTrackNumber>(0ULL, U, true);
    // Here a rejected zero becomes 1, the value a new AudioChannels holds, and not UNKNOWN_VALUE
    // as for the track number above.
    ExpectCheck<MKV::MkvAudioChannels>(0ULL, 1ULL, true);
    ExpectCheck<MKV::MkvBlockAddID>(0ULL, 1ULL, true);
    ExpectCheck<MKV::MkvCueBlockNumber>(0ULL, 1ULL, true);
    ExpectCheck<MKV::MkvContentEncodingScope>(0ULL, 1ULL, true);
    // Flags reject 2, but the replacement depends on the element: 1 for enabled, 0 for forced.
    ExpectCheck<MKV::MkvTrackFlagEnabled>(2ULL, 1ULL, true);
    ExpectCheck<MKV::MkvTrackFlagForced>(2ULL, 0ULL, true);
    ExpectCheck<MKV::MkvCodecDecodeAll>(5ULL, 1ULL, true);
    ExpectCheck<MKV::MkvTagDefault>(U, 1ULL, true);
    ExpectCheck<MKV::MkvEditionFlagHidden>(1ULL, 1ULL, false);
    ExpectCheck<MKV::MkvTimecodeScale>(0ULL, 1000000ULL, true);
    ExpectCheck<MKV::MkvTimecodeScaleDenominator>(0ULL, 1000000000ULL, true);
    // Checks that accept every value.
    ExpectCheck<MKV::MkvTagTrackUID>(0ULL, 0ULL, false);
    ExpectCheck<MKV::MkvTrackJoinUID>(0ULL, 0ULL, false);
    ExpectCheck<MKV::MkvReferenceBlock>(-1LL, -1LL, false);
    ExpectCheck<MKV::MkvClusterSilentTrackNumber>(0ULL, 0ULL, false);
}

TEST(RangeChecks, FloatsMustBeFinitePositiveNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ExpectCheck<MKV::MkvDuration>(-1.0, 0.0, true);
    // The value is 0.0 before and after, so only the trace shows that zero was rejected.
    ExpectCheck<MKV::MkvDuration>(0.0, 0.0, true);
    // Every ordered comparison with NaN is false, so a check that only looked for values at or
    // below zero would let it through.
    ExpectCheck<MKV::MkvDuration>(nan, 0.0, true);
    ExpectCheck<MKV::MkvDuration>(inf, 0.0, true);
    ExpectCheck<MKV::MkvDuration>(5000.0, 5000.0, false);
    ExpectCheck<MKV::MkvTrackTimecodeScale>(-1.0, 1.0, true);
    // There is no lower limit above zero: even a number this tiny is kept.
    ExpectCheck<MKV::MkvTrackTimecodeScale>(1e-300, 1e-300, false);
    ExpectCheck<MKV::MkvAudioSamplingFreq>(0.0, 8000.0, true);
    ExpectCheck<MKV::MkvVideoGamma>(-inf, 0.0, true);
}

TEST(Exceptions, TheReadErrorAndTheLengthError) {
    KYV::matroska_element_read_exception read(L"Read error element", L"Unknown file", 7, "Read");
    EXPECT_EQ(std::wstring(read.describe()),
              L"Unknown file(7), Read: Invalid file format: data error: Read error element");
    KYV::string message;
    // The name and the number are filled in here, before construction; the exception receives the
    // finished text.
    message.format(L"Element %s: ElementLength too large (%llu)", MKV::MkvEBMLVersion::m_name, 12ULL);
    KYV::matroska_element_element_length_too_long length(message.c_str(), L"Unknown file", 9, "Read");
    EXPECT_EQ(std::wstring(length.describe()),
              L"Unknown file(9), Read: Invalid file format: Invalid file format: data error: "
              L"Element EBMLVersion: ElementLength too large (12)");
    // The text must survive a move, so it is read from the new object and the old one is not used
    // again.
    KYV::matroska_element_element_length_too_long moved(std::move(length));
    EXPECT_NE(std::wstring(moved.describe()).find(L"(12)"), std::wstring::npos);
    try {
        // Throwing this named object copies it, and the handler for the base type catches it. A
        // caller that handles read errors therefore handles length errors too; if the types were
        // unrelated, the exception would escape and fail the test.
        throw moved;
    } catch (const KYV::matroska_element_read_exception&) {
        SUCCEED();
    }
}

TEST(Exceptions, CategoriesOfTheLibrary) {
    struct Case {
        // The strings are stored by value because the exceptions are temporaries, gone before the
        // loop compares anything.
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {KYV::matroska_invalid_data_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Invalid data: data error: m"},
        {KYV::matroska_invalid_file_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Invalid file format: I/O error: m"},
        {KYV::matroska_invalid_uint_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Invalid uint value has been read, the file is corrupt: data error: m"},
        {KYV::matroska_invalid_vint_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Invalid vint value has been read, the file is corrupt: data error: m"},
        {KYV::matroska_invalid_value_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Invalid value: data error: m"},
        {KYV::matroska_invalid_element_exception(L"m", L"f", 1, "F").describe(),
         L"f(1), F: Element invalid in context: data error: m"},
    };
    // Five of the six carry "data error" after their category; the invalid file exception carries
    // "I/O error", although its category text matches that of the read exception.
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
