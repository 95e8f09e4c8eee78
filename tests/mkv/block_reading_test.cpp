// The block reader: lacing kinds and frame counts, header stripping, the rules that read a block
// now, keep it as a position or skip it, the block group's key flag, damaged blocks, and the
// fields of a block's header.

#include <gtest/gtest.h>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

// Byte i is (seed + 7 * i) modulo 256, so the contents depend only on the index and Pattern(4, 1)
// equals the first four bytes of Pattern(8, 1). The run repeats after 256 bytes. Within that span
// every byte differs, so a frame cut at the wrong offset does not compare equal by chance.
Bytes Pattern(size_t size, unsigned char seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(seed + i * 7);
    return out;
}

// The caller must keep from + count within the size: the iterators are not checked, and a range
// past the end is undefined behaviour.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

// A file of one track (video, 40 ms default duration unless given) and these clusters.
Bytes OneTrackFile(std::initializer_list<Bytes> clusters, unsigned long long defaultDuration = 40000000,
                   const Bytes& trackExtra = {}) {
    return File({Master(kTracksId, {Track(1, 1, defaultDuration, trackExtra)}), Concat(clusters)});
}

struct LaceCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold letters,
    // digits and underscores only, as GoogleTest demands.
    const char* name;
    Bytes block;  // the block under test, in a cluster at time 1000
    unsigned long long defaultDuration;
    std::vector<Bytes> frames;  // what the pull delivers, in order
    // Absolute ticks, one for each entry of frames: the cluster's 1000 plus the block's relative
    // time plus the steps along the lace.
    std::vector<unsigned long long> times;
};

class Lacing : public ::testing::TestWithParam<LaceCase> {};

TEST_P(Lacing, GivesTheFramesAndReadingGoesOnBehindTheBlock) {
    const LaceCase& c = GetParam();
    Bytes after = Pattern(5, 0xE0);
    // The second block proves that the reader stands exactly behind the first one, whatever that
    // held. It also gives the cases that expect no frames something to deliver, at 1000 + 500 =
    // 1500.
    Puller puller(
        OneTrackFile({Cluster(1000, {c.block, SimpleBlock(1, 500, true, after)})}, c.defaultDuration));
    std::vector<Frame> frames = puller.PullAll(1);
    std::vector<Bytes> expected = c.frames;
    expected.push_back(after);
    std::vector<unsigned long long> times = c.times;
    times.push_back(1500);
    EXPECT_EQ(Contents(frames), expected);
    EXPECT_EQ(Times(frames), times);
}

// A thousand bytes divide evenly by four into frames of 250. The quarters start at different
// points of the pattern, so frames handed out in the wrong order fail the comparison.
const Bytes kThousand = Pattern(1000, 3);
const Bytes kLaceHeader{0x81, 0x10};  // stands for the lace's size fields: handed on as they are

