// Frame times as the pull hands them out: clusters without a time code, relative times that fall
// before 0, and the rule that drops frames whose times do not rise, which holds for fractal
// tracks only.

#include <gtest/gtest.h>

#include "support/mkv_pull_support.h"

using namespace mkvtest;

namespace {

// Ten one-byte frames of track 1, 40 ticks apart from relative time 0, each its own byte.
Bytes TenBlocks(unsigned char first) {
    Bytes out;
    for (int i = 0; i < 10; ++i)
        out = out +
              SimpleBlock(1, static_cast<short>(40 * i), true, Bytes{static_cast<unsigned char>(first + i)});
    return out;
}

// A fractal video track: the bitmap codec with a "KYV2" header and its version word.
Bytes FractalTrack(unsigned long long number) {
    Bytes out = Uint(0xD7, number) + Uint(0x73C5, number * 11) + Uint(0x83, 1) +
                Text(0x86, "V_MS/VFW/FOURCC") + Element(0x63A2, FractalBitmapHeader());
    return Element(kTrackEntryId, out);
}

}  // namespace

TEST(ClusterWithoutTimecode, FollowsThePreviousClusterAndLaterClustersKeepTheirOwnTimes) {
    Bytes file = File({Master(kTracksId, {Track(1, 1)}), Cluster(0, {TenBlocks(0)}),
                       Element(kClusterId, TenBlocks(10)), Cluster(1000, {TenBlocks(20)})});
    Puller puller(file);
    std::vector<Frame> frames = puller.PullAll(1);
    ASSERT_EQ(frames.size(), 30u);
    std::vector<unsigned long long> times;
    for (int i = 0; i < 10; ++i) times.push_back(40 * i);
    for (int i = 0; i < 10; ++i) times.push_back(361 + 40 * i);  // just after the first cluster's 360
    for (int i = 0; i < 10; ++i) times.push_back(1000 + 40 * i);
    EXPECT_EQ(Times(frames), times);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].bytes, Bytes{static_cast<unsigned char>(i)});
}

TEST(ClusterWithoutTimecode, FirstInTheFileCountsFromZero) {
    Bytes file = File({Master(kTracksId, {Track(1, 1)}), Element(kClusterId, TenBlocks(0)),
                       Cluster(500, {SimpleBlock(1, 0, true, Bytes{10})})});
    Puller puller(file);
    std::vector<unsigned long long> times;
    for (int i = 0; i < 10; ++i) times.push_back(40 * i);
    times.push_back(500);
    EXPECT_EQ(Times(puller.PullAll(1)), times);
}

// A fractal track, where the time-order rule holds: a frame before 0 is handed out at 0 and does
// not stop the frames after it.
TEST(TimeBeforeZero, IsHandedOutAtZeroAndNeverBecomesTheTracksLastTime) {
    Bytes file = File({Master(kTracksId, {FractalTrack(1)}),
                       Cluster(0, {SimpleBlock(1, -1, true, Bytes{1}), SimpleBlock(1, 40, true, Bytes{2})}),
                       Cluster(80, {SimpleBlock(1, 0, true, Bytes{3})})});
    Puller puller(file);
    std::vector<Frame> frames = puller.PullAll(1);
    EXPECT_EQ(Times(frames), (std::vector<unsigned long long>{0, 40, 80}));
    EXPECT_EQ(Contents(frames), (std::vector<Bytes>{{1}, {2}, {3}}));
}

struct OrderCase {
    const char* name;
    bool fractal;
    std::vector<short> times;  // in file order, one cluster at 0
    std::vector<unsigned long long> delivered;
};

class TimeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TimeOrder, DropsFramesThatDoNotRiseOnlyOnAFractalTrack) {
    const OrderCase& c = GetParam();
    Bytes blocks;
    for (short t : c.times) blocks = blocks + SimpleBlock(1, t, true, Bytes{static_cast<unsigned char>(t)});
    Bytes track = c.fractal ? FractalTrack(1) : Track(1, 1);
    Puller puller(File({Master(kTracksId, {track}), Element(kClusterId, Uint(0xE7, 0) + blocks)}));
    EXPECT_EQ(Times(puller.PullAll(1)), c.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TimeOrder,
    ::testing::Values(
        // While the last time is 0 the rule is off: two frames at 0 both pass.
        OrderCase{"Fractal", true, {0, 0, 120, 40, 80, 200}, {0, 0, 120, 200}},
        // Decode order of B-frames: every frame is handed out in the file's order.
        OrderCase{"OtherVideo", false, {0, 0, 120, 40, 80, 200}, {0, 0, 120, 40, 80, 200}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });
