// The sharpening kinds against a pixel-by-pixel reference, and the cases that
// pin their arithmetic by hand.
#include "app/magnifier/CVUpsampler.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/images.h"
#include "support/sharpen_reference.h"

using namespace KYV::shell;

namespace {

using S = CVUpsampler::SHARPENING_METHOD;

cv::Mat UpSample(cv::Mat source, int scale, int kind, double brightness = 0.95, double contrast = 1.05,
                 unsigned thickness = 1, int edgeWeight = 3,
                 CVUpsampler::UP_SAMPLING_METHOD method = CVUpsampler::kCubic, bool gpu = false) {
    cv::Mat dst;
    CVUpsampler::UpSample(source, dst, scale, method, gpu, S(kind), brightness, contrast, thickness,
                          edgeWeight);
    return dst;
}

struct Parameters {
    double brightness;
    double contrast;
    unsigned thickness;
    int edgeWeight;
};

// Every kind that sharpens, the reference naming any it does not know.
TEST(UpSampleSharpen, EverySharpeningKindMatchesThePixelReference) {
    const Parameters kParameters[] = {
        {0.95, 1.05, 1, 3}, {1.3, 2.5, 3, 1}, {0.5, 4.0, 1, 2}, {1.0, 0.2, 3, 5}};
    uint64_t seed = 1;
    for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds()) {
        if (!row.sharpen) continue;
        const int kind = row.kind;
        for (const Parameters& p : kParameters) {
            for (int scale : {1, 2, 3}) {
                for (bool gpu : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "kind " << kind << " scale " << scale << " gpu " << gpu << " thickness "
                                 << p.thickness << " edge " << p.edgeWeight);
                    const apptest::FramedRegion src = apptest::RandomRegion(23, 17, 4, ++seed);
                    const cv::Mat before = src.frame.clone();
                    cv::Mat work = src.region;
                    if (scale > 1) {
                        const int flag = gpu ? cv::INTER_LINEAR : cv::INTER_CUBIC;
                        cv::resize(src.region, work, cv::Size(23 * scale, 17 * scale), 0, 0, flag);
                    }
                    const cv::Mat expected = apptest::ReferenceSharpen(work, kind, p.brightness, p.contrast,
                                                                       p.thickness, p.edgeWeight);
                    const cv::Mat dst = UpSample(src.region, scale, kind, p.brightness, p.contrast,
                                                 p.thickness, p.edgeWeight, CVUpsampler::kCubic, gpu);
                    ASSERT_EQ(dst.size(), expected.size());
                    ASSERT_EQ(dst.type(), CV_8UC4);
                    EXPECT_LE(apptest::MaxDifference(dst, expected), 1);
                    EXPECT_EQ(apptest::MaxDifference(src.frame, before), 0) << "the source was written";
                }
            }
        }
    }
}

// The blurred (kind 3) or blurred-and-sharpened (kind 4) image replaces the
// working image for the whole Laplacian weighting, so the result is kind 2 run
// on that image.
TEST(UpSampleSharpen, BlurKindsAreTheLaplacianOfTheBlurredImage) {
    const apptest::FramedRegion src = apptest::RandomRegion(31, 19, 4, 77);
    cv::Mat enlarged;
    cv::resize(src.region, enlarged, cv::Size(62, 38), 0, 0, cv::INTER_CUBIC);
    cv::Mat blurred;
    cv::GaussianBlur(enlarged, blurred, cv::Size(0, 0), 3, 0, cv::BORDER_DEFAULT);
    cv::Mat sharpened;
    cv::addWeighted(enlarged, 1.5, blurred, -0.5, 0.0, sharpened, CV_8U);

    const cv::Mat kind2 = UpSample(src.region, 2, 2);
    const cv::Mat kind3 = UpSample(src.region, 2, 3);
    const cv::Mat kind4 = UpSample(src.region, 2, 4);
    EXPECT_EQ(apptest::MaxDifference(kind3, UpSample(blurred, 1, 2)), 0);
    EXPECT_EQ(apptest::MaxDifference(kind4, UpSample(sharpened, 1, 2)), 0);
    EXPECT_GT(apptest::MaxDifference(kind3, kind2), 10);
    EXPECT_GT(apptest::MaxDifference(kind4, kind2), 10);
    EXPECT_GT(apptest::MaxDifference(kind4, kind3), 10);
}

