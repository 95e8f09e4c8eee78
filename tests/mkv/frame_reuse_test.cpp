// Frame buffers handed back to the demuxer: later frames are read into them, and what the pull
// delivers is the same as when every frame has a buffer of its own, whatever the sizes, the
// header-stripping prefix, the laces, the order of the pulls and the seeks. The reader keeps a
// bounded number of them and never puts a small frame into a much larger buffer.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_SpareFrames.h"
#include "support/mkv_crafted_shapes.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

struct Sample {
    unsigned long long track = 0;
    unsigned long long time = 0;
    unsigned long long duration = 0;
    bool key = false;
    Bytes bytes;
    bool operator==(const Sample&) const = default;
};

Bytes Pattern(unsigned long long seed, size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(seed * 37 + i * 11 + (i >> 8));
    return out;
}

// Video (track 1) of sizes that grow and shrink around the reader's window and its direct reads,
// audio (track 2) in fixed-size laces with a header-stripping prefix, a few clusters, and cues.
Bytes MixedFile() {
    const size_t videoSizes[] = {5000, 300, 70000, 1, 4100, 40000, 64, 9000, 33000, 2};
    SegmentBuilder segment;
    std::vector<Bytes> clusters;
    unsigned long long seed = 1;
    for (int c = 0; c < 4; ++c) {
        Bytes blocks;
        for (int i = 0; i < 10; ++i) {
            const size_t size = videoSizes[(c * 3 + i) % 10];
            blocks = blocks + SimpleBlock(1, static_cast<short>(i * 40), i == 0, Pattern(seed++, size));
            if (i % 3 == 0)
                blocks =
                    blocks + FixedLace(2, static_cast<short>(i * 40), 4, Pattern(seed++, 4 * (60 + c * 500)));
        }
        clusters.push_back(
            Element(kClusterId, Uint(0xE7, static_cast<unsigned long long>(c) * 400) + blocks));
    }
    const Bytes tracks =
        Track(1, 1, 40000000) + Track(2, 2, 10000000, ContentCompression(3, {0xAB, 0xCD, 0xEF}));
    // The cues point at the clusters: their positions are known once the head is laid out, and
    // the head's size does not depend on them (positions in 8 bytes).
    auto layout = [&](unsigned long long cuesAt, std::vector<unsigned long long>* at) {
        SegmentBuilder s;
        s.Add(SeekHead({{kCuesId, cuesAt}}));
        s.Add(Master(kInfoId, {Uint(0x2AD7B1, 1000000), Float(0x4489, 1600.0)}));
        s.Add(Element(kTracksId, tracks));
        for (const Bytes& cluster : clusters) at->push_back(s.Add(cluster));
        return s;
    };
    std::vector<unsigned long long> positions;
    SegmentBuilder first = layout(0, &positions);
    const unsigned long long cuesAt = first.Size();
    positions.clear();
    SegmentBuilder final = layout(cuesAt, &positions);
    Bytes cues;
    for (size_t c = 0; c < positions.size(); ++c)
        cues = cues + CuePoint(c * 400, {{1, positions[c]}, {2, positions[c]}});
    final.Add(Element(kCuesId, cues));
    return final.File();
}

// How a pull treats the buffers: freed at once, handed back at once, or handed back late.
enum class Giving { kFree, kHandBack, kHandBackLate };

