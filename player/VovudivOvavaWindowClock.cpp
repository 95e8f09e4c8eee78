// The playback clock: one turn per idle call of the UI thread. It raises errors recorded by the
// loader, waits while the cache refills, works out from a stopwatch and the player frame rate which
// frame is due, announces it (kFrameDue, on which the shell draws the cache's oldest frame) and
// retires it (kFrameAdvanced) so the loader can refill the slot: the tail is the next frame to
// draw. The frame on screen is kept apart from the cache, and a pause keeps it current. Between
// turns the shell's loop may wait as long as IdleWaitSeconds says: nothing is due before then
// that the loader would not announce through the wake event.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "player/VovudivOvavaWindow.h"
#include "player/WindowStatistics.h"

namespace KYV {

namespace {
// Below this rate the on-screen controls are redrawn between frames while they are in use.
constexpr double kSlowFrameRate = 14.0;
constexpr double kControlsRedrawSeconds = 1.0 / 30.0;
// While the sound holds a due frame back, the clock looks again this soon.
constexpr double kAudioGateRecheckSeconds = 0.005;
constexpr double kNoTurnWanted = std::numeric_limits<double>::infinity();

// Sets a flag for its lifetime.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};
}  // namespace

int VovudivOvavaWindow::NumberOfVideoFramesLeft() const {
    return loop_playback ? INT_MAX : NumberOfVideoFrames() - current_logical_frame;
}

bool VovudivOvavaWindow::needs_idle_events() const {
    // At the end of the clip one more turn ends a refill, which has nothing left to wait for.
    if (!HasVideoFramesLeftToDraw() && (paused || end_reported)) return refilling;
    return !paused || refilling;
}

bool VovudivOvavaWindow::HasVideoFramesLeftToDraw() const {
    // Frames after the current one that cannot be shown are no frames left.
    return loop_playback || (current_logical_frame < NumberOfVideoFrames() &&
                             content.account.NearestShowable(current_logical_frame + 1, 1) != 0);
}

int VovudivOvavaWindow::shown_up_to() const {
    // The frames between the current one and the next one cached were passed over (lost, or not
    // decodable): the next one is due at its own time, not right after the current one.
    if (NumberOfVideoFramesCached() == 0) return current_logical_frame;
    const int before = frame_cache.OldestFrame().frame_number;
    // A tail that holds the frame on screen (a layout's first frame) is drawn at the next frame's time.
    return before + 1 == current_logical_frame ? current_logical_frame : before;
}

void VovudivOvavaWindow::SetPlayerVideoFrameRate(double rate) {
    player_frame_rate = rate;
    record(DovivozEravereStatRecorder::kFrameRate, rate);
    reset_clock(current_logical_frame);
}

void VovudivOvavaWindow::reset_clock(int frame) {
    trace(L"Player clock reset to frame %d\n", frame);
    current_logical_frame = frame;
    clock.Reset(frame);
    if (content.audio != nullptr) {
        content.audio->Pause();
        trace(L"Audio stream told to pause\n");
    }
}

FrameClock::Clip VovudivOvavaWindow::clock_clip() const {
    return FrameClock::Clip{NumberOfVideoFrames(), loop_playback, player_frame_rate};
}

long long VovudivOvavaWindow::clock_sum() {
    if (clock.Start()) {
        take_side_audio();
        Time position;
        content.SeekAuxiliaryStreams(normalized_position_to_time(CurrentNormalizedPosition(), position));
        if (IsNarrationAudioAvailable()) CancelSpeech();
    }
    return clock.Count(clock_clip());
}

long long VovudivOvavaWindow::due_lag(long long sum) const {
    return clock.DueLag(clock_clip(), sum, shown_up_to(), current_logical_frame);
}

int VovudivOvavaWindow::next_video_frame_to_draw() { return FrameClock::FrameAt(clock_clip(), clock_sum()); }

double VovudivOvavaWindow::IdleWaitSeconds() const {
    if (!needs_idle_events()) return kNoTurnWanted;
    // Something only a turn tells or starts: an error, a clip found shorter, its end, the clock's
    // start, a cache run dry.
    if (m_hWnd == nullptr || ErrorOccurred() || NumberOfVideoFrames() != frames_told ||
        !HasVideoFramesLeftToDraw() || (!refilling && !paused && !clock.Started()))
        return 0.0;
    const int cached = NumberOfVideoFramesCached();
    if (refilling) {
        // Only the loader changes what the refill waits for; with a frame to show, the animation
        // over it steps on.
        if (cached == 0) return kNoTurnWanted;
        const double next = (animation_step() + 0.5) / WaitingGraphic::kStepsPerSecond;
        return std::max(0.0, next - animation_clock.elapsed());
    }
    // Playing at the loader's supply on a dry cache, the loader's wake event says a frame came.
    if (cached == 0 && !passes.ReachedEnd()) return clock.Starved() ? kNoTurnWanted : 0.0;
    if (audio_gate_waiting) return kAudioGateRecheckSeconds;
    double wait = clock.UntilDue(clock_clip(), shown_up_to(), current_logical_frame);
    if (wait <= 0.0) return 0.0;  // a frame is due
    if (player_frame_rate < kSlowFrameRate && controls_in_use())
        wait = std::min(wait, last_blit_time + kControlsRedrawSeconds - play_stopwatch.elapsed());
    return std::max(0.0, wait);
}

long long VovudivOvavaWindow::animation_step() const {
    // The step changes half way between two of the graphic's whole steps, as its own rounding does.
    return static_cast<long long>(
        std::floor(animation_clock.elapsed() * WaitingGraphic::kStepsPerSecond + 0.5));
}

VovudivOvavaWindow::RefillRedraw VovudivOvavaWindow::refill_redraw_due() {
    {
        // The redraw shows what a draw outside the clock's shows: nothing new while playing (the
        // frame on screen), the window's own frame while paused.
        resource_lock lock(frame_cache.Mutex());
        if (!frame_on_screen()) return RefillRedraw::Picture;
        if (paused && current_frame.frame.exists() && !shown_frame_is_current()) return RefillRedraw::Picture;
    }
    // A picture drawn without the animation (the clock's last frame) gets it over all of it.
    if (animation_step_drawn < 0) return RefillRedraw::Picture;
    return animation_step() != animation_step_drawn ? RefillRedraw::Animation : RefillRedraw::Nothing;
}

bool VovudivOvavaWindow::plays_at_supply() const {
    return clock.PlaysAtSupply(clock_clip(), loader.Running(), measured_frame_supply_rate());
}

bool VovudivOvavaWindow::controls_in_use() const {
    if (controls_auto_hide && input_idle.elapsed() < kDurationControlsVisibleDuringIdle) return true;
    if (drawn_controls.control_being_tracked()) return true;
    HWND capture = GetCapture();
    return capture != nullptr && capture == GetParent(m_hWnd);
}

void VovudivOvavaWindow::handle_idle_event() {
    process_error();
    check_side_audio();
    tell_learned_damage();
    idle_turn();
    // The loader may have learned of damage while this turn looked: what it learned before the
    // turn decided that no more turns are wanted (the end reached, nothing left to draw) is told
    // now, as no turn may come after it.
    tell_learned_damage();
}

void VovudivOvavaWindow::idle_turn() {
    if (decoder != nullptr)
        peak_active_decoding_threads =
            std::max<int>(peak_active_decoding_threads, decoder->GetNumberOfActiveThread());
    if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
    after_first_frame_work();
    // The loader may have found the stream's end before the count: the clip ends there.
    if (NumberOfVideoFrames() != frames_told) tell_early_end();
    if (!HasVideoFramesLeftToDraw()) {
        // Paused on the last frame the user looks at it: the end comes when playback is started.
        refilling = false;
        if (paused || end_reported) return;
        end_reported = true;
        NotifyListeners(PlayerNotification::kNoFramesLeft, this);
        return;
    }
    end_reported = false;
    const int cached = NumberOfVideoFramesCached();
    if (refilling) {
        const int target = std::min(MaxNumberOfVideoFramesCacheable(), NumberOfVideoFramesLeft());
        // Playing starts on a lead the loader keeps ahead of the clock, and the loader fills the
        // rest while the clip plays; a paused window waits for the whole cache.
        const int needed = paused
                               ? target
                               : clock.RefillLead(clock_clip(), cached, target, measured_frame_supply_rate(),
                                                  measured_chain_supply_rate());
        // A loader at the end has cached all there is: frames lost to damage never come.
        refilling = cached < needed && !passes.ReachedEnd();
        if (refilling) {
            // The picture is drawn again only when it or the animation over it changed, and for a
            // step of the animation only the animation's rectangle (twelve times a second, for
            // as long as the refill lasts).
            // Statistics shown change with the cache: they are drawn again with the picture.
            const RefillRedraw redraw = cached > 0 ? refill_redraw_due() : RefillRedraw::Nothing;
            if (redraw == RefillRedraw::Animation && !StatisticsVisible()) redraw_area = refill_graphic_area();
            if (redraw != RefillRedraw::Nothing) NotifyListeners(PlayerNotification::kFrameDue, this);
            redraw_area = RECT{};
            NotifyListeners(PlayerNotification::kCacheRefilling, this);
            return;
        }
        if (output_to_console) std::printf(" done, cache refilled.\n");
        reset_clock(current_logical_frame);
        NotifyListeners(PlayerNotification::kRedraw, this);
    } else if (cached == 0 && !passes.ReachedEnd()) {
        // Run dry under the clock: the loader may lack busy workers. A cache emptied by a step or
        // a seek before Play says nothing of the loader.
        if (clock.HasRun()) slot_growth.GrowAllAtOnce();
        if (!paused && plays_at_supply()) {
            // The next frame is drawn when it comes, late: the clip plays at the rate it can.
            if (!clock.Starved()) {
                const long long sum = clock_sum();
                clock.RunDry(sum, clock.Lag(clock_clip(), sum, current_logical_frame));
            }
            return;
        }
        refilling = true;
        if (content.audio != nullptr) {
            content.audio->Pause();
            trace(L"Audio stream told to pause\n");
        }
        if (output_to_console) std::printf("Frame cache exhausted, refilling...");
        return;
    }
    if (paused) return;

    const long long lag = due_lag(clock_sum());
    record(DovivozEravereStatRecorder::kFrameLag, static_cast<double>(lag));
    if (lag > 0) {
        if (audio_gate_holds()) return;
        stopwatch update;
        if (current_logical_frame == 0) play_stopwatch.reset();
        time_previous_frame_played = time_last_frame_played;
        time_last_frame_played = play_stopwatch.elapsed();
        {
            FlagScope due(drawing_due);
            NotifyListeners(PlayerNotification::kFrameDue, this);
        }
        clock.Drew(lag, current_logical_frame);
        seconds_played += SecondsPerVideoFrame();
        if (output_to_console) {
            const int physical = CurrentPhysicalVideoFrame();
            const FramePerformanceInfo* r =
                physical >= 1 && physical <= static_cast<int>(frame_statistics.size())
                    ? &frame_statistics[physical - 1]
                    : nullptr;
            if (r != nullptr) {
                std::printf(
                    "Sample %5d, avail: %d/%d, R: %.4f ms, %.3f MB/sec, D: %.4f ms, L: %.4f ms, C: %.4f ms, "
                    "draw: "
                    "%.4f ms\n",
                    current_logical_frame, static_cast<int>(r->frames_cached), cached,
                    double(r->read_ms.load()), double(r->read_rate_mib.load()), double(r->decode_ms.load()),
                    double(r->load_ms.load()), double(r->copy_ms.load()), update.elapsed() * 1000.0);
                if (r->load_ms + r->decode_ms + r->read_ms + r->copy_ms > 1000.0 / player_frame_rate)
                    std::printf("OVERBUDGET\n");
            }
        }
        {
            resource_lock lock(frame_cache.Mutex());
            if (NumberOfVideoFramesCached() > 0) frame_cache.MoveTail(1);
        }
        NotifyListeners(PlayerNotification::kFrameAdvanced, this);
        record(DovivozEravereStatRecorder::kFrameUpdateTime, update.elapsed() * 1000.0);
        return;
    }
    if (player_frame_rate < kSlowFrameRate &&
        play_stopwatch.elapsed() - last_blit_time > kControlsRedrawSeconds && controls_in_use()) {
        // The frame on screen again, under the controls' new state: the next one is not due yet.
        NotifyListeners(PlayerNotification::kFrameDue, this);
    }
}

void VovudivOvavaWindow::retire_shown_tail() {
    if (current_logical_frame > 0 && NumberOfVideoFramesCached() > 0 &&
        frame_cache.OldestFrame().frame_number + 1 == current_logical_frame)
        frame_cache.MoveTail(1);
}

void VovudivOvavaWindow::Play() {
    if (!paused) return;
    paused = false;
    slot_growth.SetPlaying(true);
    end_reported = false;
    if (m_hWnd != nullptr) SetWindowTextW(m_hWnd, m_title.c_str());
    {
        // Playing goes on with the frame after the one on screen.
        resource_lock lock(frame_cache.Mutex());
        retire_shown_tail();
    }
    reset_clock(current_logical_frame);
    enable_video_frames_loader_thread(true);
    NotifyListeners(PlayerNotification::kPlaying, this);
}

void VovudivOvavaWindow::Pause() {
    if (paused) return;
    paused = true;
    slot_growth.SetPlaying(false);
    CancelSpeech();
    {
        // The frame on screen stays current, and the next frame waits at the tail for playback.
        resource_lock lock(frame_cache.Mutex());
        if (NumberOfVideoFramesCached() < MaxNumberOfVideoFramesCacheable()) refilling = true;
        if (shown_frame_is_current()) {
            make_current(shown_frame());
        } else if (NumberOfVideoFramesCached() > 0) {
            // The current frame moved without a picture of it on screen (a jump while playing):
            // the next frame, which a redraw would show in its place, is shown.
            const PreparedVideoSample& next = tail_picture();
            make_current(next);
            current_logical_frame = next.frame_number + 1;
        }
    }
    string text;
    text.format(L"%s  PAUSED", m_title.c_str());
    if (m_hWnd != nullptr) SetWindowTextW(m_hWnd, text.c_str());
    NotifyListeners(PlayerNotification::kRedraw, this);
    NotifyListeners(PlayerNotification::kUpdate, this);
    if (content.audio != nullptr) {
        content.audio->Pause();
        trace(L"Audio stream told to pause\n");
    }
    NotifyListeners(PlayerNotification::kPaused, this);
}

}  // namespace KYV
