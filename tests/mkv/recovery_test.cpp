// The recovery stack and the resynchronisation after a failed read.

#include <gtest/gtest.h>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_parse_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

// Drives MkvEbmlRecovery over bytes built in memory, from the bare element stack up to files
// parsed from their start. Elements go onto the stack through AddElement, and that stack then
// decides which IDs may stand at a place. The recovery tests prepare a stack and a reader
// position, call RecoverFromReadError with the ID that failed and check the offset where the
// reader is left. Those offsets follow from the layout of the bytes, so the lengths of the filler
// matter as much as the elements. The tests at the end cover the index of level-1 locations and
// the seek head that files into it.
constexpr unsigned long long kSimpleBlock = 0xA3;
constexpr unsigned long long kBlock = 0xA1;
constexpr unsigned long long kCodecPrivate = 0x63A2;
constexpr unsigned long long kVoid = 0xEC;
constexpr unsigned long long kCrc32 = 0xBF;
constexpr unsigned long long kUnknown = 0x55AB;

// Parents must come before their children, since AddElement drops an ID that does not fit the
// stack so far. Positions run 10, 20, 30, so for {Segment, Info} the Info entry stands at 20, the
// position a later UpdateElement has to name.
void Enter(MKV::MkvEbmlRecovery& r, std::initializer_list<unsigned long long> path) {
    unsigned long long position = 0;
    for (unsigned long long id : path)
        r.AddElement(id, position += 10, MKV::kElementStateNormal, UNKNOWN_VALUE);
}

// valid and invalid are both asked of the same stack, which stays unchanged between the questions.
struct ContextCase {
    const char* name;
    std::vector<unsigned long long> stack;
    std::vector<unsigned long long> valid, invalid;
};

class Context : public testing::TestWithParam<ContextCase> {};

TEST_P(Context, DecidesWhichIdMayStandHere) {
    MKV::MkvEbmlRecovery r;
    for (unsigned long long id : GetParam().stack)
        r.AddElement(id, 0, MKV::kElementStateNormal, UNKNOWN_VALUE);
    // AddElement enters nothing for an ID that does not fit, so a mistyped path would leave a
    // shorter stack and the checks below would test another context.
    ASSERT_EQ(r.Stack().size(), GetParam().stack.size());
    for (unsigned long long id : GetParam().valid) EXPECT_TRUE(r.ElementValidInContext(id)) << std::hex << id;
    for (unsigned long long id : GetParam().invalid)
        EXPECT_FALSE(r.ElementValidInContext(id)) << std::hex << id;
}