// Only the fixed-size lace is cut. 1000 bytes in 4 frames give 250 each, and 40000000 ns are 40
// ticks of a millisecond, hence 1000, 1040, 1080 and 1120. With 1001 bytes the division still
// gives 250 and leaves one byte that no frame gets. With 3 bytes for 4 frames it gives 0, so
// nothing is delivered. Xiph and EBML laces come out whole, size bytes included, with a single
// time.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Lacing,
    ::testing::Values(
        LaceCase{"None", SimpleBlock(1, 0, true, kThousand), 40000000, {kThousand}, {1000}},
        LaceCase{"FixedSizeFourFrames",
                 FixedLace(1, 0, 4, kThousand),
                 40000000,
                 {Slice(kThousand, 0, 250), Slice(kThousand, 250, 250), Slice(kThousand, 500, 250),
                  Slice(kThousand, 750, 250)},
                 {1000, 1040, 1080, 1120}},
        // The byte that does not divide is the block's; element reading goes on behind it.
        LaceCase{"FixedSizeWithARemainder",
                 FixedLace(1, 0, 4, kThousand + Bytes{0x42}),
                 40000000,
                 {Slice(kThousand, 0, 250), Slice(kThousand, 250, 250), Slice(kThousand, 500, 250),
                  Slice(kThousand, 750, 250)},
                 {1000, 1040, 1080, 1120}},
        LaceCase{"FixedSizeWithoutDefaultDurationSteps10",
                 FixedLace(1, 0, 2, Pattern(8, 1)),
                 0,
                 {Pattern(4, 1), Slice(Pattern(8, 1), 4, 4)},
                 {1000, 1010}},
        LaceCase{"XiphIsOneFrame",
                 Element(kSimpleBlockId, BlockPayload(1, 0, kXiph, kLaceHeader + kThousand, 2)),
                 40000000,
                 {kLaceHeader + kThousand},
                 {1000}},
        LaceCase{"EbmlIsOneFrame",
                 Element(kSimpleBlockId, BlockPayload(1, 0, kEbmlLacing, kLaceHeader + kThousand, 2)),
                 40000000,
                 {kLaceHeader + kThousand},
                 {1000}},
        // Empty frames are skipped, never read as a size field.
        LaceCase{"EmptyFrameSkipped", SimpleBlock(1, 0, true, {}), 40000000, {}, {}},
        LaceCase{"FixedSizeFewerBytesThanFrames", FixedLace(1, 0, 4, Bytes{1, 2, 3}), 40000000, {}, {}}),
    [](const ::testing::TestParamInfo<LaceCase>& info) { return std::string(info.param.name); });

struct LaceTimeCase {
    const char* name;
    unsigned long long scale;            // the segment's timecode scale, nanoseconds per tick
    unsigned long long defaultDuration;  // nanoseconds; 0: the track gives none
    std::vector<unsigned long long> times;
};

class LaceTimes : public ::testing::TestWithParam<LaceTimeCase> {};

// The frames of a fixed-size lace step by the track's default duration in ticks of the segment,
// each rounded to the nearest tick from nanoseconds (no drift along the lace).
TEST_P(LaceTimes, StepByTheDefaultDurationInTicksOfTheSegment) {
    const LaceTimeCase& c = GetParam();
    // The scale stands in the segment's info ahead of the tracks and the cluster. The cluster's
    // time of 1000 is in ticks of that scale, so it reads 1000 in every case and only the steps
    // behind it change.
    Bytes file =
        File({Master(kInfoId, {Uint(0x2AD7B1, c.scale)}), Master(kTracksId, {Track(2, 2, c.defaultDuration)}),
              Cluster(1000, {FixedLace(2, 0, 4, Pattern(16, 5))})});
    Puller puller(file);
    EXPECT_EQ(Times(puller.PullAll(2)), c.times);
}

// The step is duration / scale. 4000000 / 1000000 gives 4 ticks and 4000000 / 100000 gives 40.
// Without a duration the fallback is 10 ms, which is 100 ticks of 100 microseconds, not 10 ticks.
// With ticks of 10 ms the frames lie 0, 0.4, 0.8 and 1.2 ticks on, which round to 0, 0, 1 and 1,
// so neighbouring frames may share a time.
INSTANTIATE_TEST_SUITE_P(
    Scales, LaceTimes,
    ::testing::Values(LaceTimeCase{"Milliseconds", 1000000, 4000000, {1000, 1004, 1008, 1012}},
                      LaceTimeCase{"HundredMicroseconds", 100000, 4000000, {1000, 1040, 1080, 1120}},
                      // 213.33 ticks a frame: 213, 426.67 and 640 ticks on, each rounded once.
                      LaceTimeCase{"NoWholeTicks", 100000, 21333333, {1000, 1213, 1427, 1640}},
                      LaceTimeCase{"TenMillisecondsWithoutADuration", 100000, 0, {1000, 1100, 1200, 1300}},
                      LaceTimeCase{"TicksLongerThanAFrame", 10000000, 4000000, {1000, 1000, 1001, 1001}}),
    [](const ::testing::TestParamInfo<LaceTimeCase>& info) { return std::string(info.param.name); });

