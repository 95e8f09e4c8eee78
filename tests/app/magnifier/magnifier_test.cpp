/*
 * Checks that the basic magnifier turns a fractional scale into a whole factor and leaves the
 * enlarging to CVUpsampler, by comparing both results pixel by pixel. It also checks the
 * description given through the IMagnifier interface, with and without an override.
 */
#include "app/magnifier/Magnifier.h"

#include <gtest/gtest.h>

#include "support/images.h"

using namespace KYV::shell;

namespace {

TEST(BasicMagnifier, PerformRoundsTheScaleHalfUp) {
    BasicMagnifier basic;
    IMagnifier& magnifier = basic;
    const apptest::FramedRegion src = apptest::RandomRegion(10, 6, 4, 3);
    struct Case {
        double scale;
        int used;
    };
    // The ties tell the rounding rule: 2.5 must give 3, where rounding half to even would give 2.
    // The 10 by 6 region then becomes 30 by 18.
    for (const Case c : {Case{1.49, 1}, Case{2.4, 2}, Case{2.5, 3}, Case{7.5, 8}}) {
        cv::Mat region = src.region;
        cv::Mat dst;
        magnifier.Perform(region, dst, c.scale, CVUpsampler::kCubic, false, CVUpsampler::kLaplacian, 0.95,
                          1.05, 1, 3);
        cv::Mat expected;
        CVUpsampler::UpSample(region, expected, c.used, CVUpsampler::kCubic, false, CVUpsampler::kLaplacian,
                              0.95, 1.05, 1, 3);
        ASSERT_EQ(dst.size(), cv::Size(10 * c.used, 6 * c.used)) << c.scale;
        EXPECT_EQ(apptest::MaxDifference(dst, expected), 0) << c.scale;
    }
}

TEST(BasicMagnifier, DescribesItselfAsCubic) {
    const BasicMagnifier basic;
    const IMagnifier& magnifier = basic;
    EXPECT_EQ(magnifier.Describe(), L"cubic");
}

TEST(IMagnifier, DescribeIsEmptyUnlessOverridden) {
    // Overrides Perform alone, so Describe comes from the base.
    struct Silent : IMagnifier {
        void Perform(cv::Mat&, cv::Mat&, double, CVUpsampler::UP_SAMPLING_METHOD, bool,
                     CVUpsampler::SHARPENING_METHOD, double, double, unsigned, int) override {}
    } silent;
    EXPECT_TRUE(static_cast<const IMagnifier&>(silent).Describe().empty());
}

}  // namespace
