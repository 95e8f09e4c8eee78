// The time from the open to the first picture of a small clip with no side files and with side
// files of many entries beside it (a subtitle file and a narration file of the same count, paired),
// as the shell opens a file (the playback harness, real time). Counters: the time to the first
// picture, the time the open itself took (the window's Create, which returns before the first
// picture), and the time until the side files' lists were in the window.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "common/kyv_reader_work.h"
#include "player/DovivozEravere.h"
#include "player/SideFile.h"
#include "player/SideFileReading.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"

namespace {

constexpr unsigned long kMostWaitMs = 60000;

// A side file's times stay within a day: an entry at 24:00:00 or later refuses the whole file.
constexpr long kDayMs = 24L * 3600 * 1000;

// count entries two seconds apart (closer when that many would reach past a day, so that every
// entry is valid), each lasting half its spacing.
std::string side_file_text(long count) {
    const long spacing = count > 0 ? std::min(2000L, (kDayMs - 1) / count) : 2000L;
    std::string text;
    char entry[160];
    const auto stamp = [](char* out, long ms) {
        std::snprintf(out, 16, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    };
    for (long i = 0; i < count; ++i) {
        char from[16], to[16];
        stamp(from, spacing * i);
        stamp(to, spacing * i + spacing / 2);
        std::snprintf(entry, sizeof entry, "%ld\r\n%s --> %s\r\nentry %ld of the side file\r\n\r\n", i + 1, from, to,
                      i + 1);
        text += entry;
    }
    return text;
}

void write_file(const std::wstring& path, const std::string& text) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Why the window's side lists are not the two files' entries (empty when they are).
std::string side_files_not_in(playertest::TestVideoWindow& w, long entries) {
    if (!w.SideListsTakenIn()) return "the side files' lists were not in within 60 s of opening";
    if (entries == 0) return std::string();
    for (KYV::SideFile* file : {&w.GetSubtitleFile(), &w.GetNarrationFile()}) {
        if (file->origin() == KYV::SideFile::Origin::kRead) continue;
        char text[400];
        std::snprintf(text, sizeof text, "a side file was not loaded: %ls",
                      file->origin() == KYV::SideFile::Origin::kFailed ? file->error().c_str() : L"not found");
        return text;
    }
    return std::string();
}

void BM_FirstPictureWithSideFiles(benchmark::State& state) {
    const long entries = static_cast<long>(state.range(0));
    const playertest::TempClip clip(L"sides", 50, 5, 320, 192, 1);
    if (entries > 0) {
        const std::string text = side_file_text(entries);
        write_file(KYV::SideFilePath(clip.path, L"srt"), text);
        write_file(KYV::SideFilePath(clip.path, L"narration"), text);
    }
    playertest::SharedHost().resize(640, 480);
    double first = 0.0, create = 0.0, lists = 0.0;
    int opened = 0;
    for (auto _ : state) {
        playertest::PlaybackHarness h;
        KYV::stopwatch watch;
        h.Open(playertest::OpenParameters(clip.path), true);
        const double created = watch.elapsed();
        h.RunUntil([&] { return h.first_draw_seconds >= 0; }, 1LL << 62, kMostWaitMs);
        if (h.first_draw_seconds < 0) {
            state.SkipWithError("no first picture within 60 s of opening");
            break;
        }
        h.RunUntil([&] { return h.Window().SideListsTakenIn(); }, 1LL << 62, kMostWaitMs);
        const double in = h.since_open.elapsed();
        // A figure of lists that did not come in, or came in without the files, measures nothing.
        if (const std::string why = side_files_not_in(h.Window(), entries); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(h.first_draw_seconds);
        first += h.first_draw_seconds;
        create += created;
        lists += in;
        ++opened;
    }
    if (opened == 0) return;
    state.counters["first_picture_ms"] = first * 1000.0 / opened;
    state.counters["open_ms"] = create * 1000.0 / opened;
    state.counters["lists_in_ms"] = lists * 1000.0 / opened;
}

// The watch of a reading under way: it notes when the work has reached a point.
struct ReachedWatch {
    static inline std::atomic<uint64_t> units{0};
    static inline std::atomic<uint64_t> point{UINT64_MAX};
    static inline std::atomic<bool> reached{false};
    static void Watch(uint64_t n) {
        if (units.fetch_add(n, std::memory_order_relaxed) + n >= point.load(std::memory_order_relaxed))
            reached.store(true, std::memory_order_release);
    }
};

// The time from a stop to the end of a reading of large side files (a subtitle and a narration
// file of the same entries beside a video), stopped at a tenth, two tenths ... nine tenths of the
// work of a whole reading (625,000 entries: 45.7 MB each): what a close, an exit or a new open
// waits for. Counters: the longest and the mean wait, and the whole reading's time.
void BM_SideFileStop(benchmark::State& state) {
    const long entries = static_cast<long>(state.range(0));
    const playertest::TempClip clip(L"stops", 50, 5, 320, 192, 1);
    const std::string text = side_file_text(entries);
    write_file(KYV::SideFilePath(clip.path, L"srt"), text);
    write_file(KYV::SideFilePath(clip.path, L"narration"), text);
    // A whole reading, for its work.
    KYV::SetReaderWorkWatch(&ReachedWatch::Watch);
    ReachedWatch::units = 0;
    ReachedWatch::point = UINT64_MAX;
    KYV::stopwatch whole;
    {
        KYV::SideFileReading reading(clip.path, [] {});
        reading.Take();
    }
    const double wholeSeconds = whole.elapsed();
    const uint64_t total = ReachedWatch::units;
    double longest = 0.0, sum = 0.0;
    int stops = 0;
    for (auto _ : state) {
        for (int tenth = 1; tenth <= 9; ++tenth) {
            ReachedWatch::units = 0;
            ReachedWatch::reached = false;
            ReachedWatch::point = total * tenth / 10;
            auto reading = std::make_unique<KYV::SideFileReading>(clip.path, [] {});
            while (!ReachedWatch::reached.load(std::memory_order_acquire) && !reading->Done()) Sleep(1);
            KYV::stopwatch watch;
            reading.reset();
            const double waited = watch.elapsed();
            longest = std::max(longest, waited);
            sum += waited;
            ++stops;
        }
        state.SetIterationTime(longest);
    }
    KYV::SetReaderWorkWatch(nullptr);
    if (stops == 0) return;
    state.counters["stop_to_end_longest_ms"] = longest * 1000.0;
    state.counters["stop_to_end_mean_ms"] = sum * 1000.0 / stops;
    state.counters["whole_reading_ms"] = wholeSeconds * 1000.0;
    state.counters["file_mb"] = static_cast<double>(text.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_SideFileStop)
    ->ArgNames({"entries"})
    ->Arg(625000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstPictureWithSideFiles)
    ->ArgNames({"entries"})
    ->Arg(0)
    ->Arg(12500)
    ->Arg(50000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