// A plain TEST may share the name Lacing with the parameterized fixture, because the instantiated
// tests are registered under the prefix Kinds/.
TEST(Lacing, AFixedSizeLaceIsOneBlockWhoseFramesAreCutAsTheyAreHandedOut) {
    Bytes block = FixedLace(1, 0, 3, Pattern(30, 9));
    Bytes file = OneTrackFile({Cluster(0, {block})});
    Puller puller(file);
    unsigned long long unused = 0;
    // One step of the reader without a pull: the block is filed in the track's buffer and stays
    // there, so the buffer can be looked at before any frame is taken.
    puller->Segment()->Clusters()->GetNextSample(puller.get(), unused);
    MKV::MkvInputFrameBuffer& buffer = puller.Entry(1)->FrameBuffer();
    ASSERT_EQ(buffer.size(), 1u);
    // The position kept is that of the block element's first byte, its ID, and not of its payload
    // or of a frame inside it.
    EXPECT_EQ(buffer.front()->Position(), Find(file, block));
    EXPECT_EQ(buffer.DataBytes(), 30u);
    EXPECT_EQ(buffer.front()->FramesLeft(), 3u);
    const Bytes lace = Pattern(30, 9);
    // 30 bytes in 3 frames make 10 a frame, so frame i covers bytes 10 * i up to 10 * (i + 1) and
    // stands at 40 * i. The account does not shrink frame by frame: it stays at the full 30 until
    // the third frame is taken.
    for (unsigned long long i = 0; i < 3; ++i) {
        std::optional<Frame> frame = puller.Pull(1);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->time, 40 * i);
        EXPECT_EQ(frame->bytes, Bytes(lace.begin() + 10 * i, lace.begin() + 10 * (i + 1)));
        // The block and its bytes leave the buffer and the account with its last frame.
        EXPECT_EQ(buffer.size(), i < 2 ? 1u : 0u);
        EXPECT_EQ(puller->ReaderMemoryUse(), i < 2 ? 30u : 0u);
    }
}

TEST(HeaderStripping, TheStrippedBytesStandInFrontOfEveryFrameOfALaceToo) {
    Bytes stripped{0x00, 0x00, 0x01, 0xB6};
    Puller puller(OneTrackFile(
        {Cluster(0, {SimpleBlock(1, 0, true, Bytes{9, 9}), FixedLace(1, 40, 2, Bytes{1, 2, 3, 4})})},
        40000000, ContentCompression(3, stripped)));
    // The lace is cut by its stored bytes first, 4 / 2 = 2 a frame, and the four stripped bytes
    // are then put before each piece. Prefixing the lace as a whole would give the second frame no
    // header and move the cut.
    EXPECT_EQ(Contents(puller.PullAll(1)),
              (std::vector<Bytes>{stripped + Bytes{9, 9}, stripped + Bytes{1, 2}, stripped + Bytes{3, 4}}));
}

TEST(HeaderStripping, ATrackOfAnotherCompressionFailsItsPullAndLeavesTheOthersAlone) {
    Bytes file = File({Master(kTracksId, {Track(1, 1, 40000000, ContentCompression(0)), Track(2, 2)}),
                       Cluster(0, {SimpleBlock(1, 0, true, Bytes{1}), SimpleBlock(2, 0, true, Bytes{2})})});
    Puller puller(file);
    // The failing track is pulled first on purpose: the pull of track 2 that follows shows that
    // the exception leaves the reader usable.
    EXPECT_THROW(puller.Pull(1), KYV::matroska_invalid_data_exception);
    std::vector<Frame> frames = puller.PullAll(2);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, Bytes{2});
    // Its blocks never reach its buffer.
    EXPECT_EQ(puller.Entry(1)->FrameCount(), 0u);
}

// A content encoding with its scope, before or after its compression.
Bytes ScopedCompression(unsigned long long scope, unsigned long long algorithm, const Bytes& settings,
                        bool scopeFirst) {
    // The settings element is left out altogether when there are none, rather than written with an
    // empty payload.
    Bytes compression = Uint(0x4254, algorithm);
    if (!settings.empty()) compression = compression + Element(0x4255, settings);
    Bytes scoped = Uint(0x5032, scope);
    // Both orders are built because the scope may be read after the compression it governs. A
    // reader that applied the compression as soon as it met it would get the scope-last cases
    // wrong.
    Bytes encoding =
        scopeFirst ? scoped + Element(0x5034, compression) : Element(0x5034, compression) + scoped;
    return Master(0x6D80, {Element(0x6240, encoding)});
}

