/*
 * Generates the video files that playback benchmarks run on and hands out references to what was
 * written. Each clip is made on its first request, in one folder under the user's temporary
 * directory, and kept in function-local statics, so later calls in the same process reuse it. The
 * first call therefore bears the whole cost of generation and belongs outside timed code. The
 * large clips share one stream recipe, while the small one comes from the sample generator.
 */
#include "bench_clips.h"

#include "devkit/media/SampleVideo.h"

#include <windows.h>

#include <map>
#include <utility>
#include <string>

namespace playbench {

namespace {

// GetTempPathW ends its path with a backslash, so the folder name is appended directly.
// CreateDirectoryW fails when the folder already exists, and the path is returned either way.
std::wstring BenchFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    std::wstring dir = std::wstring(folder) + L"kyv_playback_bench";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// The groups of the tests' streams, which the legacy carrier's key frames keep as they are, in
// larger blocks at a finer quantisation.
playertest::FractalVideoRecipe Recipe(unsigned int width, unsigned int height, unsigned int frames,
                                      unsigned int rate) {
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(width, height, frames, 8);
    // A reference into the recipe: these settings must follow the assignment of recipe.stream,
    // which would overwrite them.
    KYV::devkit::ZerovurStreamOptions& o = recipe.stream;
    o.blockWidth = 16;
    o.qbits = 8;
    o.seed = 20240;
    o.rate = KYV::Ratio<unsigned int>(rate, 1);
    return recipe;
}

constexpr unsigned int kSmallFrames = 1000;

}  // namespace

const playertest::FractalVideo& Clip1088p60() {
    static const playertest::FractalVideo clip =
        playertest::WriteFractalVideo(BenchFolder(), L"bench1088p60", Recipe(1920, 1088, 120, 60));
    return clip;
}

const playertest::FractalVideo& Clip2160p30() {
    static const playertest::FractalVideo clip =
        playertest::WriteFractalVideo(BenchFolder(), L"bench2160p30", Recipe(3840, 2160, 60, 30));
    return clip;
}

// 40 frames at 30 a second play for about 1.3 s, against 2 s for the two smaller sizes above.
const playertest::FractalVideo& Clip4320p30() {
    static const playertest::FractalVideo clip =
        playertest::WriteFractalVideo(BenchFolder(), L"bench4320p30", Recipe(7680, 4320, 40, 30));
    return clip;
}

const std::wstring& SmallClip(playertest::Carrier carrier) {
    // The sample generator's moving test pattern, as the program's users make it: coded at 320 x
    // 184 (the displayed 180 rounded up to the largest block), a key frame every 30.
    auto write = [](KYV::devkit::SampleContainer container, const wchar_t* name) {
        KYV::devkit::SampleVideoOptions o = KYV::devkit::DefaultSampleVideoOptions();
        o.container = container;
        o.path = (BenchFolder() + L"\\" + name).c_str();
        o.stream.frameCount = kSmallFrames;
        o.stream.width = 320;
        o.stream.height = 184;
        o.stream.displayWidth = 320;
        o.stream.displayHeight = 180;
        o.stream.rate = KYV::Ratio<unsigned int>(25, 1);
        const std::vector<KYV::string> written = KYV::devkit::WriteSampleVideo(o);
        return std::wstring(written.front().c_str());
    };
    // Both files are written on the first call, whichever carrier it asks for; each holds 1000
    // frames at 25 a second, or 40 s.
    static const std::wstring sequence = write(KYV::devkit::SampleContainer::XmlSequence, L"bench180.xml");
    static const std::wstring matroska = write(KYV::devkit::SampleContainer::Matroska, L"bench180.mkv");
    return carrier == playertest::Carrier::Matroska ? matroska : sequence;
}

// A miss stores both variants, so asking for (600, true) and then (600, false) generates once.
// Returned references stay valid as clips are added, because std::map doesn't move its elements.
const playertest::FractalVideo& Matroska1088p60(unsigned int frames, bool cues) {
    static std::map<std::pair<unsigned int, bool>, playertest::FractalVideo> clips;
    auto found = clips.find({frames, cues});
    if (found != clips.end()) return found->second;
    // The frames are made once and written in both files.
    playertest::FractalVideoRecipe recipe = Recipe(1920, 1088, frames, 60);
    recipe.carrier = playertest::Carrier::Matroska;
    const std::wstring name = L"bench_moves_" + std::to_wstring(frames);
    recipe.cues = true;
    const playertest::FractalVideo withCues =
        playertest::WriteFractalVideo(BenchFolder(), name + L"_cues.mkv", recipe);
    recipe.cues = false;
    playertest::FractalVideo withoutCues =
        playertest::WriteFractalVideo(BenchFolder(), name + L"_nocues.mkv", recipe, withCues.frames);
    // The moves need the files only: the frames (hundreds of MiB for a long clip) go.
    withoutCues.frames.clear();
    clips.emplace(std::make_pair(frames, false), std::move(withoutCues));
    // withCues is const, so its frames are dropped from a copy; the second write above still
    // needed them.
    playertest::FractalVideo kept = withCues;
    kept.frames.clear();
    clips.emplace(std::make_pair(frames, true), std::move(kept));
    return clips.at({frames, cues});
}

// Holds one square clip per side length, 8 frames at 25 a second (0.32 s), with its frames left in
// memory.
const playertest::FractalVideo& FewLargeFrames(unsigned int side) {
    static std::map<unsigned int, playertest::FractalVideo> clips;
    auto found = clips.find(side);
    if (found == clips.end()) {
        const std::wstring name = L"bench_few_" + std::to_wstring(side);
        found = clips.emplace(side, playertest::WriteFractalVideo(BenchFolder(), name, Recipe(side, side, 8, 25))).first;
    }
    return found->second;
}

}  // namespace playbench