// Every frame of both tracks, pulled in turns (three video frames, one audio frame), with a seek
// of every track to the start half-way, then to the end.
std::vector<Sample> PullAll(const Bytes& file, StreamKind kind, Giving giving) {
    kyvtest::TempFolder folder;
    Demuxer demuxer(MakeStream(kind, folder, file, false));
    std::vector<Sample> out;
    std::deque<MKV::MkvBlockDataVector*> held;
    auto release = [&](MKV::MkvBlockDataVector* data) {
        if (giving == Giving::kFree) {
            data->clear();
            delete data;
        } else if (giving == Giving::kHandBack) {
            demuxer.ReleaseSample(data);
        } else {
            held.push_back(data);
            if (held.size() > 5) {
                demuxer.ReleaseSample(held.front());
                held.pop_front();
            }
        }
    };
    bool ended[2] = {false, false};
    bool sought = false;
    for (int turn = 0; !(ended[0] && ended[1]) && turn < 1000; ++turn) {
        const unsigned long long track = turn % 4 == 3 ? 2 : 1;
        if (ended[track - 1]) continue;
        MKV::MkvBlockDataVector* data = nullptr;
        Sample s;
        s.track = track;
        if (demuxer.GetNextSample(track, &data, s.time, s.duration, s.key)) {
            ended[track - 1] = true;
            continue;
        }
        s.bytes.assign(data->data(), data->data() + data->size());
        release(data);
        out.push_back(s);
        if (!sought && out.size() == 17) {
            sought = true;
            demuxer.Seek();
        }
    }
    for (MKV::MkvBlockDataVector* data : held) demuxer.ReleaseSample(data);
    return out;
}

TEST(FrameReuse, HandedBackBuffersGiveTheSameFramesAsFreshOnes) {
    const Bytes file = MixedFile();
    for (StreamKind kind : {StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered}) {
        SCOPED_TRACE(KindName(kind));
        const std::vector<Sample> fresh = PullAll(file, kind, Giving::kFree);
        // 40 video frames and 16 laces of 4 audio frames, the first 17 pulled twice.
        ASSERT_EQ(fresh.size(), 40u + 64u + 17u);
        for (const Sample& s : fresh)
            if (s.track == 2) {
                EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + 3), (Bytes{0xAB, 0xCD, 0xEF}));
            }
        EXPECT_EQ(PullAll(file, kind, Giving::kHandBack), fresh);
        EXPECT_EQ(PullAll(file, kind, Giving::kHandBackLate), fresh);
    }
}

// A frame cut from a fixed-size lace, and a frame behind a track's stripped header, are made in a
// buffer the receiver handed back, as a frame read from the file is: a receiver that hands its
// frames back costs the reader no allocation for a lace's tiny frames.
TEST(FrameReuse, LacedAndStrippedFramesAreMadeInAHandedBackBuffer) {
    // Longer than a page: the buffer of such a frame is too large for the block's own one byte,
    // which the reader reads into a new buffer of its own.
    const Bytes header(5000, 0x47);
    struct Case {
        const char* name;
        Bytes file;
        std::vector<Bytes> frames;  // of track 1
    };
    const std::vector<Case> cases = {
        {"lace", shapes::LacedTracks(1, 4), {Bytes{1}, Bytes{1}, Bytes{1}, Bytes{1}}},
        {"stripped", shapes::StrippedTracks(1, header.size(), 3),
         {header + Bytes{0}, header + Bytes{1}, header + Bytes{2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demuxer demuxer(new KYV::MemoryByteStream(c.file));
        MKV::MkvBlockDataVector* handedBack = nullptr;
        unsigned char* handedBackBytes = nullptr;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            MKV::MkvBlockDataVector* data = nullptr;
            unsigned long long time = 0, duration = 0;
            bool key = false;
            ASSERT_FALSE(demuxer.GetNextSample(1, &data, time, duration, key)) << "frame " << i;
            EXPECT_EQ(Bytes(data->data(), data->data() + data->size()), c.frames[i]) << "frame " << i;
            if (handedBack != nullptr) {
                EXPECT_EQ(data, handedBack) << "frame " << i;
                EXPECT_EQ(data->data(), handedBackBytes) << "frame " << i;
            }
            handedBack = data;
            handedBackBytes = data->data();
            demuxer.ReleaseSample(data);
        }
    }
}

// A reader over bytes 0, 1, 2, ... (mod 251) standing at position.
struct NumberedReader {
    MKV::ContainerReader reader;
    explicit NumberedReader(size_t size) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
        reader.Open(new KYV::MemoryByteStream(bytes));
    }
    MKV::MkvBlockDataVector* Frame(unsigned long long position, unsigned long long size) {
        reader.SetCurrentPosition(position, false);
        MKV::MkvBlockDataVector* frame = nullptr;
        reader.ReadBinary(frame, {}, size);
        for (unsigned long long i = 0; i < size; ++i)
            EXPECT_EQ((*frame)[i], static_cast<unsigned char>((position + i) % 251)) << "byte " << i;
        EXPECT_EQ(frame->size(), size);
        return frame;
    }
};

TEST(FrameReuse, TheReaderFillsAHandedBackBufferWithTheNextFrameThatFits) {
    NumberedReader numbered(300000);
    MKV::MkvBlockDataVector* first = numbered.Frame(10, 100);
    unsigned char* bytes = first->data();
    numbered.reader.RecycleFrame(first);
    EXPECT_EQ(numbered.reader.SpareFrameCount(), 1u);
    // Smaller, at another place: the same object and bytes, the size of the new frame.
    MKV::MkvBlockDataVector* second = numbered.Frame(1000, 60);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->data(), bytes);
    EXPECT_GE(second->capacity(), 100u);
    EXPECT_EQ(numbered.reader.SpareFrameCount(), 0u);
    // Larger than any kept buffer: a new one.
    numbered.reader.RecycleFrame(second);
    MKV::MkvBlockDataVector* larger = numbered.Frame(5, 200000);
    EXPECT_NE(larger, second);
    EXPECT_EQ(numbered.reader.SpareFrameCount(), 1u);
    // A buffer much larger than the frame is left for a frame of its size; a near one is taken.
    numbered.reader.RecycleFrame(larger);
    MKV::MkvBlockDataVector* small = numbered.Frame(7, 10);
    EXPECT_EQ(small, second);
    EXPECT_LT(small->capacity(), 200000u);
    MKV::MkvBlockDataVector* again = numbered.Frame(9, 150000);
    EXPECT_EQ(again, larger);
    // Frames handed out stay the caller's: freeing them is the caller's business as before.
    for (MKV::MkvBlockDataVector* frame : {small, again}) {
        frame->clear();
        delete frame;
    }
    numbered.reader.RecycleFrame(nullptr);
    EXPECT_EQ(numbered.reader.SpareFrameCount(), 0u);
}