struct ScopeCase {
    const char* name;
    // A set of bits: 1 for the frames, 2 for the private data, 4 for the next encoding. 3
    // therefore covers frames and private data together.
    unsigned long long scope;
    unsigned long long algorithm;
    bool scopeFirst;
    bool strippedInFront;  // else the frame as stored
};

class EncodingScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(EncodingScope, OnlyAnEncodingOfTheFramesChangesThem) {
    const ScopeCase& c = GetParam();
    const Bytes stripped{0x00, 0x00, 0x01};
    Puller puller(OneTrackFile({Cluster(0, {SimpleBlock(1, 0, true, Bytes{9, 8})})}, 40000000,
                               ScopedCompression(c.scope, c.algorithm, stripped, c.scopeFirst)));
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_EQ(frames.size(), 1u);
    const Bytes stored{9, 8};
    // Whether the prefix appears hangs on bit 1 of the scope alone: scopes 1 and 3 give 00 00 01
    // 09 08, while 2 and 4 give the stored 09 08.
    EXPECT_EQ(frames[0].bytes, c.strippedInFront ? stripped + stored : stored);
    EXPECT_EQ(puller.Entry(1)->UnsupportedContentEncoding(), "");
}

// The two cases with scope 2 differ only in the order of the elements and must agree. The last one
// names algorithm 0, which fails the pull when it applies to the frames, as the header stripping
// tests show; with scope 4 the frame is still delivered.
INSTANTIATE_TEST_SUITE_P(
    Scopes, EncodingScope,
    ::testing::Values(ScopeCase{"StrippingOfTheFrames", 1, 3, true, true},
                      ScopeCase{"StrippingOfTheFramesAndThePrivateData", 3, 3, false, true},
                      ScopeCase{"StrippingOfThePrivateDataOnly", 2, 3, true, false},
                      ScopeCase{"StrippingOfThePrivateDataOnlyScopeLast", 2, 3, false, false},
                      ScopeCase{"ZlibOfTheNextEncodingOnly", 4, 0, true, false}),
    [](const ::testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

// Read-now rules ------------------------------------------------------------------------------

// Reads forward one block at a time and tells, per block, whether the track's buffer took it
// with its data (R), as a position only (P), or not at all (-).
std::string ForwardReads(Puller& puller, unsigned long long track, int blocks) {
    std::string out;
    MKV::MkvInputFrameBuffer& buffer = puller.Entry(track)->FrameBuffer();
    unsigned long long unused = 0;
    for (int i = 0; i < blocks; ++i) {
        // Both figures are taken anew before each step, and nothing is pulled in between, so a
        // change can only come from the block just read.
        unsigned long long size = buffer.size();
        unsigned long long bytes = buffer.DataBytes();
        puller->Segment()->Clusters()->GetNextSample(puller.get(), unused);
        // The size is compared first: unchanged means the block was not taken. Only then does the
        // byte count tell data from a mere position. This needs blocks with a payload, since one
        // of 0 bytes would not move the count and could never show as R.
        out += buffer.size() == size ? '-' : buffer.DataBytes() != bytes ? 'R' : 'P';
    }
    return out;
}

struct RuleCase {
    const char* name;
    bool overLimit;  // the memory account is raised past the limit first
    size_t payload;  // frame bytes of each block
    std::vector<short> times;
    // One letter for each entry of times, in the alphabet of ForwardReads.
    std::string expected;
};

class ReadNow : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ReadNow, DecidesBetweenReadingKeepingAndSkipping) {
    const RuleCase& c = GetParam();
    Bytes blocks;
    // The number of blocks varies by case, so they are joined here and wrapped by Element below,
    // with the cluster's time written by hand in front of them.
    for (short t : c.times) blocks = blocks + SimpleBlock(1, t, true, Pattern(c.payload, 1));
    Puller puller(File({Master(kTracksId, {Track(1, 1)}), Element(kClusterId, Uint(0xE7, 0) + blocks)}));
    // Only the account is raised, by one byte more than the limit; no such memory is allocated. It
    // has to happen before the first read, as each block is judged when it is reached.
    if (c.overLimit) puller->AdjustReaderMemoryUsed(static_cast<long long>(puller->ReaderMemoryLimit()) + 1);
    EXPECT_EQ(ForwardReads(puller, 1, static_cast<int>(c.times.size())), c.expected);
}

// In the second case the buffer holds 0 and then 1 block when the first two arrive, so both are
// read; from the third on it holds two, and blocks of 2000 bytes are kept as positions. Blocks of
// 100 bytes are read even then. The cases show that the size limit lies between 100 and 2000 bytes
// but do not pin it.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadNow,
    ::testing::Values(
        RuleCase{"UnderTheLimitEverythingIsRead", false, 2000, {0, 40, 80}, "RRR"},
        // Over the limit a large block is kept as a position once its track holds two blocks.
        RuleCase{"OverTheLimitLargeBlocksWait", true, 2000, {0, 40, 80, 120}, "RRPP"},
        RuleCase{"OverTheLimitSmallBlocksAreRead", true, 100, {0, 40, 80}, "RRR"},
        // Only a fractal track skips times that do not rise (frame_time_test.cpp).
        RuleCase{"TimesThatDoNotRiseAreReadOnOtherTracks", false, 10, {0, 0, 120, 40, 80, 200}, "RRRRRR"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(ReadNow, ARelativeTimeOfMinusOneIsOneTickBeforeTheCluster) {
    Puller puller(OneTrackFile({Cluster(1000, {SimpleBlock(1, -1, true, Bytes{1})})}));
    EXPECT_EQ(Times(puller.PullAll(1)), std::vector<unsigned long long>{999});
    // 0 - 1 in unsigned arithmetic would wrap to a time near 2^64 and put the frame after all
    // others; the time is held at 0 instead.
    Puller wrapped(OneTrackFile({Cluster(0, {SimpleBlock(1, -1, true, Bytes{1})})}));
    EXPECT_EQ(Times(wrapped.PullAll(1)), std::vector<unsigned long long>{0});  // no time before 0
}

TEST(ReadNow, DuringThePreParseBlocksAreOnlyLookedAt) {
    Bytes file = File({Master(kTracksId, {Track(1, 1)}), Cluster(0, {SimpleBlock(1, 0, true, Bytes{1})})});
    ParserOver parser(file);
    parser->Segment()->Tracks();  // nothing read yet
    unsigned long long id = 0;
    // Steps through the file one element at a time until ReadElement returns true.
    while (!parser->ReadElement(id)) {
    }
    // The parser state is still 0 (no Parse): the block was passed over.
    EXPECT_EQ(parser.Entry()->FrameCount(), 0u);
    EXPECT_EQ(parser.Entry()->LastBlockAddedTimeCode(), 0u);
}

// The block group's key flag ------------------------------------------------------------------

TEST(BlockGroups, AFrameIsKeyUnlessItsGroupNamesAReference) {
    Bytes file = OneTrackFile({Cluster(
        0, {Group(1, 0, Bytes{1}), Group(1, 40, Bytes{2}, ReferenceBlock(-40)),
            Element(kBlockGroupId, ReferenceBlock(-80) + Element(kBlockId, BlockPayload(1, 80, 0, Bytes{3}))),
            // Bit 0x80 is reserved in a Block: it makes no key frame.
            Element(kBlockGroupId, Element(kBlockId, BlockPayload(1, 120, kKey, Bytes{4})) +
                                       ReferenceBlock(-40) + Uint(0x9B, 40)),
            Group(1, 160, Bytes{5}, Uint(0x9B, 40))})});
    std::vector<Frame> frames = Puller(file).PullAll(1);
    ASSERT_EQ(frames.size(), 5u);
    std::vector<bool> keys;
    for (const Frame& f : frames) keys.push_back(f.key);
    // The frames stand at 0, 40, 80, 120 and 160. The third group has its reference in front of
    // the block and the fourth behind it, and both count. The fifth carries element 0x9B but no
    // reference, so it stays a key frame.
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false, false, true}));
}

