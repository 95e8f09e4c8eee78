#pragma once
// One press-move-release gesture of the mouse, followed under mouse capture. A
// window counts as tracking while it holds the capture; the tracker itself does
// not remember the window.

#include <windows.h>

namespace KYV {

class MouseEventTracker {
public:
    // A release farther than this from the press, in x or in y, ends a drag.
    static constexpr int kClickTolerance = 5;

    MouseEventTracker() = default;

    void track_mouse_down(HWND window, int x, int y, bool right);
    void track_mouse_down(HWND window, POINT point, bool right);
    void track_mouse_move(HWND window, int x, int y);
    void track_mouse_move(HWND window, POINT point);
    void track_mouse_up(HWND window, int x, int y, bool right);
    void track_mouse_up(HWND window, POINT point, bool right);

    bool is_drag_click() const;
    bool was_right_button_used() const { return m_rightButton; }

    void start_tracking_mouse(HWND window);
    void stop_tracking_mouse(HWND window);
    bool is_tracking_mouse(HWND window) const;
    void update_drag_delta(HWND window);

    // Plain data: the player hands the tracker to its listeners, which read these directly.
    bool m_rightButton = false;
    POINT m_pressPoint{0, 0};
    POINT m_currentPoint{0, 0};
    POINT m_releasePoint{0, 0};
    POINT m_dragDelta{0, 0};
};

}  // namespace KYV
