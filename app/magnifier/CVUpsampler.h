#pragma once
// Enlarging a region of a frame by a whole-number factor, then optionally
// sharpening it. Images are 8-bit matrices in DIB channel order (blue, green,
// red, fourth byte); the sharpening kinds that use the Laplacian need four
// channels.

#include <opencv2/core.hpp>

#include <span>

namespace KYV::shell {

class CVUpsampler {
public:
    // Values are fixed: the magnifier's menu commands map onto them.
    enum UP_SAMPLING_METHOD : int {
        kNearestNeighbor = 0,
        kLinear = 1,
        kCubic = 2,
        kArea = 3,
        kLanczos4 = 4,
    };
    // Values are fixed too; everything else about a kind is its row of SharpeningKinds().
    enum SHARPENING_METHOD : int {
        kNoSharpening = 0,
        kGaussianBlurAndSharpen = 1,
        kLaplacian = 2,
        kLaplacianWithGaussianBlur = 3,
        kLaplacianWithGaussianBlurAndSharpen = 4,
    };

    // The values the sharpening kinds take: brightness and contrast weigh the Laplacian, whose
    // aperture is the thickness; the edge weight is the Gaussian blur's sigma (0: no blur).
    struct SharpeningSettings {
        double brightness;
        double contrast;
        unsigned thickness;
        int edgeWeight;
    };
    // One sharpening kind.
    struct SharpeningKind {
        SHARPENING_METHOD kind;
        unsigned int command;         // the magnifier's menu command that chooses it
        const wchar_t* menuText;      // its item in the magnifier's "Sharpen" menu
        bool takesLaplacianSettings;  // brightness, contrast and thickness
        bool takesEdgeWeight;
        // From the working image (the region at scale 1, else enlarged) into destination, which may
        // share its pixels with the work or with the kind's own working matrix. Null: no sharpening.
        void (*sharpen)(const cv::Mat& work, cv::Mat& destination, const SharpeningSettings& settings);
    };
    // Every kind, one row each, in the order of their values (row i is kind i), which is the
    // magnifier's menu order.
    static std::span<const SharpeningKind> SharpeningKinds();
    // The row of the kind; null for a value without one.
    static const SharpeningKind* FindSharpeningKind(int kind);

    CVUpsampler() = delete;
    virtual ~CVUpsampler() = default;

    // Fills destination with source enlarged scale times and sharpened by the
    // given kind; never writes into source's pixels. The result may share its
    // pixels with the source (scale 1, no sharpening) or with one process-wide
    // working matrix (Gaussian blur and sharpen): copy it out before the next
    // call and before the source goes away. Not re-entrant; UI thread only.
    // An empty source gives an empty destination; a kind without a row
    // sharpens nothing. An edge weight of 0 means no blur. OpenCV's exceptions
    // (a Laplacian aperture it refuses, a three-channel image with the
    // Laplacian kinds) pass through.
    static void UpSample(cv::Mat& source, cv::Mat& destination, int scale, UP_SAMPLING_METHOD method,
                         bool useGPU, SHARPENING_METHOD sharpening, double brightness, double contrast,
                         unsigned thickness, int edgeWeight);

    // The OpenCV interpolation flag: linear whenever the GPU flag is set (no
    // other device is addressed), nearest neighbour for values outside 0 to 4.
    static int ConvertInterpolation(UP_SAMPLING_METHOD method, bool useGPU);
};

}  // namespace KYV::shell