TEST(BlockGroups, AGroupOfUnknownSizeSettlesItsKeyFlagWhereItEnds) {
    // The flags byte is 0 throughout, so whether a frame is key rests on the references alone. As
    // these follow the block, the flag cannot be settled when the block is read; a frame handed
    // out before its group has ended would pass for a key frame.
    auto block = [](short time, unsigned char content) {
        return Element(kBlockId, BlockPayload(1, time, 0, Bytes{content}));
    };
    // Each group ends at the next element that cannot belong to it: the next group, a
    // SimpleBlock, the next cluster, the end of its cluster or of the file.
    Bytes file = OneTrackFile(
        {Cluster(0, {UnknownSizeMaster(kBlockGroupId, {block(0, 1), ReferenceBlock(-40), Uint(0x9B, 40)}),
                     UnknownSizeMaster(kBlockGroupId, {block(40, 2)}),
                     UnknownSizeMaster(kBlockGroupId, {block(80, 3), Uint(0x9B, 40), ReferenceBlock(-40)}),
                     SimpleBlock(1, 120, true, Bytes{4}),
                     UnknownSizeMaster(kBlockGroupId, {block(160, 5), ReferenceBlock(-40)})}),
         Cluster(200, {UnknownSizeMaster(kBlockGroupId, {block(0, 6), ReferenceBlock(-40)})}),
         Cluster(240, {UnknownSizeMaster(kBlockGroupId, {block(0, 7)})})});
    std::vector<Frame> frames = Puller(file).PullAll(1);
    ASSERT_EQ(frames.size(), 7u);
    std::vector<bool> keys;
    for (const Frame& f : frames) keys.push_back(f.key);
    // Frames 1, 3, 5 and 6 have a reference in their group. Frames 2 and 7 have none, and the
    // fourth is a SimpleBlock that carries its own key flag. The second shows that the reference
    // of the group before it does not leak into the next.
    EXPECT_EQ(keys, (std::vector<bool>{false, true, false, true, false, false, true}));
    EXPECT_EQ(Times(frames), (std::vector<unsigned long long>{0, 40, 80, 120, 160, 200, 240}));
}