// No edges: the weight is 0, so brightness 1 keeps the colours while the
// fourth byte is multiplied by 1 + brightness.
TEST(UpSampleSharpen, FlatRegionKeepsColoursAndDoublesTheFourthByte) {
    for (unsigned thickness : {1u, 3u}) {
        for (int scale : {1, 2}) {
            cv::Mat flat(6, 9, CV_8UC4, cv::Scalar(10, 120, 250, 100));
            flat(cv::Rect(0, 3, 9, 3)).setTo(cv::Scalar(10, 120, 250, 200));  // alpha is not in the grey
            const cv::Mat dst =
                UpSample(flat, scale, 2, 1.0, 1.05, thickness, 3, CVUpsampler::kNearestNeighbor);
            ASSERT_EQ(dst.size(), cv::Size(9 * scale, 6 * scale));
            for (int y = 0; y < dst.rows; ++y)
                for (int x = 0; x < dst.cols; ++x)
                    ASSERT_EQ(dst.at<cv::Vec4b>(y, x), cv::Vec4b(10, 120, 250, y < 3 * scale ? 200 : 255))
                        << x << "," << y << " thickness " << thickness;
        }
    }
}

// A vertical edge between grey 40 and grey 60: aperture 1 gives the edge
// strength 20 beside it, aperture 3 gives 80. Defaults 0.95 and 1.05:
// 40 x (0.95 + 1.05 x 20 / 255) = 41.3, 40 x (0.95 + 1.05 x 80 / 255) = 51.2,
// 60 x (the same) = 61.9 and 76.8; flat parts 40 x 0.95 = 38, 60 x 0.95 = 57.
TEST(UpSampleSharpen, ThicknessSetsTheLaplacianAperture) {
    cv::Mat edge(5, 8, CV_8UC4, cv::Scalar(40, 40, 40, 255));
    edge(cv::Rect(4, 0, 4, 5)).setTo(cv::Scalar(60, 60, 60, 255));
    struct Expected {
        unsigned thickness;
        uint8_t row[8];
    };
    const Expected kCases[] = {{1, {38, 38, 38, 41, 62, 57, 57, 57}}, {3, {38, 38, 38, 51, 77, 57, 57, 57}}};
    for (const Expected& e : kCases) {
        const cv::Mat dst = UpSample(edge, 1, 2, 0.95, 1.05, e.thickness);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const cv::Vec4b px = dst.at<cv::Vec4b>(y, x);
                ASSERT_EQ(px, cv::Vec4b(e.row[x], e.row[x], e.row[x], 255))
                    << x << "," << y << " thickness " << e.thickness;
            }
    }
}

TEST(UpSampleSharpen, ApertureOpenCvRefusesThrows) {
    cv::Mat src = apptest::RandomImage(8, 8, 4, 3);
    EXPECT_THROW(UpSample(src, 2, 2, 0.95, 1.05, 2), cv::Exception);
}

// Kind 1 writes into one working matrix shared by every call: a result not
// yet copied out changes with the next call of the same size.
TEST(UpSampleSharpen, SecondGaussianCallChangesTheFirstDestination) {
    const apptest::FramedRegion a = apptest::RandomRegion(20, 10, 4, 1);
    const apptest::FramedRegion b = apptest::RandomRegion(20, 10, 4, 2);
    const cv::Mat first = UpSample(a.region, 2, 1);
    const cv::Mat saved = first.clone();
    const cv::Mat second = UpSample(b.region, 2, 1);
    EXPECT_EQ(first.data, second.data);
    EXPECT_GT(apptest::MaxDifference(first, saved), 0);
    EXPECT_EQ(apptest::MaxDifference(first, second), 0);
}

