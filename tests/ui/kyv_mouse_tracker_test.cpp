/*
 * Sends mouse messages to a real window and checks which gestures its tracker makes of them. The
 * test window hands presses, moves and releases to the tracker, then reads the tracker's state
 * back and turns it into short report strings, so a whole gesture can be compared as a list. The
 * table covers gestures by their reports; the tests after it look at the tracker's points, its
 * drag delta and the mouse capture. Messages are sent, not posted, so one is fully handled before
 * the next goes out or a check runs.
 */
#include "ui/kyv_mouse_tracker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kyv_test_host.h"
#include "ui/kyv_window_utils.h"

namespace {

// Reports gestures as the player does: a click or a finished drag after each release, for
// the button of the gesture, and double clicks.
class GestureWindow : public KYV::Window {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        // The base class goes first; a message it handles does not reach the tracker.
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        const POINT p = KYV::PointFromLPARAM(lParam);
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                tracker.track_mouse_down(m_hWnd, p, message == WM_RBUTTONDOWN);
                break;
            case WM_MOUSEMOVE:
                tracker.track_mouse_move(m_hWnd, p);
                // Asked after the move was tracked. A move outside a gesture still updates the
                // tracker's point but adds no report.
                if (tracker.is_tracking_mouse(m_hWnd))
                    reports.push_back(tracker.was_right_button_used() ? "rdragmove" : "ldragmove");
                break;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP: {
                const bool right = message == WM_RBUTTONUP;
                // This must be read before track_mouse_up, which may end the gesture. A report is
                // due only when the state goes from tracking to not tracking, so a release without
                // a press, or of the button that did not start the gesture, adds nothing.
                const bool wasTracking = tracker.is_tracking_mouse(m_hWnd);
                tracker.track_mouse_up(m_hWnd, p, right);
                if (wasTracking && !tracker.is_tracking_mouse(m_hWnd))
                    reports.push_back(std::string(tracker.was_right_button_used() ? "r" : "l") +
                                      (tracker.is_drag_click() ? "drag" : "click"));
                break;
            }
            // A double click message takes the place of the second press, and it is not passed to
            // the tracker. The release that follows therefore ends no gesture: the DoubleClick
            // case expects "lclick", "ldouble" and no second "lclick".
            case WM_LBUTTONDBLCLK:
                reports.push_back("ldouble");
                break;
            case WM_RBUTTONDBLCLK:
                reports.push_back("rdouble");
                break;
            default:
                return false;
        }
        result = 0;
        return true;
    }
    void Create(HWND parent) {
        // Windows makes double click messages from real clicks only for classes with CS_DBLCLKS;
        // the tests send theirs directly.
        KYV::RegisterWindowClass(L"kyv_test_gesture", CS_DBLCLKS, nullptr);
        CreateWin32Window(0, L"kyv_test_gesture", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, parent, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
    }
    KYV::MouseEventTracker tracker;
    std::vector<std::string> reports;
};

// One message with its point, packed into lParam as signed 16-bit halves.
struct Step {
    UINT message;
    int x, y;
};

struct GestureCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> reports;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class Gestures : public testing::TestWithParam<GestureCase> {};

TEST_P(Gestures, ReportClicksDragsAndDoubleClicks) {
    kyvtest::HostWindow host(300, 300);
    GestureWindow window;
    window.Create(host);
    // wParam is 0, so the button and key flags of real mouse input are absent and the message and
    // point alone decide the outcome.
    for (const Step& step : GetParam().steps)
        SendMessageW(window, step.message, 0, MAKELPARAM(step.x, step.y));
    EXPECT_EQ(window.reports, GetParam().reports);
    EXPECT_EQ(GetCapture(), nullptr);  // every gesture ended
}

// Press at (10, 10); a release more than 5 pixels away in x or y is a drag.
const Step kLeftPress{WM_LBUTTONDOWN, 10, 10};
const Step kRightPress{WM_RBUTTONDOWN, 10, 10};

