#pragma once
// The upsampler's sharpening worked out pixel by pixel, to check its chain of
// OpenCV calls. The Gaussian blur is OpenCV's own, called here on the same
// working image; everything after it is plain arithmetic.

#include <opencv2/core.hpp>

namespace apptest {

// work is the image the sharpening starts from: the source region at scale 1
// (pass the view itself: the blur reads pixels around it), the enlarged image
// otherwise. Kinds 2 to 4 need four channels.
cv::Mat ReferenceSharpen(const cv::Mat& work, int kind, double brightness, double contrast,
                         unsigned thickness, int edgeWeight);

}  // namespace apptest
