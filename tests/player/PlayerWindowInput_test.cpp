// Mouse and key messages sent to a real child window become the player's notifications.
#include <gtest/gtest.h>

#include "support/player_test_host.h"
#include "support/test_player_window.h"
#include "ui/support/kyv_notification_recorder.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::TestPlayerWindow;

namespace {

// One message to send; x and y are client coordinates, packed into lParam with MAKELPARAM when the
// message goes out.
struct Message {
    unsigned int message;
    int x, y;
};

// The paused flag and the taken codes are set on the window before the messages go out. The
// notifications are the exact expected sequence, so an extra or missing kRedraw or kUpdate fails
// the case too.
struct InputCase {
    const char* name;
    bool paused;
    std::vector<int> taken;  // codes the concrete window consumes
    std::vector<Message> messages;
    std::vector<int> notifications;
};

// The button flag comes from the message alone, so a WM_MOUSEMOVE in the table carries 0 even in
// the middle of a drag. The drag cases therefore pass only if the window remembers the pressed
// button itself instead of reading it from wParam.
WPARAM ButtonState(unsigned int message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return MK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return MK_RBUTTON;
        default:
            return 0;
    }
}

}  // namespace

TEST(PlayerWindowInput, MouseMessagesBecomeTheirNotificationSequences) {
    // While paused, a press, click or drag end is followed by kRedraw and kUpdate; while playing,
    // only drag moves are. A move from (10, 10) to (15, 5) is 5 pixels on each axis: it still
    // sends kLeftDragMove, but the release counts as a click and not as kLeftDragEnd. A code the
    // window takes is missing from the sequence, yet the redraw and update of a taken click
    // remain.
    const InputCase cases[] = {
        {"left click, paused",
         true,
         {},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}},
         {kLeftPressed, kRedraw, kUpdate, kLeftClick, kRedraw, kUpdate}},
        {"left click, playing",
         false,
         {},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 12, 14}},
         {kLeftPressed, kLeftClick}},
        {"left drag, playing",
         false,
         {},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 20, 10}, {WM_MOUSEMOVE, 30, 12}, {WM_LBUTTONUP, 30, 12}},
         {kLeftPressed, kLeftDragMove, kRedraw, kUpdate, kLeftDragMove, kRedraw, kUpdate, kLeftDragEnd}},
        {"left drag, paused",
         true,
         {},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 40, 40}, {WM_LBUTTONUP, 40, 40}},
         {kLeftPressed, kRedraw, kUpdate, kLeftDragMove, kRedraw, kUpdate, kLeftDragEnd, kRedraw, kUpdate}},
        {"moves within five pixels stay a click",
         false,
         {},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 15, 5}, {WM_LBUTTONUP, 15, 5}},
         {kLeftPressed, kLeftDragMove, kRedraw, kUpdate, kLeftClick}},
        {"right click, paused",
         true,
         {},
         {{WM_RBUTTONDOWN, 10, 10}, {WM_RBUTTONUP, 10, 10}},
         {kRightPressed, kRedraw, kUpdate, kRightClick, kRedraw, kUpdate}},
        {"right drag, playing",
         false,
         {},
         {{WM_RBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 10, 30}, {WM_RBUTTONUP, 10, 30}},
         {kRightPressed, kRightDragMove, kRedraw, kUpdate, kRightDragEnd}},
        {"move without a button", false, {}, {{WM_MOUSEMOVE, 5, 5}, {WM_MOUSEMOVE, 6, 5}}, {kMoved, kMoved}},
        {"left double click",
         false,
         {},
         {{WM_LBUTTONDOWN, 10, 10},
          {WM_LBUTTONUP, 10, 10},
          {WM_LBUTTONDBLCLK, 10, 10},
          {WM_LBUTTONUP, 10, 10}},
         {kLeftPressed, kLeftClick, kLeftDoubleClick, kLeftClick}},
        {"right double click",
         false,
         {},
         {{WM_RBUTTONDOWN, 10, 10},
          {WM_RBUTTONUP, 10, 10},
          {WM_RBUTTONDBLCLK, 10, 10},
          {WM_RBUTTONUP, 10, 10}},
         {kRightPressed, kRightClick, kRightDoubleClick, kRightClick}},
        {"the window takes the click",
         true,
         {kLeftClick},
         {{WM_LBUTTONDOWN, 10, 10}, {WM_LBUTTONUP, 10, 10}},
         {kLeftPressed, kRedraw, kUpdate, kRedraw, kUpdate}},
        {"the window takes every move", false, {kMoved}, {{WM_MOUSEMOVE, 5, 5}}, {}},
    };
    // One window serves the whole table, so a button or capture left over from one case would
    // spoil the next.
    TestPlayerWindow window;
    window.CreateBare(playertest::SharedHost(), 200, 100);
    kyvtest::NotificationRecorder recorder;
    window.Subscribe(&recorder);
    // Mouse codes must carry the address of the mouse tracker, the others that of the window. The
    // cast to DovivozEravereWindow comes before the conversion to void*, because a base class part
    // may lie at a different address than the whole object.
    void* const tracker = &window.GetMouse();
    void* const self = static_cast<DovivozEravereWindow*>(&window);
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.paused = c.paused;
        window.taken = c.taken;
        window.offered.clear();
        recorder.codes.clear();
        recorder.data_pointers.clear();
        // SendMessageW returns only after the window procedure has run, so the notifications can
        // be compared afterwards without a message loop.
        for (const Message& m : c.messages)
            SendMessageW(window, m.message, ButtonState(m.message), MAKELPARAM(m.x, m.y));
        EXPECT_EQ(recorder.codes, c.notifications);
        for (size_t i = 0; i < recorder.codes.size(); ++i)
            EXPECT_EQ(recorder.data_pointers[i], IsMouseCode(recorder.codes[i]) ? tracker : self)
                << recorder.codes[i];
        EXPECT_FALSE(window.IsMouseDragging());
        // The release has to give the mouse capture back: GetCapture returns null when no window
        // of the calling thread holds it.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The recorder is declared after the window and so is destroyed first; unsubscribing keeps the
    // window from holding a pointer to a dead object.
    window.Unsubscribe(&recorder);
}

