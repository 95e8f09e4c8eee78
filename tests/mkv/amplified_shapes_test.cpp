// Shapes that amplify, read at a count and four times it: every frame, about four times the work
// (each byte a stream copies included) and the processor time, and each unit's share of the work
// or of the heap small.
// - A recovery that verifies many places whose elements end far away: each verification looks
//   there through the reader's side window, so the scan's window stays and a candidate costs a few
//   hundred bytes. Read from a file and through the read-ahead stream (a stream in memory lends its
//   bytes, and no window moves). Packed a place every few bytes, each far verification is charged
//   as the stream call it makes.
// - Seek heads of one entry each, each filing a cluster location: past the first ones their
//   objects are not kept, so a head costs its location's entry in the index.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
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
    // away, a stream call (and a read-ahead stream's switch there and back) at its weight each, not
    // a window of the file moved away and back.
    EXPECT_LE(large.work - small.work, 3 * n * (16384 + 3 * MKV::ContainerReader::kStreamCallWork))
        << small.work << " for " << n << ", " << large.work;
    EXPECT_LE(large.seconds, 8 * std::max(small.seconds, kyvtest::kProcessorSecondsFloor))
        << small.seconds << " s for " << n << ", " << large.seconds << " s for " << 4 * n;
}

INSTANTIATE_TEST_SUITE_P(Streams, FarRecoveryPlaces,
                         testing::Values(StreamKind::kFile, StreamKind::kBuffered),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                             return info.param == StreamKind::kFile ? "File" : "ReadAhead";
                         });

// A recovery that verifies a place every nine bytes, each far away: every verification costs a
// stream call (two more for a read-ahead stream's switches), some 20 microseconds, and is charged
// as one, so that a budget refuses such a file within a few processor seconds a MB instead of
// counting its few bytes. 2,000 candidates (318 kB) and 8,000 (372 kB).
TEST_P(FarRecoveryPlaces, EachOfManyFarVerificationsIsChargedAStreamCall) {
    constexpr unsigned long long n = 2000;
    const Reading small = ReadAll(GetParam(), shapes::DenseFarRecoveryCandidates(n));
    const Reading large = ReadAll(GetParam(), shapes::DenseFarRecoveryCandidates(4 * n));
    EXPECT_EQ(small.frames, 2u);
    EXPECT_EQ(large.frames, 2u);
    EXPECT_LE(large.work, 4 * small.work + small.work / 2 + 64)
        << small.work << " for " << n << ", " << large.work << " for " << 4 * n;
    EXPECT_GE(large.work - small.work, 3 * n * MKV::ContainerReader::kStreamCallWork)
        << small.work << " for " << n << ", " << large.work << " for " << 4 * n;
    EXPECT_LE(large.seconds, 8 * std::max(small.seconds, kyvtest::kProcessorSecondsFloor))
        << small.seconds << " s for " << n << ", " << large.seconds << " s for " << 4 * n;
}

// The reader's work charged to an opening's budget, as the player's opening does.
void ChargeBudget(unsigned long long units) { KYV::ChargeReaderWork(units); }

// Under a budget, the recovery's far verifications are refused once they pass it: the refusal
// ends the reading where it comes, and is neither taken for damage (the recovery's probes and
// scan catch what a damaged element throws) nor followed by the rest of the scan. 80,000
// candidates (1 MB) charge about a thousand million units; the allowance (64 Mi and 256 a byte)
// is a third of that.
TEST_P(FarRecoveryPlaces, ABudgetRefusesManyFarVerificationsWhereItIsPassed) {
    const Bytes file = shapes::DenseFarRecoveryCandidates(80000);
    KYV::TraceVisibilityChange quiet(false);
    kyvtest::TempFolder folder;
    MKV::ReaderMemory::SetWorkWatch(&ChargeBudget);
    unsigned long long allowed = 0, work = 0;
    bool refused = false;
    {
        KYV::ReaderWorkBudget budget(L"dense_far_recovery_candidates.mkv");
        Demuxer demuxer(MakeStream(GetParam(), folder, file, false));
        const unsigned long long number = demuxer.GetTrackDescription(0).trackNumber;
        try {
            for (int frame = 0; frame < 3; ++frame) {
                MKV::MkvBlockDataVector* data = nullptr;
                unsigned long long time = 0, duration = 0;
                bool key = false;
                if (demuxer.GetNextSample(number, &data, time, duration, key)) break;
                delete data;
            }
        } catch (const KYV::reader_work_exceeded&) {
            refused = true;
        } catch (const KYV::exception& e) {
            ADD_FAILURE() << "the reading ended with another error: " << e.describe().c_str();
        }
        work = demuxer.Parser()->Work();
        allowed = budget.Allowed();  // the stream allowed its file's bytes as it opened
    }
    MKV::ReaderMemory::SetWorkWatch(nullptr);
    EXPECT_TRUE(refused);
    // What it did beyond the allowance: the reader's steps between two tells, and its head.
    EXPECT_LE(work, allowed + allowed / 16) << work << " units of " << allowed;
}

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
