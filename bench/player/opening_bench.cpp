// Openings that a user waits on, as the shell opens a file (the playback harness, real time, the
// program's defaults for this machine: its frame cache, a decoding thread per processor up to
// eight, its read-ahead buffer).
//
// BM_OpeningBesideLoad opens the 1920x1088 60 fps clip (clip:0) or a 3840x2160 30 fps one (clip:1)
// beside a busy thread per processor and plays until the clock starts: its time is that of motion.
// The counters give the time to the first frame and to motion, motion after the first frame, the
// frames cached when the clock started (the lead it waited for) and the busy threads; beside them
// what the same run measures under the same load: one frame's work (one worker's decode and copy
// and the blit, frame_work_ms), what a MiB written for the first time costs, the first frame's
// limit (twice one frame's work and the fresh memory the first frame needs) and motion's limit
// after the first frame: within a second, or as soon as two frames' work allows when one frame
// takes longer (motion_after_first_limit_ms). The figures are the medians of the openings (their
// fastest and slowest beside them: a busy machine spreads them by a tenth of a second and more);
// a median past its limit is the benchmark's error, which names the figure and the limit.
//
// BM_OpeningBesideLoadThreads does the same with 1, 2, 4 and 8 decoding threads, and with a
// 7680x4320 30 fps clip too (clip:2): motion must come no later with more threads than with fewer.
// A row whose every opening moved later after its first frame than every opening of the same clip
// with fewer threads (their spreads apart), its median more than kThreadsLaterMs after theirs, is
// an error that names both: the rows run one after another, and a machine whose load changes
// meanwhile can part two spreads of five by a few tens of milliseconds.
//
// BM_SequenceBesideMatroska opens the same 1000 frames of 320x180 at 25 fps (the sample generator's
// test pattern) as an image sequence
// and as one Matroska file, one after the other in each iteration, and plays each until the clock
// starts. Its counters give, for each carrier, motion after the first frame and the MiB the process
// grew by from the opening to motion (its working set), and the ratio of the sequence's motion to
// Matroska's (goal: within 1.5).
//
// BM_OpenLargePictures opens (without playing) a clip of 16 frames of the sample generator's
// test pattern at a picture size and a thread count, as the shell opens a file: whether it was
// refused (the label gives why), the work and the picture memory the opening's budget was charged
// and allowed (from the line it traces as it ends), the opening's time and the process's peak of
// private memory. The goal: every valid clip opens, 320x180 to 8192x8192, at 1 to 16 threads.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_time.h"
#include "common/kyv_trace.h"
#include "player/DovivozEravereWindowFactory.h"

#include "app/prefs/MemorySizing.h"
#include "bench_clips.h"
#include "cpu_load.h"
#include "frame_costs.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"

