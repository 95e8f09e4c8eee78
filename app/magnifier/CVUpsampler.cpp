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

// The Gaussian-blur-and-sharpen result lives in one matrix that keeps its
// buffer from call to call; the destination shares it.
void GaussianSharpen(const cv::Mat& work, cv::Mat& destination, int edgeWeight) {
    static cv::Mat sharpennedMat;
    // A caller that hands a previous result back in would otherwise have the
    // blur overwrite the very pixels the weighting still needs.
    if (SharePixels(work, sharpennedMat)) sharpennedMat.release();
    BlurAndSharpen(work, sharpennedMat, edgeWeight);
    destination = sharpennedMat;
}

// Colour channels x become x * (brightness + contrast * a / 255), a being the
// 8-bit Laplacian magnitude of the grey image; the fourth channel becomes
// alpha * (1 + brightness). Needs four channels.
void LaplacianWeighting(const cv::Mat& work, cv::Mat& destination, double brightness, double contrast,
                        unsigned thickness) {
    cv::Mat copy;
    work.copyTo(copy);
    // RGB order on a DIB's blue-green-red bytes: blue weighs 0.299 and red
    // 0.114. The picture users know depends on these weights, so they stay.
    cv::Mat grey;
    cv::cvtColor(copy, grey, cv::COLOR_RGB2GRAY);
    cv::Mat greyF;
    grey.convertTo(greyF, CV_32F, 1, 0);
    cv::Mat laplacian;
    cv::Laplacian(greyF, laplacian, CV_32F, static_cast<int>(thickness), 1, 0, cv::BORDER_DEFAULT);
    cv::Mat magnitude;
    cv::convertScaleAbs(laplacian, magnitude, 1, 0);
    cv::Mat weight;
    cv::multiply(magnitude, cv::Scalar::all(contrast / 255.0), weight, 1, CV_32F);
    cv::Mat weight4;  // the weight in the colour channels, 1 in the fourth
    cv::cvtColor(weight, weight4, cv::COLOR_GRAY2BGRA);

    cv::Mat p;
    copy.convertTo(p, CV_32F, 1, 0);
    cv::Mat q;
    cv::multiply(p, cv::Scalar::all(brightness), q);
    p = p.mul(weight4);
    cv::add(p, q, p, cv::noArray(), CV_32F);
    // The deep copy is no longer needed, so the result reuses its buffer.
    destination = copy;
    p.convertTo(destination, copy.type(), 1, 0);
}

}  // namespace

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

    // The working image W: the source itself at scale 1, else the resized image.
    cv::Mat work;
    if (scale == 1) {
        if (sharpening == kNoSharpening) {
            destination = source;
            return;
        }
        work = source;
    } else {
        const cv::Size size(source.cols * scale, source.rows * scale);
        if (!useGPU) {
            cv::resize(source, destination, size, 0, 0, ConvertInterpolation(method, useGPU));
            if (sharpening == kNoSharpening) return;
            work = destination;
        } else {
            cv::resize(source, work, size, 0, 0, cv::INTER_LINEAR);
            if (sharpening == kNoSharpening) {
                destination = work;
                return;
            }
        }
    }

    switch (sharpening) {
        case kGaussianBlurAndSharpen:
            GaussianSharpen(work, destination, edgeWeight);
            return;
        case kLaplacian:
            LaplacianWeighting(work, destination, brightness, contrast, thickness);
            return;
        case kLaplacianWithGaussianBlur: {
            // The blurred image replaces W for the whole weighting.
            cv::Mat blurred;
            if (edgeWeight == 0) {
                blurred = work;  // no blur
            } else {
                cv::GaussianBlur(work, blurred, cv::Size(0, 0), edgeWeight, 0, cv::BORDER_DEFAULT);
            }
            LaplacianWeighting(blurred, destination, brightness, contrast, thickness);
            return;
        }
        case kLaplacianWithGaussianBlurAndSharpen: {
            cv::Mat sharpened;
            BlurAndSharpen(work, sharpened, edgeWeight);
            LaplacianWeighting(sharpened, destination, brightness, contrast, thickness);
            return;
        }
        default:
            // No kind beyond these exists; such a value leaves W unsharpened.
            destination = work;
            return;
    }
}

}  // namespace KYV::shell