TEST(FrameReuse, TheReaderKeepsABoundedNumberOfBuffersAndBytes) {
    MKV::ContainerReader reader;
    for (int i = 0; i < 300; ++i) reader.RecycleFrame(new MKV::MkvBlockDataVector(16));
    EXPECT_EQ(reader.SpareFrameCount(), MKV::ContainerReader::kSpareFrames);
    MKV::ContainerReader bytes;
    const unsigned long long large = 5ULL << 20;
    for (int i = 0; i < 5; ++i) bytes.RecycleFrame(new MKV::MkvBlockDataVector(large));
    EXPECT_EQ(bytes.SpareFrameCount(), MKV::ContainerReader::kSpareFrameBytes / large);
    // One alone beyond the byte limit, and an empty vector, are freed at once.
    bytes.RecycleFrame(new MKV::MkvBlockDataVector(MKV::ContainerReader::kSpareFrameBytes + 1));
    bytes.RecycleFrame(new MKV::MkvBlockDataVector());
    EXPECT_EQ(bytes.SpareFrameCount(), MKV::ContainerReader::kSpareFrameBytes / large);
}

TEST(FrameReuse, TheBuffersOfAReaderThatIsGoneServeTheNextReader) {
    MKV::MkvBlockDataVector* kept = nullptr;
    unsigned char* bytes = nullptr;
    {
        NumberedReader first(300000);
        kept = first.Frame(10, 70000);
        bytes = kept->data();
        first.reader.RecycleFrame(kept);
    }
    // Another reader over another file: a frame that the buffer fits is read into it, with the
    // new file's bytes; one that fits no buffer kept is a new one.
    NumberedReader second(200000);
    MKV::MkvBlockDataVector* frame = second.Frame(20, 69000);
    EXPECT_EQ(frame, kept);
    EXPECT_EQ(frame->data(), bytes);
    EXPECT_GE(frame->capacity(), 70000u);
    MKV::MkvBlockDataVector* larger = second.Frame(0, 150000);
    EXPECT_NE(larger, kept);
    for (MKV::MkvBlockDataVector* made : {frame, larger}) {
        made->clear();
        delete made;
    }
}

