// What the Matroska reader charges an opening's budget for an element read and for a frame handed
// out: at least what the work costs at the 7.5 ns a unit is held to (kyv_reader_budget.h), so that
// a file of nothing but tiny elements or tiny frames meets its allowance in processor time as any
// other file does. Each case reads n and 4n of a shape and bounds the difference from below by a
// floor per element or frame that one unit an element or a frame stays far under.

#include <gtest/gtest.h>

#include <vector>

#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_crafted_shapes.h"

using namespace mkvtest;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

void ChargeBudget(unsigned long long units) { KYV::ChargeReaderWork(units); }

struct Charged {
    unsigned long long units = 0;   // what the budget was charged
    unsigned long long frames = 0;  // frames handed out
};

// Opens file under a budget, as the player's opening does, and pulls every frame of every track,
// one frame of each track in turn.
Charged ReadAll(const Bytes& file) {
    KYV::TraceVisibilityChange quiet(false);
    MKV::ReaderMemory::SetWorkWatch(&ChargeBudget);
    Charged charged;
    {
        KYV::ReaderWorkBudget budget(L"weights.mkv");
        Demuxer demuxer(new KYV::MemoryByteStream(Bytes(file)));
        unsigned long long count = 0;
        demuxer.GetNumberOfTracks(count);
        std::vector<unsigned long long> numbers;
        for (unsigned long long i = 0; i < count; ++i) numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
        std::vector<bool> ended(numbers.size(), false);
        for (bool any = true; any;) {
            any = false;
            for (size_t i = 0; i < numbers.size(); ++i) {
                if (ended[i]) continue;
                MKV::MkvBlockDataVector* data = nullptr;
                unsigned long long time = 0, duration = 0;
                bool key = false;
                if (demuxer.GetNextSample(numbers[i], &data, time, duration, key)) {
                    ended[i] = true;
                    continue;
                }
                delete data;
                ++charged.frames;
                any = true;
            }
        }
        // The reader tells the budget its work in steps: what it has not told yet counts too.
        charged.units = budget.Spent() + demuxer.Parser()->Memory().UntoldWork();
    }
    MKV::ReaderMemory::SetWorkWatch(nullptr);
    return charged;
}

// An empty cluster is one element read and five bytes: 500 ns and more of processor time, so 64
// units at least.
TEST(WorkWeights, AnElementReadChargesWhatItCosts) {
    constexpr unsigned long long n = 20000;
    const Charged small = ReadAll(shapes::TinyClusters(n));
    const Charged large = ReadAll(shapes::TinyClusters(4 * n));
    EXPECT_EQ(small.frames, 1u);
    EXPECT_EQ(large.frames, 1u);
    EXPECT_GE(large.units - small.units, 3 * n * 64) << small.units << " for " << n << ", " << large.units;
}

// A cluster of one block of one one-byte frame, handed out: about 8 us of processor time with its
// three element reads and the receiver's work, so 768 units at least for the frame beside the
// elements' 3 x 64.
TEST(WorkWeights, AFrameOfABlockChargesWhatItsDeliveryCosts) {
    constexpr unsigned long long n = 5000;
    const Charged small = ReadAll(shapes::OneFrameClusters(n));
    const Charged large = ReadAll(shapes::OneFrameClusters(4 * n));
    EXPECT_EQ(small.frames, n);
    EXPECT_EQ(large.frames, 4 * n);
    EXPECT_GE(large.units - small.units, 3 * n * (768 + 3 * 64))
        << small.units << " for " << n << ", " << large.units;
}

// A track of one fixed-size lace of 200 one-byte frames: each frame handed out copies it out of
// the lace, 64 units at least a frame (the frames alone, 12,800 a track, leave the track's element
// reads and its block far behind).
TEST(WorkWeights, AFrameOfALaceChargesForItsDelivery) {
    constexpr unsigned long long n = 8;
    const Charged small = ReadAll(shapes::LacedTracks(n));
    const Charged large = ReadAll(shapes::LacedTracks(4 * n));
    EXPECT_EQ(small.frames, 200 * n);
    EXPECT_EQ(large.frames, 200 * 4 * n);
    EXPECT_GE(large.units - small.units, 3 * n * 200 * 64) << small.units << " for " << n << ", " << large.units;
}

