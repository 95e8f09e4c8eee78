// Shapes that amplify, read at a count and four times it: every frame, about four times the work
// (each byte a stream copies included) and the processor time, and each unit's share of the work
// or of the heap small.
// - A recovery that verifies many places whose elements end far away: each verification looks
//   there through the reader's side window, so the scan's window stays and a candidate costs a few
//   hundred bytes. Read from a file and through the read-ahead stream (a stream in memory lends its
//   bytes, and no window moves).
// - Seek heads of one entry each, each filing a cluster location: past the first ones their
//   objects are not kept, so a head costs its location's entry in the index.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "support/mkv_crafted_shapes.h"
#include "tests/common/support/kyv_processor_seconds.h"

using namespace mkvtest;

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

struct Reading {
    unsigned long long frames = 0;
    unsigned long long work = 0;
    unsigned long long peak = 0;
    unsigned long long seekHeads = 0;
    double seconds = 0.0;
};

Reading ReadAll(StreamKind kind, const Bytes& file) {
    KYV::TraceVisibilityChange quiet(false);
    kyvtest::TempFolder folder;
    Reading r;
    const double start = kyvtest::ProcessorSeconds();
    {
        Demuxer demuxer(MakeStream(kind, folder, file, false));
        unsigned long long count = 0;
        demuxer.GetNumberOfTracks(count);
        EXPECT_EQ(count, 1u);
        const unsigned long long number = demuxer.GetTrackDescription(0).trackNumber;
        for (;;) {
            MKV::MkvBlockDataVector* data = nullptr;
            unsigned long long time = 0, duration = 0;
            bool key = false;
            if (demuxer.GetNextSample(number, &data, time, duration, key)) break;
            delete data;
            ++r.frames;
        }
        r.work = demuxer.Parser()->Work();
        r.peak = demuxer.Parser()->Memory().PeakBytes();
        r.seekHeads = demuxer.Parser()->Segment()->SeekHeaderCount();
    }
    r.seconds = kyvtest::ProcessorSeconds() - start;
    return r;
}

class FarRecoveryPlaces : public testing::TestWithParam<StreamKind> {};

TEST_P(FarRecoveryPlaces, FourTimesTheCandidatesCostAboutFourTimesTheWorkAndTime) {
    // 16 candidates (a file of 360 kB) and 64 (560 kB), each verified 300 kB away.
    constexpr unsigned long long n = 16;
    const Bytes smallFile = shapes::FarRecoveryCandidates(n);
    const Bytes largeFile = shapes::FarRecoveryCandidates(4 * n);
    const Reading small = ReadAll(GetParam(), smallFile);
    const Reading large = ReadAll(GetParam(), largeFile);
    // The cluster's first frame and the closing cluster's, at both sizes.
    EXPECT_EQ(small.frames, 2u);
    EXPECT_EQ(large.frames, 2u);
    EXPECT_LE(large.work, 4 * small.work + small.work / 2 + 64)
        << small.work << " for " << n << ", " << large.work << " for " << 4 * n;
    // A candidate costs its piece of the scan (4 kB) and its verification: a small piece read far
    // away, not a window of the file moved away and back.
    EXPECT_LE(large.work - small.work, 3 * n * 16384) << small.work << " for " << n << ", " << large.work;
    EXPECT_LE(large.seconds, 8 * std::max(small.seconds, kyvtest::kProcessorSecondsFloor))
        << small.seconds << " s for " << n << ", " << large.seconds << " s for " << 4 * n;
}

INSTANTIATE_TEST_SUITE_P(Streams, FarRecoveryPlaces,
                         testing::Values(StreamKind::kFile, StreamKind::kBuffered),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                             return info.param == StreamKind::kFile ? "File" : "ReadAhead";
                         });

// 5,000 seek heads (110 kB) and 20,000 (440 kB).
TEST(ClusterSeekHeads, FourTimesTheHeadsCostAboutFourTimesTheWorkAndAnIndexEntryEach) {
    constexpr unsigned long long n = 5000;
    const Reading small = ReadAll(StreamKind::kMemory, shapes::ClusterSeekHeads(n));
    const Reading large = ReadAll(StreamKind::kMemory, shapes::ClusterSeekHeads(4 * n));
    EXPECT_EQ(small.frames, 1u);
    EXPECT_EQ(large.frames, 1u);
    EXPECT_LE(large.seekHeads, 64u);
    EXPECT_LE(large.work, 4 * small.work + small.work / 2 + 64)
        << small.work << " for " << n << ", " << large.work << " for " << 4 * n;
    // A head of 22 bytes holds one cluster location in the index, and nothing else of it stays.
    EXPECT_LE(large.peak - small.peak, 3 * n * 160)
        << small.peak << " bytes at the peak for " << n << ", " << large.peak << " for " << 4 * n;
    EXPECT_LE(large.seconds, 8 * std::max(small.seconds, kyvtest::kProcessorSecondsFloor))
        << small.seconds << " s for " << n << ", " << large.seconds << " s for " << 4 * n;
}

}  // namespace
