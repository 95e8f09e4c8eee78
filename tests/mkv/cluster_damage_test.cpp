// Damage inside a cluster costs the bytes it spoils. A block whose header or data is spoiled while
// its ID and size stay whole loses its own frame and no other; a block whose size is spoiled too
// loses what lies up to the next element found; an element that may not stand in a cluster (a
// track entry, a chapter atom) is passed over by its size. The frames around the damage come out
// whole and in order, in one cluster of many blocks as in many clusters of a few, and the reader's
// work grows by the spoiled bytes at most.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "common/kyv_trace.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

// A file of one track whose blocks are laid out in clusters; what is inserted after a block (a
// stray element) enters its cluster, whose size holds it.
struct Blocks {
    Bytes file;
    std::vector<unsigned long long> at;  // each block element's position in the file
    std::vector<Bytes> frames;           // each block's frame
    std::vector<unsigned long long> times;
};

// Clusters of unknown size (a file written live) end where the next cluster starts.
Blocks Build(int clusters, int perCluster, int strayAfter = -1, const Bytes& stray = {},
             bool unknownSize = false) {
    Blocks out;
    std::mt19937 random(7);
    SegmentBuilder segment;
    segment.Add(Master(kTracksId, {Track(1, 1)}));
    std::vector<unsigned long long> relative;  // block positions inside the segment
    for (int c = 0; c < clusters; ++c) {
        Bytes payload = Uint(0xE7, 1000ULL * c);
        std::vector<unsigned long long> inCluster;
        for (int b = 0; b < perCluster; ++b) {
            const int index = c * perCluster + b;
            // Key frames of kilobytes and small frames between, as a coded clip has them, of bytes
            // as random as coded data (block and cluster IDs among them).
            const size_t size = index % 5 == 0 ? 5000 + (index * 37) % 1000 : 60 + (index * 37) % 290;
            Bytes frame(size);
            for (unsigned char& byte : frame) byte = static_cast<unsigned char>(random());
            inCluster.push_back(payload.size());
            payload = payload + SimpleBlock(1, static_cast<short>(40 * b), index % 5 == 0, frame);
            if (index == strayAfter) payload = payload + stray;
            out.frames.push_back(frame);
            out.times.push_back(1000ULL * c + 40ULL * b);
        }
        const Bytes head =
            Id(kClusterId) +
            (unknownSize ? Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} : Vint(payload.size(), 4));
        const unsigned long long clusterAt = segment.Add(head + payload);
        for (unsigned long long p : inCluster) relative.push_back(clusterAt + head.size() + p);
    }
    out.file = segment.File();
    for (unsigned long long p : relative) out.at.push_back(SegmentPayloadStart() + p);
    return out;
}

// Which block each frame read is (-1: none of them; its size then, negated, below -1).
std::vector<long long> Which(const std::vector<Frame>& frames, const Blocks& blocks) {
    std::vector<long long> out;
    for (const Frame& f : frames) {
        long long index = -1 - static_cast<long long>(f.bytes.size());
        for (size_t b = 0; b < blocks.frames.size(); ++b)
            if (blocks.frames[b] == f.bytes) index = static_cast<long long>(b);
        out.push_back(index);
    }
    return out;
}

std::vector<long long> Range(long long from, long long to, long long except = -1) {
    std::vector<long long> out;
    for (long long i = from; i < to; ++i)
        if (i != except) out.push_back(i);
    return out;
}

struct Read {
    std::vector<Frame> frames;
    unsigned long long work = 0;
};

Read PullAll(const Bytes& file) {
    KYV::TraceVisibilityChange quiet(false);
    Puller puller(file);
    Read read;
    read.frames = puller.PullAll(1);
    read.work = puller->ElementsRead() + puller->Operations();
    return read;
}

// A spoiling of the block element at position (its ID is one byte, its size field one or two):
// which bytes it overwrites, and what with.
struct Spoil {
    const char* name;
    std::function<void(Bytes& file, unsigned long long at)> apply;
    bool sizeWhole;  // the block is passed over by its size, nothing of it looked at
};

unsigned long long PayloadStart(const Bytes& file, unsigned long long at) {
    return at + 1 + ((file[at + 1] & 0x80) != 0 ? 1 : 2);
}

unsigned long long BlockEnd(const Bytes& file, unsigned long long at) {
    const unsigned long long payload = PayloadStart(file, at);
    const unsigned long long size =
        (file[at + 1] & 0x80) != 0 ? (file[at + 1] & 0x7F) : (((file[at + 1] & 0x3F) << 8) | file[at + 2]);
    return payload + size;
}

