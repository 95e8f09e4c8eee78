// The magnifier's per-frame work: a 400 x 400 region of a 1280 x 720 frame
// enlarged to 200 % with cubic interpolation. Each iteration starts from an
// empty destination, as the magnifier's draws do. BM_CvResizeOnly is the floor
// that the plain path should stay close to.
#include "app/magnifier/CVUpsampler.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

using namespace KYV::shell;

namespace {

struct Frame {
    cv::Mat pixels = cv::Mat(720, 1280, CV_8UC4);
    cv::Mat region;
    Frame() {
        cv::RNG rng(42);
        rng.fill(pixels, cv::RNG::UNIFORM, 0, 256);
        region = pixels(cv::Rect(200, 150, 400, 400));
    }
};

void UpSampleRegion(benchmark::State& state, CVUpsampler::SHARPENING_METHOD sharpening) {
    Frame f;
    for (auto _ : state) {
        cv::Mat dst;
        CVUpsampler::UpSample(f.region, dst, 2, CVUpsampler::kCubic, false, sharpening, 0.95, 1.05, 1, 3);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * 800 * 800);
}

void BM_UpSampleNoSharpen(benchmark::State& state) { UpSampleRegion(state, CVUpsampler::kNoSharpening); }

void BM_CvResizeOnly(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        cv::Mat dst;
        cv::resize(f.region, dst, cv::Size(800, 800), 0, 0, cv::INTER_CUBIC);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * 800 * 800);
}

void BM_UpSampleLaplacian(benchmark::State& state) { UpSampleRegion(state, CVUpsampler::kLaplacian); }

BENCHMARK(BM_UpSampleNoSharpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CvResizeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpSampleLaplacian)->Unit(benchmark::kMicrosecond);

}  // namespace