// Tracks of 200 one-byte frames behind a stripped header: each frame handed out copies the header
// in front of it, one unit for each 64 bytes at least. Two files of the same frames whose headers
// differ by 64 KiB: the longer headers' frames are charged 400 x 1024 units more (their headers'
// own reading at the opening charges far less than that).
TEST(WorkWeights, AFrameBehindAStrippedHeaderChargesForTheHeaderItCopies) {
    constexpr unsigned long long kTracks = 2, kFrames = 200, kShort = 256, kLong = kShort + 65536;
    const Charged brief = ReadAll(shapes::StrippedTracks(kTracks, kShort, kFrames));
    const Charged longer = ReadAll(shapes::StrippedTracks(kTracks, kLong, kFrames));
    EXPECT_EQ(brief.frames, kTracks * kFrames + 1);
    EXPECT_EQ(longer.frames, kTracks * kFrames + 1);
    EXPECT_GE(longer.units - brief.units, kTracks * kFrames * (kLong - kShort) / 64)
        << brief.units << " with headers of " << kShort << ", " << longer.units << " of " << kLong;
}

// A file of many tracks, opened: what its reader charged once each track's record was asked for,
// and once each track was sought to its start besides (the reader's own count, which goes to the
// budget in steps).
struct TrackCalls {
    unsigned long long opened = 0;
    unsigned long long described = 0;
    unsigned long long sought = 0;
};

TrackCalls ChargeOfTrackCalls(unsigned long long tracks) {
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(shapes::ManyTracks(tracks)));
    const MKV::ReaderMemory& memory = demuxer.Parser()->Memory();
    TrackCalls charged;
    charged.opened = memory.WeightedWork();
    std::vector<unsigned long long> numbers;
    for (unsigned long long i = 0; i < tracks; ++i) numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
    charged.described = memory.WeightedWork();
    for (unsigned long long number : numbers) demuxer.Seek(0, number);
    charged.sought = memory.WeightedWork();
    return charged;
}

// A track's record handed out copies its texts, bytes and lists (0.5 us and more), and a seek
// resets the tracks and moves the reader (0.9 us and more), neither reading an element: 96 and 160
// units each at least, so that a file of thousands of tracks, each described and sought, costs
// no more a unit than any other.
TEST(WorkWeights, ATrackRecordAndASeekChargeWhatTheyCost) {
    constexpr unsigned long long n = 500;
    const TrackCalls charged = ChargeOfTrackCalls(n);
    EXPECT_GE(charged.described - charged.opened, n * 96) << charged.opened << ", " << charged.described;
    EXPECT_GE(charged.sought - charged.described, n * 160) << charged.described << ", " << charged.sought;
}

// A pull that finds its track's end hands out no frame, yet does a pull's own work (0.4 us and
// more): 64 units each at least. The one track of a file pulled past its one frame, then asked
// again n times.
TEST(WorkWeights, APullAtATracksEndChargesItsWork) {
    constexpr unsigned long long n = 500;
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(shapes::ManyTracks(1)));
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    ASSERT_FALSE(demuxer.GetNextSample(1, &data, time, duration, key));
    demuxer.ReleaseSample(data);
    ASSERT_TRUE(demuxer.GetNextSample(1, &data, time, duration, key));
    const unsigned long long before = demuxer.Parser()->Memory().WeightedWork();
    for (unsigned long long i = 0; i < n; ++i) ASSERT_TRUE(demuxer.GetNextSample(1, &data, time, duration, key));
    const unsigned long long after = demuxer.Parser()->Memory().WeightedWork();
    EXPECT_GE(after - before, n * 64) << before << ", " << after;
}