TEST(PlayerWindowInput, TheTrackerFollowsAGestureAndDraggingCountsUnlessAControlIsTracked) {
    TestPlayerWindow window;
    window.CreateBare(playertest::SharedHost(), 200, 100);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    EXPECT_TRUE(window.IsMouseDragging());
    // The button is still down here; a tracked control alone is enough to make IsMouseDragging
    // false.
    window.drawn_controls.tracked_index = 1;
    EXPECT_FALSE(window.IsMouseDragging());
    window.drawn_controls.clear_tracking();
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 60));
    // A reference, so the checks after the button release read the tracker's updated state. The
    // drag delta is measured from the press point: (50, 60) less (20, 30) gives (30, 30).
    const MouseEventTracker& mouse = window.GetMouse();
    EXPECT_EQ(mouse.m_pressPoint.x, 20);
    EXPECT_EQ(mouse.m_dragDelta.x, 30);
    EXPECT_EQ(mouse.m_dragDelta.y, 30);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(50, 60));
    EXPECT_EQ(mouse.m_releasePoint.y, 60);
    EXPECT_FALSE(window.IsMouseDragging());
}

// A key the player does not take reaches the window it sits in, once; one it takes does not.
TEST(PlayerWindowInput, KeysItDoesNotTakeGoToItsParent) {
    TestPlayerWindow window;
    window.CreateBare(playertest::SharedHost(), 200, 100);
    // Both variables are static because the hook below is a lambda without captures, the only kind
    // that converts to a WNDPROC. The list outlives the test body, so it is emptied before use.
    static std::vector<WPARAM> released;
    static WNDPROC previous = nullptr;
    released.clear();
    const HWND host = playertest::SharedHost();
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_KEYUP) released.push_back(w);
            return CallWindowProcW(previous, h, m, w, l);
        })));
    SendMessageW(window, WM_KEYUP, 'K', 0xC0000001);
    SendMessageW(window, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    SendMessageW(window, WM_KEYUP, VK_F2, 0xC0000001);
    // The host window is shared with other tests, so its own procedure goes back before this test
    // ends.
    SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // VK_ESCAPE is missing because the player takes it; the other two arrive once each, in the
    // order sent.
    EXPECT_EQ(released, (std::vector<WPARAM>{'K', VK_F2}));
}

TEST(PlayerWindowInput, EscapeIsReportedWhenReleased) {
    TestPlayerWindow window;
    window.CreateBare(playertest::SharedHost(), 200, 100);
    kyvtest::NotificationRecorder recorder;
    window.Subscribe(&recorder);
    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_EQ(SendMessageW(window, WM_KEYUP, VK_ESCAPE, 0xC0000001), 0);
    EXPECT_EQ(recorder.codes, std::vector<int>{kEscape});
    EXPECT_EQ(recorder.data_pointers[0], static_cast<void*>(static_cast<DovivozEravereWindow*>(&window)));
    SendMessageW(window, WM_KEYUP, 'A', 0xC0000001);
    SendMessageW(window, WM_KEYUP, VK_SPACE, 0xC0000001);
    EXPECT_EQ(recorder.codes, std::vector<int>{kEscape});
    // The 5 is a marker: a key that is not handled must return false and leave the caller's result
    // untouched.
    long long result = 5;
    EXPECT_FALSE(window.handle_keyboard_event('A', result));
    EXPECT_EQ(result, 5);
    // Even Escape is left unhandled on the way down, which fits its being reported on release
    // only.
    EXPECT_FALSE(window.handle_keydown_event(VK_ESCAPE, result));
    window.Unsubscribe(&recorder);
}
