#include "support/sharpen_reference.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace apptest {
namespace {

// 8-bit results are rounded to nearest, ties to even, and saturated.
uint8_t Saturate(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// 1.5 x image - 0.5 x blurred, per byte.
cv::Mat Sharpen(const cv::Mat& image, const cv::Mat& blurred) {
    cv::Mat out(image.size(), image.type());
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* a = image.ptr<uint8_t>(y);
        const uint8_t* b = blurred.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int i = 0; i < image.cols * image.channels(); ++i) o[i] = Saturate(1.5 * a[i] - 0.5 * b[i]);
    }
    return out;
}

// Mirror without repeating the edge pixel (OpenCV's default border).
int Reflect101(int p, int length) {
    if (length == 1) return 0;
    if (p < 0) return -p;
    if (p >= length) return 2 * length - p - 2;
    return p;
}

// Grey of the bytes read in RGB order: the first byte weighs 0.299, the second
// 0.587, the third 0.114, each held in 15 fractional bits (summing to exactly
// 1) with rounding, the precision of OpenCV's 8-bit grey conversion. Any other
// rounding moves some greys by one level, which the Laplacian multiplies.
std::vector<int> Grey(const cv::Mat& image) {
    std::vector<int> grey(image.rows * image.cols);
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* p = image.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x, p += 4)
            grey[y * image.cols + x] = (9798 * p[0] + 19235 * p[1] + 3735 * p[2] + (1 << 14)) >> 15;
    }
    return grey;
}

// Aperture 1: the four neighbours minus four times the centre. Aperture 3:
// the sum of the 3x3 second-derivative Sobel kernels, twice the four corners
// minus eight times the centre.
int Laplacian(const std::vector<int>& g, int width, int height, int x, int y, unsigned thickness) {
    auto at = [&](int dx, int dy) {
        return g[Reflect101(y + dy, height) * width + Reflect101(x + dx, width)];
    };
    if (thickness == 1) return at(0, -1) + at(-1, 0) + at(1, 0) + at(0, 1) - 4 * at(0, 0);
    return 2 * (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) - 8 * at(0, 0);
}

cv::Mat LaplacianWeighting(const cv::Mat& image, double brightness, double contrast, unsigned thickness) {
    const std::vector<int> grey = Grey(image);
    cv::Mat out(image.size(), image.type());
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* p = image.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x, p += 4, o += 4) {
            const int a = std::min(255, std::abs(Laplacian(grey, image.cols, image.rows, x, y, thickness)));
            const double factor = brightness + contrast * a / 255.0;
            for (int c = 0; c < 3; ++c) o[c] = Saturate(p[c] * factor);
            o[3] = Saturate(p[3] * (1.0 + brightness));
        }
    }
    return out;
}

}  // namespace

cv::Mat ReferenceSharpen(const cv::Mat& work, int kind, double brightness, double contrast,
                         unsigned thickness, int edgeWeight) {
    cv::Mat blurred = work.clone();
    if (edgeWeight != 0) cv::GaussianBlur(work, blurred, cv::Size(0, 0), edgeWeight, 0, cv::BORDER_DEFAULT);
    switch (kind) {
        case 1:
            return Sharpen(work, blurred);
        case 2:
            return LaplacianWeighting(work, brightness, contrast, thickness);
        case 3:
            return LaplacianWeighting(blurred, brightness, contrast, thickness);
        case 4:
            return LaplacianWeighting(Sharpen(work, blurred), brightness, contrast, thickness);
        default:
            ADD_FAILURE() << "the reference has no arithmetic for sharpening kind " << kind;
            return cv::Mat();
    }
}

}  // namespace apptest