void Zero(Bytes& file, unsigned long long from, unsigned long long to) {
    std::fill(file.begin() + static_cast<long long>(from), file.begin() + static_cast<long long>(to), 0);
}

const std::vector<Spoil>& Spoils() {
    static const std::vector<Spoil> spoils = {
        // The block's payload zeroed, its ID and size whole.
        {"PayloadZeroed",
         [](Bytes& f, unsigned long long at) { Zero(f, PayloadStart(f, at), BlockEnd(f, at)); }, true},
        // The header fields only (track number, time, flags).
        {"HeaderZeroed",
         [](Bytes& f, unsigned long long at) { Zero(f, PayloadStart(f, at), PayloadStart(f, at) + 4); },
         true},
        // A track number that names no track.
        {"UnknownTrack", [](Bytes& f, unsigned long long at) { f[PayloadStart(f, at)] = 0x85; }, true},
        // The size field as well: the block's end is lost with it.
        {"SizeAndPayloadZeroed", [](Bytes& f, unsigned long long at) { Zero(f, at + 1, BlockEnd(f, at)); },
         false},
        // The ID and size spoiled to read as an element that may not stand in a cluster (a track
        // entry) whose size runs over the next block, whole, into the middle of the one after it:
        // what stands behind such a stray does not verify, and reading goes on at the next block.
        {"StrayIdOverWholeBlocks",
         [](Bytes& f, unsigned long long at) {
             const unsigned long long next = BlockEnd(f, at);
             const unsigned long long size = BlockEnd(f, next) + 5 - (at + 3);
             f[at] = 0xAE;
             f[at + 1] = static_cast<unsigned char>(0x40 | size >> 8);
             f[at + 2] = static_cast<unsigned char>(size);
         },
         false},
        // The size field spoiled to run past the cluster (a 4-byte size over the header's start).
        {"SizePastTheCluster",
         [](Bytes& f, unsigned long long at) {
             f[at + 1] = 0x10;
             f[at + 2] = 0xFF;
             f[at + 3] = 0xFF;
             f[at + 4] = 0xFF;
         },
         false},
    };
    return spoils;
}

struct Layout {
    const char* name;
    int clusters;
    int perCluster;
    int spoiled;     // the block spoiled
    int strayAfter;  // the block after which a stray element stands
    bool unknownSize = false;
};

// The first block of one cluster (a key frame), a block inside cluster 5 of 20, and the same in
// clusters of unknown size, where nothing but the next cluster tells where one ends.
const Layout kLayouts[] = {{"OneClusterOfForty", 1, 40, 0, 1},
                           {"TwentyClustersOfTen", 20, 10, 41, 41},
                           {"TwentyClustersOfUnknownSize", 20, 10, 41, 41, true}};

class SpoiledBlock : public testing::TestWithParam<std::tuple<Layout, Spoil>> {};

TEST_P(SpoiledBlock, LosesItsOwnFrameOnly) {
    const auto& [layout, spoil] = GetParam();
    const Blocks blocks = Build(layout.clusters, layout.perCluster, -1, {}, layout.unknownSize);
    Bytes file = blocks.file;
    const unsigned long long at = blocks.at[layout.spoiled];
    spoil.apply(file, at);
    const Read clean = PullAll(blocks.file);
    const Read read = PullAll(file);
    EXPECT_EQ(Which(read.frames, blocks),
              Range(0, static_cast<long long>(blocks.frames.size()), layout.spoiled));
    for (const Frame& frame : read.frames)
        for (size_t b = 0; b < blocks.frames.size(); ++b)
            if (blocks.frames[b] == frame.bytes) { EXPECT_EQ(frame.time, blocks.times[b]) << "block " << b; }
    // What the recovery looked at: nothing of a block passed over by its size; else the spoiled
    // block, once, with a probe of the few places in it that look like an element.
    const unsigned long long spoiled = spoil.sizeWhole ? 0 : BlockEnd(blocks.file, at) - at;
    // In clusters of unknown size the block before damage of that kind is looked at once more: its
    // bytes are searched for the next cluster's ID, which a size gone wrong would have taken in.
    const unsigned long long before =
        layout.unknownSize && !spoil.sizeWhole && layout.spoiled > 0
            ? BlockEnd(blocks.file, blocks.at[static_cast<size_t>(layout.spoiled - 1)]) -
                  blocks.at[static_cast<size_t>(layout.spoiled - 1)]
            : 0;
    EXPECT_LE(read.work, clean.work + spoiled + spoiled / 8 + 32 + before);
}