namespace {

constexpr unsigned long kMostWaitMs = 60000;
constexpr double kMebibyte = 1048576.0;
// Motion after the first frame may come this late, or after two frames' work when that is longer.
constexpr double kMotionAfterFirstSeconds = 1.0;
// How much later a row with more threads may move (median) before its spread, apart from the
// spread with fewer, is an error.
constexpr double kThreadsLaterSeconds = 0.1;

KYV::DovivozEravereWindowCreationParameters ProgramDefaults(const std::wstring& path) {
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
    p.cache_size_mb = static_cast<unsigned int>(KYV::shell::MachineFrameCacheSizeMB());
    KYV::shell::CalcPerformance(p.buffer_size_mb, p.threads);
    p.loop = true;
    return p;
}

struct Opened {
    bool moving = false;
    double first_frame = 0.0;  // seconds from the opening
    double motion = 0.0;
    int lead = 0;
    double grown_mb = 0.0;  // the working set's growth from the opening to motion
};

// Opens the file in real time, plays it and waits for the clock's start (the first end of a
// refill after Play).
Opened OpenAndPlay(const KYV::DovivozEravereWindowCreationParameters& p) {
    Opened o;
    playertest::PlaybackHarness h;
    h.Open(p, true);
    h.Window().Play();
    size_t seen = 0;
    h.RunUntil(
        [&] {
            for (; seen < h.notifications.size() && !o.moving; ++seen) o.moving = h.notifications[seen] == 7;
            return o.moving;
        },
        1LL << 62, kMostWaitMs);
    o.motion = h.since_open.elapsed();
    o.first_frame = h.first_draw_seconds;
    o.lead = h.Window().NumberOfVideoFramesCached();
    o.grown_mb = (static_cast<double>(playertest::WorkingSetBytes()) - static_cast<double>(h.open_working_set)) /
                 kMebibyte;
    if (o.first_frame < 0) o.moving = false;
    return o;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The fastest and slowest motion after the first frame of each clip and thread count measured
// so far in this run (seconds), for the rows with more threads after them.
struct Spread {
    double fastest = 0.0;
    double median = 0.0;
    double slowest = 0.0;
};
std::map<std::pair<long long, int>, Spread>& MotionSpreads() {
    static std::map<std::pair<long long, int>, Spread> spreads;
    return spreads;
}

// The rows of the clip with fewer threads that moved sooner in every opening than this one did in
// any, and by more than kThreadsLaterSeconds in the median: "motion_after_first_ms 412..530 (median
// 470) at 4 threads, all later than 180..260 (median 220) at 1".
std::string LaterThanFewer(long long clip, int threads, const Spread& mine) {
    std::string later;
    for (const auto& [key, fewer] : MotionSpreads()) {
        if (key.first != clip || key.second >= threads || mine.fastest <= fewer.slowest ||
            mine.median <= fewer.median + kThreadsLaterSeconds)
            continue;
        char text[240];
        std::snprintf(text, sizeof text,
                      "%smotion_after_first_ms %.0f..%.0f (median %.0f) at %d threads, all later than %.0f..%.0f "
                      "(median %.0f) at %d",
                      later.empty() ? "" : "; ", mine.fastest * 1000.0, mine.slowest * 1000.0, mine.median * 1000.0,
                      threads, fewer.fastest * 1000.0, fewer.slowest * 1000.0, fewer.median * 1000.0, key.second);
        later += text;
    }
    return later;
}

// threads: the decoding threads, or 0 for the program's default.
void OpeningBesideLoad(benchmark::State& state, int threads) {
    const playertest::FractalVideo& clip = state.range(0) == 0   ? playbench::Clip1088p60()
                                           : state.range(0) == 1 ? playbench::Clip2160p30()
                                                                 : playbench::Clip4320p30();
    KYV::DovivozEravereWindowCreationParameters p = ProgramDefaults(clip.path);
    if (threads > 0) p.threads = threads;
    playertest::SharedHost().resize(1920, 1088);
    playbench::FreshMemory fresh;
    playbench::FrameWork work;
    unsigned int busy = 0;
    {
        // The limits under the load the openings meet.
        playbench::CpuLoad load;
        busy = load.Threads();
        fresh = playbench::MeasureFreshMemory();
        work = playbench::MeasureFrameWork(clip.path);
    }
    if (!work.error.empty()) {
        state.SkipWithError(work.error.c_str());
        return;
    }
    std::vector<double> firstFrame, motion, after, lead;
    bool moved = true;
    for (auto _ : state) {
        playbench::CpuLoad load;
        const Opened o = OpenAndPlay(p);
        state.SetIterationTime(o.motion);
        if (!o.moving) {
            state.SkipWithError("no motion within 60 s of opening");
            moved = false;
            break;
        }
        firstFrame.push_back(o.first_frame);
        motion.push_back(o.motion);
        after.push_back(o.motion - o.first_frame);
        lead.push_back(o.lead);
    }
    const playbench::OpeningLimits limits = playbench::LimitsOf(fresh, work, 60.0);
    const double motionAfterFirstLimit = std::max(kMotionAfterFirstSeconds * 1000.0, 2.0 * work.total_ms());
    if (moved && !after.empty()) {
        const Spread spread{*std::min_element(after.begin(), after.end()), Median(after),
                            *std::max_element(after.begin(), after.end())};
        state.counters["first_frame_ms"] = Median(firstFrame) * 1000.0;
        state.counters["motion_ms"] = Median(motion) * 1000.0;
        state.counters["motion_after_first_ms"] = Median(after) * 1000.0;
        state.counters["motion_after_first_fastest_ms"] = spread.fastest * 1000.0;
        state.counters["motion_after_first_slowest_ms"] = spread.slowest * 1000.0;
        state.counters["lead_frames"] = Median(lead);
        std::string past = playbench::Exceeded(
            {{"first_frame_ms", Median(firstFrame) * 1000.0, limits.first_frame_ms},
             {"motion_after_first_ms", Median(after) * 1000.0, motionAfterFirstLimit}});
        if (threads > 0) {
            const std::string later = LaterThanFewer(state.range(0), threads, spread);
            if (!later.empty()) past += (past.empty() ? "" : "; ") + later;
            MotionSpreads()[{state.range(0), threads}] = spread;
        }
        if (!past.empty()) state.SkipWithError(past.c_str());
    }
    state.counters["load_threads"] = busy;
    state.counters["threads"] = p.threads;
    state.counters["cache_mb"] = p.cache_size_mb;
    state.counters["fresh_ms_per_mb"] = fresh.ms_per_mb;
    state.counters["frame_work_ms"] = work.total_ms();
    state.counters["first_frame_limit_ms"] = limits.first_frame_ms;
    state.counters["motion_after_first_limit_ms"] = motionAfterFirstLimit;
    playertest::SharedHost().resize(640, 480);
}

void BM_OpeningBesideLoad(benchmark::State& state) { OpeningBesideLoad(state, 0); }

void BM_OpeningBesideLoadThreads(benchmark::State& state) {
    OpeningBesideLoad(state, static_cast<int>(state.range(1)));
}

void BM_SequenceBesideMatroska(benchmark::State& state) {
    const std::wstring& sequence = playbench::SmallClip(playertest::Carrier::XmlSequence);
    const std::wstring& matroska = playbench::SmallClip(playertest::Carrier::Matroska);
    playertest::SharedHost().resize(640, 480);
    double after[2] = {}, grown[2] = {}, lead[2] = {};
    int started = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        bool moved = true;
        const std::wstring* clips[2] = {&matroska, &sequence};
        for (int i = 0; i < 2; ++i) {
            const Opened o = OpenAndPlay(ProgramDefaults(*clips[i]));
            seconds += o.motion;
            moved = moved && o.moving;
            after[i] += o.motion - o.first_frame;
            grown[i] += o.grown_mb;
            lead[i] += o.lead;
        }
        state.SetIterationTime(seconds);
        if (!moved) {
            state.SkipWithError("no motion within 60 s of opening");
            break;
        }
        ++started;
    }
    if (started == 0) return;
    state.counters["mkv_motion_after_first_ms"] = after[0] * 1000.0 / started;
    state.counters["seq_motion_after_first_ms"] = after[1] * 1000.0 / started;
    state.counters["seq_to_mkv_motion"] = after[0] > 0 ? after[1] / after[0] : 0.0;
    state.counters["mkv_grown_mb"] = grown[0] / started;
    state.counters["seq_grown_mb"] = grown[1] / started;
    state.counters["mkv_lead_frames"] = lead[0] / started;
    state.counters["seq_lead_frames"] = lead[1] / started;
}

// The budget line of the last opening: "Opening '...' did N of its M work units and made P of its
// Q units of picture memory".
unsigned long long g_spent = 0, g_allowed = 0, g_pictureMade = 0, g_pictureAllowed = 0;
void read_budget_line(const wchar_t* line) {
    const wchar_t* did = std::wcsstr(line, L"' did ");
    if (std::wcsncmp(line, L"Opening '", 9) != 0 || did == nullptr) return;
    g_pictureMade = g_pictureAllowed = 0;
    std::swscanf(did, L"' did %llu of its %llu work units and made %llu of its %llu units of picture memory",
                 &g_spent, &g_allowed, &g_pictureMade, &g_pictureAllowed);
}

const playertest::FractalVideo& LargeClip(unsigned int width, unsigned int height) {
    static std::map<std::pair<unsigned int, unsigned int>, std::unique_ptr<playertest::FractalVideo>> clips;
    std::unique_ptr<playertest::FractalVideo>& clip = clips[{width, height}];
    if (!clip) {
        // As the sample generator writes it by default: the moving test pattern, blocks of 8 and
        // two zoom levels, the coded size rounded up to the block.
        playertest::FractalVideoRecipe recipe;
        recipe.stream.content = KYV::devkit::ZerovurContent::TestPattern;
        recipe.stream.blockWidth = 8;
        recipe.stream.maxZoom = 2;
        recipe.stream.width = (width + 7) / 8 * 8;
        recipe.stream.height = (height + 7) / 8 * 8;
        recipe.stream.displayWidth = width;
        recipe.stream.displayHeight = height;
        recipe.stream.frameCount = 16;
        recipe.carrier = playertest::Carrier::Matroska;
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        const std::wstring name = L"kyv_large_" + std::to_wstring(width) + L"x" + std::to_wstring(height);
        clip =
            std::make_unique<playertest::FractalVideo>(playertest::WriteFractalVideo(folder, name, recipe));
    }
    return *clip;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

void BM_OpenLargePictures(benchmark::State& state) {
    const playertest::FractalVideo& clip =
        LargeClip(static_cast<unsigned int>(state.range(0)), static_cast<unsigned int>(state.range(1)));
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip.path);
    p.threads = static_cast<int>(state.range(2));
    std::wstring why;
    double seconds = 0;
    const KYV::TraceSink before = KYV::set_trace_sink(&read_budget_line);
    for (auto _ : state) {
        why.clear();
        const KYV::stopwatch watch;
        bool becameImage = false;
        try {
            std::unique_ptr<KYV::DovivozEravereWindow> window(
                KYV::CreateDovivozEravereWindow(p, becameImage));
        } catch (const KYV::exception& e) {
            why = e.describe().c_str();
        }
        seconds += watch.elapsed();
    }
    KYV::set_trace_sink(before);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(clip.path));
    state.counters["refused"] = why.empty() ? 0 : 1;
    state.counters["work_spent"] = static_cast<double>(g_spent);
    state.counters["work_allowed"] = static_cast<double>(g_allowed);
    state.counters["picture_made"] = static_cast<double>(g_pictureMade);
    state.counters["picture_allowed"] = static_cast<double>(g_pictureAllowed);
    state.counters["open_ms"] = seconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["peak_private_MiB"] = static_cast<double>(counters.PeakPagefileUsage) / kMebibyte;
    if (!why.empty()) state.SetLabel(narrow(why));
}

}  // namespace

BENCHMARK(BM_OpenLargePictures)
    ->ArgNames({"width", "height", "threads"})
    ->ArgsProduct({{320}, {180}, {1, 2, 4, 8, 16}})
    ->ArgsProduct({{7680}, {4320}, {1, 2, 4, 8, 16}})
    ->ArgsProduct({{8192}, {8192}, {1, 2, 4, 8, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpeningBesideLoad)
    ->ArgNames({"clip"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpeningBesideLoadThreads)
    ->ArgNames({"clip", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceBesideMatroska)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
