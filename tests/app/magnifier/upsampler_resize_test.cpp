// Enlarging without sharpening: the same pixels as cv::resize with the flag
// of the method, and no copy at all at scale 1.
#include "app/magnifier/CVUpsampler.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/images.h"

using namespace KYV::shell;

namespace {

using M = CVUpsampler::UP_SAMPLING_METHOD;

struct MethodCase {
    int method;
    int flagWithoutGPU;
};

// Values outside 0 to 4 fall back to nearest neighbour.
const MethodCase kMethods[] = {
    {0, cv::INTER_NEAREST},  {1, cv::INTER_LINEAR},  {2, cv::INTER_CUBIC},    {3, cv::INTER_AREA},
    {4, cv::INTER_LANCZOS4}, {5, cv::INTER_NEAREST}, {-3, cv::INTER_NEAREST},
};

TEST(UpSampleResize, EqualsCvResizeWithTheMethodsFlag) {
    for (int channels : {3, 4}) {
        const apptest::FramedRegion src = apptest::RandomRegion(13, 9, channels, 100 + channels);
        const cv::Mat before = src.frame.clone();
        for (const MethodCase& m : kMethods) {
            for (bool gpu : {false, true}) {
                // The GPU flag only forces linear interpolation.
                const int flag = gpu ? cv::INTER_LINEAR : m.flagWithoutGPU;
                EXPECT_EQ(CVUpsampler::ConvertInterpolation(M(m.method), gpu), flag);
                for (int scale = 1; scale <= 8; ++scale) {
                    SCOPED_TRACE(testing::Message() << "channels " << channels << " method " << m.method
                                                    << " gpu " << gpu << " scale " << scale);
                    cv::Mat region = src.region;
                    cv::Mat dst;
                    CVUpsampler::UpSample(region, dst, scale, M(m.method), gpu, CVUpsampler::kNoSharpening,
                                          0.95, 1.05, 1, 3);
                    if (scale == 1) {
                        // The region's own pixels, row step included: nothing was computed.
                        EXPECT_EQ(dst.data, region.data);
                        EXPECT_EQ(dst.step, region.step);
                        EXPECT_EQ(dst.size(), region.size());
                        EXPECT_EQ(dst.type(), region.type());
                        continue;
                    }
                    cv::Mat expected;
                    cv::resize(region, expected, cv::Size(13 * scale, 9 * scale), 0, 0, flag);
                    ASSERT_EQ(dst.size(), expected.size());
                    ASSERT_EQ(dst.type(), expected.type());
                    EXPECT_EQ(apptest::MaxDifference(dst, expected), 0);
                    EXPECT_FALSE(dst.datastart < src.frame.dataend && src.frame.datastart < dst.dataend);
                }
            }
        }
        EXPECT_EQ(apptest::MaxDifference(src.frame, before), 0);
    }
}

// Apart from area, which enlarges by whole factors exactly as nearest
// neighbour does (the flag check above tells those two apart), the flags
// differ in what they produce, so equal pictures above say the right flag was
// used.
TEST(UpSampleResize, TheFlagsGiveDistinctPictures) {
    const cv::Mat src = apptest::RandomImage(13, 9, 4, 7);
    std::vector<cv::Mat> pictures;
    for (int flag : {cv::INTER_NEAREST, cv::INTER_LINEAR, cv::INTER_CUBIC, cv::INTER_LANCZOS4}) {
        cv::Mat out;
        cv::resize(src, out, cv::Size(26, 18), 0, 0, flag);
        for (const cv::Mat& other : pictures) EXPECT_GT(apptest::MaxDifference(out, other), 0) << flag;
        pictures.push_back(out);
    }
}

}  // namespace