INSTANTIATE_TEST_SUITE_P(Clusters, SpoiledBlock,
                         testing::Combine(testing::ValuesIn(kLayouts), testing::ValuesIn(Spoils())),
                         [](const testing::TestParamInfo<std::tuple<Layout, Spoil>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

struct StrayCase {
    const char* name;
    Bytes stray;
};

class StrayInCluster : public testing::TestWithParam<std::tuple<Layout, StrayCase>> {};

TEST_P(StrayInCluster, IsPassedOverAndEveryFrameRead) {
    const auto& [layout, stray] = GetParam();
    const Blocks blocks =
        Build(layout.clusters, layout.perCluster, layout.strayAfter, stray.stray, layout.unknownSize);
    const Read read = PullAll(blocks.file);
    EXPECT_EQ(Which(read.frames, blocks), Range(0, static_cast<long long>(blocks.frames.size())));
    EXPECT_EQ(Times(read.frames), blocks.times);
}

INSTANTIATE_TEST_SUITE_P(
    Clusters, StrayInCluster,
    testing::Combine(
        testing::ValuesIn(kLayouts),
        testing::Values(StrayCase{"EmptyTrackEntry", Bytes{0xAE, 0x80}},
                        StrayCase{"EmptyChapterAtom", Bytes{0xB6, 0x80}},
                        StrayCase{"TrackEntryWithANumber", Master(kTrackEntryId, {Uint(0xD7, 1)})},
                        StrayCase{"BlockOutsideAGroup", Element(kBlockId, BlockPayload(1, 0, 0, Bytes{9}))},
                        StrayCase{"UnknownId", Element(0x55AB, Bytes{1, 2, 3})})),
    [](const testing::TestParamInfo<std::tuple<Layout, StrayCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(ClusterDamage, WholeBlocksBetweenDamageAndAStrayElementAreRead) {
    // Two blocks damaged with their IDs and sizes whole, two whole ones, then an element a cluster
    // may not hold: the recovery from the damage resumes at the first whole block, though what
    // stands behind the blocks it verified is the stray element.
    for (const Bytes& stray : {Bytes{0xAE, 0x80}, Bytes{0xB6, 0x80}}) {
        for (bool unknownSize : {false, true}) {
            SCOPED_TRACE(testing::Message() << (stray[0] == 0xAE ? "track entry" : "chapter atom")
                                            << (unknownSize ? ", clusters of unknown size" : ""));
            const Blocks blocks = Build(4, 10, 15, stray, unknownSize);
            Bytes file = blocks.file;
            for (int b : {12, 13}) Zero(file, PayloadStart(file, blocks.at[b]), BlockEnd(file, blocks.at[b]));
            std::vector<long long> expected = Range(0, 40, 12);
            expected.erase(std::find(expected.begin(), expected.end(), 13));
            EXPECT_EQ(Which(PullAll(file).frames, blocks), expected);
        }
    }
}

TEST(ClusterDamage, ASizeThatRunsOverTheNextClusterCostsItsOwnFrameInClustersOfAnySize) {
    // Block 41 claims 16 KB, past its cluster's end into the next cluster's blocks. A cluster of
    // known size bounds it; one of unknown size does not, and what follows the block, inside the
    // next cluster's data, does not stand where it stands: the size is damage, not a frame that
    // takes the next cluster's header and blocks with it.
    for (bool unknownSize : {false, true}) {
        SCOPED_TRACE(unknownSize ? "clusters of unknown size" : "clusters of known size");
        const Blocks blocks = Build(20, 10, -1, {}, unknownSize);
        Bytes file = blocks.file;
        ASSERT_EQ(file[blocks.at[41] + 1] & 0xC0, 0x40);  // a two-byte size field
        file[blocks.at[41] + 1] = 0x7F;
        file[blocks.at[41] + 2] = 0xFE;
        ASSERT_GT(blocks.at[41] + 0x3FFE, blocks.at[50]);  // past the cluster's end
        EXPECT_EQ(Which(PullAll(file).frames, blocks), Range(0, 200, 41));
    }
}

TEST(ClusterDamage, ThatRunsPastItsClusterIsDamageThatCostsTheRestOfThatClusterAtMost) {
    // A track entry whose size runs past its cluster: the blocks behind it in that cluster are
    // found again, and the next clusters read whole.
    const Blocks blocks = Build(3, 10, 12, Bytes{0xAE, 0x7F, 0xF0});
    const Read read = PullAll(blocks.file);
    EXPECT_EQ(Which(read.frames, blocks), Range(0, 30));
}

TEST(ClusterDamage, ASizeSpoiledInsideItsClusterCostsWhatItCovers) {
    // The first block claims 16 KB of its cluster of forty: what it claims is its frame, as the file
    // says, and reading goes on at the first whole block behind it, past the bytes it ends in.
    const Blocks blocks = Build(1, 40);
    Bytes file = blocks.file;
    file[blocks.at[0] + 1] = 0x7F;
    file[blocks.at[0] + 2] = 0xFE;
    const unsigned long long claimedEnd = blocks.at[0] + 3 + 0x3FFE;
    size_t next = 0;
    while (blocks.at[next] < claimedEnd) ++next;
    const Read read = PullAll(file);
    ASSERT_FALSE(read.frames.empty());
    EXPECT_EQ(read.frames[0].bytes.size(), 0x3FFEu - 4);
    EXPECT_EQ(Which(std::vector<Frame>(read.frames.begin() + 1, read.frames.end()), blocks),
              Range(static_cast<long long>(next), 40));
}

TEST(ClusterDamage, AtTheEndOfTheFileIsToldAfterTheFramesBeforeIt) {
    // Nothing follows to resume at: the track's frames before the damage, then its failure, so the
    // lost frame is told rather than the track ending as if whole.
    const Blocks blocks = Build(2, 10);
    Bytes file = blocks.file;
    Zero(file, blocks.at.back() + 1, file.size());
    KYV::TraceVisibilityChange quiet(false);
    Puller puller(file);
    std::vector<Frame> frames;
    for (int i = 0; i < 19; ++i) {
        std::optional<Frame> frame = puller.Pull(1);
        ASSERT_TRUE(frame.has_value());
        frames.push_back(*frame);
    }
    EXPECT_EQ(Which(frames, blocks), Range(0, 19));
    EXPECT_THROW(puller.Pull(1), KYV::exception);
}

}  // namespace

namespace {

// Damage inside attachments, chapters or tags, in front of the clusters, costs the file no frame:
// reading goes on behind the damaged element, behind its master, or at the next cluster.
struct UnusedDamage {
    const char* name;
    Bytes head;  // stands between the track list and the clusters
};

class DamagedUnusedData : public testing::TestWithParam<UnusedDamage> {};

TEST_P(DamagedUnusedData, CostsNoFrame) {
    const Blocks clean = Build(3, 10);
    // The clean file's clusters behind the track list and the damaged element, in a segment of
    // unknown size.
    const unsigned long long clustersAt = Find(clean.file, Id(kClusterId));
    const Bytes file =
        Concat({EbmlHeader(), Id(kSegmentId), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                Master(kTracksId, {Track(1, 1)}), GetParam().head,
                Bytes(clean.file.begin() + static_cast<long long>(clustersAt), clean.file.end())});
    const Read read = PullAll(file);
    EXPECT_EQ(Which(read.frames, clean), Range(0, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Head, DamagedUnusedData,
    testing::Values(
        // A tag's name whose size runs past its tag.
        UnusedDamage{
            "TagNamePastItsTag",
            Master(kTagsId, {Master(0x7373, {Master(0x67C8, {Id(0x45A3), Vint(90, 1), Bytes{'T'}})})})},
        // A simple tag whose size field cannot be read.
        UnusedDamage{"SimpleTagSizeUnreadable",
                     Master(kTagsId, {Master(0x7373, {Bytes{0x67, 0xC8, 0x00, 0x00}})})},
        // A tag value of more than 8 bytes where a number stands.
        UnusedDamage{"TagDefaultTooLong",
                     Master(kTagsId, {Master(0x7373, {Master(0x67C8, {Element(0x4484, Bytes(9, 1))})})})},
        // A chapter atom whose size runs past its edition.
        UnusedDamage{"ChapterAtomPastItsEdition",
                     Master(kChaptersId, {Master(0x45B9, {Id(0xB6), Vint(200, 1), Uint(0x73C4, 1)})})},
        // Tags of unknown size holding bytes that read as nothing.
        UnusedDamage{"GarbageInTagsOfUnknownSize",
                     UnknownSizeMaster(kTagsId, {Bytes{0x73, 0x73, 0x00, 0x11, 0x22, 0x00, 0x00, 0x00}})},
        // An attached file's name of unknown size.
        UnusedDamage{"AttachedFileNameOfUnknownSize",
                     Master(kAttachmentsId, {Master(0x61A7, {Id(0x466E), Bytes{0xFF}, Bytes{'a'}})})}),
    [](const testing::TestParamInfo<UnusedDamage>& info) { return std::string(info.param.name); });

}  // namespace
