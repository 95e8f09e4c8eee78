#pragma once
// Magnification strategies: the magnifier window holds a pointer to one and
// does not own it.

#include <opencv2/core.hpp>

#include "app/magnifier/CVUpsampler.h"
#include "common/kyv_string.h"

namespace KYV::shell {

class IMagnifier {
public:
    virtual void Perform(cv::Mat& source, cv::Mat& destination, double scale,
                         CVUpsampler::UP_SAMPLING_METHOD method, bool useGPU,
                         CVUpsampler::SHARPENING_METHOD sharpening, double brightness, double contrast,
                         unsigned thickness, int edgeWeight) = 0;
    // A short name for the magnifier's title.
    virtual KYV::string Describe() const;

protected:
    // A strategy is destroyed by whoever made it, never through this interface.
    ~IMagnifier() = default;
};

// Enlarges with CVUpsampler at the scale rounded to a whole number.
class BasicMagnifier : public IMagnifier {
public:
    void Perform(cv::Mat& source, cv::Mat& destination, double scale, CVUpsampler::UP_SAMPLING_METHOD method,
                 bool useGPU, CVUpsampler::SHARPENING_METHOD sharpening, double brightness, double contrast,
                 unsigned thickness, int edgeWeight) override;
    // "cubic" whatever the method: the strategy is not told which one the
    // window uses, and the titles users know read so.
    KYV::string Describe() const override;
};

// One draw's source: a view into the frame, not a copy.
struct MagnificationRequest {
    cv::Mat region;
};

}  // namespace KYV::shell
