// The video window's side of the playback controls it paints over its picture (player/OnScreenControls
// draws them): when they show, what the part asks of the window, and the presses and releases,
// hit-tested against the rectangles the last draw recorded. ZuzidivUdizevControls names the
// controls and holds their drawing resources; FakeWindowControls holds their rectangles.
#include <algorithm>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {


// ---- When and where ----

bool VovudivOvavaWindow::mouse_location_shows_controls() const {
    HWND parent = GetParent(m_hWnd);
    HWND focus = GetFocus();
    const bool focused = focus != nullptr && (focus == m_hWnd || (parent != nullptr && focus == parent));
    if (!focused) return false;
    if (mouse_over_window()) return true;
    if (!mouse_can_be_in_parent || parent == nullptr) return false;
    const Window* parentWindow = WindowFromHandle(parent);
    return parentWindow != nullptr && parentWindow->mouse_over_window();
}

int VovudivOvavaWindow::control_top() const {
    HWND parent = GetParent(m_hWnd);
    if (parent == nullptr) return height() - 40;
    RECT area{};
    GetClientRect(parent, &area);
    RECT placed{};
    GetWindowRect(m_hWnd, &placed);
    POINT corner{placed.left, placed.top};
    ScreenToClient(parent, &corner);
    return std::min<int>(height(), area.bottom - corner.y) - 40;
}

bool VovudivOvavaWindow::controls_have_main_volume() const {
    // The main volume control stands for the side audio while it takes volume and mute calls.
    return IsNormalAudioAvailable();
}

bool VovudivOvavaWindow::controls_have_speech_volume() const {
    return IsNarrationAudioAvailable();
}

// ---- The part's face ----

class VovudivOvavaWindow::ControlsFace : public OnScreenControls::Window {
public:
    explicit ControlsFace(VovudivOvavaWindow& window) : w(window) {}

    bool HasFocus() const override { return GetFocus() == w.m_hWnd; }
    bool Paused() const override { return w.paused; }
    RECT Visible() const override { return w.visible_rect; }
    ZuzidivUdizevControlsPosition Placement() const override { return w.controls_position; }
    double CurrentPosition() const override { return w.CurrentNormalizedPosition(); }
    double DecodedAheadPosition() const override {
        return w.NormalizedPosition(w.CurrentPhysicalVideoFrame() + w.NumberOfVideoFramesCached());
    }
    Time TimeAt(double position) const override {
        Time time;
        w.normalized_position_to_time(position, time);
        return time;
    }
    bool HasMainVolume() const override { return w.controls_have_main_volume(); }
    bool HasSpeechVolume() const override { return w.controls_have_speech_volume(); }
    double MainVolume() const override { return w.GetAudioVolume(); }
    bool MainMuted() const override { return w.IsAudioMute(); }
    // Without a speech system the control shows silence, muted.
    double SpeechVolume() const override { return w.speech_system != nullptr ? w.speech_system->GetVolume() : 0.0; }
    bool SpeechMuted() const override { return w.speech_system == nullptr || w.speech_system->IsMute(); }
    const dibsection* Bitmaps() const override { return w.control_bitmaps; }
    POINT MousePoint() const override { return w.mouse.m_currentPoint; }
    POINT PressPoint() const override { return w.mouse.m_pressPoint; }

private:
    VovudivOvavaWindow& w;
};

void VovudivOvavaWindow::draw_controls(HDC dc) {
    const ControlsFace face(*this);
    controls.Draw(face, dc);
}

// ---- Mouse ----

bool VovudivOvavaWindow::handle_mouse_event(int code) {
    using namespace PlayerNotification;
    switch (code) {
        case kLeftPressed:
            for (int i = 0; i < static_cast<int>(drawn_controls.rectangles.size()); ++i)
                if (drawn_controls.point_in_control(i, mouse.m_pressPoint)) {
                    drawn_controls.tracked_index = i;
                    return true;
                }
            return false;
        case kLeftDragMove:
            return drawn_controls.control_being_tracked();
        case kLeftClick:
        case kLeftDragEnd: {
            if (!drawn_controls.control_being_tracked()) return false;
            const int id = drawn_controls.tracked_index;
            const RECT rectangle = drawn_controls.rectangles[static_cast<size_t>(id)];
            const bool inside = drawn_controls.point_in_control(id, mouse.m_releasePoint);
            // Cleared first: what the click does redraws the controls untracked.
            drawn_controls.clear_tracking();
            if (inside) handle_control_click(static_cast<VideoPlayerCtlID>(id), rectangle);
            return true;
        }
        default:
            return false;
    }
}

void VovudivOvavaWindow::handle_control_click(VideoPlayerCtlID id, const RECT& rectangle) {
    // A track takes the place where the button went down, not where it came up.
    const double pressed = std::clamp(norm(mouse.m_pressPoint.x, rectangle.left, rectangle.right), 0.0, 1.0);
    switch (id) {
        case kPausePlayControl:
            TogglePausePlay();
            break;
        case kPlaybarThumbControl:
            SeekHighLevel(controls.Shared().playbar_drag_position);
            break;
        case kPlaybarTrackControl:
            SeekHighLevel(pressed);
            break;
        case kMainVolumeThumbControl:
            SetAudioVolume(controls.Shared().main_volume_drag);
            break;
        case kMainVolumeTrackControl:
            SetAudioVolume(pressed);
            break;
        case kMainVolumeIconControl:
            ToggleAudioMuting();
            break;
        case kSpeechVolumeThumbControl:
            SetSpeechVolume(controls.Shared().speech_volume_drag);
            break;
        case kSpeechVolumeTrackControl:
            SetSpeechVolume(pressed);
            break;
        case kSpeechVolumeIconControl:
            ToggleSpeechMuting();
            break;
    }
}

}  // namespace KYV
