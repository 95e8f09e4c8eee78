// The fractal clips of the video window tests.
#pragma once

#include "support/player_fixture_files.h"

namespace playertest {

// A clip of frames frames of 64 x 32 pixels at 25 fps, a key frame every keyInterval, with
// predicted, predicted-without-code and repeated frames between.
inline FractalVideo WriteClip(const std::wstring& folder, const std::wstring& name, unsigned int frames,
                              unsigned int keyInterval, unsigned int width = 64, unsigned int height = 32) {
    FractalVideoSpec spec;
    spec.stream = SmallStream(width, height, frames, keyInterval);
    spec.stream.zoom = 2;
    spec.stream.blockWidth = 8;
    return WriteFractalVideo(folder, name, spec);
}

}  // namespace playertest