// An ID counts as valid when it can follow after levels are closed, not just as a child of the
// top: inside CodecPrivate a new TrackEntry and even Info are accepted. Skipping a level downwards
// is refused: 0xB0 may not stand there although its parent 0xE0 may. ID 0 passes on the empty
// stack but not inside a cluster.
INSTANTIATE_TEST_SUITE_P(
    Recovery, Context,
    testing::Values(
        ContextCase{"EmptyStack", {}, {kEbmlId, kSegmentId, kVoid, kCrc32, 0}, {kTrackEntryId, kUnknown}},
        ContextCase{"EbmlHeaderAlone", {kEbmlId}, {kSegmentId, 0x4286, kVoid}, {kClusterId, kTracksId}},
        ContextCase{"SegmentAndCluster",
                    {kSegmentId, kClusterId},
                    {kSimpleBlock, kClusterId, kTagsId, kVoid, kCrc32},
                    {kBlock, kTrackEntryId, kUnknown, 0, kSegmentId}},
        ContextCase{"InATrackEntry",
                    {kSegmentId, kTracksId, kTrackEntryId, kCodecPrivate},
                    {kCodecPrivate, 0xD7, 0xE0, kTrackEntryId, kInfoId},
                    {0xB0, kSimpleBlock, kUnknown}}),
    [](const testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

// The header and its child 0x4286 are both dropped, because the Segment is the header's sibling at
// the root and not its child. One entry remains, the Segment itself.
TEST(RecoveryStack, EnteringASegmentRemovesTheHeadersEntry) {
    MKV::MkvEbmlRecovery r;
    Enter(r, {kEbmlId, 0x4286});
    r.AddElement(kSegmentId, 40, MKV::kElementStateNormal, UNKNOWN_VALUE);
    ASSERT_EQ(r.Stack().size(), 1u);
    EXPECT_EQ(r.LastElementIdOnStack(), kSegmentId);
}

// The SimpleBlock was entered at 30. Entering it again at 500 replaces that position and leaves
// the depth at 3, so a run of equal siblings does not make the stack grow.
TEST(RecoveryStack, AnElementThatRepeatsTheTopUpdatesIt) {
    MKV::MkvEbmlRecovery r;
    Enter(r, {kSegmentId, kClusterId, kSimpleBlock});
    r.AddElement(kSimpleBlock, 500, MKV::kElementStateNormal, 0);
    EXPECT_EQ(r.Stack().size(), 3u);
    EXPECT_EQ(r.LastPositionOnStack(), 500u);
}

// The new TrackEntry takes the place of the old one and drops the CodecPrivate below it, so four
// entries become three: Segment, Tracks and the TrackEntry at 900.
TEST(RecoveryStack, EnteringAnElementCutsTheStackToItsLevel) {
    MKV::MkvEbmlRecovery r;
    Enter(r, {kSegmentId, kTracksId, kTrackEntryId, kCodecPrivate});
    r.AddElement(kTrackEntryId, 900, MKV::kElementStateNormal, UNKNOWN_VALUE);
    ASSERT_EQ(r.Stack().size(), 3u);
    EXPECT_EQ(r.Stack()[1]->ID(), kTracksId);
    EXPECT_EQ(r.LastPositionOnStack(), 900u);
    // Not valid here: nothing is entered.
    r.AddElement(kSimpleBlock, 950, MKV::kElementStateNormal, 0);
    EXPECT_EQ(r.Stack().size(), 3u);
}

// With two entries even the Segment at the bottom is reported as absent. It is found once a third
// entry is added, while the top entry is still left out of the look-up.
TEST(RecoveryStack, IsElementOnStackLooksBelowTheTopOfThreeOrMore) {
    MKV::MkvEbmlRecovery r;
    Enter(r, {kSegmentId, kTracksId});
    EXPECT_FALSE(r.IsElementOnStack(kSegmentId));
    r.AddElement(kTrackEntryId, 30, MKV::kElementStateNormal, UNKNOWN_VALUE);
    EXPECT_TRUE(r.IsElementOnStack(kSegmentId));
    EXPECT_FALSE(r.IsElementOnStack(kTrackEntryId));  // the top itself
}

TEST(RecoveryStack, EmptyAndFixedStacks) {
    MKV::MkvEbmlRecovery r;
    // An empty stack answers 0 for both the ID and the position, so a position of 0 alone does not
    // tell an empty stack from an element at the start of the file.
    EXPECT_EQ(r.LastElementIdOnStack(), 0u);
    EXPECT_EQ(r.LastPositionOnStack(), 0u);
    // With no top entry to mark, the call has to leave the stack empty and not touch a last
    // element that does not exist.
    r.FixStackAfterIdReadError();
    EXPECT_EQ(r.Stack().size(), 0u);
    Enter(r, {kSegmentId, kInfoId});
    // The ID and the position 20 are those Enter gave to Info; the update adds the end, 77, which
    // had been unknown.
    r.UpdateElement(kInfoId, 20, MKV::kElementStateNormal, 77);
    // The question is asked for a child, TimecodeScale, and the answer is the end of the Info that
    // holds it.
    EXPECT_EQ(r.ContainerEndPosition(0x2AD7B1), 77u);
    r.FixStackAfterIdReadError();
    // After a failed ID read the entry stays on the stack but is marked as failed, and its end of
    // 77 is forgotten, since a size read before the damage can no longer bound the search.
    EXPECT_EQ(r.Stack().back()->State(), MKV::kElementStateFailed);
    EXPECT_EQ(r.Stack().back()->NextElementPosition(), UNKNOWN_VALUE);
    EXPECT_FALSE(r.VerifyElement(nullptr, kInfoId, 5, L"Info"));
}

TEST(RecoveryStack, EntriesPrintAsOneLine) {
    MKV::ElementData entry(kClusterId, 4000, MKV::kLevel1, MKV::MkvEbmlRecovery::Name(kClusterId),
                           MKV::kElementStateNormal, 90000);
    // The name is right-aligned to 50 characters, 43 spaces and the 7 of Cluster, so that the
    // lines of a printed stack stand in columns.
    EXPECT_EQ(entry.to_s(), std::wstring(L"name[") + std::wstring(43, L' ') +
                                L"Cluster] id[0x1F43B675] level[1] elementPosition[              4000] "
                                L"nextElementPosition[             90000]");
    TraceCapture trace;
    // Tracing has to be visible before PrintStack runs, or the capture would have no text to
    // search.
    KYV::TraceVisibilityChange visible(true);
    MKV::MkvEbmlRecovery r;
    Enter(r, {kSegmentId});
    r.PrintStack();
    EXPECT_NE(trace.Text().find(L"Element stack size=1:"), std::wstring::npos);
    EXPECT_NE(trace.Text().find(L"ElementStack[ 0]: name["), std::wstring::npos);
}

TEST(RecoveryStack, PreReadingAnIdLeavesThePosition) {
    ParserOver parser(Concat({Bytes(5, 0x55), Id(kTracksId)}));
    parser.Reader().SetCurrentPosition(2, false);
    // The second argument is an offset from the reader's position: 2 + 3 = 5, the first byte
    // behind the filler, where the Tracks ID stands.
    EXPECT_EQ(parser.Recovery().PreReadElementID(parser.get(), 3), kTracksId);
    EXPECT_EQ(parser.Reader().GetCurrentPosition(), 2u);
}

// A parser whose stack holds path (entered at their positions in bytes) with the reader at start.
struct Damaged {
    // The path is given outermost first, as AddElement needs the parent on the stack before the
    // child.
    Damaged(const Bytes& b, std::initializer_list<std::pair<unsigned long long, unsigned long long>> path,
            unsigned long long start)
        : bytes(b), parser(b) {
        parser.Reader().SeekEOF();
        for (auto [id, position] : path) {
            parser.Recovery().AddElement(id, position, MKV::kElementStateNormal, UNKNOWN_VALUE);
            // A cluster on the stack is the active one, as the dispatch makes it.
            if (id == kClusterId) parser->Segment()->Clusters()->AddCluster(parser.get());
        }
        // Set last, because SeekEOF above has moved the reader to the end and the recovery has to
        // begin at start.
        parser.Reader().SetCurrentPosition(start, false);
    }
    // By default no place of failure is given. A test that passes one moves the lower bound, and
    // matches up to and including that position are passed over.
    bool Recover(unsigned long long id, unsigned long long failedPosition = UNKNOWN_VALUE) {
        return parser.Recovery().RecoverFromReadError(parser.get(), id, failedPosition);
    }
    unsigned long long At() { return parser.Reader().GetCurrentPosition(); }
    Bytes bytes;
    ParserOver parser;
};

TEST(Recover, TakesTheFirstPlaceWhereALikelySuccessorParsesAndIsFollowedByAFittingId) {
    // The failed TrackNumber is followed by junk, a CodecID and a TrackType, both likely
    // successors: the CodecID stands first and wins, though TrackType comes first in the chain.
    // Each byte is looked at once.
    Bytes codec = Text(0x86, "V_A");
    Bytes type = Uint(0x83, 1);
    // The CodecID stands at 12, behind 2 damaged bytes and 10 of filler, and ends at 17, where the
    // ID 0x83 confirms it. The closing 0x9C gives the TrackType a fitting follower as well, so
    // both candidates are acceptable and the position alone decides.
    Bytes bytes = Concat({Bytes{0xD7, 0x00}, Bytes(10, 0x55), codec, type, Uint(0x9C, 0)});
    Damaged d(bytes, {{kSegmentId, 0}, {kTracksId, 0}, {kTrackEntryId, 0}}, 0);
    EXPECT_TRUE(d.Recover(0xD7));
    EXPECT_EQ(d.At(), Find(bytes, codec));
    // The element found is also entered on the stack, so that the parse goes on in the right
    // context.
    EXPECT_EQ(d.parser.Recovery().LastElementIdOnStack(), 0x86u);
}

TEST(Recover, InsideATrackEntryTheNextTrackEntryIsNotSoughtButACluster) {
    Bytes cluster = Master(kClusterId, {Uint(0xE7, 0)});
    Bytes bytes =
        Concat({Bytes(8, 0x55), Master(kTrackEntryId, {Uint(0xD7, 2)}), cluster, Master(kClusterId, {})});
    // A TrackEntry is on this stack, with 0x6D80 inside it. The intact TrackEntry at 8 is
    // therefore passed over and the cluster at 13 is taken, which the second cluster behind it
    // confirms.
    Damaged d(bytes, {{kSegmentId, 0}, {kTracksId, 0}, {kTrackEntryId, 0}, {0x6D80, 0}}, 0);
    EXPECT_TRUE(d.Recover(0x47E6));  // a content-encoding leaf: its successor is TrackEntry
    EXPECT_EQ(d.At(), Find(bytes, cluster));
}

TEST(Recover, WhereTheGrammarNamesNoSuccessorTheNextClusterIsTaken) {
    // Inside attachments, chapters or tags, or for an ID the table does not know: data the player
    // never uses costs no frames.
    const Bytes cluster = Master(kClusterId, {});
    for (unsigned long long id : {kAttachmentsId, 0x4484ULL, 0ULL}) {
        // The cluster is the last thing in the file and has no ID behind it. On this path that
        // does not rule it out, unlike a match found along the chain of successors.
        Damaged d(Concat({Bytes(20, 0x55), cluster}), {{kSegmentId, 0}}, 0);
        EXPECT_TRUE(d.Recover(id)) << std::hex << id;
        EXPECT_EQ(d.At(), 20u) << std::hex << id;
        // Without a cluster ahead only the end of the file ends it.
        Damaged none(Bytes(20, 0x55), {{kSegmentId, 0}}, 0);
        try {
            none.Recover(id);
            // ADD_FAILURE and not FAIL, which would return from the test and leave the remaining
            // IDs untried.
            ADD_FAILURE() << std::hex << id;
        } catch (const KYV::matroska_invalid_data_exception& e) {
            EXPECT_NE(e.describe().find(L"Encountered end of file while searching for an element"),
                      std::wstring::npos);
        }
    }
}

TEST(Recover, AWindowPastTheEndOfTheFileIsCutAndACandidateInsideIsFound) {
    Bytes duration = Uint(0x23E383, 40);
    // 16 bytes in all: 2 damaged, 6 of filler, the candidate at 8 and its follower 0x86 at 13.
    Bytes bytes = Concat({Bytes{0x83, 0x00}, Bytes(6, 0x55), duration, Text(0x86, "A")});
    ASSERT_LT(bytes.size(), 256u);  // the candidate's window reaches past the end
    Damaged d(bytes, {{kSegmentId, 0}, {kTracksId, 0}, {kTrackEntryId, 0}}, 0);
    EXPECT_TRUE(d.Recover(0x83));
    EXPECT_EQ(d.At(), Find(bytes, duration));
}

TEST(Recover, AMatchFollowedByAnIdThatDoesNotFitIsTracedAndTheSearchGoesOn) {
    TraceCapture trace;
    KYV::TraceVisibilityChange visible(true);
    Bytes second = Uint(0x83, 2);
    // The first TrackType is followed by a SimpleBlock, which cannot stand in a track entry.
    Bytes bytes = Concat({Bytes{0xD7, 0x00}, Uint(0x83, 1), Bytes{0xA3, 0x80}, second, Uint(0x9C, 0)});
    Damaged d(bytes, {{kSegmentId, 0}, {kTracksId, 0}, {kTrackEntryId, 0}}, 0);
    EXPECT_TRUE(d.Recover(0xD7));
    EXPECT_EQ(d.At(), Find(bytes, second));
    EXPECT_NE(trace.Text().find(L"Read error: element invalid in this context"), std::wstring::npos);
}

TEST(Recover, ACandidateWhoseProbeFailsIsRejected) {
    Bytes good = Uint(0x83, 2);
    // The first 0x83 has a readable header and a fitting 0x9C behind it, but claims 12 bytes of
    // payload where an EBML integer has at most 8. Reading it as a trial is what rules it out, so
    // the match at 19 wins.
    Bytes bytes =
        Concat({Bytes{0xD7, 0x00}, Element(0x83, Bytes(12, 1)), Uint(0x9C, 0), good, Uint(0x9C, 0)});
    Damaged d(bytes, {{kSegmentId, 0}, {kTracksId, 0}, {kTrackEntryId, 0}}, 0);
    EXPECT_TRUE(d.Recover(0xD7));
    EXPECT_EQ(d.At(), Find(bytes, good));
}

TEST(Recover, NeverResumesAtOrBeforeThePlaceOfTheFailure) {
    // A cluster that fails is not found again at its own start; the next one is taken.
    Bytes next = Master(kClusterId, {Uint(0xE7, 5)});
    // The clusters start at 0, 38 and 46. The middle one is confirmed by the last one's ID, while
    // the last one has nothing behind it.
    Bytes bytes =
        Concat({Master(kClusterId, {Uint(0xE7, 0)}), Bytes(30, 0x55), next, Master(kClusterId, {})});
    Damaged d(bytes, {{kSegmentId, 0}, {kClusterId, 0}}, 0);
    EXPECT_TRUE(d.Recover(kBlock));  // the chain from Block comes back to Cluster
    EXPECT_EQ(d.At(), Find(bytes, next));
    // Given a later place of failure, matches up to it are passed over too: the last cluster is
    // followed by the end of the file, so the ClusterTimecode inside the next cluster is taken.
    Damaged e(bytes, {{kSegmentId, 0}, {kClusterId, 0}}, 0);
    // With 38 itself excluded, the place taken is 43, behind the 4-byte ID and 1-byte size of that
    // cluster. The ClusterTimecode there ends at 46, where the last cluster's ID confirms it.
    EXPECT_TRUE(e.Recover(kBlock, Find(bytes, next)));
    EXPECT_EQ(e.At(), Find(bytes, next) + 5);
}

TEST(Recover, AChainThatComesRoundEndsWithOneSearchForAClusterToTheEnd) {
    Bytes cluster = Master(kClusterId, {Uint(0xE7, 7)});
    // 40000 bytes of filler are more than the widest window checked in this document's Windows
    // cases, 10240, so the cluster at 40002 is met by the search that runs to the end of the file.
    Bytes bytes = Concat({Bytes{0xA3, 0x00}, Bytes(40000, 0x55), cluster, Master(kClusterId, {})});
    Damaged d(bytes, {{kSegmentId, 0}, {kClusterId, 0}}, 0);
    EXPECT_TRUE(d.Recover(kSimpleBlock));
    EXPECT_EQ(d.At(), Find(bytes, cluster));
    // Without a cluster anywhere ahead only the end of the file ends it.
    Damaged none(Concat({Bytes{0xA3, 0x00}, Bytes(40000, 0x55)}), {{kSegmentId, 0}, {kClusterId, 0}}, 0);
    EXPECT_THROW(none.Recover(kSimpleBlock), KYV::matroska_invalid_data_exception);
}

// Each search length of the grammar: a candidate whose first byte lies in the window from the
// failed element is found, one a byte further is not.
struct WindowCase {
    const char* name;
    // Outermost first; a cluster in the list is also made the active one.
    std::vector<unsigned long long> stack;
    unsigned long long failed;
    Bytes candidate;  // followed by a copy of itself, an ID that fits after it
    // In bytes, counted from the first byte of the failed element and not from the end of its
    // header.
    unsigned long long window;
};

class Windows : public testing::TestWithParam<WindowCase> {};

TEST_P(Windows, BoundWhereACandidateIsSought) {
    const WindowCase& c = GetParam();
    for (unsigned long long offset : {c.window - 1, c.window}) {
        SCOPED_TRACE(offset);
        // The filler makes up the rest of offset after the failed ID and its zero size byte. For
        // window 16 and the 2-byte ID 0x53B8 that is 12 bytes at offset 15. The subtraction is
        // unsigned, so a window must be larger than the ID and the size byte together.
        Bytes bytes = Concat({Id(c.failed), Bytes{0x00}, Bytes(offset - Id(c.failed).size() - 1, 0x55),
                              c.candidate, c.candidate});
        ParserOver parser(bytes);
        parser.Reader().SeekEOF();
        for (unsigned long long id : c.stack) {
            parser.Recovery().AddElement(id, 0, MKV::kElementStateNormal, UNKNOWN_VALUE);
            if (id == kClusterId) parser->Segment()->Clusters()->AddCluster(parser.get());
        }
        if (offset < c.window) {
            EXPECT_TRUE(parser.Recovery().RecoverFromReadError(parser.get(), c.failed));
            EXPECT_EQ(parser.Reader().GetCurrentPosition(), offset);
        } else {
            // None of these files holds a cluster, so once the candidate is missed the search ends
            // in an exception and not at some later place.
            EXPECT_THROW(parser.Recovery().RecoverFromReadError(parser.get(), c.failed),
                         KYV::matroska_invalid_data_exception);
        }
    }
}

// A row pins one search length: with 16, a PixelWidth starting at 15 is found and one starting at
// 16 is not. Changing a length in the grammar means changing its row here.
INSTANTIATE_TEST_SUITE_P(
    Recover, Windows,
    testing::Values(
        WindowCase{"SegmentAfterTheHeader",
                   {kEbmlId},
                   0x4286,
                   Master(kSegmentId, {Master(kInfoId, {}), Master(kInfoId, {})}),
                   1024},
        WindowCase{"TrackEntryInTracks", {kSegmentId, kTracksId}, kTracksId, Master(kTrackEntryId, {}), 512},
        WindowCase{"PixelWidth", {kSegmentId, kTracksId, kTrackEntryId, 0xE0}, 0x53B8, Uint(0xB0, 64), 16},
        WindowCase{
            "TrackTypeAndMostOthers", {kSegmentId, kTracksId, kTrackEntryId}, 0xD7, Uint(0x83, 1), 256},
        WindowCase{"CueTime", {kSegmentId, kCuesId, 0xBB}, 0xBB, Uint(0xB3, 0), 64},
        WindowCase{"BlockGroupInACluster", {kSegmentId, kClusterId}, 0xA3, Master(0xA0, {}), 10240}),
    [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST(Recover, AMasterReachingPastTheEndOfACutFileIsStillASuccessor) {
    // The EBML header's last child fails; the Segment of a cut file claims more than is left.
    Bytes segment = Concat({Id(kSegmentId), Vint(5000, 8), Master(kInfoId, {Uint(0x2AD7B1, 2)})});
    Bytes bytes = Concat({Master(kEbmlId, {Uint(0x4286, 1), Bytes{0x42, 0x82, 0x00}}), segment});
    ParserOver parser(bytes);
    parser->Parse();
    // 12 is the 4-byte ID and the 8-byte size, so the start position is that of the Segment's
    // payload.
    EXPECT_EQ(parser->SegmentStartPosition(), Find(bytes, segment) + 12);
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 2u);
}

TEST(Recover, AFailedElementInTheLoopResumesAfterIt) {
    // The element loop's own recovery: a damaged ID inside Info, then the Tracks.
    Bytes tracks = Master(kTracksId, {Master(kTrackEntryId, {Uint(0xD7, 1)})});
    // An ID cannot begin with 0x00, as the leading bits carry its length, so reading fails at the
    // first of the three stray bytes. They lie within the size of Info, and the Tracks follow
    // directly.
    Bytes bytes = File({Master(kInfoId, {Uint(0x2AD7B1, 3), Bytes{0x00, 0x12, 0x34}}), tracks});
    ParserOver parser(bytes);
    parser->Parse();
    // The value read before the damage is kept; recovery does not discard the Info parsed so far.
    EXPECT_EQ(parser.Seg().Info()->TimecodeScale()->Value(), 3u);
    EXPECT_EQ(parser.Entry()->TrackNumber()->Value(), 1u);
    EXPECT_EQ(parser.Seg().Tracks()->Position(), Find(bytes, tracks));
}

// The location index of one level-1 kind.
TEST(SeekIndex, KeepsEachLocationOnceAndHandsThemOutInOrder) {
    MKV::MkvElementIndex index;
    EXPECT_EQ(index.ProcessNextLocation(), UNKNOWN_VALUE);
    EXPECT_EQ(index.FirstLocation(), UNKNOWN_VALUE);
    // The second 300 is dropped, and the rest stay in the order of arrival, 300, 100, 200, without
    // sorting.
    for (unsigned long long location : {300ULL, 100ULL, 300ULL, 200ULL}) index.AddLocation(location);
    EXPECT_EQ(index.Size(), 3u);
    EXPECT_EQ(index.ProcessNextLocation(), 300u);
    EXPECT_EQ(index.ProcessNextLocation(), 100u);
    EXPECT_EQ(index.ProcessNextLocation(), 200u);
    EXPECT_EQ(index.ProcessNextLocation(), UNKNOWN_VALUE);
    // A location that was handed out is still remembered, so adding 100 again does not bring it
    // back; 50 is new and comes next.
    index.AddLocation(100);  // held already
    index.AddLocation(50);
    EXPECT_EQ(index.ProcessNextLocation(), 50u);
    EXPECT_EQ(index.ProcessNextLocation(), UNKNOWN_VALUE);
    // The first location is the first one added, not the lowest, and handing locations out does
    // not move it.
    EXPECT_EQ(index.FirstLocation(), 300u);
}

TEST(SeekIndex, TheSeekHeadFilesByKindAndIgnoresOtherIds) {
    MKV::MkvSeekHeader seekHead;
    seekHead.AddLocation(kClusterId, 5000);
    // For clusters just the first location is kept, so 9000 is dropped and the count stays 1.
    seekHead.AddLocation(kClusterId, 9000);
    seekHead.AddLocation(kSeekHeadId, 10);
    seekHead.AddLocation(UNKNOWN_VALUE, 20);
    seekHead.AddLocation(kTrackEntryId, 30);
    seekHead.AddLocation(kChaptersId, 40);
    EXPECT_EQ(seekHead.ClustersStartLocationsContainer()->Size(), 1u);
    EXPECT_EQ(seekHead.ClustersStartLocationsContainer()->FirstLocation(), 5000u);
    EXPECT_EQ(seekHead.LocationIndex(kChaptersId)->FirstLocation(), 40u);
    // A kind that is not filed has no index at all, so the caller gets null and not an empty
    // index.
    EXPECT_EQ(seekHead.LocationIndex(kSeekHeadId), nullptr);
    unsigned long long total = 0;
    for (unsigned long long id :
         {kInfoId, kClusterId, kTracksId, kCuesId, kAttachmentsId, kChaptersId, kTagsId})
        total += seekHead.LocationIndex(id)->Size();
    // The cluster at 5000 and the chapters at 40. The sum over the kinds shows that the ignored
    // IDs did not end up under another one.
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(seekHead.CuesStartLocationsContainerCount(), 0u);
    EXPECT_EQ(seekHead.ProcessNextCuesSection(), UNKNOWN_VALUE);
}

}  // namespace
