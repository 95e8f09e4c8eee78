// The scroll bars and the panning drag over a player larger than the main window's client area, as
// a zoom leaves it: which bars show, their range, page and thumb for the player's place, and a pan
// kept inside the client area with the thumbs following it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/ScrollBars.h"
#include "support/app_window_fixture.h"

using namespace KYV::shell;

namespace {

using namespace apptest;

constexpr int kBareWidth = 600, kBareHeight = 400;  // the client area counted without bars

SCROLLINFO Bar(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    return info;
}

// The last position the thumb of a bar of range 0 .. 100 and that page can take.
int LastPosition(const SCROLLINFO& info) { return info.nMax - int(info.nPage) + 1; }

class ScrollBarsTest : public AppWindowTest {
protected:
    ScrollBars& Bars() { return window->scroll_bars(); }
    // The sample open, its player of width x height at x, y in a client area of 600 x 400 counted
    // without bars, and the bars updated for it.
    void Lay(int width, int height, int x = 0, int y = 0) {
        if (!window->file_is_open()) {
            Create();
            window->open_file(Sample(), true, true, true);
            kyvtest::PumpMessages();
            ASSERT_TRUE(window->file_is_open());
        }
        MoveWindow(Player().GetHwnd(), x, y, width, height, TRUE);
        window->resize(kBareWidth, kBareHeight);
        MoveWindow(Player().GetHwnd(), x, y, width, height, TRUE);
        Bars().update();
        KYV::RethrowWindowError();
    }
    std::pair<bool, bool> Shown() {
        bool h = false, v = false;
        KYV::scrollbar_visibility(*window, h, v);
        return {h, v};
    }
};

struct ZoomCase {
    const char* name;
    int width, height;
    bool horizontal, vertical;
};

TEST_F(ScrollBarsTest, EachBarThatAZoomedPictureNeedsShowsItsVisibleShareAsItsPage) {
    const int bar = std::max(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    ASSERT_GT(bar, 2);
    const std::vector<ZoomCase> cases = {
        {"as large as the client area", kBareWidth, kBareHeight, false, false},
        {"twice as wide", 1200, 300, true, false},
        {"three times as tall", 500, 1200, false, true},
        {"twice in both directions", 1200, 800, true, true},
        {"wider, and taller than what the horizontal bar leaves", 1200, kBareHeight - 2, true, true},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Lay(c.width, c.height));
        EXPECT_EQ(Shown(), std::make_pair(c.horizontal, c.vertical));
        EXPECT_EQ(window->width(), kBareWidth - (c.vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        EXPECT_EQ(window->height(), kBareHeight - (c.horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0));
        EXPECT_EQ(Bars().can_scroll(true), c.horizontal);
        EXPECT_EQ(Bars().can_scroll(false), c.vertical);
        if (c.horizontal) {
            const SCROLLINFO h = Bar(*window, SB_HORZ);
            EXPECT_EQ(h.nMin, 0);
            EXPECT_EQ(h.nMax, ScrollBars::kScrollRange);
            EXPECT_EQ(int(h.nPage), int(window->width() * 100.0 / c.width + 0.5));
        }
        if (c.vertical) {
            const SCROLLINFO v = Bar(*window, SB_VERT);
            EXPECT_EQ(v.nMax, ScrollBars::kScrollRange);
            EXPECT_EQ(int(v.nPage), int(window->height() * 100.0 / c.height + 0.5));
        }
    }
}

TEST_F(ScrollBarsTest, TheThumbStandsWhereThePlayersEdgeIs) {
    ASSERT_NO_FATAL_FAILURE(Lay(1500, 1000));
    const int cw = window->width(), ch = window->height();
    const int extentX = 1500 - cw, extentY = 1000 - ch;
    struct Place {
        const char* name;
        int x, y;
        double fractionX, fractionY;  // of the extent scrolled
    };
    const std::vector<Place> places = {
        {"at the start", 0, 0, 0.0, 0.0},
        {"at the end", -extentX, -extentY, 1.0, 1.0},
        {"a quarter across, half down", -extentX / 4, -extentY / 2, (extentX / 4) / double(extentX),
         (extentY / 2) / double(extentY)},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        MoveWindow(Player().GetHwnd(), p.x, p.y, 1500, 1000, TRUE);
        Bars().update();
        const SCROLLINFO h = Bar(*window, SB_HORZ), v = Bar(*window, SB_VERT);
        EXPECT_EQ(h.nPos, int(LastPosition(h) * p.fractionX + 0.5));
        EXPECT_EQ(v.nPos, int(LastPosition(v) * p.fractionY + 0.5));
    }
}

TEST_F(ScrollBarsTest, APanStaysInsideTheClientAreaAndTheThumbFollows) {
    ASSERT_NO_FATAL_FAILURE(Lay(1200, 300, -100, 20));
    const int cw = window->width();
    const int extent = 1200 - cw;
    ASSERT_EQ(Shown(), std::make_pair(true, false));
    struct Drag {
        const char* name;
        int dx, dy;
        int left, top;  // where the player stands after it
        bool moves;
    };
    const std::vector<Drag> drags = {
        {"right, past the left edge", 500, 0, 0, 20, true},
        {"left, past the right edge", -5000, 0, -extent, 20, true},
        {"down only: no taller than the client area", 0, 80, -100, 20, false},
        {"left a little and up", -30, -50, -130, 20, true},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        MoveWindow(Player().GetHwnd(), -100, 20, 1200, 300, TRUE);
        Bars().update();
        Bars().begin_pan();
        EXPECT_EQ(Bars().pan(d.dx, d.dy), d.moves);
        const RECT r = ChildRect(Player().GetHwnd());
        EXPECT_EQ(r.left, d.left);
        EXPECT_EQ(r.top, d.top);
        const SCROLLINFO h = Bar(*window, SB_HORZ);
        EXPECT_EQ(h.nPos, int(LastPosition(h) * (-d.left / double(extent)) + 0.5));
    }
}

TEST_F(ScrollBarsTest, APlayerThatDoesNotKeepItsSizeOrNoPlayerHasNoBars) {
    ASSERT_NO_FATAL_FAILURE(Lay(1200, 800));
    ASSERT_EQ(Shown(), std::make_pair(true, true));
    // The policy is read when the bars are: fitted or scaled, the player has no bars.
    for (ChildWindowResizePolicy policy : {kFitChildToClient, kScaleChildToFit}) {
        window->use_resize_policy(policy);
        MoveWindow(Player().GetHwnd(), 0, 0, 1200, 800, TRUE);
        Bars().update();
        EXPECT_EQ(Shown(), std::make_pair(false, false)) << policy;
        // (The bars' going resized the client area, and the policy fitted the player to it.)
        window->use_resize_policy(kKeepChildSize);
        MoveWindow(Player().GetHwnd(), 0, 0, 1200, 800, TRUE);
        Bars().update();
        EXPECT_EQ(Shown(), std::make_pair(true, true)) << policy;
    }
    window->command_close_file();
    ASSERT_FALSE(window->file_is_open());
    Bars().update();
    EXPECT_EQ(Shown(), std::make_pair(false, false));
    EXPECT_FALSE(Bars().can_scroll());
    Bars().begin_pan();
    EXPECT_FALSE(Bars().pan(40, 40));
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    KYV::RethrowWindowError();
}

}  // namespace
