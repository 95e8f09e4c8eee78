// The memory rule of the readers held to their input: 64 MiB and 32 bytes for each byte of the
// input, never above 700 MiB.

#include <gtest/gtest.h>

#include "fuzz/driver/FuzzTarget.h"

namespace {

struct CapCase {
    uint64_t inputBytes;
    uint64_t cap;
};

TEST(InputMemoryCap, GrowsWithTheInputUpToTheCeiling) {
    constexpr uint64_t kMiB = 1ULL << 20;
    const CapCase cases[] = {
        {0, 64 * kMiB},          {1, 64 * kMiB + 32},     {kMiB, 96 * kMiB},
        {19 * kMiB, 672 * kMiB}, {20 * kMiB, 700 * kMiB},  // 64 + 640 MiB would pass the ceiling
        {~0ULL, 700 * kMiB},                               // no overflow
    };
    for (const CapCase& c : cases) EXPECT_EQ(KYV::fuzz::InputMemoryCap(c.inputBytes), c.cap) << c.inputBytes;
}

}  // namespace
