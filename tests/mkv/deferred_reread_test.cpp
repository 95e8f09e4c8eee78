// Blocks kept as positions above the memory limit and read again when their track asks: a lace
// comes back whole, and a block that no longer reads ends its track with the reader's error
// until a seek.

#include <gtest/gtest.h>

#include "common/kyv_error.h"
#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

// Raises the account past the limit and pulls one audio frame: video blocks after the first two
// of the track are kept as positions.
void DeferVideo(Puller& puller) {
    puller->AdjustReaderMemoryUsed(static_cast<long long>(puller->ReaderMemoryLimit()) + 1);
    ASSERT_TRUE(puller.Pull(2).has_value());
}

TEST(DeferredReRead, AFixedLaceOfMoreFramesThanTheBufferHoldsComesBackWhole) {
    const int count = 250;
    const Bytes lace = PatternBytes(count * 8, 3);
    const Bytes file = File({Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2)}),
                             Cluster(0, {SimpleBlock(1, 0, true, Bytes{1}), SimpleBlock(1, 40, true, Bytes{2}),
                                         FixedLace(1, 80, count, lace), SimpleBlock(2, 90, true, Bytes{9})})});
    Puller puller(file);
    DeferVideo(puller);
    ASSERT_EQ(puller.Entry(1)->FrameCount(), 3u);
    EXPECT_EQ(puller.Entry(1)->FrameBuffer().DataBytes(), 2u);  // the lace waits
    std::vector<Bytes> expected{Bytes{1}, Bytes{2}};
    for (int i = 0; i < count; ++i) expected.push_back(Slice(lace, i * 8, 8));
    std::vector<Frame> frames = puller.PullAll(1);
    EXPECT_EQ(Contents(frames), expected);
    for (size_t i = 3; i < frames.size(); ++i) EXPECT_EQ(frames[i].source, 1) << i;  // from the refill
}

struct DamageCase {
    const char* name;
    long long move;  // where the waiting block's position is taken: relative, or past the end (0)
};

class FailedReRead : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FailedReRead, EndsTheTrackWithTheReadersErrorUntilASeek) {
    const Bytes zeros(2000, 0);
    const Bytes file = File({Master(kTracksId, {Track(1, 1, 40000000), Track(2, 2)}),
                             Cluster(0, {SimpleBlock(1, 0, true, PatternBytes(2000, 1)),
                                         SimpleBlock(1, 40, true, PatternBytes(2000, 2)),
                                         SimpleBlock(1, 80, true, zeros), SimpleBlock(2, 90, true, Bytes{9}),
                                         SimpleBlock(1, 120, true, PatternBytes(2000, 4)),
                                         SimpleBlock(2, 130, true, Bytes{8})})});
    Puller puller(file);
    DeferVideo(puller);
    ASSERT_EQ(puller.Pull(1)->bytes, PatternBytes(2000, 1));
    ASSERT_EQ(puller.Pull(1)->bytes, PatternBytes(2000, 2));
    // The file no longer holds the waiting block where it was read.
    MKV::MkvInputBlock* waiting = puller.Entry(1)->FrameBuffer().front();
    ASSERT_EQ(waiting->BlockData(), nullptr);
    const unsigned long long held = puller->ReaderMemoryUse();
    const long long move = GetParam().move;
    // Into the block's zero bytes (no element ID starts with 0), or past the end of the file.
    waiting->Position() = move != 0 ? waiting->Position() + static_cast<unsigned long long>(move) : file.size() + 5;
    EXPECT_THROW(puller.Pull(1), KYV::exception);
    EXPECT_FALSE(puller.Pull(1).has_value());
    EXPECT_FALSE(puller.Pull(1).has_value());
    EXPECT_EQ(puller->ReaderMemoryUse(), held);  // no data was held for the track
    // The other track goes on where reading stands.
    std::optional<Frame> audio = puller.Pull(2);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->bytes, Bytes{8});
    // A seek starts the track again, its blocks intact in the file.
    puller.Seek(1, 0);
    EXPECT_EQ(Contents(puller.PullAll(1)),
              (std::vector<Bytes>{PatternBytes(2000, 1), PatternBytes(2000, 2), zeros,
                                  PatternBytes(2000, 4)}));
}

INSTANTIATE_TEST_SUITE_P(Damage, FailedReRead,
                         ::testing::Values(DamageCase{"IntoItsPayload", 12}, DamageCase{"PastTheEndOfTheFile", 0}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
