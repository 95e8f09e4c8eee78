// The fractal clips of the video window tests.
#pragma once

#include <cstdint>
#include <vector>

#include "support/player_fixture_files.h"
#include "tests/common/support/kyv_io_test_support.h"

namespace playertest {

// A clip of frames frames of 64 x 32 pixels at 25 fps, a key frame every keyInterval, with
// predicted, predicted-without-code and repeated frames between.
// zoom is the coded zoom and the stream's starting level; the levels go up to it (at least 2).
inline FractalVideo WriteClip(const std::wstring& folder, const std::wstring& name, unsigned int frames,
                              unsigned int keyInterval, unsigned int width = 64, unsigned int height = 32,
                              unsigned int zoom = 2) {
    FractalVideoRecipe recipe;
    recipe.stream = SmallStream(width, height, frames, keyInterval);
    recipe.stream.zoom = zoom;
    recipe.stream.blockWidth = 8;
    return WriteFractalVideo(folder, name, recipe);
}

// The folder of a TempClip, made before the clip is written into it and removed after it.
struct TempClipFolder {
    kyvtest::TempFolder folder;
};

// A clip of WriteClip in a temporary folder of its own, which goes with it.
struct TempClip : private TempClipFolder, public FractalVideo {
    TempClip(const std::wstring& name, unsigned int frames, unsigned int keyInterval, unsigned int width = 64,
             unsigned int height = 32, unsigned int zoom = 2)
        : FractalVideo(WriteClip(folder.path(), name, frames, keyInterval, width, height, zoom)) {}
};

}  // namespace playertest

namespace playertest {

// The encoded frames of a clip, in order.
inline std::vector<std::vector<uint8_t>> Samples(const FractalVideo& video) {
    std::vector<std::vector<uint8_t>> samples;
    for (const auto& f : video.frames) samples.emplace_back(f.sample.begin(), f.sample.end());
    return samples;
}

}  // namespace playertest
