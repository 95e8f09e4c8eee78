/*
 * Checks a fixed-size ring of samples that reports the average, minimum and maximum of what was
 * pushed. The tests fill the ring, run past its end, resize it and average chosen slots. They tell
 * apart the plain average, which covers the samples pushed since the last reset, from the average
 * over slot indices, which reads whatever the slots hold.
 */
#include "common/kyv_sampling_range.h"

#include <gtest/gtest.h>

#include "common/kyv_error.h"

namespace {

using KYV::SamplingRange;

TEST(SamplingRange, WindowOfThreeFillsThenOverwritesTheOldest) {
    SamplingRange range(3);
    range.push_back(1);
    range.push_back(2);
    EXPECT_DOUBLE_EQ(range.average(), 1.5);
    EXPECT_FALSE(range.full());
    range.push_back(3);
    EXPECT_DOUBLE_EQ(range.average(), 2.0);
    EXPECT_TRUE(range.full());
    range.push_back(7);
    // The 7 took the slot of the 1, so the average is (7 + 2 + 3) / 3 = 4.
    EXPECT_DOUBLE_EQ(range.average(), 4.0);
    // The minimum is still 1 though that sample was overwritten: the extremes follow the pushes,
    // not the slots.
    EXPECT_DOUBLE_EQ(range.minimum(), 1.0);
    EXPECT_DOUBLE_EQ(range.maximum(), 7.0);
}

TEST(SamplingRange, WindowOfOneKeepsTheLastValue) {
    SamplingRange range(1);
    for (double v : {5.0, -2.0, 9.5}) {
        range.push_back(v);
        EXPECT_DOUBLE_EQ(range.average(), v);
        EXPECT_TRUE(range.full());
    }
}

TEST(SamplingRange, ResetToALargerWindowStartsOver) {
    SamplingRange range(2);
    range.push_back(10);
    range.push_back(20);
    range.push_back(30);
    range.reset(4);
    EXPECT_FALSE(range.full());
    // With no sample yet the extremes hold these starting values, which an ordinary first sample
    // replaces.
    EXPECT_DOUBLE_EQ(range.minimum(), 1e20);
    EXPECT_DOUBLE_EQ(range.maximum(), -1e20);
    range.push_back(1);
    EXPECT_DOUBLE_EQ(range.average(), 1.0);
    // Kept slots hold their old values, grown ones 0.
    EXPECT_DOUBLE_EQ(range.average(1, 3), 20.0 / 3.0);
    range.push_back(2);
    range.push_back(3);
    range.push_back(4);
    EXPECT_TRUE(range.full());
    EXPECT_DOUBLE_EQ(range.average(), 2.5);
}

TEST(SamplingRange, SlotMeansBothIndexTypes) {
    SamplingRange range(4);
    for (double v : {1.0, 2.0, 4.0, 8.0}) {
        range.push_back(v);
    }
    // Both ends are included: slots 1 and 2 hold 2 and 4.
    EXPECT_DOUBLE_EQ(range.average(1, 2), 3.0);
    EXPECT_DOUBLE_EQ(range.average(3, 3), 8.0);
    EXPECT_DOUBLE_EQ(range.average(0ull, 3ull), 3.75);
}

TEST(SamplingRange, RefusesWhatWouldReadOutsideTheRing) {
    EXPECT_THROW(SamplingRange(0), KYV::range_check_exception);
    EXPECT_THROW(SamplingRange(-3), KYV::range_check_exception);
    SamplingRange range(3);
    range.push_back(6);
    EXPECT_THROW(range.reset(0), KYV::range_check_exception);
    EXPECT_DOUBLE_EQ(range.average(), 6.0);  // the failed reset changed nothing
    // Slot 3 is one past the end of a window of 3.
    EXPECT_THROW(range.average(0, 3), KYV::range_check_exception);
    EXPECT_THROW(range.average(-1, 1), KYV::range_check_exception);
    EXPECT_THROW(range.average(2, 1), KYV::range_check_exception);
    EXPECT_THROW(range.average(0ull, 3ull), KYV::range_check_exception);
}

TEST(SamplingRange, AverageOfNoSampleIsZero) {
    SamplingRange range(5);
    EXPECT_DOUBLE_EQ(range.average(), 0.0);
}

}  // namespace