// A caller may hand a kind-1 result back in, as destination or as source; the
// blur must then not overwrite the pixels it reads.
TEST(UpSampleSharpen, GaussianResultHandedBackInStaysCorrect) {
    const apptest::FramedRegion a = apptest::RandomRegion(20, 10, 4, 5);
    cv::Mat region = a.region;
    cv::Mat dst;
    CVUpsampler::UpSample(region, dst, 2, CVUpsampler::kCubic, false, CVUpsampler::kGaussianBlurAndSharpen,
                          0.95, 1.05, 1, 3);
    const cv::Mat once = dst.clone();
    CVUpsampler::UpSample(region, dst, 2, CVUpsampler::kCubic, false, CVUpsampler::kGaussianBlurAndSharpen,
                          0.95, 1.05, 1, 3);
    EXPECT_EQ(apptest::MaxDifference(dst, once), 0);

    cv::Mat source = dst;  // shares the working matrix
    const cv::Mat expected = apptest::ReferenceSharpen(once, 1, 0.95, 1.05, 1, 3);
    cv::Mat again;
    CVUpsampler::UpSample(source, again, 1, CVUpsampler::kCubic, false, CVUpsampler::kGaussianBlurAndSharpen,
                          0.95, 1.05, 1, 3);
    EXPECT_EQ(apptest::MaxDifference(source, once), 0) << "the source was written";
    EXPECT_LE(apptest::MaxDifference(again, expected), 1);
}

// Kind 1 also works on three channels.
TEST(UpSampleSharpen, GaussianOnThreeChannels) {
    const apptest::FramedRegion src = apptest::RandomRegion(12, 9, 3, 9);
    cv::Mat work;
    cv::resize(src.region, work, cv::Size(24, 18), 0, 0, cv::INTER_CUBIC);
    EXPECT_LE(
        apptest::MaxDifference(UpSample(src.region, 2, 1), apptest::ReferenceSharpen(work, 1, 1, 1, 1, 3)),
        1);
}

// An edge weight of 0 means no blur: kind 1 leaves the image as it is, kinds 3
// and 4 weigh the unblurred image as kind 2 does.
TEST(UpSampleSharpen, EdgeWeightZeroMeansNoBlur) {
    const apptest::FramedRegion src = apptest::RandomRegion(15, 11, 4, 21);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const cv::Mat plain = UpSample(src.region, scale, 0).clone();
        EXPECT_EQ(apptest::MaxDifference(UpSample(src.region, scale, 1, 0.95, 1.05, 1, 0), plain), 0);
        const cv::Mat kind2 = UpSample(src.region, scale, 2, 0.95, 1.05, 3, 0);
        EXPECT_EQ(apptest::MaxDifference(UpSample(src.region, scale, 3, 0.95, 1.05, 3, 0), kind2), 0);
        EXPECT_EQ(apptest::MaxDifference(UpSample(src.region, scale, 4, 0.95, 1.05, 3, 0), kind2), 0);
    }
}

// A client area smaller than one magnified pixel gives an empty region: no
// picture and no error, whatever the settings.
TEST(UpSampleSharpen, EmptyRegionGivesAnEmptyPictureWithoutError) {
    cv::Mat frame = apptest::RandomImage(20, 20, 4, 4);
    const cv::Mat kEmpty[] = {cv::Mat(), frame(cv::Rect(5, 5, 0, 10)), frame(cv::Rect(5, 5, 10, 0)),
                              cv::Mat(0, 0, CV_8UC4)};
    for (const cv::Mat& empty : kEmpty) {
        for (int scale = 1; scale <= 8; ++scale) {
            for (int kind = 0; kind <= 4; ++kind) {
                for (bool gpu : {false, true}) {
                    cv::Mat source = empty;
                    cv::Mat dst = apptest::RandomImage(3, 3, 4, 1);
                    EXPECT_NO_THROW(CVUpsampler::UpSample(source, dst, scale, CVUpsampler::kCubic, gpu,
                                                          S(kind), 0.95, 1.05, 1, 3))
                        << scale << " " << kind;
                    EXPECT_TRUE(dst.empty());
                }
            }
        }
    }
}

}  // namespace