TEST(BlockGroups, AreReleasedSoTheClusterHoldsOneAtMost) {
    Bytes groups;
    // The last relative time is 49 * 40 = 1960, well within the signed 16 bits a block has for it.
    for (int i = 0; i < 50; ++i) groups = groups + Group(1, static_cast<short>(i * 40), Bytes{1, 2});
    Puller puller(OneTrackFile({Element(kClusterId, Uint(0xE7, 0) + groups)}));
    EXPECT_EQ(puller.PullAll(1).size(), 50u);
    MKV::MkvCluster* cluster = puller->Segment()->Clusters()->ActiveCluster();
    ASSERT_NE(cluster, nullptr);
    // Either 0 or 1 is accepted: the last group may still be held once the file has been read, but
    // groups must not pile up with the length of the cluster.
    EXPECT_LE(cluster->BlockGroupCount(), 1u);
}

TEST(BlockGroups, TheCarrierKeepsItsElementsPayloadLength) {
    Bytes block = SimpleBlock(1, 0, true, Pattern(300, 2));
    Puller puller(OneTrackFile({Cluster(0, {block})}));
    puller.PullAll(1);
    MKV::MkvSimpleBlock* carrier = puller->Segment()->Clusters()->ActiveCluster()->SimpleBlock();
    EXPECT_EQ(carrier->ElementLength(), 304u);  // track, time, flags and 300 bytes
    // The frame's bytes are gone from the carrier after the pull while the length remains, so the
    // length must not be derived from the size of the value.
    EXPECT_TRUE(carrier->Value().empty());
}

// Damaged blocks --------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    Bytes damaged;  // stands between two good blocks in one cluster
};

