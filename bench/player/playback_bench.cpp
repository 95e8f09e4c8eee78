// Playing a generated 1920x1088 fractal stream at 60 fps as the shell does (the playback harness of
// the player tests: a parent window, a listener drawing each due frame, the shell's idle loop), with
// the shell's frame cache (768 MiB) and 1, 2 or 4 decoding threads, in real time.
//
// Counters: late frames (drawn two or more frame periods after they fell due, counted from the
// clock's start without the clip's wrap; the start and the draws timed when the window told of
// them), dropped frames (frames due and not drawn: the rate times the seconds played minus the
// frames drawn), the longest stall between two frames, refills after the start, time to the first
// drawn frame and to the start of playback (the clock's first frame), decode frames per second of
// one worker, and where a frame's time goes, averaged over the whole run: decode (statistic 11,
// from the timing record of each frame drawn), copy (18) and blit (38, every draw). The display
// must be 1920x1200 or larger (tools/bench gives it), or the blit of a frame is clipped. Runs of 20
// seconds or more also give the 99th percentile of a clock draw's turn (from the end of the loop's
// wait to the draw) over the first and the last 10 seconds: a machine whose memory slows under
// sustained playback shows a longer tail in the last, and late frames with it. Beside the late
// frames stands how far the wall clock ran ahead of the run's own clock (wall_clock_ahead_ms): a
// virtual machine paused for a snapshot stalls the player for tens of milliseconds and its wall
// clock jumps by seconds when it resumes, so a figure far beyond the few milliseconds a minute that
// time keeping slews by says the run's late frames may be the host's, not the player's. Each late
// frame is told on the standard error with what the UI thread did and waited on since the frame
// before it (the harness's trace of each turn: the waits the window asked for and what they took,
// the look for a message, waits for the player's locks, the window's hand-out of the frame due,
// draws and blits, and the time the thread stood ready to run with no processor to run on, which
// Wine on Linux reads from the system's account of the thread, the messages), and the counters
// late_wait_over_ms, late_draw_ms, late_lock_ms, late_hand_out_ms, late_no_processor_ms and
// late_other_ms sum them by kind (the time without a processor overlaps the others; "other" is
// what none of them took). Then the late frames are counted by the second they came in, beside the
// clock's start and the moment the cache first held all it may (cache_full_ms): late frames of a
// cache that fills while the clock plays come before it. A playback during which the player
// failed is the benchmark's error, not a row of figures. The rows play 60 s at 1, 2, 4 and 8
// threads, and 15 s and 3 s at 4 (to iterate on, and for CI).
//
// BM_Playback1088p60Overlay plays the same way with the statistics overlay shown (every statistic
// in the upper left corner, as a first run of the program lists them), so the cost of drawing it
// shows in the same counters. BM_Playback1088p60Opening times what a user waits for after opening
// the file: each iteration opens it anew and plays until the clock starts; its time is that of
// motion, and the counters give the time to the first drawn frame, to motion, the frames cached
// when the clock started (the lead it waited for), the draws per second while the cache refilled
// before motion and the megabytes the process wrote for the first time before the first frame (its
// working set's growth; means over the iterations). Beside them stand what they are measured against,
// taken in the same run (frame_costs.h): what a MiB written for the first time costs on this machine
// (fresh_ms_per_mb), one frame's decode, copy and blit on memory written before (frame_work_ms), one
// picture's MiB, and the limits: the first frame within twice one frame's work and the fresh memory
// the first frame needs (first_frame_limit_ms), the fresh memory at most two pictures
// (fresh_mb_limit), and motion within twice the work of the clock's cushion of frames, each with its
// picture (motion_limit_ms); a mean past its limit is the benchmark's error, which names the figure
// and the limit. BM_Playback1088p60 gives the first two as well. BM_Playback1088p60OpeningDefaults opens it with
// the program's own defaults for this machine (the frame cache for its memory, a decoding thread
// per processor up to eight, the read-ahead buffer), which it gives as counters too, so a run
// compares the two. BM_Playback1088p60PausedRefill opens the file paused, as with "Pause when
// Opening", and waits for the whole cache: its time is the refill's, and its counters the pictures
// drawn meanwhile, in all and per second (every one the same frame, drawn again for the refill
// animation over it). KYV_BENCH_1088P60_FILE names another 1920x1088 60 fps file that every row
// plays in place of the generated clip (the program measurement sets it to its own sample).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/prefs/MemorySizing.h"
#include "bench_clips.h"
#include "frame_costs.h"
#include "player/PlayerStatistics.h"
#include "support/playback_harness.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"

