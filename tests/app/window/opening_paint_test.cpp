// What an opening and a command cost the display: a command repaints none of the main window's
// frame (a frame repainted is the whole window's under Wine once the thread has been busy), and the
// first picture of an opening is on the display as soon as the shell has drawn it, not after the
// paints of the window's new layout that are queued behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/resources/resource.h"
#include "player/PlayerNotifications.h"
#include "support/app_window_fixture.h"
#include "ui/kyv_window_beside.h"
#include "ui/support/kyv_message_pump.h"

namespace apptest {
namespace {

// The main window counting the repaints of its frame (caption, menu bar, borders, scroll bars):
// the frame paint messages it leaves to the system's handling, which paints the frame.
class FramePaintCountingWindow : public TestAppWindow {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        const bool handled = TestAppWindow::handle_window_event(message, wParam, lParam, result);
        if (message == WM_NCPAINT && !handled) ++frame_paints;
        if (message == WM_WINDOWPOSCHANGED) {
            const auto* place = reinterpret_cast<const WINDOWPOS*>(lParam);
            if ((place->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE)) ++moves;
        }
        return handled;
    }
    int frame_paints = 0;
    int moves = 0;  // changes of the window's place or size
};

class OpeningPaintTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        auto counting = std::make_unique<FramePaintCountingWindow>();
        counter = counting.get();
        window = std::move(counting);
    }
    bool Checked(unsigned int id) {
        return (GetMenuState(GetMenu(*window), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    FramePaintCountingWindow* counter = nullptr;
};

// Every command ends by setting the menus' checks and greys, which are drawn when a menu opens:
// the menu bar's own items never change with them, so its frame is not repainted.
TEST_F(OpeningPaintTest, ACommandRepaintsNoneOfTheFrame) {
    Create();
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const bool before = Checked(ID_PAUSE_ON_OPEN);
        counter->frame_paints = 0;
        SendMessageW(*window, WM_COMMAND, ID_PAUSE_ON_OPEN, 0);
        EXPECT_NE(Checked(ID_PAUSE_ON_OPEN), before);  // the command ran and its check changed
        EXPECT_EQ(counter->frame_paints, 0);
    }
}

// An opening fits the window to the picture, here one wider than the work area: the window is
// moved and sized once, to the work area's width, and takes its scroll bars; its frame is
// repainted at none of those steps but once after them, before the opening returns (the first frame is never shown in the
// frame of the window's size before).
TEST_F(OpeningPaintTest, AnOpeningsFitRepaintsTheFrameOnceItIsOver) {
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    const std::wstring wide = SampleOfSize(static_cast<int>(work.right - work.left) + 128, 256, 2);
    kyvtest::PumpMessages();
    counter->frame_paints = 0;
    counter->moves = 0;
    window->open_file(wide, true, true, true);
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(counter->frame_paints, 1);
    // Put at its place and size in one move, not grown past the work area and then cut to it.
    EXPECT_EQ(counter->moves, 1);
    // The fit itself is as before: the window inside the work area, the picture scrolled.
    RECT outer{};
    GetWindowRect(*window, &outer);
    EXPECT_GE(outer.left, work.left);
    EXPECT_LE(outer.right, work.right);
    bool horizontal = false, vertical = false;
    KYV::scrollbar_visibility(*window, horizontal, vertical);
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(Player().width(), static_cast<int>(work.right - work.left) + 128);
    EXPECT_EQ(Player().height(), 256);
}

// Points over the player, in its client area's coordinates: a grid inside its edges.
std::vector<POINT> PointsOver(HWND player) {
    RECT client{};
    GetClientRect(player, &client);
    std::vector<POINT> points;
    for (int row = 1; row <= 5; ++row)
        for (int column = 1; column <= 7; ++column)
            points.push_back(POINT{client.right * column / 8, client.bottom * row / 6});
    return points;
}

// Reads, at the first notification after the shell has drawn a picture into the player, what the
// player's window holds and what the display shows at the same points.
class FirstPictureWatch : public KYV::Listener {
public:
    explicit FirstPictureWatch(HWND player) : m_player(player), m_points(PointsOver(player)) {}
    void OnNotify(KYV::Broadcaster&, int code, void*) override {
        if (code != KYV::PlayerNotification::kFrameDue || seen) return;
        std::vector<COLORREF> own;
        HDC dc = GetDC(m_player);
        for (const POINT& p : m_points) own.push_back(GetPixel(dc, p.x, p.y));
        ReleaseDC(m_player, dc);
        // One colour at every point: no picture drawn yet (the test pattern has many).
        if (std::all_of(own.begin(), own.end(), [&](COLORREF c) { return c == own[0]; })) return;
        HDC screen = GetDC(nullptr);
        for (const POINT& p : m_points) {
            POINT at = p;
            ClientToScreen(m_player, &at);
            displayed.push_back(GetPixel(screen, at.x, at.y));
        }
        ReleaseDC(nullptr, screen);
        drawn = std::move(own);
        seen = true;
    }
    bool seen = false;
    std::vector<COLORREF> drawn, displayed;

private:
    HWND m_player;
    std::vector<POINT> m_points;
};

using FirstPictureOnDisplayTest = AppWindowTest;

// Opened as by the open command, the sample plays; what the shell drew first is what the display
// shows when the draw's notification is over, before the loop has dispatched anything more.
TEST_F(FirstPictureOnDisplayTest, TheFirstPictureIsOnTheDisplayWhenDrawn) {
    Create();
    window->open_file(Sample(), true, true, true);
    ASSERT_TRUE(window->file_is_open());
    FirstPictureWatch watch(Player().GetHwnd());
    Player().Subscribe(&watch);
    // Each turn as the loop's: what is queued (the new layout's paints) first, then the player's
    // turn, which draws the first frame once it is decoded. The messages are looked for before
    // every turn, so the thread has just been idle when the picture is drawn.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!watch.seen && GetTickCount64() < deadline) {
        kyvtest::PumpMessages();
        if (window->needs_idle_events()) window->handle_idle_event();
    }
    Player().Unsubscribe(&watch);
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(watch.displayed, watch.drawn);
}

}  // namespace
}  // namespace apptest