class DamagedBlock : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBlock, IsAReadErrorAndReadingResumesAtTheNextCluster) {
    Bytes file = File({Master(kTracksId, {Track(1, 1)}),
                       Cluster(0, {SimpleBlock(1, 0, true, Bytes{1, 1}), GetParam().damaged}),
                       Cluster(80, {SimpleBlock(1, 0, true, Bytes{3, 3})})});
    // Nothing is thrown here, because a later cluster exists to resume at. The loss shows only in
    // the two frames that come out, the second at 80 + 0.
    Puller puller(file);
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.front().bytes, (Bytes{1, 1}));
    EXPECT_EQ(frames.back().bytes, (Bytes{3, 3}));
    EXPECT_EQ(frames.back().time, 80u);
}

// A block's header takes at least four bytes: track number, two of time, flags. The first case
// ends inside the time. In the second the flags 0x84 announce a fixed-size lace, but the payload
// ends before its frame count. 0x81 is track 1 as a one-byte number, 9 names a track the file does
// not list, and a first byte of 0x00 has no marker bit to give the number's length.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBlock,
    ::testing::Values(DamageCase{"PayloadShorterThanTheHeader", Element(kSimpleBlockId, Bytes{0x81, 0x00})},
                      DamageCase{"LaceCountMissing", Element(kSimpleBlockId, Bytes{0x81, 0x00, 0x28, 0x84})},
                      DamageCase{"TrackNumberOfNoTrack", SimpleBlock(9, 40, true, Bytes{2, 2})},
                      DamageCase{"TrackNumberWithoutMarker",
                                 Element(kSimpleBlockId, Bytes{0x00, 0x00, 0x28, 0x80, 2})},
                      DamageCase{"EmptyPayload", Element(kSimpleBlockId, Bytes{})}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(DamagedBlock, ABlockReachingPastItsClusterOrTheFileIsRefused) {
    // The size claims 100 bytes; the cluster ends after 6.
    Bytes past = Concat({Id(kSimpleBlockId), Vint(100, 1), Bytes{0x81, 0x00, 0x00, 0x80, 7, 7}});
    Bytes file =
        File({Master(kTracksId, {Track(1, 1)}), Cluster(0, {SimpleBlock(1, 0, true, Bytes{1}), past}),
              Cluster(80, {SimpleBlock(1, 0, true, Bytes{3}), Uint(0xE7, 80)})});
    Puller puller(file);
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].bytes, Bytes{3});
    // At the end of the file nothing is left to resume at: the recovery's error reaches the pull,
    // after every frame before the damage; so it does in a cluster of unknown size.
    for (const Bytes& cluster :
         {Cluster(0, {SimpleBlock(1, 0, true, Bytes{1}), past}),
          UnknownSizeMaster(kClusterId, {Uint(0xE7, 0), SimpleBlock(1, 0, true, Bytes{1}), past})}) {
        Puller cut(File({Master(kTracksId, {Track(1, 1)}), cluster}));
        // The frames are pulled one by one because the error comes as an exception, and a loop
        // inside PullAll would lose the frame read before it.
        std::optional<Frame> first = cut.Pull(1);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->bytes, Bytes{1});
        EXPECT_THROW(cut.Pull(1), KYV::matroska_invalid_data_exception);
        // The error is told once. The pull after it reports the end of the track instead of
        // throwing again.
        EXPECT_FALSE(cut.Pull(1).has_value());
    }
}

TEST(BlockFields, AFailingFieldLeavesWithItsDefaultAndRecoversNothingItself) {
    ParserOver parser(Bytes{0x00, 0x00});
    parser.Reader().SetCurrentElementPosition(0);
    MKV::MkvFrameTrackNumber track;
    // A value from an earlier read, set so that the check below can tell a reset field from one
    // left as it was.
    track.Value() = 5;
    EXPECT_THROW(track.Read(parser.get(), MKV::kElementStateBlockField),
                 KYV::matroska_invalid_vint_exception);
    EXPECT_EQ(track.Value(), UNKNOWN_VALUE);
    // The reader was not moved on by a recovery.
    EXPECT_EQ(parser.Reader().GetCurrentPosition(), 1u);
}

