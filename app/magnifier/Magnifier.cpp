/*
 * Passes a magnification on to CVUpsampler, turning the fractional scale into the whole factor it
 * takes, and supplies the strategy names used in titles.
 */
#include "app/magnifier/Magnifier.h"

#include "common/kyv_geometry.h"

namespace KYV::shell {

KYV::string IMagnifier::Describe() const { return KYV::string(); }

void BasicMagnifier::Perform(cv::Mat& source, cv::Mat& destination, double scale,
                             CVUpsampler::UP_SAMPLING_METHOD method, bool useGPU,
                             CVUpsampler::SHARPENING_METHOD sharpening, double brightness, double contrast,
                             unsigned thickness, int edgeWeight) {
    // Only the scale is changed on the way. One that rounds to 1 skips the resize altogether.
    CVUpsampler::UpSample(source, destination, KYV::round(scale), method, useGPU, sharpening, brightness,
                          contrast, thickness, edgeWeight);
}

KYV::string BasicMagnifier::Describe() const { return KYV::string(L"cubic"); }

}  // namespace KYV::shell
