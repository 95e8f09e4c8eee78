#include "common/kyv_counter_stopwatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/kyv_time.h"

namespace {

using KYV::CounterRate;

// A pair of readings: stamp, performance counter, stamp.
struct Pair {
    uint64_t before;
    int64_t performance;
    uint64_t after;
};

struct RateCase {
    const char* name;
    std::vector<Pair> pairs;
    double secondsPerStamp;  // 0: not known after the pairs
};

// A performance counter of 10 MHz and a time-stamp counter of 3 GHz: 50 ms are 500,000 counts and
// 150,000,000 stamps, within which a bracket may take 15,000 stamps.
constexpr int64_t kFrequency = 10000000;
constexpr double k3GHz = 1.0 / 3e9;

class CounterRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(CounterRateTest, TheRateComesFromTwoTightPairsFarEnoughApart) {
    CounterRate rate(kFrequency);
    for (const Pair& p : GetParam().pairs) rate.Observe(p.before, p.performance, p.after);
    if (GetParam().secondsPerStamp == 0.0) {
        EXPECT_FALSE(rate.Known());
        EXPECT_EQ(rate.SecondsPerStamp(), 0.0);
    } else {
        ASSERT_TRUE(rate.Known());
        EXPECT_NEAR(rate.SecondsPerStamp(), GetParam().secondsPerStamp, GetParam().secondsPerStamp * 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CounterRateTest,
    testing::Values(
        RateCase{"one_pair", {{1000, 0, 1010}}, 0.0},
        // 49.9998 ms after the base: not yet.
        RateCase{"short_of_the_span", {{1000, 0, 1010}, {150000000, 499998, 150000010}}, 0.0},
        RateCase{"at_the_span", {{1000, 0, 1010}, {150001000, 500000, 150001010}}, k3GHz},
        // Twice the span at 2 GHz, a later pair changes nothing.
        RateCase{"known_stays", {{0, 0, 0}, {200000000, 1000000, 200000000}, {900000000, 2000000, 900000000}},
                 1.0 / 2e9},
        // A pair pre-empted between its readings (a bracket of 20,000 stamps) is passed over; the
        // next tight one sets the rate from the base.
        RateCase{"loose_pair_passed_over",
                 {{1000, 0, 1010}, {150001000, 500000, 150021000}, {300001000, 1000000, 300001010}}, k3GHz},
        // A loose base gives way to the pair that finds it loose, from which the rate is taken.
        RateCase{"loose_base_replaced",
                 {{0, 0, 30000}, {150015000, 500000, 150015000}, {450015000, 1500000, 450015000}}, k3GHz},
        // Stamps that go back within a pair make no pair; a performance counter that goes back
        // starts the measurement again.
        RateCase{"stamps_backwards", {{1000, 0, 1010}, {150001010, 500000, 150001000}}, 0.0},
        RateCase{"performance_backwards",
                 {{1000, 600000, 1010}, {150001000, 500000, 150001010}, {300001000, 1000000, 300001010}}, k3GHz}),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST(CounterRate, SecondsBetweenStampsNeverGoBelowZero) {
    EXPECT_DOUBLE_EQ(CounterRate::Seconds(k3GHz, 1000, 3000001000), 1.0);
    EXPECT_EQ(CounterRate::Seconds(k3GHz, 5000, 4000), 0.0);
    EXPECT_EQ(CounterRate::Seconds(k3GHz, 5000, 5000), 0.0);
}

// The watch measures at least what a performance counter watch measures within it (started after
// it, read before it), whichever counter it reads: before its rate is known and once it is (a
// busy wait of three spans makes it known where the time-stamp counter may be used).
TEST(CounterStopwatch, MeasuresAtLeastWhatLiesWithinIt) {
    for (int round = 0; round < 3; ++round) {
        KYV::counter_stopwatch outer;
        const KYV::stopwatch inner;
        while (inner.elapsed() < CounterRate::kSpanSeconds) {
        }
        const double within = inner.elapsed();
        const double measured = outer.elapsed();
        EXPECT_GE(measured, within * (1.0 - 1e-3)) << "round " << round;
        outer.reset();
        EXPECT_GE(outer.elapsed(), 0.0);
    }
}

}  // namespace
