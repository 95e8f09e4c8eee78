// The base message handling of the player window: size, paint and key messages become calls of the
// concrete window, mouse messages become mouse notifications.
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

using namespace PlayerNotification;

namespace {

constexpr int kEscapeKey = 27;
constexpr int kMaxTrackSize = 1024;

}  // namespace

// The concrete window has first choice; listeners hear of the event only when it declines. They
// receive the mouse state as payload, whereas kRedraw, kUpdate and kEscape carry the window.
void DovivozEravereWindow::offer_mouse_event(int code) {
    if (!handle_mouse_event(code)) NotifyListeners(code, &mouse);
}

void DovivozEravereWindow::handle_mouse_button(unsigned int message, long long lParam) {
    input_idle.reset();
    const POINT point = PointFromLPARAM(lParam);
    const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        // The tracker is updated before the event is offered, so that whoever receives it reads
        // the state belonging to this press.
        mouse.track_mouse_down(m_hWnd, point, right);
        offer_mouse_event(right ? kRightPressed : kLeftPressed);
    } else {
        mouse.track_mouse_up(m_hWnd, point, right);
        // Whether the release ends a drag or is a plain click is known only after track_mouse_up,
        // and decides which of the two codes goes out.
        const bool drag = mouse.is_drag_click();
        if (mouse.was_right_button_used())
            offer_mouse_event(drag ? kRightDragEnd : kRightClick);
        else
            offer_mouse_event(drag ? kLeftDragEnd : kLeftClick);
    }
    // In pause, each press or release also asks the listeners for a redraw and an update, after
    // the event itself has been offered.
    if (IsPaused()) {
        NotifyListeners(kRedraw, this);
        NotifyListeners(kUpdate, this);
    }
}

// Returns true when the message is fully answered, with the answer in result; false leaves it to
// the caller. The base class is asked first, so a message it takes never reaches the switch.
bool DovivozEravereWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                               long long lParam, long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        // Posted by the side files' reading thread, so that the lists are changed on the window's
        // own thread. A message arriving after the reading was dropped finds no reading and
        // changes nothing.
        case kSideFilesReadMessage:
            take_side_lists();
            result = 0;
            return true;
        case WM_SIZE:
            minimized = wParam == SIZE_MINIMIZED;
            // A minimized window reports a client size of 0 by 0, which must not reach resized as
            // a new picture size.
            if (!minimized) {
                resized(LOWORD(lParam), HIWORD(lParam));
                result = 0;
            }
            return true;
        case WM_PAINT: {
            PaintScope paint(m_hWnd);
            handle_paint_event(paint.dc());
            result = 0;
            return true;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = POINT{kMaxTrackSize, kMaxTrackSize};
            info->ptMaxPosition = POINT{kMaxTrackSize, kMaxTrackSize};
            info->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
            info->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
            result = 0;
            return true;
        }
        // A press only counts as activity; keys are acted on at release, in WM_KEYUP.
        case WM_KEYDOWN:
            input_idle.reset();
            return false;
        case WM_KEYUP: {
            input_idle.reset();
            if (handle_keyboard_event(static_cast<int>(wParam), result)) return true;
            // A key the player does not take is the window's it sits in, as its commands are: the
            // shell answers its own keys while the player has the focus.
            HWND parent = GetParent(m_hWnd);
            if (parent == nullptr) return false;
            // Sent, not posted: the parent has dealt with the key before this returns. WM_COMMAND
            // below is posted, so the parent acts on it only after this handler has finished.
            SendMessageW(parent, WM_KEYUP, wParam, lParam);
            result = 0;
            return true;
        }
        case WM_COMMAND: {
            HWND parent = GetParent(m_hWnd);
            if (parent == nullptr) return false;
            PostMessageW(parent, WM_COMMAND, wParam, lParam);
            result = 0;
            return true;
        }
        case WM_MOUSEMOVE:
            input_idle.reset();
            mouse.track_mouse_move(m_hWnd, PointFromLPARAM(lParam));
            // While a drag is tracked, each move also asks for a redraw and an update, paused or
            // not; a move without a drag is only offered as kMoved.
            if (mouse.is_tracking_mouse(m_hWnd)) {
                offer_mouse_event(mouse.was_right_button_used() ? kRightDragMove : kLeftDragMove);
                NotifyListeners(kRedraw, this);
                NotifyListeners(kUpdate, this);
            } else {
                offer_mouse_event(kMoved);
            }
            result = 0;
            return true;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            handle_mouse_button(message, lParam);
            result = 0;
            return true;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            handle_mouse_button(message, lParam);
            // Unlike a press, a release is reported as not taken even though it was handled.
            // Windows' default procedure makes WM_CONTEXTMENU out of an unanswered WM_RBUTTONUP.
            return false;
        // Windows sends this in place of the second press, so a double click arrives as press,
        // release, double click, release.
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            offer_mouse_event(message == WM_RBUTTONDBLCLK ? kRightDoubleClick : kLeftDoubleClick);
            result = 0;
            return true;
        case WM_MOUSELEAVE:
            result = 0;
            return true;
        default:
            return false;
    }
}

// Takes Escape alone and tells the listeners; for other keys result stays untouched and false lets
// WM_KEYUP pass them to the parent.
bool DovivozEravereWindow::handle_keyboard_event(int key, long long& result) {
    if (key != kEscapeKey) return false;
    NotifyListeners(kEscape, this);
    result = 0;
    return true;
}

}  // namespace KYV
