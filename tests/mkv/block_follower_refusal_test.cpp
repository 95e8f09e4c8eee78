// In a cluster of unknown size (a file written live) the block reader looks at what follows a block
// before it trusts the block's size, and when that does not stand, at the block's bytes for a
// cluster's ID. Both looks read the file, and the work budget may refuse there, or a stop land
// there: either ends the reading at once, as it does anywhere else. Taken for damage at the place
// looked at, the block would be read on, and handed out, by a reading that was refused.
// - What follows the block lies beyond the reader's window (its first 256 KiB of the file): the
//   look reads it through the side window, a read that the file stream charges to the budget.
// - The block's bytes hold no cluster's ID: every 4 kB of them looked at is the reader's work,
//   which the budget is charged as the reader counts it.

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>
#include <utility>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

constexpr unsigned char kFirstByte = 0x5A;  // a frame's bytes: no cluster's ID among them

struct Live {
    Bytes file;
    size_t firstSize;  // the first block's frame
};

// One track; a cluster of unknown size of a time code, a block of a frame of about firstSize bytes
// and what follows it; then a cluster of one frame. The first block's element ends at firstEnd in
// the file (0: wherever firstSize puts it).
Live LiveFile(size_t firstSize, const Bytes& follower, unsigned long long firstEnd = 0) {
    auto build = [&](size_t size) {
        SegmentBuilder segment;
        segment.Add(Master(kTracksId, {Track(1, 1)}));
        segment.Add(
            UnknownSizeMaster(kClusterId, {Uint(0xE7, 0), SimpleBlock(1, 0, true, Bytes(size, kFirstByte))}));
        const unsigned long long end = SegmentPayloadStart() + segment.Size();
        segment.Add(follower);
        segment.Add(Cluster(1000, {SimpleBlock(1, 0, true, Bytes{0x33})}));
        return std::make_pair(segment.File(), end);
    };
    auto [file, end] = build(firstSize);
    if (firstEnd == 0) return {file, firstSize};
    // The size field keeps its width over the few bytes moved.
    const size_t size = firstSize + static_cast<size_t>(firstEnd - end);
    std::tie(file, end) = build(size);
    EXPECT_EQ(end, firstEnd);
    return {file, size};
}

std::vector<size_t> Sizes(const std::vector<Frame>& frames) {
    std::vector<size_t> out;
    for (const Frame& f : frames) out.push_back(f.bytes.size());
    return out;
}

// The opening's budget with left units left of its allowance.
void LeaveOnly(KYV::ReaderWorkBudget& budget, unsigned long long left) {
    KYV::ChargeReaderWork(budget.Allowed() - budget.Spent() - left);
}

enum class Ending { kRefusal, kStop };

class FollowerLookedAtFarAway : public testing::TestWithParam<Ending> {};

TEST_P(FollowerLookedAtFarAway, EndsTheReadingWhenTheBudgetEndsItThere) {
    KYV::TraceVisibilityChange quiet(false);
    // The first block ends where the window does; a block and the closing cluster follow.
    const Live live =
        LiveFile(262000, SimpleBlock(1, 40, true, Bytes(300, 0x44)), MKV::ContainerReader::kWindowSize);
    {
        Puller whole(live.file, StreamKind::kFile);
        EXPECT_EQ(Sizes(whole.PullAll(1)), (std::vector<size_t>{live.firstSize, 300, 1})) << "the file as laid out";
    }
    Puller puller(live.file, StreamKind::kFile);
    std::atomic<bool> stop{false};
    KYV::ReaderWorkBudget budget(KYV::string(L"live.mkv"));
    budget.StopWhen(stop);
    // The stream is charged what it delivers: the 256 bytes of the side window are the first
    // charge of the pull, refused, or stopped.
    if (GetParam() == Ending::kRefusal)
        LeaveOnly(budget, 100);
    else
        stop = true;
    if (GetParam() == Ending::kRefusal)
        EXPECT_THROW(puller.Pull(1), KYV::reader_work_exceeded);
    else
        EXPECT_THROW(puller.Pull(1), KYV::reader_work_stopped);
}

INSTANTIATE_TEST_SUITE_P(Endings, FollowerLookedAtFarAway, testing::Values(Ending::kRefusal, Ending::kStop),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::kRefusal ? "Refusal" : "Stop";
                         });

void ChargeBudget(unsigned long long units) { KYV::ChargeReaderWork(units); }

// The reader's work charged to the budget as the player's opening charges it.
struct WatchedByTheBudget {
    WatchedByTheBudget() { MKV::ReaderMemory::SetWorkWatch(&ChargeBudget); }
    ~WatchedByTheBudget() { MKV::ReaderMemory::SetWorkWatch(nullptr); }
    WatchedByTheBudget(const WatchedByTheBudget&) = delete;
    WatchedByTheBudget& operator=(const WatchedByTheBudget&) = delete;
};

TEST(BlockLookedAtForAClusterId, EndsTheReadingWhenTheBudgetRefusesThere) {
    KYV::TraceVisibilityChange quiet(false);
    // Bytes that cannot stand behind the block (no ID of the table), then the closing cluster.
    const Live live = LiveFile(20000, Bytes(16, 0xFF));
    {
        Puller whole(live.file);
        EXPECT_EQ(Sizes(whole.PullAll(1)), (std::vector<size_t>{20000, 1})) << "the file as laid out";
    }
    Puller puller(live.file);
    WatchedByTheBudget watched;
    KYV::ReaderWorkBudget budget(KYV::string(L"live.mkv"));
    // The budget is told the work at least every 4,096 units. The pull's elements up to the block
    // and its look behind it tell it once at most; the look at the block's bytes tells it 4,099 a
    // piece, and passes what is left after three of them, or two.
    LeaveOnly(budget, 8000);
    EXPECT_THROW(puller.Pull(1), KYV::reader_work_exceeded);
}

}  // namespace