// The cases sit on both sides of the limit and test each axis by itself: a release at (15, 15) is
// 5 away in both and clicks, one at x = 16 or x = 4 is 6 away and drags. PathDoesNotCount moves 50
// pixels off but is released 2 away, so it reports a drag move and still ends as a click. In
// SecondButtonIgnored the right press at (50, 50) must not replace the press point, or the left
// release at (11, 11) would be 39 away.
INSTANTIATE_TEST_SUITE_P(
    Table, Gestures,
    testing::Values(
        GestureCase{"LeftClickAt5x5", {kLeftPress, {WM_LBUTTONUP, 15, 15}}, {"lclick"}},
        GestureCase{"LeftDragAt6InX", {kLeftPress, {WM_LBUTTONUP, 16, 10}}, {"ldrag"}},
        GestureCase{"LeftClickAtMinus5InX", {kLeftPress, {WM_LBUTTONUP, 5, 10}}, {"lclick"}},
        GestureCase{"LeftDragAtMinus6InX", {kLeftPress, {WM_LBUTTONUP, 4, 10}}, {"ldrag"}},
        GestureCase{"LeftClickAt5InY", {kLeftPress, {WM_LBUTTONUP, 10, 15}}, {"lclick"}},
        GestureCase{"LeftDragAt6InY", {kLeftPress, {WM_LBUTTONUP, 10, 16}}, {"ldrag"}},
        GestureCase{"LeftDragAtMinus6InY", {kLeftPress, {WM_LBUTTONUP, 10, 4}}, {"ldrag"}},
        GestureCase{"PathDoesNotCount",
                    {kLeftPress, {WM_MOUSEMOVE, 60, 60}, {WM_LBUTTONUP, 12, 12}},
                    {"ldragmove", "lclick"}},
        GestureCase{"RightClick", {kRightPress, {WM_RBUTTONUP, 14, 6}}, {"rclick"}},
        GestureCase{"RightDrag",
                    {kRightPress, {WM_MOUSEMOVE, 30, 10}, {WM_RBUTTONUP, 30, 10}},
                    {"rdragmove", "rdrag"}},
        GestureCase{"SecondButtonIgnored",
                    {kLeftPress, {WM_RBUTTONDOWN, 50, 50}, {WM_RBUTTONUP, 50, 50}, {WM_LBUTTONUP, 11, 11}},
                    {"lclick"}},
        GestureCase{"DoubleClick",
                    {kLeftPress, {WM_LBUTTONUP, 10, 10}, {WM_LBUTTONDBLCLK, 10, 10}, {WM_LBUTTONUP, 10, 10}},
                    {"lclick", "ldouble"}},
        GestureCase{"ReleaseWithoutPress", {{WM_LBUTTONUP, 10, 10}}, {}}),
    [](const testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

TEST(MouseTracker, CaptureIsTakenByThePressAndReleasedByTheRelease) {
    kyvtest::HostWindow host(300, 300);
    GestureWindow window;
    window.Create(host);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));  // before any press: no delta
    EXPECT_EQ(window.tracker.m_dragDelta.x, 0);
    EXPECT_EQ(window.tracker.m_currentPoint.x, 40);
    SendMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 30));
    EXPECT_EQ(GetCapture(), window.GetHwnd());
    EXPECT_TRUE(window.tracker.is_tracking_mouse(window));
    EXPECT_EQ(window.tracker.m_dragDelta.x, 0);
    EXPECT_EQ(window.tracker.m_dragDelta.y, 0);
    // The delta is the current point minus the press point, with its sign: 27 - 20 = 7 and 21 - 30
    // = -9.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(27, 21));
    EXPECT_EQ(window.tracker.m_dragDelta.x, 7);
    EXPECT_EQ(window.tracker.m_dragDelta.y, -9);
    // The release recomputes the delta from its own point, 25 - 20 = 5 and 26 - 30 = -4. Both are
    // within 5, so this counts as a click despite the move of 9.
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(25, 26));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(window.tracker.m_releasePoint.x, 25);
    EXPECT_EQ(window.tracker.m_dragDelta.x, 5);
    EXPECT_EQ(window.tracker.m_dragDelta.y, -4);
    EXPECT_FALSE(window.tracker.is_drag_click());
    // Moves without capture only follow the point.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(90, 90));
    EXPECT_EQ(window.tracker.m_currentPoint.x, 90);
    // Still the delta of the release; following the move would have given 90 - 20 = 70.
    EXPECT_EQ(window.tracker.m_dragDelta.x, 5);
}

TEST(MouseTracker, ACaptureTakenAwayEndsTheGestureWithoutARelease) {
    kyvtest::HostWindow host(300, 300);
    GestureWindow window;
    window.Create(host);
    SendMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    // The test window passes no capture change on to the tracker, so the next press has to start
    // afresh although no left release came. The lost left gesture leaves no report.
    SetCapture(host);  // another window takes the mouse
    SendMessageW(window, WM_RBUTTONDOWN, 0, MAKELPARAM(100, 100));
    EXPECT_TRUE(window.tracker.was_right_button_used());
    EXPECT_EQ(window.tracker.m_pressPoint.x, 100);
    EXPECT_EQ(GetCapture(), window.GetHwnd());
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(window.reports, std::vector<std::string>{"rclick"});
}

TEST(MouseTracker, PointsFromLParamAreSigned) {
    // The halves are read as signed 16-bit numbers: 0xFFFF is -1, not 65535. Negative points are
    // normal while the mouse is captured and moves left of or above the window.
    const POINT p = KYV::PointFromLPARAM(MAKELPARAM(0xFFFF, 0xFFFE));
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -2);
    const POINT q = KYV::PointFromLPARAM(MAKELPARAM(1200, 30));
    EXPECT_EQ(q.x, 1200);
    EXPECT_EQ(q.y, 30);
    POINT a{5, 9};
    // The second point is taken from the first: 5 - 2 = 3 and 9 - 10 = -1.
    EXPECT_TRUE(KYV::PointsEqual(KYV::SubPoint(a, POINT{2, 10}), POINT{3, -1}));
    EXPECT_FALSE(KYV::PointsEqual(a, POINT{3, 1}));
}

}  // namespace
