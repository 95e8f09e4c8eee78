#include "app/magnifier/CVUpsampler.h"

#include <opencv2/imgproc.hpp>

namespace KYV::shell {

namespace {

bool SharePixels(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && !b.empty() && a.datastart < b.dataend && b.datastart < a.dataend;
}

// 1.5 x image - 0.5 x its Gaussian blur into out. A zero edge weight means no
// blur (OpenCV refuses a zero sigma with an automatic kernel size), which
// leaves the image unchanged.
void BlurAndSharpen(const cv::Mat& image, cv::Mat& out, int edgeWeight) {
    if (edgeWeight == 0) {
        image.copyTo(out);
        return;
    }
    cv::GaussianBlur(image, out, cv::Size(0, 0), edgeWeight, 0, cv::BORDER_DEFAULT);
    cv::addWeighted(image, 1.5, out, -0.5, 0.0, out, image.depth());
}

using Settings = CVUpsampler::SharpeningSettings;

// The Gaussian-blur-and-sharpen result lives in one matrix that keeps its
// buffer from call to call; the destination shares it.
void SharpenGaussian(const cv::Mat& work, cv::Mat& destination, const Settings& s) {
    static cv::Mat sharpennedMat;
    // A caller that hands a previous result back in would otherwise have the
    // blur overwrite the very pixels the weighting still needs.
    if (SharePixels(work, sharpennedMat)) sharpennedMat.release();
    BlurAndSharpen(work, sharpennedMat, s.edgeWeight);
    destination = sharpennedMat;
}

// Colour channels x become x * (brightness + contrast * a / 255), a being the
// 8-bit Laplacian magnitude of the grey image; the fourth channel becomes
// alpha * (1 + brightness). Needs four channels.
void SharpenLaplacian(const cv::Mat& work, cv::Mat& destination, const Settings& s) {
    cv::Mat copy;
    work.copyTo(copy);
    // RGB order on a DIB's blue-green-red bytes: blue weighs 0.299 and red
    // 0.114. The picture users know depends on these weights, so they stay.
    cv::Mat grey;
    cv::cvtColor(copy, grey, cv::COLOR_RGB2GRAY);
    cv::Mat greyF;
    grey.convertTo(greyF, CV_32F, 1, 0);
    cv::Mat laplacian;
    cv::Laplacian(greyF, laplacian, CV_32F, static_cast<int>(s.thickness), 1, 0, cv::BORDER_DEFAULT);
    cv::Mat magnitude;
    cv::convertScaleAbs(laplacian, magnitude, 1, 0);
    cv::Mat weight;
    cv::multiply(magnitude, cv::Scalar::all(s.contrast / 255.0), weight, 1, CV_32F);
    cv::Mat weight4;  // the weight in the colour channels, 1 in the fourth
    cv::cvtColor(weight, weight4, cv::COLOR_GRAY2BGRA);

    cv::Mat p;
    copy.convertTo(p, CV_32F, 1, 0);
    cv::Mat q;
    cv::multiply(p, cv::Scalar::all(s.brightness), q);
    p = p.mul(weight4);
    cv::add(p, q, p, cv::noArray(), CV_32F);
    // The deep copy is no longer needed, so the result reuses its buffer.
    destination = copy;
    p.convertTo(destination, copy.type(), 1, 0);
}

// The blurred image replaces W for the whole weighting.
void SharpenLaplacianOfBlur(const cv::Mat& work, cv::Mat& destination, const Settings& s) {
    cv::Mat blurred;
    if (s.edgeWeight == 0) {
        blurred = work;  // no blur
    } else {
        cv::GaussianBlur(work, blurred, cv::Size(0, 0), s.edgeWeight, 0, cv::BORDER_DEFAULT);
    }
    SharpenLaplacian(blurred, destination, s);
}

void SharpenLaplacianOfSharpened(const cv::Mat& work, cv::Mat& destination, const Settings& s) {
    cv::Mat sharpened;
    BlurAndSharpen(work, sharpened, s.edgeWeight);
    SharpenLaplacian(sharpened, destination, s);
}

// Each menu text underlines a letter of its own, so that a key chooses its item.
constexpr CVUpsampler::SharpeningKind kKinds[] = {
    {CVUpsampler::kNoSharpening, 116, L"&None", false, false, nullptr},
    {CVUpsampler::kGaussianBlurAndSharpen, 117, L"&Gaussian Blur and Sharpen", false, true, &SharpenGaussian},
    {CVUpsampler::kLaplacian, 118, L"&Laplacian", true, false, &SharpenLaplacian},
    {CVUpsampler::kLaplacianWithGaussianBlur, 119, L"Laplacian &With Gaussian Blur", true, true,
     &SharpenLaplacianOfBlur},
    {CVUpsampler::kLaplacianWithGaussianBlurAndSharpen, 120, L"Laplacian With Gaussian Blur and S&harpen",
     true, true, &SharpenLaplacianOfSharpened},
};

constexpr bool RowsInValueOrder() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i].kind != int(i)) return false;
    return true;
}
static_assert(RowsInValueOrder(), "row i of the sharpening kinds is kind i");

}  // namespace

std::span<const CVUpsampler::SharpeningKind> CVUpsampler::SharpeningKinds() { return kKinds; }

const CVUpsampler::SharpeningKind* CVUpsampler::FindSharpeningKind(int kind) {
    return kind >= 0 && size_t(kind) < std::size(kKinds) ? &kKinds[kind] : nullptr;
}

int CVUpsampler::ConvertInterpolation(UP_SAMPLING_METHOD method, bool useGPU) {
    if (useGPU) return cv::INTER_LINEAR;
    switch (method) {
        case kNearestNeighbor:
            return cv::INTER_NEAREST;
        case kLinear:
            return cv::INTER_LINEAR;
        case kCubic:
            return cv::INTER_CUBIC;
        case kArea:
            return cv::INTER_AREA;
        case kLanczos4:
            return cv::INTER_LANCZOS4;
    }
    return cv::INTER_NEAREST;
}

void CVUpsampler::UpSample(cv::Mat& source, cv::Mat& destination, int scale, UP_SAMPLING_METHOD method,
                           bool useGPU, SHARPENING_METHOD sharpening, double brightness, double contrast,
                           unsigned thickness, int edgeWeight) {
    // A region narrower or lower than one magnified pixel is empty: there is
    // nothing to show, and cv::resize would refuse the zero size.
    if (source.empty()) {
        destination.release();
        return;
    }

    const SharpeningKind* row = FindSharpeningKind(sharpening);
    const bool sharpens = row != nullptr && row->sharpen != nullptr;

    // The working image W: the source itself at scale 1, else the resized image.
    cv::Mat work;
    if (scale == 1) {
        if (!sharpens) {
            destination = source;
            return;
        }
        work = source;
    } else {
        const cv::Size size(source.cols * scale, source.rows * scale);
        if (!useGPU) {
            cv::resize(source, destination, size, 0, 0, ConvertInterpolation(method, useGPU));
            if (!sharpens) return;
            work = destination;
        } else {
            cv::resize(source, work, size, 0, 0, cv::INTER_LINEAR);
            if (!sharpens) {
                destination = work;
                return;
            }
        }
    }
    row->sharpen(work, destination, SharpeningSettings{brightness, contrast, thickness, edgeWeight});
}

}  // namespace KYV::shell
