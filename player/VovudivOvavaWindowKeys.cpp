// The video window's keys. Commands act when the key is released, so a held key seeks or toggles
// once; Left and Right act on every press, auto-repeat included, and step one frame each time.
#include <algorithm>

#include "player/VovudivOvavaWindow.h"
#include "ui/kyv_key_state.h"

namespace KYV {

namespace {
constexpr double kPageStep = 0.1;
constexpr double kVolumeStep = 0.1;
constexpr double kEndPosition = 0.9;
constexpr int kDigitPositions = 9;
}  // namespace

bool VovudivOvavaWindow::handle_keyboard_event(int key, long long& result) {
    if (DovivozEravereWindow::handle_keyboard_event(key, result)) return true;
    const bool control = IsToolkitKeyDown(VK_CONTROL);
    switch (key) {
        case VK_SPACE:
            TogglePausePlay();
            break;
        case VK_PRIOR:
            SeekHighLevel(std::max(0.0, CurrentNormalizedPosition() - kPageStep));
            break;
        case VK_NEXT:
            SeekHighLevel(std::min(1.0, CurrentNormalizedPosition() + kPageStep));
            break;
        case VK_HOME:
            SeekHighLevel(0.0);
            break;
        case VK_END:
            SeekHighLevel(kEndPosition);
            break;
        case VK_UP:
            if (controls_have_main_volume()) {
                if (control) {
                    if (IsAudioMute()) MuteAudio(false);
                } else {
                    SetAudioVolume(std::min(1.0, GetAudioVolume() + kVolumeStep));
                }
            }
            break;
        case VK_DOWN:
            if (controls_have_main_volume()) {
                if (control) {
                    if (!IsAudioMute()) MuteAudio(true);
                } else {
                    SetAudioVolume(std::max(0.0, GetAudioVolume() - kVolumeStep));
                }
            }
            break;
        default:
            if (key < '1' || key > '9') return false;
            // 1 is the start, 9 is 8/9 of the way.
            SeekHighLevel(static_cast<double>(key - '1') / kDigitPositions);
            break;
    }
    result = 0;
    return true;
}

bool VovudivOvavaWindow::handle_keydown_event(int key, long long& result) {
    if (key != VK_LEFT && key != VK_RIGHT) return DovivozEravereWindow::handle_keydown_event(key, result);
    step_from_key(key == VK_RIGHT);
    result = 0;
    return true;
}

void VovudivOvavaWindow::step_from_key(bool forward) {
    Pause();
    enable_video_frames_loader_thread(false);
    // Stepping shows frames itself: nothing waits for the cache to fill.
    refilling = false;
    single_step_video_frame(forward, true, true);
}

}  // namespace KYV
