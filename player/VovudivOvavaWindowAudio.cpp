// The video window's side audio: made from the video's path when the window opens, disposed of
// when it closes, its volume and muting, the notice when there is no sound to play, and the gate
// that holds a due frame back while the sound lags.
#include <algorithm>
#include <utility>

#include "common/kyv_trace.h"
#include "player/MMFAudioRendererHelper.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

SideAudioFactory g_side_audio_factory = nullptr;

// The sound may lag the video by this much before a due frame waits for it.
constexpr double kAudioLagSeconds = 0.15;

}  // namespace

SideAudioFactory SetSideAudioFactory(SideAudioFactory factory) {
    std::swap(g_side_audio_factory, factory);
    return factory;
}

void VovudivOvavaWindow::start_audio_system(const string& file) {
    const SideAudioFactory factory = g_side_audio_factory;
    std::atomic<HWND>* listener = &after_first_frame_listener;
    audio_opening = std::make_unique<SideAudioOpening>(
        [factory, file]() -> ISideAudio* {
            return factory != nullptr ? factory(file) : new MMFAudioRendererHelper(file);
        },
        // Made before the window exists, the sound is taken after the first draw's message.
        [listener] {
            if (HWND window = listener->load(std::memory_order_acquire))
                PostMessageW(window, kAfterFirstFrameMessage, 0, 0);
        });
}

void VovudivOvavaWindow::start_due_side_audio() {
    if (!std::exchange(side_audio_due, false)) return;
    start_audio_system(content.file_spec);
}

void VovudivOvavaWindow::take_side_audio() {
    start_due_side_audio();
    std::unique_ptr<SideAudioOpening> opening = std::move(audio_opening);
    if (!opening) return;
    dispose_audio_system();
    if (!opening->Made()) trace(L"%s\n", kSideAudioWaitTrace);
    try {
        content.audio = opening->Take();
    } catch (const exception& e) {
        // The video plays on without sound, as after any other failure of it.
        show_no_audio_notice(e.describe());
        return;
    }
    // Positioned at the clip's start and paused, as the clip's set-up positions a side audio it
    // finds there; the clock starts it where the clip stands.
    if (content.audio != nullptr) {
        content.audio->Play(content.start_time);
        trace(L"Audio stream told to play\n");
        content.audio->Pause();
        trace(L"Audio stream told to pause\n");
    }
    check_side_audio();
}

void VovudivOvavaWindow::dispose_audio_system() noexcept {
    ISideAudio* audio = content.audio;
    content.audio = nullptr;
    if (audio != nullptr) audio->Dispose();
}

bool VovudivOvavaWindow::IsNormalAudioAvailable() const {
    return !audio_given_up && content.audio != nullptr && content.audio->HasStream() && content.audio->IsReady();
}

void VovudivOvavaWindow::MuteAudio(bool mute) {
    if (IsNormalAudioAvailable()) content.audio->SetMute(mute);
}

bool VovudivOvavaWindow::IsAudioMute() const {
    return IsNormalAudioAvailable() ? content.audio->IsMute() : DovivozEravereWindow::IsAudioMute();
}

double VovudivOvavaWindow::GetAudioVolume() const {
    return IsNormalAudioAvailable() ? content.audio->GetVolume() : DovivozEravereWindow::GetAudioVolume();
}

void VovudivOvavaWindow::SetAudioVolume(double volume) {
    if (IsNormalAudioAvailable()) content.audio->SetVolume(static_cast<float>(volume));
}

void VovudivOvavaWindow::check_side_audio() {
    string reason;
    if (content.audio != nullptr && content.audio->TakeFailure(reason)) show_no_audio_notice(reason);
}

void VovudivOvavaWindow::show_no_audio_notice(const string& reason) {
    // The video plays on silent from here; the sound is told of once, whichever way it failed
    // first (its helper's failure, or its clock standing still under the gate).
    if (audio_given_up) return;
    audio_given_up = true;
    trace(L"%s: %s\n", kNoAudioNotice, reason.c_str());
    ShowTemporaryText(kNoAudioNotice, kNoticeSeconds);
}

bool VovudivOvavaWindow::audio_gate_holds() {
    const int physical = CurrentPhysicalVideoFrame();
    if (!IsNormalAudioAvailable() || physical <= 2 || player_frame_rate <= 0) {
        audio_gate_waiting = false;
        return false;
    }
    const double audio = (content.audio->GetSessionTime() - content.start_time).TotalSeconds();
    const double video = (physical - 1) / player_frame_rate;
    const double threshold = std::max(0.0, video - kAudioLagSeconds);
    if (!(audio < threshold) || content.audio->IsEndOfAudioStream()) {
        audio_gate_waiting = false;
        return false;
    }
    trace(L"Audio not caught up, %.6f less than %.6f\n", audio, threshold);
    // After the first loop the video no longer waits for the sound.
    if (content.wrapped) return false;
    // The sound must be moving to be waited for: a clock that never starts (or stops) would
    // freeze the picture.
    if (!audio_gate_waiting || audio != audio_gate_time) {
        audio_gate_waiting = true;
        audio_gate_time = audio;
        audio_gate_stopwatch.reset();
        return true;
    }
    if (audio_gate_stopwatch.elapsed() < kAudioStallSeconds) return true;
    audio_gate_waiting = false;
    content.audio->MarkEnded();
    string reason;
    reason.format(L"the audio clock stood still at %.6f s for %.1f s", audio, kAudioStallSeconds);
    show_no_audio_notice(reason);
    return false;
}

}  // namespace KYV
