// Where a top-level window stands between runs: the place read from a real window in each of its
// states, a remembered place put on the monitors of today, and the first place of a tool window.
#include "ui/kyv_window_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"

namespace {

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Two monitors side by side, the second shorter, each less a task bar at its bottom: their
// bounding box holds a gap under the second that no monitor shows.
KYV::WinRectGroup TwoWorkAreas() {
    KYV::WinRectGroup work;
    work.push_back(RECT{0, 0, 1920, 1040});
    work.push_back(RECT{1920, 0, 3200, 984});
    return work;
}

TEST(WindowPlace, ARememberedPlaceOnTheMonitorsStaysAndOnePartlyOffIsMovedInside) {
    struct Case {
        const char* name;
        RECT remembered;
        bool placed;
        RECT expected;
    };
    const Case cases[] = {
        {"on the first", {100, 50, 400, 350}, true, {100, 50, 400, 350}},
        {"on the second", {2000, 100, 2300, 400}, true, {2000, 100, 2300, 400}},
        {"across both", {1800, 100, 2100, 400}, true, {1800, 100, 2100, 400}},
        {"partly left of the first", {-100, 50, 200, 350}, true, {0, 50, 300, 350}},
        {"partly above the first", {100, -30, 400, 270}, true, {100, 0, 400, 300}},
        {"reaching into the gap under the second", {2000, 900, 2300, 1000}, true, {2000, 884, 2300, 984}},
        {"on the first's task bar", {100, 1000, 400, 1060}, true, {100, 980, 400, 1040}},
        {"partly right of the second", {3100, 100, 3400, 400}, true, {2900, 100, 3200, 400}},
        {"larger than the first", {-50, -50, 2000, 1100}, true, {0, 0, 1920, 1040}},
        // Partly off both, moved inside the one it overlaps most, whichever comes first in the list.
        {"mostly on the second, partly below it", {1900, 900, 2300, 1100}, true, {1920, 784, 2320, 984}},
        {"mostly on the first, partly below it", {1600, 950, 1950, 1100}, true, {1570, 890, 1920, 1040}},
        {"wholly in the gap under the second", {2000, 990, 2300, 1030}, false, {}},
        {"beyond every monitor", {3300, 100, 3500, 300}, false, {}},
        {"the mark of a place never given", {-1, -1, -1, -1}, false, {}},
        {"no width", {300, 50, 300, 350}, false, {}},
        {"no height", {300, 50, 500, 50}, false, {}},
        {"right left of left", {500, 50, 300, 350}, false, {}},
    };
    const KYV::WinRectGroup work = TwoWorkAreas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RECT> r = KYV::PlaceOnScreen(c.remembered, work);
        ASSERT_EQ(r.has_value(), c.placed);
        if (r) { EXPECT_EQ(Text(*r), Text(c.expected)); }
    }
}

TEST(WindowPlace, RestoringMovesTheWindowOnlyWhereThePlaceLiesOnAMonitor) {
    kyvtest::HostWindow host(200, 150);
    const KYV::WinRectGroup work = TwoWorkAreas();
    SetWindowPos(host, nullptr, 10, 20, 210, 170, SWP_NOZORDER);
    EXPECT_TRUE(KYV::RestorePlace(host, RECT{-100, 50, 200, 350}, work));
    EXPECT_EQ(Text(WindowRect(host)), "0,50,300,350");
    EXPECT_FALSE(KYV::RestorePlace(host, RECT{3300, 100, 3500, 300}, work));
    EXPECT_EQ(Text(WindowRect(host)), "0,50,300,350");
}

// The place read in each state is the one the window comes back to: never the icon's bar of a
// minimised window, nor the screen of a maximised one.
TEST(WindowPlace, TheNormalPlaceAndTheStateWhateverTheWindowShows) {
    kyvtest::HostWindow host(300, 200);
    SetWindowPos(host, nullptr, 70, 60, 420, 330, SWP_NOZORDER);
    const RECT normal = WindowRect(host);
    struct Case {
        const char* name;
        std::vector<int> shows;
        bool maximised;
    };
    const Case cases[] = {
        {"normal", {}, false},
        {"maximised", {SW_MAXIMIZE}, true},
        {"minimised", {SW_MINIMIZE}, false},
        {"minimised from maximised", {SW_MAXIMIZE, SW_MINIMIZE}, true},
        {"restored", {SW_MAXIMIZE, SW_RESTORE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int show : c.shows) ShowWindow(host, show);
        kyvtest::PumpMessages();
        const KYV::WindowPlace place = KYV::PlaceOf(host);
        EXPECT_EQ(Text(place.normal), Text(normal));
        EXPECT_EQ(place.maximised, c.maximised);
        ShowWindow(host, SW_RESTORE);
        ShowWindow(host, SW_RESTORE);
        kyvtest::PumpMessages();
        ASSERT_EQ(Text(WindowRect(host)), Text(normal));
    }
}

// A work area of 1920 x 1040; the main window where each case puts it.
constexpr RECT kWork{0, 0, 1920, 1040};

struct FreeCase {
    const char* name;
    RECT main;
    std::vector<RECT> others;
    int width, height;
    RECT expected;
};

bool Covers(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

TEST(WindowPlace, AFirstToolWindowOpensBesideTheMainWindowCoveringNoWindow) {
    // clang-format off
    const FreeCase cases[] = {
        {"room on the right", {100, 100, 740, 580}, {}, 400, 300, {740, 100, 1140, 400}},
        {"room only on the left", {1300, 100, 1900, 580}, {}, 400, 300, {900, 100, 1300, 400}},
        {"the right side's top taken", {100, 100, 740, 580}, {{740, 100, 1140, 400}}, 400, 300,
         {740, 400, 1140, 700}},
        {"the right side taken down to the work area's end", {100, 100, 740, 580}, {{740, 0, 1920, 1040}},
         90, 300, {10, 100, 100, 400}},
        {"no room on either side", {0, 100, 1920, 580}, {}, 400, 300, {0, 580, 400, 880}},
        {"only room above", {0, 500, 1920, 1040}, {}, 400, 300, {0, 200, 400, 500}},
        {"a window to the right of the main window's top edge", {100, 100, 740, 580}, {{800, 50, 1200, 250}},
         400, 300, {740, 250, 1140, 550}},
        {"both sides taken at the main window's height", {600, 300, 1240, 780},
         {{1240, 300, 1640, 600}, {1240, 600, 1640, 900}, {200, 300, 600, 600}}, 400, 300, {1240, 0, 1640, 300}},
    };
    // clang-format on
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT r = KYV::FreePlaceBeside(c.main, c.width, c.height, c.others, kWork);
        EXPECT_EQ(Text(r), Text(c.expected));
        EXPECT_FALSE(Covers(r, c.main));
        for (const RECT& o : c.others) EXPECT_FALSE(Covers(r, o)) << Text(o);
    }
}

// Where nothing is free the place covers as little as it can, of the main window first; a window
// larger than the work area is cut to it.
TEST(WindowPlace, WithoutAFreePlaceTheLeastIsCovered) {
    const RECT full{0, 0, 1920, 1040};
    const RECT r = KYV::FreePlaceBeside(RECT{0, 0, 1800, 1040}, 400, 300, {}, full);
    EXPECT_EQ(Text(r), "1520,0,1920,300");
    const RECT cut = KYV::FreePlaceBeside(RECT{100, 100, 740, 580}, 2500, 1200, {}, full);
    EXPECT_EQ(cut.right - cut.left, 1920);
    EXPECT_EQ(cut.bottom - cut.top, 1040);
}

}  // namespace
