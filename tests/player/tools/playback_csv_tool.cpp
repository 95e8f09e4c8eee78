// Plays a short generated clip with the statistics shown and logged, then copies the statistics
// log to the given path and prints what was drawn, for the host-side check of the CSV file.
// Usage: playback_csv_tool FOLDER OUTPUT_CSV
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"

using namespace KYV::PlayerNotification;

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: playback_csv_tool FOLDER OUTPUT_CSV\n");
        return 2;
    }
    try {
        const auto video = playertest::WriteClip(argv[1], L"csv, clip", 24, 6, 160, 96, 1);
        playertest::PlaybackHarness h;
        KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = false;
        p.log_statistics = true;
        h.Open(p);
        h.step = 1.0 / 25;
        auto& w = h.Window();
        w.IncludeStatistic(2, KYV::StatisticsDisplay::UpperLeft);
        w.IncludeStatistic(0, KYV::StatisticsDisplay::UpperRight);
        w.ShowStatistics(true);
        w.Play();
        if (!h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; })) {
            std::fprintf(stderr, "the clip did not play to its end\n");
            return 1;
        }
        const std::wstring log = w.StatisticsLogPath();
        std::string frames;
        for (const auto& d : h.drawn)
            frames += (frames.empty() ? "" : ",") + std::to_string(d.frame_number + 1);
        const size_t draws = h.drawn.size();
        h.Close();  // closes the log
        if (log.empty() || !CopyFileW(log.c_str(), argv[2], FALSE)) {
            std::fprintf(stderr, "no statistics log to copy\n");
            return 1;
        }
        DeleteFileW(log.c_str());
        std::printf("{\"draws\": %zu, \"frames\": [%s]}\n", draws, frames.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "failed\n");
    }
    return 1;
}
