// Moves in Matroska recordings: Go to Frame to about 10 %, 50 % and 90 % (percent:10/50/90) of a
// 1920x1088 60 fps clip, a key frame every 8th, in the file with its Cues and in the same file cut
// before them (its Cues a Void), at two lengths (600 and 3600 frames: 10 s and a minute). The
// target is the last frame of its group. Each iteration opens each of the four files afresh (not
// timed), stops the loader and times the move alone, on the window's thread, as a user waits on
// it: in the file without Cues the first move reads the clusters' headers up to its target.
//
// Counters: the move's milliseconds in each file (cues_short_ms, nocues_short_ms, cues_long_ms,
// nocues_long_ms), averaged over the iterations. Limits: without Cues within twice the move with
// them, at each length; flat in the clip's length: the long clip's move without Cues within twice
// the short clip's. A figure past its limit ends the benchmark with an error naming it (and the
// figures measured), never with figures.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_clips.h"
#include "common/kyv_time.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"

namespace {

constexpr unsigned int kShortFrames = 600;
constexpr unsigned int kLongFrames = 3600;
constexpr int kGroup = 8;  // the clips' key frame interval

// Seconds of one move to percent of the clip in a window just opened; negative when the move did
// not land on its frame.
double TimedMove(const std::wstring& path, int percent) {
    playertest::PlaybackHarness h;
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
    p.loop = false;
    p.cache_size_mb = 64;
    h.Open(p);
    auto& w = h.Window();
    w.enable_video_frames_loader_thread(false);
    // The last frame of the group the percentage falls in: every move decodes a whole group, so
    // the clips' lengths and the files differ by what finding the group costs alone.
    const int target = std::max(kGroup, w.NumberOfVideoFrames() * percent / 100 / kGroup * kGroup);
    KYV::stopwatch watch;
    w.SeekToVideoFrameHighLevel(target);
    const double seconds = watch.elapsed();
    w.enable_video_frames_loader_thread(false);
    return w.CurrentPhysicalVideoFrame() == target ? seconds : -1.0;
}

void BM_MatroskaMoveWithoutCues(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    const std::wstring* files[4] = {&playbench::Matroska1088p60(kShortFrames, true).path,
                                    &playbench::Matroska1088p60(kShortFrames, false).path,
                                    &playbench::Matroska1088p60(kLongFrames, true).path,
                                    &playbench::Matroska1088p60(kLongFrames, false).path};
    playertest::SharedHost().resize(640, 480);
    double sums[4] = {};
    int done = 0;
    for (auto _ : state) {
        double iteration = 0.0;
        for (int i = 0; i < 4; ++i) {
            const double seconds = TimedMove(*files[i], percent);
            if (seconds < 0.0) {
                state.SkipWithError("a move did not land on its frame");
                return;
            }
            sums[i] += seconds;
            iteration += seconds;
        }
        state.SetIterationTime(iteration);
        ++done;
    }
    if (done == 0) return;
    double ms[4];
    for (int i = 0; i < 4; ++i) ms[i] = sums[i] * 1000.0 / done;
    char text[200];
    const char* failed = nullptr;
    if (ms[1] > 2.0 * ms[0])
        failed = "short clip: without Cues past twice with them";
    else if (ms[3] > 2.0 * ms[2])
        failed = "long clip: without Cues past twice with them";
    else if (ms[3] > 2.0 * ms[1])
        failed = "without Cues: the long clip's move past twice the short clip's";
    if (failed != nullptr) {
        std::snprintf(text, sizeof text, "%s (cues %.0f/%.0f ms, no cues %.0f/%.0f ms, short/long)", failed,
                      ms[0], ms[2], ms[1], ms[3]);
        state.SkipWithError(text);
        return;
    }
    state.counters["cues_short_ms"] = ms[0];
    state.counters["nocues_short_ms"] = ms[1];
    state.counters["cues_long_ms"] = ms[2];
    state.counters["nocues_long_ms"] = ms[3];
}

}  // namespace

BENCHMARK(BM_MatroskaMoveWithoutCues)
    ->ArgNames({"percent"})
    ->Arg(10)
    ->Arg(50)
    ->Arg(90)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