struct FieldCase {
    const char* name;
    Bytes bytes;
    long long value;
    unsigned long long length;
};

class BlockField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BlockField, ReadsItsValueAndLength) {
    const FieldCase& c = GetParam();
    // The extra byte lets a field that reads too far show up as a wrong value or length instead of
    // running into the end of the data.
    ParserOver parser(c.bytes + Bytes{0xEE});
    parser.Reader().SetCurrentElementPosition(0);
    long long value = 0;
    unsigned long long length = 0;
    std::string name = c.name;
    // The start of the case's name picks the field class: Track, Time, and anything else is read
    // as a lace count. A new case must be named accordingly.
    if (name.rfind("Track", 0) == 0) {
        MKV::MkvFrameTrackNumber field;
        field.Read(parser.get(), MKV::kElementStateBlockField);
        value = static_cast<long long>(field.Value());
        length = field.ElementLength();
        // The field starts at position 0, so the position behind it equals its length.
        EXPECT_EQ(field.NextElementPosition(), length);
    } else if (name.rfind("Time", 0) == 0) {
        MKV::MkvFrameTimeCode field;
        field.Read(parser.get(), MKV::kElementStateBlockField);
        value = field.Value();
        length = field.ElementLength();
    } else {
        MKV::MkvElementNumberOfFamesInTheLace field;
        field.Read(parser.get(), MKV::kElementStateBlockField);
        value = field.Value();
        length = field.ElementLength();
    }
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(length, c.length);
}

// In a track number the leading bit marks the length and is not part of the value: 0x81 is 1 in
// one byte, 0x40 0x02 is 2 in two, and a first byte of 0x01 means eight. Times are big-endian and
// signed, so 0xFFFE is -2 and 0x8000 is -32768. The lace count is given just as it is stored.
INSTANTIATE_TEST_SUITE_P(Fields, BlockField,
                         ::testing::Values(FieldCase{"TrackOneByte", {0x81}, 1, 1},
                                           FieldCase{"TrackTwoBytes", {0x40, 0x02}, 2, 2},
                                           FieldCase{"TrackEightBytes", {0x01, 0, 0, 0, 0, 0, 0, 5}, 5, 8},
                                           FieldCase{"TimeMinusTwo", {0xFF, 0xFE}, -2, 2},
                                           FieldCase{"TimeLargest", {0x7F, 0xFF}, 32767, 2},
                                           FieldCase{"TimeSmallest", {0x80, 0x00}, -32768, 2},
                                           FieldCase{"LaceCountThree", {0x03}, 3, 1}),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BlockProbe, ChecksTheHeaderAndFilesNothing) {
    Bytes good = SimpleBlock(1, 0, true, Bytes{1, 2});
    Bytes noTrack = SimpleBlock(4, 0, true, Bytes{1, 2});
    Bytes shortHeader = Element(kSimpleBlockId, Bytes{0x81, 0x00});
    for (const auto& [bytes, passes] :
         {std::pair{good, true}, std::pair{noTrack, false}, std::pair{shortHeader, false}}) {
        // Another element follows the block, so the block is not the last thing in its cluster or
        // in the file.
        Bytes file = File({Master(kTracksId, {Track(1, 1)}), Cluster(0, {bytes, Uint(0xE7, 0)})});
        ParserOver parser(file);
        parser->Parse();
        // In state 0 blocks are passed over unread, which would leave the buffer empty for another
        // reason. With state 1 the checks below tell of the probe itself.
        parser->ParserState() = 1;
        unsigned long long at = Find(file, bytes);
        parser.At(at);
        unsigned long long result = MKV::ProbeRead<MKV::MkvSimpleBlock>(parser.get());
        // A probe that passes returns the position just behind the element, its ID and size field
        // included. For a refused block only a different result is required; which one is left
        // open.
        EXPECT_EQ(result == at + bytes.size(), passes);
        EXPECT_EQ(parser.Entry()->FrameCount(), 0u);
        EXPECT_EQ(parser.Entry()->LastBlockAddedTimeCode(), 0u);
    }
}

}  // namespace
