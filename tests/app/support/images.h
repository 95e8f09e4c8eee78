#pragma once
// Random pictures for the upsampler tests, seeded so a failure repeats.

#include <opencv2/core.hpp>

#include <cstdint>

namespace apptest {

// 8-bit pixels with the given number of channels, every byte uniform in 0..255.
cv::Mat RandomImage(int width, int height, int channels, uint64_t seed);

// A frame with a random picture and a view of it at (x, y, width, height), as
// the magnifier hands regions in: rows keep the frame's row step.
struct FramedRegion {
    cv::Mat frame;
    cv::Mat region;
};
FramedRegion RandomRegion(int width, int height, int channels, uint64_t seed);

// Largest absolute difference of two matrices of one size and type.
double MaxDifference(const cv::Mat& a, const cv::Mat& b);

}  // namespace apptest
