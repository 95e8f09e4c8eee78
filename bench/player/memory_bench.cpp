// The memory of a clip of few, large pictures, and the time its player takes to close.
//
// BM_FewLargePictures opens eight frames of side x side (one group: one decoding worker runs) with
// the program's defaults for this machine and plays them, looping, for a number of seconds. Its
// counters give the process's working set at its largest while playing, over the opening's (MiB),
// the clip's pictures at the output size (eight of 4 bytes a pixel) and one decoder's buffers for
// them, and what the working set held beyond the pictures, in pictures; and the milliseconds the
// closing of the player took (its loader, decoding engine and pictures going).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>

#include "app/prefs/MemorySizing.h"
#include "bench_clips.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"

namespace {

constexpr double kMebibyte = 1048576.0;

void BM_FewLargePictures(benchmark::State& state) {
    const unsigned int side = static_cast<unsigned int>(state.range(0));
    const double seconds = static_cast<double>(state.range(1));
    const playertest::FractalVideo& clip = playbench::FewLargeFrames(side);
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.path);
    p.cache_size_mb = static_cast<unsigned int>(KYV::shell::MachineFrameCacheSizeMB());
    KYV::shell::CalcPerformance(p.buffer_size_mb, p.threads);
    p.loop = true;
    playertest::SharedHost().resize(1920, 1088);
    double peak = 0.0, closing = 0.0, pictureMb = 0.0, frames = 0.0;
    for (auto _ : state) {
        playertest::PlaybackHarness h;
        h.Open(p, true);
        auto& w = h.Window();
        w.Play();
        pictureMb = 4.0 * w.VideoFrameWidth() * w.VideoFrameHeight() / kMebibyte;
        const double opened = static_cast<double>(h.open_working_set);
        double most = 0.0;
        KYV::stopwatch run;
        h.RunUntil(
            [&] {
                most = std::max(most, static_cast<double>(playertest::WorkingSetBytes()) - opened);
                return run.elapsed() >= seconds;
            },
            1LL << 62, static_cast<unsigned long>(seconds * 1000 + 120000));
        frames = static_cast<double>(h.advanced.size());
        KYV::stopwatch close;
        h.Close();
        const double closed = close.elapsed();
        state.SetIterationTime(run.elapsed() + closed);
        peak = std::max(peak, most / kMebibyte);
        closing = std::max(closing, closed);
    }
    state.counters["threads"] = p.threads;
    state.counters["cache_mb"] = p.cache_size_mb;
    state.counters["frames_played"] = frames;
    state.counters["picture_mb"] = pictureMb;
    state.counters["pictures_mb"] = 8.0 * pictureMb;
    state.counters["peak_mb"] = peak;
    state.counters["beyond_pictures"] = pictureMb > 0 ? (peak - 8.0 * pictureMb) / pictureMb : 0.0;
    state.counters["close_ms"] = closing * 1000.0;
    playertest::SharedHost().resize(640, 480);
}

}  // namespace

// Pictures of 16 and 64 MiB: the same memory's make-up as eight of 8192 x 8192 (256 MiB each), on a
// machine shared with other work.
BENCHMARK(BM_FewLargePictures)
    ->ArgNames({"side", "seconds"})
    ->Args({2048, 10})
    ->Args({4096, 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
