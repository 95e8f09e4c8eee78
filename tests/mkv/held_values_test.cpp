// What the player never uses is not held: the bytes leaves it does not read (attachment data,
// block additions and the like) are kept as their place in the file and read only when asked, and
// the repeated children of a block group that it does not use are kept one at a time, so neither
// the size of such data nor the number of such elements raises what a reading holds.

#include <gtest/gtest.h>

#include <memory>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;
using MKV::UNKNOWN_VALUE;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

constexpr size_t kLarge = 1 << 20;

// Frames 0 to count - 1 of track 1, ten to a cluster; frame `grouped` stands in a block group
// with more behind its block.
Bytes Frames(unsigned long long count, unsigned long long grouped = UNKNOWN_VALUE, const Bytes& more = {}) {
    Bytes out;
    for (unsigned long long first = 0; first < count; first += 10) {
        Bytes body = Uint(0xE7, first * 20);
        for (unsigned long long i = first; i < count && i < first + 10; ++i) {
            const Bytes data = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)};
            const short relative = static_cast<short>((i - first) * 20);
            const Bytes block =
                i == grouped ? Group(1, relative, data, more) : SimpleBlock(1, relative, true, data);
            body.insert(body.end(), block.begin(), block.end());
        }
        const Bytes cluster = Element(kClusterId, body);
        out.insert(out.end(), cluster.begin(), cluster.end());
    }
    return out;
}

// The frames left, the first of them frame `first`.
size_t PullAll(Demuxer& demuxer, size_t first = 0) {
    size_t frames = first;
    for (;;) {
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        if (demuxer.GetNextSample(1, &data, time, duration, key)) break;
        EXPECT_EQ(time, frames * 20);
        data->clear();
        delete data;
        ++frames;
    }
    return frames - first;
}

// What the account held at its peak, objects and frame data, beyond what the file's elements
// alone take (the file read again without the large values).
struct Reading {
    unsigned long long peak = 0;
    size_t frames = 0;
};

Reading Read(const Bytes& file) {
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(file));
    Reading r;
    r.frames = PullAll(demuxer);
    r.peak = demuxer.Parser()->Memory().PeakBytes();
    return r;
}

Bytes Pattern(size_t size) { return PatternBytes(size, 0x31); }

// Attachments, a tag's binary value and a segment UID of megabytes, and block additions of
// megabytes in a block group: the reading holds no more than the same file with them empty.
TEST(HeldValues, LargeBytesThePlayerDoesNotUseRaiseNothingThatIsHeld) {
    const Bytes tracks = Element(kTracksId, Track(1, 2, 20000000));
    auto file = [&](size_t size) {
        const Bytes value = Pattern(size);
        const Bytes attachment =
            Master(0x61A7, {Text(0x466E, "a.bin"), Element(0x465C, value), Uint(0x46AE, 9)});
        const Bytes tag = Master(0x7373, {Master(0x67C8, {Text(0x45A3, "BLOB"), Element(0x4485, value)})});
        const Bytes info = Master(kInfoId, {Uint(0x2AD7B1, 1000000), Element(0x73A4, value)});
        const Bytes additions = Element(0x75A1, Master(0xA6, {Uint(0xEE, 1), Element(0xA5, value)}));
        return File({info, tracks, Element(kAttachmentsId, attachment), Element(kTagsId, tag),
                     Frames(40, 15, additions)});
    };
    const Reading small = Read(file(16));
    const Reading large = Read(file(kLarge));
    EXPECT_EQ(small.frames, 40u);
    EXPECT_EQ(large.frames, 40u);
    EXPECT_LE(large.peak, small.peak + (64 << 10)) << small.peak << " bytes held at most with small values";
}

// Read when asked, through the reader, without moving where reading stands: the bytes the file
// holds there.
TEST(HeldValues, AreReadWhenAskedAsTheFileHoldsThem) {
    KYV::TraceVisibilityChange quiet(false);
    const Bytes data = Pattern(300000);
    const Bytes file = File({Element(kTracksId, Track(1, 2, 20000000)),
                             Element(kAttachmentsId, Master(0x61A7, {Element(0x465C, data)})), Frames(30)});
    for (StreamKind kind : {StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered}) {
        SCOPED_TRACE(KindName(kind));
        kyvtest::TempFolder folder;
        Demuxer demuxer(MakeStream(kind, folder, file, false));
        MKV::MkvFileData* held = demuxer.Parser()->Segment()->Attachments()->AttachedFile()->FileData();
        EXPECT_TRUE(held->Value().empty());
        EXPECT_EQ(held->ElementLength(), data.size());
        MKV::MkvBlockDataVector* first = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        ASSERT_FALSE(demuxer.GetNextSample(1, &first, time, duration, key));
        first->clear();
        delete first;
        EXPECT_EQ(MKV::ReadHeldBytes(demuxer.Parser()->Reader(), *held), data);
        // Reading goes on where it stood.
        EXPECT_EQ(PullAll(demuxer, 1), 29u);
    }
}

// Many empty block additions, time slices and references in one block group: the group's frames
// and those after it are read, and the elements are not held all at once.
TEST(HeldValues, ManyRepeatedChildrenOfABlockGroupAreNotHeldTogether) {
    constexpr size_t kMany = 60000;
    const Bytes tracks = Element(kTracksId, Track(1, 2, 20000000));
    auto file = [&](size_t count) {
        Bytes mores, slices, references;
        for (size_t i = 0; i < count; ++i) {
            mores.insert(mores.end(), {0xA6, 0x80});
            slices.insert(slices.end(), {0xE8, 0x80});
        }
        for (size_t i = 0; i < count / 8; ++i) references = references + ReferenceBlock(0);
        return File({tracks, Frames(101, 50, Element(0x75A1, mores) + Element(0x8E, slices) + references)});
    };
    const Reading few = Read(file(8));
    const Reading many = Read(file(kMany));
    EXPECT_EQ(few.frames, 101u);
    EXPECT_EQ(many.frames, 101u);
    EXPECT_LE(many.peak, few.peak + (64 << 10)) << few.peak << " bytes held at most with few";
}

}  // namespace
