// Clips of the damage tests: a fractal video written whole, then damaged in place, with the frames
// whose bytes the damage touched.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/player_fixture_files.h"

namespace playertest {

struct DamagedClip {
    FractalVideo video;           // the clip as written, before the damage
    std::vector<int> lost;        // one-based numbers of the frames whose bytes were touched
    std::vector<size_t> starts;   // where each frame's encoded bytes start in the file
};

// Where each frame's encoded bytes start in the file (they lie in order).
inline std::vector<size_t> FrameStarts(const FractalVideo& video, const std::vector<unsigned char>& bytes) {
    std::vector<size_t> starts;
    auto from = bytes.begin();
    for (const auto& frame : video.frames) {
        auto at = std::search(from, bytes.end(), frame.sample.begin(), frame.sample.end());
        if (at == bytes.end()) throw std::runtime_error("a frame is not in the file");
        starts.push_back(static_cast<size_t>(at - bytes.begin()));
        from = at + static_cast<long long>(frame.sample.size());
    }
    return starts;
}

// Overwrites bytes [from, to) of the clip's file with value and names the frames touched.
inline void DamageBytes(DamagedClip& clip, size_t from, size_t to, unsigned char value) {
    std::vector<unsigned char> bytes = ReadBytes(clip.video.path);
    if (clip.starts.empty()) clip.starts = FrameStarts(clip.video, bytes);
    std::fill(bytes.begin() + static_cast<long long>(from), bytes.begin() + static_cast<long long>(to), value);
    WriteBytes(clip.video.path, bytes);
    clip.lost.clear();
    for (size_t i = 0; i < clip.video.frames.size(); ++i) {
        const size_t begin = clip.starts[i], end = begin + clip.video.frames[i].sample.size();
        if (begin < to && from < end) clip.lost.push_back(static_cast<int>(i) + 1);
    }
}

// A clip of frames frames of 64 x 32 at 25 fps with a key frame every keyInterval.
inline DamagedClip WriteDamageableClip(const std::wstring& folder, Carrier carrier, unsigned frames,
                                       unsigned keyInterval) {
    FractalVideoRecipe recipe;
    recipe.stream = SmallStream(64, 32, frames, keyInterval);
    recipe.carrier = carrier;
    DamagedClip clip;
    clip.video = WriteFractalVideo(folder, L"damaged", recipe);
    clip.starts = FrameStarts(clip.video, ReadBytes(clip.video.path));
    return clip;
}

// The HWO clip with the id of frame's chunk (one-based) damaged: the chunk header sits right
// before the frame's bytes.
inline void DamageChunkId(DamagedClip& clip, int frame) {
    const size_t chunk = clip.starts[static_cast<size_t>(frame - 1)] - 8;
    DamageBytes(clip, chunk, chunk + 4, 'X');
    clip.lost = {frame};
}

}  // namespace playertest
