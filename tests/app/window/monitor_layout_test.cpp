// The main window's monitors: the rectangles, their bounds and work areas read from the enumerators
// of the tests' layouts, read again when the display changes (a monitor removed among them), the
// desktop's rectangle when the monitors cannot be enumerated, and the system's once restored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/MonitorLayout.h"
#include "support/app_window_fixture.h"

using namespace KYV::shell;

namespace {

// The layout the enumerators below give: each monitor, and its work area with a task bar of 40
// pixels along its bottom.
std::vector<RECT> g_monitors;
// Makes LayoutMonitors report failure. It is a global and outlives a test, so both fixtures clear
// it in SetUp; otherwise one failing case would carry over into the next.
bool g_enumerationFails = false;

// On failure it returns before touching the group, so whatever the caller held in it stays there.
bool LayoutMonitors(KYV::WinRectGroup& monitors) {
    if (g_enumerationFails) return false;
    monitors.assign(g_monitors.begin(), g_monitors.end());
    return true;
}

// The group is emptied first, so filling the same one twice doesn't pile up areas. The order
// follows g_monitors, which lets the tests match areas to monitors by position.
void LayoutWorkAreas(KYV::WinRectGroup& areas) {
    areas.clear();
    // Taken by value: the task bar is cut from a copy, and g_monitors keeps the full heights.
    for (RECT r : g_monitors) {
        r.bottom -= 40;
        areas.push_back(r);
    }
}

// RECT has no comparison operator, so rectangles are compared as "left,top,right,bottom" text,
// which also reads plainly in a failure message.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string Text(const KYV::Rect& r) { return Text(RECT{r.left, r.top, r.right, r.bottom}); }

// Keeps the group's order, so comparing two results checks the sequence as well as the rectangles.
template <class Group>
std::vector<std::string> Texts(const Group& group) {
    std::vector<std::string> texts;
    for (const auto& r : group) texts.push_back(Text(r));
    return texts;
}

class MonitorLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        g_enumerationFails = false;
        // Must come before a test builds its MonitorLayout, because the constructor already reads
        // the monitors.
        MonitorLayout::SetEnumerators(&LayoutMonitors, &LayoutWorkAreas);
    }
    void TearDown() override { MonitorLayout::SetEnumerators(nullptr); }
};

struct LayoutCase {
    const char* name;
    std::vector<RECT> monitors;
    const char* virtualScreen;
    std::vector<std::string> workAreas;
};

TEST_F(MonitorLayoutTest, TheVirtualScreenBoundsEveryMonitorAndEachHasItsWorkArea) {
    // In the last case the smallest left and top come from the second monitor (-1280, -200) and
    // the largest right and bottom from the first (1920, 1080). The second's work area ends at 824
    // - 40 = 784.
    const std::vector<LayoutCase> cases = {
        {"one", {{0, 0, 1920, 1080}}, "0,0,1920,1080", {"0,0,1920,1040"}},
        {"side by side",
         {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}},
         "0,0,3840,1080",
         {"0,0,1920,1040", "1920,0,3840,1040"}},
        {"stacked",
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}},
         "0,0,1920,2160",
         {"0,0,1920,1040", "0,1080,1920,2120"}},
        {"second left of and above the primary, of another size",
         {{0, 0, 1920, 1080}, {-1280, -200, 0, 824}},
         "-1280,-200,1920,1080",
         {"0,0,1920,1040", "-1280,-200,0,784"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_monitors = c.monitors;
        const MonitorLayout layout;
        EXPECT_EQ(Text(layout.virtual_screen()), c.virtualScreen);
        EXPECT_EQ(Texts(layout.monitors()), Texts(c.monitors));
        EXPECT_EQ(Texts(layout.work_areas()), c.workAreas);
    }
}

TEST_F(MonitorLayoutTest, ARefreshAfterAMonitorIsRemovedKeepsNothingOfIt) {
    g_monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    MonitorLayout layout;
    ASSERT_EQ(Text(layout.virtual_screen()), "0,0,3840,1080");
    g_monitors = {{0, 0, 1920, 1080}};
    // Read only when asked: the display's change has not been told yet.
    EXPECT_EQ(layout.monitors().size(), 2u);
    layout.refresh();
    EXPECT_EQ(Text(layout.virtual_screen()), "0,0,1920,1080");
    EXPECT_EQ(Texts(layout.monitors()), Texts(g_monitors));
    EXPECT_EQ(Texts(layout.work_areas()), std::vector<std::string>{"0,0,1920,1040"});
}

TEST_F(MonitorLayoutTest, MonitorsThatCannotBeEnumeratedAreTheDesktopsRectangle) {
    g_monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    // Built while enumeration still works, so the refresh below has two monitors to replace, not
    // an empty layout to fill.
    MonitorLayout layout;
    g_enumerationFails = true;
    layout.refresh();
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(Text(layout.virtual_screen()), Text(desktop));
    EXPECT_EQ(Texts(layout.monitors()), std::vector<std::string>{Text(desktop)});
}

TEST_F(MonitorLayoutTest, WithoutLayoutsOfItsOwnTheSystemsMonitorsAndWorkAreasAreRead) {
    // A rectangle that would show in the results if the tests' enumerators were still being asked.
    g_monitors = {{-5000, 0, -3000, 900}};
    // Undoes what SetUp installed, before the layout is constructed.
    MonitorLayout::SetEnumerators(nullptr);
    const MonitorLayout layout;
    KYV::WinRectGroup monitors, areas;
    ASSERT_TRUE(KYV::EnumerateDisplayMonitors(monitors));
    KYV::EnumerateWorkAreas(areas);
    EXPECT_EQ(Texts(layout.monitors()), Texts(monitors));
    EXPECT_EQ(Text(layout.virtual_screen()), Text(monitors.Bounds()));
    EXPECT_EQ(Texts(layout.work_areas()), Texts(areas));
}

// The main window reads the layout when made and again at each display change.
class MonitorLayoutWindowTest : public apptest::AppWindowTest {
protected:
    void SetUp() override {
        g_enumerationFails = false;
        g_monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
        MonitorLayout::SetEnumerators(&LayoutMonitors, &LayoutWorkAreas);
        // The enumerators and the two monitors are in place before the base fixture starts, so a
        // window made at any later point reads them.
        apptest::AppWindowTest::SetUp();
    }
    void TearDown() override {
        // The window's fixture goes first, while the tests' enumerators still stand.
        apptest::AppWindowTest::TearDown();
        MonitorLayout::SetEnumerators(nullptr);
    }
};

TEST_F(MonitorLayoutWindowTest, TheMainWindowReadsTheMonitorsAgainWhenTheDisplayChanges) {
    Create();
    EXPECT_EQ(Text(window->monitor_layout().virtual_screen()), "0,0,3840,1080");
    g_monitors = {{0, 0, 1280, 1024}};
    // SendMessageW returns only after the window has handled the message, so the new layout can be
    // checked at once. The expected work area is 1024 - 40 = 984 high.
    SendMessageW(*window, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
    EXPECT_EQ(Text(window->monitor_layout().virtual_screen()), "0,0,1280,1024");
    EXPECT_EQ(Texts(window->monitor_layout().work_areas()), std::vector<std::string>{"0,0,1280,984"});
}

}  // namespace
