/*
 * Generates repeatable noise pictures, whole or as a view inside a larger frame, and measures how
 * far two matrices differ.
 */
#include "support/images.h"

namespace apptest {

cv::Mat RandomImage(int width, int height, int channels, uint64_t seed) {
    cv::Mat image(height, width, CV_MAKETYPE(CV_8U, channels));
    cv::RNG rng(seed);
    // The upper bound is exclusive, so 256 lets 255 occur.
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

FramedRegion RandomRegion(int width, int height, int channels, uint64_t seed) {
    FramedRegion f;
    f.frame = RandomImage(width + 11, height + 7, channels, seed);
    // Shares the frame's pixels, leaving 5 columns left, 6 right, 3 rows above and 4 below.
    f.region = f.frame(cv::Rect(5, 3, width, height));
    return f;
}

double MaxDifference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

}  // namespace apptest