TEST(FrameReuse, TheBuffersOfReadersThatAreGoneAreBounded) {
    for (int i = 0; i < 3; ++i) {
        MKV::ContainerReader reader;
        for (int j = 0; j < 200; ++j) reader.RecycleFrame(new MKV::MkvBlockDataVector(16));
    }
    EXPECT_EQ(MKV::ContainerReader::ReservedFrameCount(), MKV::ContainerReader::kSpareFrames);
}

TEST(SpareFrames, TheOldestGoWhenTheCountOrTheBytesAreExceeded) {
    const unsigned long long large = 5ULL << 20;
    struct Case {
        const char* name;
        std::vector<unsigned long long> sizes;  // kept in this order
        size_t first;                           // the first of those still kept at the end
        size_t count;                           // how many are
    };
    const Case cases[] = {
        {"count", std::vector<unsigned long long>(300, 16), 300 - MKV::MkvSpareFrames::kCount,
         MKV::MkvSpareFrames::kCount},
        {"bytes", {large, large, large, large}, 1, static_cast<size_t>(MKV::MkvSpareFrames::kBytes / large)},
        {"one alone too large", {16, MKV::MkvSpareFrames::kBytes + 1}, 0, 1},
        {"without bytes", {16, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MKV::MkvSpareFrames spares;
        std::vector<MKV::MkvBlockDataVector*> made;
        for (unsigned long long size : c.sizes) {
            made.push_back(size == 0 ? new MKV::MkvBlockDataVector() : new MKV::MkvBlockDataVector(size));
            spares.Keep(made.back());
        }
        EXPECT_EQ(spares.Count(), c.count);
        // The newest are the ones kept: taken newest first until none is left.
        for (size_t i = c.first + c.count; i-- > c.first;) {
            MKV::MkvBlockDataVector* taken = spares.Take(c.sizes[i]);
            EXPECT_EQ(taken, made[i]) << "frame " << i;
            if (taken != nullptr) {
                taken->clear();
                delete taken;
            }
        }
        EXPECT_EQ(spares.Count(), 0u);
    }
}

TEST(SpareFrames, AFrameIsTakenOnlyWhenItsBufferFitsWithoutMuchWaste) {
    // A buffer of 10000 bytes serves 10000 down to (10000 - 4096) / 2 bytes.
    struct Case {
        unsigned long long count;
        bool taken;
    };
    const Case cases[] = {{10000, true}, {10001, false}, {2952, true}, {2951, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes");
        MKV::MkvSpareFrames spares;
        auto* buffer = new MKV::MkvBlockDataVector(10000);
        spares.Keep(buffer);
        MKV::MkvBlockDataVector* taken = spares.Take(c.count);
        EXPECT_EQ(taken == buffer, c.taken);
        if (taken != nullptr) {
            EXPECT_EQ(taken->size(), c.count);
        }
        EXPECT_EQ(spares.Count(), c.taken ? 0u : 1u);
        if (taken != nullptr) {
            taken->clear();
            delete taken;
        }
    }
}

TEST(SpareFrames, AListHandsItsFramesToAnotherWithinItsLimits) {
    MKV::MkvSpareFrames from, to;
    for (int i = 0; i < 200; ++i) to.Keep(new MKV::MkvBlockDataVector(16));
    std::vector<MKV::MkvBlockDataVector*> moved;
    for (int i = 0; i < 100; ++i) {
        moved.push_back(new MKV::MkvBlockDataVector(16));
        from.Keep(moved.back());
    }
    from.MoveTo(to);
    EXPECT_EQ(from.Count(), 0u);
    EXPECT_EQ(to.Count(), MKV::MkvSpareFrames::kCount);
    // The moved frames are the newest there, in their order.
    EXPECT_EQ(to.Take(16), moved.back());
    EXPECT_EQ(from.Take(16), nullptr);
    moved.back()->clear();
    delete moved.back();
}

}  // namespace
