#include "ui/kyv_window_beside.h"

#include <gtest/gtest.h>

namespace {

struct BesideCase {
    const char* name;
    RECT anchor;
    int width, height;
    RECT expected;
};

constexpr RECT kWork{0, 0, 1280, 994};  // a 1280 x 1024 screen less a task bar

class RectBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(RectBeside, StandsBesideTheAnchorInsideTheWorkArea) {
    const BesideCase& c = GetParam();
    const RECT r = KYV::RectBeside(c.anchor, c.width, c.height, kWork);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectBeside,
    testing::Values(
        // Room on the right: against the right edge, tops level.
        BesideCase{"right", {100, 50, 740, 530}, 400, 400, {740, 50, 1140, 450}},
        // No room on the right, room on the left.
        BesideCase{"left", {600, 50, 1240, 530}, 400, 400, {200, 50, 600, 450}},
        // Room on neither side: the side with more room, inside the work area.
        BesideCase{"wider than both sides", {300, 50, 1100, 530}, 400, 400, {0, 50, 400, 450}},
        BesideCase{"more room right", {100, 50, 1000, 530}, 400, 400, {880, 50, 1280, 450}},
        // A top below the work area's bottom edge less the height moves up; above it, down.
        BesideCase{"low anchor", {100, 800, 500, 990}, 400, 400, {500, 594, 900, 994}},
        BesideCase{"anchor above the top", {100, -30, 500, 400}, 400, 400, {500, 0, 900, 400}},
        // Larger than the work area: cut to it.
        BesideCase{"too large", {100, 50, 500, 400}, 2000, 1200, {0, 0, 1280, 994}}),
    [](const testing::TestParamInfo<BesideCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
