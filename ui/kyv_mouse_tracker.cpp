/*
 * Follows one mouse gesture from press to release, using the window's capture as the sign that a
 * gesture is running. A press records the button and point and takes the capture; moves and the
 * release refresh the drag distance while the capture is held. The release then gives the capture
 * back, and the points stay readable until the next gesture.
 */
#include "ui/kyv_mouse_tracker.h"

#include <cstdlib>

namespace KYV {

void MouseEventTracker::track_mouse_down(HWND window, int x, int y, bool right) {
    // A second button pressed during a gesture changes nothing.
    if (is_tracking_mouse(window)) return;
    m_rightButton = right;
    m_currentPoint = POINT{x, y};
    start_tracking_mouse(window);
    m_pressPoint = m_currentPoint;
    update_drag_delta(window);
}

void MouseEventTracker::track_mouse_down(HWND window, POINT point, bool right) {
    track_mouse_down(window, point.x, point.y, right);
}

void MouseEventTracker::track_mouse_move(HWND window, int x, int y) {
    m_currentPoint = POINT{x, y};
    update_drag_delta(window);
}

void MouseEventTracker::track_mouse_move(HWND window, POINT point) {
    track_mouse_move(window, point.x, point.y);
}

void MouseEventTracker::track_mouse_up(HWND window, int x, int y, bool right) {
    // Only the button that started the gesture ends it.
    if (right != m_rightButton) return;
    m_currentPoint = POINT{x, y};
    m_releasePoint = m_currentPoint;
    if (is_tracking_mouse(window)) {
        // The distance must be brought up to date first: update_drag_delta does nothing once the
        // capture is released.
        update_drag_delta(window);
        stop_tracking_mouse(window);
    }
}

void MouseEventTracker::track_mouse_up(HWND window, POINT point, bool right) {
    track_mouse_up(window, point.x, point.y, right);
}

bool MouseEventTracker::is_drag_click() const {
    // Meaningful after track_mouse_up has set the release point. A press at x 100 released at 105
    // is still a click, at 106 a drag.
    return std::abs(m_releasePoint.x - m_pressPoint.x) > kClickTolerance ||
           std::abs(m_releasePoint.y - m_pressPoint.y) > kClickTolerance;
}

void MouseEventTracker::start_tracking_mouse(HWND window) { SetCapture(window); }

void MouseEventTracker::stop_tracking_mouse(HWND) { ReleaseCapture(); }

bool MouseEventTracker::is_tracking_mouse(HWND window) const {
    // GetCapture returns null when nothing is captured, so without the first test a null window
    // would count as tracking.
    return window != nullptr && GetCapture() == window;
}

void MouseEventTracker::update_drag_delta(HWND window) {
    if (is_tracking_mouse(window))
        m_dragDelta = POINT{m_currentPoint.x - m_pressPoint.x, m_currentPoint.y - m_pressPoint.y};
}

}  // namespace KYV