// A pull after a seek that finds no frame of its track passes over the cluster twice (the block it
// files for another track, then the end), and each pass publishes the reader's memory (0.12 us and
// more): 24 units a pass beside its element reads, and the track's end its 64. Every track of a
// file of many tracks sought and pulled, the one track with a frame left out.
TEST(WorkWeights, APullAfterASeekChargesItsPassesOverTheCluster) {
    constexpr unsigned long long n = 500;
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(shapes::ManyTracks(n)));
    MKV::ContainerParser* parser = demuxer.Parser();
    std::vector<unsigned long long> numbers;
    for (unsigned long long i = 0; i < n; ++i) numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
    unsigned long long pulls = 0, charged = 0;
    for (unsigned long long number : numbers) {
        demuxer.Seek(0, number);
        const unsigned long long before = parser->Operations();
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        const bool ended = demuxer.GetNextSample(number, &data, time, duration, key);
        if (!ended) {
            demuxer.ReleaseSample(data);
            continue;
        }
        charged += parser->Operations() - before;
        ++pulls;
    }
    EXPECT_EQ(pulls, n - 1);
    EXPECT_GE(charged, pulls * (2 * 24 + 64)) << pulls << " pulls";
}

// A track entry read makes the entry's object and its children's, on top of its elements' reads:
// 256 units an entry at least, beside the reads. Files of n and 4n entries of eight children each,
// opened: their other work (the element reads apart) differs by that much an entry.
TEST(WorkWeights, ATrackEntryChargesTheObjectsItMakes) {
    constexpr unsigned long long n = 500;
    KYV::TraceVisibilityChange quiet(false);
    Demuxer small(new KYV::MemoryByteStream(shapes::ManyTracks(n)));
    Demuxer large(new KYV::MemoryByteStream(shapes::ManyTracks(4 * n)));
    MKV::ContainerParser* a = small.Parser();
    MKV::ContainerParser* b = large.Parser();
    EXPECT_EQ(b->ElementsRead() - a->ElementsRead(), 3 * n * 9);
    EXPECT_GE(b->Operations() - a->Operations(), 3 * n * 256) << a->Operations() << ", " << b->Operations();
}

// Blocks filed in their tracks' buffers and thrown away by a seek were never handed out: their
// filing and freeing charge 64 units a block at least. Tracks of 200 frames each, filed while the
// last track's frame (behind them) is pulled, then a seek of every track.
TEST(WorkWeights, BlocksASeekThrowsAwayChargeTheirFiling) {
    constexpr unsigned long long kTracks = 6, kFrames = 200;
    KYV::TraceVisibilityChange quiet(false);
    Demuxer demuxer(new KYV::MemoryByteStream(shapes::StrippedTracks(kTracks, 4, kFrames)));
    MKV::MkvTracks* tracks = demuxer.Parser()->Segment()->Tracks();
    MKV::MkvBlockDataVector* data = nullptr;
    unsigned long long time = 0, duration = 0;
    bool key = false;
    ASSERT_FALSE(demuxer.GetNextSample(kTracks + 1, &data, time, duration, key));
    demuxer.ReleaseSample(data);
    unsigned long long filed = 0;
    for (unsigned long long i = 0; i < kTracks; ++i) filed += tracks->TrackEntry(i)->FrameCount();
    ASSERT_EQ(filed, kTracks * kFrames);
    const unsigned long long before = demuxer.Parser()->Memory().WeightedWork();
    demuxer.Seek(0ULL);
    const unsigned long long after = demuxer.Parser()->Memory().WeightedWork();
    EXPECT_EQ(tracks->TrackEntry(0)->FrameCount(), 0u);
    EXPECT_GE(after - before, filed * 64) << before << ", " << after;
}

// A valid file of tiny laced frames stays well within its allowance: its frames, a byte each, take
// less than half of what a file may take a byte.
TEST(WorkWeights, AFileOfOneByteLacedFramesOpens) {
    const Bytes file = shapes::LacedTracks(1000);
    const Charged read = ReadAll(file);
    EXPECT_EQ(read.frames, 200u * 1000);
    EXPECT_LE(read.units, KYV::ReaderWorkBudget::kPerFileByte / 2 * file.size())
        << file.size() << " bytes";
}

}  // namespace
