#include "frame_costs.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/kyv_time.h"
#include "player/PlaybackLead.h"
#include "player/WindowStatistics.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"

namespace playbench {

namespace {

constexpr double kMebibyte = 1048576.0;
constexpr size_t kBlockBytes = size_t{64} << 20;
constexpr size_t kPageBytes = 4096;
// Frames decoded to write every buffer on the way, then frames timed: a group of the clip each.
constexpr int kWarmFrames = 8;
constexpr int kTimedFrames = 8;

// Seconds to write one byte in every page of the block.
double WritePages(volatile unsigned char* block) {
    KYV::stopwatch watch;
    for (size_t at = 0; at < kBlockBytes; at += kPageBytes) block[at] = static_cast<unsigned char>(block[at] + 1);
    return watch.elapsed();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

FreshMemory MeasureFreshMemory() {
    std::vector<double> first, again;
    for (int i = 0; i < 3; ++i) {
        auto* block = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, kBlockBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (block == nullptr) break;
        first.push_back(WritePages(block));
        again.push_back(WritePages(block));
        VirtualFree(block, 0, MEM_RELEASE);
    }
    FreshMemory fresh;
    if (first.empty()) return fresh;
    fresh.mb = static_cast<double>(kBlockBytes) / kMebibyte;
    fresh.first_ms = Median(first) * 1000.0;
    fresh.again_ms = Median(again) * 1000.0;
    fresh.ms_per_mb = std::max(0.0, fresh.first_ms - fresh.again_ms) / fresh.mb;
    return fresh;
}

FrameWork MeasureFrameWork(const std::wstring& path) {
    FrameWork work;
    playertest::PlaybackHarness h;
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
    p.threads = 1;
    // A file that cannot be opened makes every row that sets its figures beside this one an
    // error, never an end of the whole benchmark program.
    try {
        h.Open(p, true);
    } catch (const std::exception& e) {
        work.error = std::string("the clip did not open: ") + e.what();
        return work;
    } catch (...) {
        work.error = "the clip did not open";
        return work;
    }
    playertest::TestVideoWindow& w = h.Window();
    if (!h.RunUntil([&] { return !h.drawn.empty(); }, 1LL << 62, 60000)) {
        work.error = "no first picture within 60 s of opening";
        return work;
    }
    w.enable_video_frames_loader_thread(false);
    // The first frame is decoded again, its sample kept: the loader read on beyond it, and each
    // frame timed must follow the one its decoder decoded last (a frame of a group decoded onto
    // another picture may not decode at all).
    w.seek_to_video_frame(1, false);
    work.picture_mb = 4.0 * w.VideoFrameWidth() * w.VideoFrameHeight() / kMebibyte;
    HDC dc = GetDC(w);
    double decodeCopy = 0.0, blit = 0.0;
    for (int i = 0; i < kWarmFrames + kTimedFrames; ++i) {
        const unsigned long long due = static_cast<unsigned long long>(i) + 2;
        w.decoding.Fetch(true);
        if (w.fetched_sample->GetNumber() != due) {
            work.error = "frame " + std::to_string(w.fetched_sample->GetNumber()) + " read where frame " +
                         std::to_string(due) + " was due";
            break;
        }
        KYV::stopwatch watch;
        try {
            w.explicit_decode_fetched_video_frame(false);
        } catch (const KYV::frame_decoding_exception& e) {
            work.error = "frame " + std::to_string(e.sample_number()) + " of an undamaged clip did not decode";
            break;
        }
        const double seconds = watch.elapsed();
        w.DrawFrame(dc, &w.current_frame, w.current_frame.frame);
        if (i < kWarmFrames) continue;
        decodeCopy += seconds * 1000.0;
        if (w.statistics->Displayed().frame_blit_time != nullptr) blit += double(*w.statistics->Displayed().frame_blit_time);
    }
    ReleaseDC(w, dc);
    work.decode_copy_ms = decodeCopy / kTimedFrames;
    work.blit_ms = blit / kTimedFrames;
    return work;
}

OpeningLimits LimitsOf(const FreshMemory& fresh, const FrameWork& work, double rate) {
    OpeningLimits limits;
    limits.fresh_mb = 2.0 * work.picture_mb;
    limits.first_frame_ms = 2.0 * (work.total_ms() + limits.fresh_mb * fresh.ms_per_mb);
    limits.cushion_frames = static_cast<int>(std::ceil(KYV::kLeadCushionSeconds * rate));
    limits.motion_ms = 2.0 * limits.cushion_frames * (work.total_ms() + work.picture_mb * fresh.ms_per_mb);
    return limits;
}

std::string Exceeded(std::initializer_list<Limited> figures) {
    std::string text;
    for (const Limited& f : figures) {
        // A figure that is not a number measured nothing: it is told as well.
        if (f.figure <= f.limit) continue;
        char part[160];
        std::snprintf(part, sizeof part, "%s%s %.1f past its limit %.1f", text.empty() ? "" : "; ", f.name, f.figure,
                      f.limit);
        text += part;
    }
    return text;
}

}  // namespace playbench