namespace {

// The file the rows play: the generated clip, or another 1920x1088 60 fps file named by
// KYV_BENCH_1088P60_FILE. The program measurement names its own sample there, so that the
// program's first frame and this benchmark's are first frames of one file.
const std::wstring& ClipPath() {
    static const std::wstring path = [] {
        wchar_t named[MAX_PATH + 1] = {};
        const DWORD n = GetEnvironmentVariableW(L"KYV_BENCH_1088P60_FILE", named, MAX_PATH + 1);
        if (n > 0 && n <= MAX_PATH) return std::wstring(named);
        return playbench::Clip1088p60().path;
    }();
    return path;
}

// A row of a file that is not there reports an error instead of ending the benchmark program
// at its first opening.
bool ClipIsThere(benchmark::State& state) {
    if (GetFileAttributesW(ClipPath().c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    state.SkipWithError("the clip to play is not there (KYV_BENCH_1088P60_FILE)");
    return false;
}

// The clip opened in the harness as the shell opens it, looping, in real time; the frame cache of
// 768 MiB unless the parameters say otherwise.
void OpenClip(playertest::PlaybackHarness& h, int threads,
              KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(ClipPath())) {
    p.loop = true;
    p.threads = threads;
    h.Open(p, true);
}

// The costs the figures are set beside, measured once per run.
const playbench::FreshMemory& FreshMemory() {
    static const playbench::FreshMemory fresh = playbench::MeasureFreshMemory();
    return fresh;
}

const playbench::FrameWork& FrameWork() {
    static const playbench::FrameWork work = [] {
        playertest::SharedHost().resize(1920, 1088);
        return playbench::MeasureFrameWork(ClipPath());
    }();
    return work;
}

void CountCosts(benchmark::State& state) {
    if (!FrameWork().error.empty()) state.SkipWithError(FrameWork().error.c_str());
    state.counters["fresh_ms_per_mb"] = FreshMemory().ms_per_mb;
    state.counters["frame_work_ms"] = FrameWork().total_ms();
}

// What the program opens a file with on this machine by default.
KYV::DovivozEravereWindowCreationParameters ProgramDefaults() {
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(ClipPath());
    p.cache_size_mb = static_cast<unsigned int>(KYV::shell::MachineFrameCacheSizeMB());
    KYV::shell::CalcPerformance(p.buffer_size_mb, p.threads);
    return p;
}

// Every statistic the window has, by name in the upper left corner, shown.
void ShowEveryStatistic(playertest::TestVideoWindow& w) {
    std::vector<KYV::StatisticDescription> descriptions;
    KYV::EnumerateZuzidivUdizevStatistics(descriptions);
    std::stable_sort(descriptions.begin(), descriptions.end());
    w.ExcludeAllStatistics();
    for (const KYV::StatisticDescription& d : descriptions)
        w.IncludeStatistic(d.id, KYV::StatisticsDisplay::UpperLeft);
    w.ShowStatistics(true);
}

constexpr double kTurnWindowSeconds = 10.0;

// The wall clock in seconds: the clock a pause of the whole machine shows, where the monotonic
// clock the run is timed by may not.
double WallSeconds() {
    FILETIME t;
    GetSystemTimePreciseAsFileTime(&t);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<double>(ticks) * 1e-7;
}

// The 99th percentile of the turns drawn from start to end (seconds since the opening), in ms.
double TurnP99Ms(const std::vector<std::pair<double, double>>& turns, double start, double end) {
    std::vector<double> in;
    for (const auto& [at, seconds] : turns)
        if (at >= start && at <= end) in.push_back(seconds);
    if (in.empty()) return 0.0;
    const size_t k = (in.size() - 1) * 99 / 100;
    std::nth_element(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(k), in.end());
    return in[k] * 1000.0;
}

// A late frame, with the turn that drew it and the one that drew the frame before.
struct LateFrame {
    double at;         // when it was drawn, since the opening
    double previous;   // when the frame before it was drawn
    double turn_began, previous_turn_began;
    int lag;           // frame periods behind the clock
};

// What the UI thread did and waited on between the draw before a late frame and its own: one line
// to the standard error when told, and the sums by kind into the totals (ms).
struct LateCauses {
    double wait_over_ms = 0.0;  // waits that took longer than the window asked
    double draw_ms = 0.0;       // draws of due frames (blits included)
    double lock_ms = 0.0;       // the player's locks held by the loader or a worker
    double hand_out_ms = 0.0;   // the window's hand-out of the frames due (GetFrameToDraw)
    double run_delay_ms = 0.0;  // the turns' time ready to run with no processor to run on
    double wait_run_delay_ms = 0.0;  // and the waits' (after the wait's end, before the turn)
    double other_ms = 0.0;      // the rest of the turns' work: peeks, messages, the clock's turn
};

// A machine far too busy for the clip makes thousands: the first are told, all are summed.
constexpr size_t kLateFramesTold = 60;

void TraceLateFrame(const playertest::PlaybackHarness& h, const LateFrame& late, LateCauses& causes, bool tell) {
    double asked = 0.0, waited = 0.0, over = 0.0, work = 0.0, peeks = 0.0, locks = 0.0, draws = 0.0, blits = 0.0;
    double handOuts = 0.0, delays = 0.0, waitDelays = 0.0;
    double longestWait = 0.0, longestAsked = 0.0, longestWork = 0.0;
    int turns = 0, lockWaits = 0;
    std::string messages;
    for (const playertest::PlaybackHarness::TurnTrace& t : h.turn_traces) {
        if (t.began < late.previous_turn_began || t.began > late.turn_began) continue;
        // Of the turn that drew the frame before, only the wait after it.
        if (t.began == late.previous_turn_began && t.began < late.turn_began) {
            if (t.wait_asked_ms >= 0.0) {
                asked += t.wait_asked_ms;
                waited += t.wait_ms;
                over += std::max(0.0, t.wait_ms - t.wait_asked_ms);
                waitDelays += t.wait_run_delay_ms;
                longestWait = t.wait_ms;
                longestAsked = t.wait_asked_ms;
            }
            continue;
        }
        ++turns;
        const double turnWork = (t.ended - t.began) * 1000.0;
        work += turnWork;
        longestWork = std::max(longestWork, turnWork);
        peeks += t.peek_ms;
        locks += t.lock_wait_ms;
        lockWaits += t.lock_waits;
        draws += t.draw_ms;
        blits += t.blit_ms;
        handOuts += t.hand_out_ms;
        delays += t.run_delay_ms;
        if (t.message != 0) {
            char text[16];
            std::snprintf(text, sizeof text, " %04x", t.message);
            messages += text;
        }
        // The wait after the late frame's own turn came after its draw.
        if (t.began < late.turn_began && t.wait_asked_ms >= 0.0) {
            asked += t.wait_asked_ms;
            waited += t.wait_ms;
            over += std::max(0.0, t.wait_ms - t.wait_asked_ms);
            waitDelays += t.wait_run_delay_ms;
            if (t.wait_ms > longestWait) {
                longestWait = t.wait_ms;
                longestAsked = t.wait_asked_ms;
            }
        }
    }
    if (tell)
        std::fprintf(stderr,
                 "  late frame at %.3f s, %d periods behind, %.1f ms after the one before: %d turns; waits "
                 "asked %.1f ms, took %.1f (%.1f over; longest %.1f, asked %.1f); work %.1f ms (longest turn "
                 "%.1f): peeks %.1f, lock waits %.1f (%d), hand-outs %.1f, draws %.1f (blits %.1f), no processor "
                 "%.1f (in waits %.1f); messages:%s\n",
                 late.at, late.lag, (late.at - late.previous) * 1000.0, turns, asked, waited, over, longestWait,
                 longestAsked, work, longestWork, peeks, locks, lockWaits, handOuts, draws, blits, delays, waitDelays,
                 messages.empty() ? " none" : messages.c_str());
    causes.wait_over_ms += over;
    causes.draw_ms += draws;
    causes.lock_ms += locks;
    causes.hand_out_ms += handOuts;
    causes.run_delay_ms += delays;
    causes.wait_run_delay_ms += waitDelays;
    causes.other_ms += std::max(0.0, work - draws - locks - handOuts - delays);
}

void Play(benchmark::State& state, bool overlay) {
    const int threads = static_cast<int>(state.range(0));
    const double seconds = static_cast<double>(state.range(1));
    if (!ClipIsThere(state)) return;
    playertest::SharedHost().resize(1920, 1088);
    for (auto _ : state) {
        playertest::PlaybackHarness h;
        OpenClip(h, threads);
        auto& w = h.Window();
        if (overlay) ShowEveryStatistic(w);
        h.trace_turns = true;
        std::vector<LateFrame> lateFrames;
        double lastTurnBegan = 0.0;
        w.Play();
        KYV::stopwatch run;
        const double wallStart = WallSeconds();
        double playbackStart = -1.0;
        int refills = 0;
        bool refilling = true;
        double cacheFullAt = -1.0;  // when the cache first held all it may after the clock started
        size_t seen = 0;
        // The clock's segments: each end of a refill (7) starts one; frames count from there. The
        // times are those at which the window told of the refill's end and of each frame drawn
        // (since the opening), not those at which the loop looked next.
        double segmentStart = 0.0, lastAdvance = -1.0, longestStall = 0.0, playedSeconds = 0.0;
        int segmentFrames = 0, late = 0, drawnFrames = 0;
        double decodeMs = 0, copyMs = 0;
        int timed = 0;
        // Each clock draw's turn, from the end of the loop's wait to the draw, by when it was
        // drawn: a machine that slows under sustained playback shows it as a longer tail later on.
        std::vector<std::pair<double, double>> turns;
        const double rate = w.PlayerVideoFrameRate();
        h.RunUntil(
            [&] {
                for (; seen < h.timeline.size(); ++seen) {
                    const playertest::PlaybackHarness::Notice& n = h.timeline[seen];
                    if (n.code == 7 && refilling) {
                        refilling = false;
                        if (playbackStart < 0) playbackStart = n.seconds;
                        segmentStart = lastAdvance = n.seconds;
                        lastTurnBegan = n.turn_began;
                        segmentFrames = 0;
                    } else if (n.code == 6 && !refilling) {
                        refilling = true;
                        ++refills;
                        playedSeconds += n.seconds - segmentStart;
                        longestStall = std::max(longestStall, n.seconds - lastAdvance);
                    } else if (n.code == 5 && n.frame >= 0) {
                        ++drawnFrames;
                        // The record of the frame drawn holds its latest decode: summed at each
                        // draw, the means cover the whole run, not the last pass over the clip.
                        const auto& records = w.VideoFrameStatistics();
                        if (n.frame < static_cast<int>(records.size()) &&
                            records[n.frame].decode_start_seconds >= 0) {
                            decodeMs += records[n.frame].decode_ms;
                            copyMs += records[n.frame].copy_ms;
                            ++timed;
                        }
                        if (refilling) continue;
                        // Frames due since the clock started minus frames drawn before, without the
                        // clip's wrap: the lag the frame was drawn at.
                        const int due =
                            static_cast<int>(std::floor(rate * (n.seconds - segmentStart)));
                        if (due - segmentFrames >= 2) {
                            ++late;
                            lateFrames.push_back(
                                {n.seconds, lastAdvance, n.turn_began, lastTurnBegan, due - segmentFrames});
                        }
                        ++segmentFrames;
                        turns.emplace_back(n.seconds, n.seconds - n.turn_began);
                        longestStall = std::max(longestStall, n.seconds - lastAdvance);
                        lastAdvance = n.seconds;
                        lastTurnBegan = n.turn_began;
                    }
                }
                if (cacheFullAt < 0 && playbackStart >= 0 &&
                    w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable())
                    cacheFullAt = h.since_open.elapsed();
                return run.elapsed() >= seconds;
            },
            1LL << 62, static_cast<unsigned long>(seconds * 1000 + 60000));
        const double wallAhead = (WallSeconds() - wallStart) - run.elapsed();
        if (!refilling && playbackStart >= 0) {
            const double end = h.since_open.elapsed();
            playedSeconds += end - segmentStart;
            longestStall = std::max(longestStall, end - lastAdvance);
        }
        const double dueFrames = std::floor(rate * playedSeconds);
        const int dropped = std::max(0, static_cast<int>(dueFrames) - drawnFrames);
        state.counters["late_frames"] = late;
        state.counters["dropped_frames"] = dropped;
        state.counters["refills"] = refills;
        state.counters["first_frame_ms"] = h.first_draw_seconds * 1000.0;
        state.counters["playback_start_ms"] = playbackStart * 1000.0;
        state.counters["cache_full_ms"] = cacheFullAt * 1000.0;
        state.counters["frames_played"] = static_cast<double>(drawnFrames);
        state.counters["decode_fps_per_worker"] = timed > 0 && decodeMs > 0 ? 1000.0 * timed / decodeMs : 0.0;
        state.counters["decode_ms"] = timed > 0 ? decodeMs / timed : 0.0;
        state.counters["copy_ms"] = timed > 0 ? copyMs / timed : 0.0;
        state.counters["blit_ms"] = h.blits > 0 ? h.blit_ms_total / h.blits : 0.0;
        state.counters["longest_stall_ms"] = longestStall * 1000.0;
        if (seconds >= 2 * kTurnWindowSeconds && !turns.empty()) {
            const double first = turns.front().first, last = turns.back().first;
            state.counters["turn_p99_first_10s_ms"] =
                TurnP99Ms(turns, first, first + kTurnWindowSeconds);
            state.counters["turn_p99_last_10s_ms"] = TurnP99Ms(turns, last - kTurnWindowSeconds, last);
        }
        state.counters["wall_clock_ahead_ms"] = wallAhead * 1000.0;
        // Each late frame's account, and the sums by kind over all of them.
        LateCauses causes;
        if (!lateFrames.empty())
            std::fprintf(stderr, "%s, %d threads, %.0f s: %zu late frames%s\n", overlay ? "overlay" : "playing",
                         threads, seconds, lateFrames.size(),
                         lateFrames.size() > kLateFramesTold ? " (the first told)" : "");
        for (size_t i = 0; i < lateFrames.size(); ++i) TraceLateFrame(h, lateFrames[i], causes, i < kLateFramesTold);
        if (!lateFrames.empty()) {
            // When they came, by the second since the opening, beside the cache's first fill.
            std::string bySecond;
            for (size_t i = 0; i < lateFrames.size();) {
                const int second = static_cast<int>(lateFrames[i].at);
                size_t j = i;
                while (j < lateFrames.size() && static_cast<int>(lateFrames[j].at) == second) ++j;
                bySecond += " " + std::to_string(second) + "s:" + std::to_string(j - i);
                i = j;
            }
            std::fprintf(stderr, "  late frames by second:%s (the clock started at %.3f s, the cache was full at %.3f s)\n",
                         bySecond.c_str(), playbackStart, cacheFullAt);
        }
        state.counters["late_wait_over_ms"] = causes.wait_over_ms;
        state.counters["late_draw_ms"] = causes.draw_ms;
        state.counters["late_lock_ms"] = causes.lock_ms;
        state.counters["late_hand_out_ms"] = causes.hand_out_ms;
        state.counters["late_no_processor_ms"] = causes.run_delay_ms + causes.wait_run_delay_ms;
        state.counters["late_other_ms"] = causes.other_ms;
        state.counters["error"] = w.ErrorOccurred() ? 1 : 0;
        state.SetIterationTime(run.elapsed());
        if (w.ErrorOccurred()) {
            // A playback that failed measured nothing: its figures are not reported.
            char text[400];
            const KYV::string& why = w.error_messages[1].empty() ? w.error_messages[0] : w.error_messages[1];
            std::snprintf(text, sizeof text, "the player failed while playing: %ls", why.c_str());
            state.SkipWithError(text);
            break;
        }
    }
    CountCosts(state);
    playertest::SharedHost().resize(640, 480);
}

void BM_Playback1088p60(benchmark::State& state) { Play(state, false); }

void BM_Playback1088p60Overlay(benchmark::State& state) { Play(state, true); }

void Opening(benchmark::State& state, const KYV::DovivozEravereWindowCreationParameters& parameters) {
    if (!ClipIsThere(state)) return;
    // Measured before the openings: they are not to meet the pages it wrote.
    const playbench::FreshMemory& fresh = FreshMemory();
    const playbench::FrameWork& work = FrameWork();
    playertest::SharedHost().resize(1920, 1088);
    double firstFrame = 0.0, motion = 0.0, lead = 0.0, drawRate = 0.0, freshBytes = 0.0;
    int started = 0;
    for (auto _ : state) {
        playertest::PlaybackHarness h;
        OpenClip(h, parameters.threads, parameters);
        h.Window().Play();
        // The first end of a refill after Play is the clock's start.
        bool moving = false;
        size_t seen = 0;
        h.RunUntil(
            [&] {
                for (; seen < h.notifications.size() && !moving; ++seen) moving = h.notifications[seen] == 7;
                return moving;
            },
            1LL << 62, 60000);
        const double opened = h.since_open.elapsed();
        state.SetIterationTime(opened);
        if (!moving || h.first_draw_seconds < 0) {
            state.SkipWithError("no motion within 60 s of opening");
            break;
        }
        firstFrame += h.first_draw_seconds;
        motion += opened;
        lead += h.Window().NumberOfVideoFramesCached();
        drawRate += static_cast<double>(h.drawn.size()) / opened;
        freshBytes += static_cast<double>(h.first_draw_working_set) - static_cast<double>(h.open_working_set);
        ++started;
    }
    const playbench::OpeningLimits limits = playbench::LimitsOf(fresh, work, 60.0);
    if (started > 0) {
        state.counters["first_frame_ms"] = firstFrame * 1000.0 / started;
        state.counters["motion_ms"] = motion * 1000.0 / started;
        state.counters["lead_frames"] = lead / started;
        state.counters["refill_draws_per_s"] = drawRate / started;
        state.counters["fresh_mb_first_frame"] = freshBytes / 1048576.0 / started;
        const std::string past =
            playbench::Exceeded({{"first_frame_ms", firstFrame * 1000.0 / started, limits.first_frame_ms},
                                 {"fresh_mb_first_frame", freshBytes / 1048576.0 / started, limits.fresh_mb},
                                 {"motion_ms", motion * 1000.0 / started, limits.motion_ms}});
        if (!past.empty()) state.SkipWithError(past.c_str());
    }
    state.counters["threads"] = parameters.threads;
    state.counters["cache_mb"] = parameters.cache_size_mb;
    CountCosts(state);
    state.counters["picture_mb"] = work.picture_mb;
    state.counters["fresh_mb_limit"] = limits.fresh_mb;
    state.counters["first_frame_limit_ms"] = limits.first_frame_ms;
    state.counters["motion_limit_ms"] = limits.motion_ms;
    playertest::SharedHost().resize(640, 480);
}

void BM_Playback1088p60PausedRefill(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    if (!ClipIsThere(state)) return;
    playertest::SharedHost().resize(1920, 1088);
    double refill = 0.0, draws = 0.0;
    int filled = 0;
    for (auto _ : state) {
        playertest::PlaybackHarness h;
        OpenClip(h, threads);
        auto& w = h.Window();
        h.RunUntil([&] { return !w.needs_idle_events(); }, 1LL << 62, 60000);
        const double seconds = h.since_open.elapsed();
        state.SetIterationTime(seconds);
        if (w.needs_idle_events()) {
            state.SkipWithError("the cache did not fill within 60 s of opening");
            break;
        }
        refill += seconds;
        draws += static_cast<double>(h.drawn.size());
        ++filled;
    }
    if (filled > 0) {
        state.counters["refill_ms"] = refill * 1000.0 / filled;
        state.counters["refill_draws"] = draws / filled;
        state.counters["refill_draws_per_s"] = draws / refill;
    }
    playertest::SharedHost().resize(640, 480);
}

void BM_Playback1088p60Opening(benchmark::State& state) {
    KYV::DovivozEravereWindowCreationParameters p = playertest::OpenParameters(ClipPath());
    p.threads = static_cast<int>(state.range(0));
    p.cache_size_mb = 768;
    Opening(state, p);
}

void BM_Playback1088p60OpeningDefaults(benchmark::State& state) { Opening(state, ProgramDefaults()); }

// Every run times itself and reports milliseconds, iterations times (three for the openings,
// which are short).
template <int iterations>
void TimedByHand(benchmark::internal::Benchmark* b) {
    b->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Playback1088p60)
    ->ArgNames({"threads", "seconds"})
    ->Args({1, 60})
    ->Args({2, 60})
    ->Args({4, 60})
    ->Args({8, 60})
    ->Args({4, 15})
    ->Args({4, 3})
    ->Apply(TimedByHand<1>);
// Ten seconds: enough passes over the clip to show the overlay's cost in late and dropped frames.
BENCHMARK(BM_Playback1088p60Overlay)->ArgNames({"threads", "seconds"})->Args({4, 10})->Apply(TimedByHand<1>);
BENCHMARK(BM_Playback1088p60Opening)->ArgNames({"threads"})->Arg(1)->Arg(2)->Arg(4)->Apply(TimedByHand<3>);
BENCHMARK(BM_Playback1088p60PausedRefill)->ArgNames({"threads"})->Arg(4)->Apply(TimedByHand<3>);
BENCHMARK(BM_Playback1088p60OpeningDefaults)->Apply(TimedByHand<3>);
