// An opening fits the main window to the new clip exactly, whatever layout the clip before left:
// scroll bars shown for a zoomed picture (both or one alone), a zoom left again, or a menu bar
// wrapped over several lines by a narrow window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/program/ResourceModule.h"
#include "devkit/media/SampleVideo.h"
#include "support/app_window_fixture.h"
#include "support/capture_with_children.h"
#include "tests/ui/support/kyv_window_capture.h"

namespace apptest {
namespace {

// The clip opened second, of a size unlike the first's (but for one case).
constexpr int kNextWidth = 288, kNextHeight = 208;

using AppLayout::Bars;

Bars ShownBars(HWND window) {
    Bars bars;
    KYV::scrollbar_visibility(window, bars.horizontal, bars.vertical);
    return bars;
}

struct FitCase {
    const char* name;
    int firstWidth, firstHeight;    // the clip opened first
    int clientWidth, clientHeight;  // the client area the person gives it; 0: as the opening left it
    int zoomPresses;                // F3 pressed this often before the next opening
    Bars before;                    // the bars of the layout the next opening starts from
};

// The first clip mostly has the sample's size, 320 x 240, whose first zoom level is 640 x 480.
const FitCase kCases[] = {
    {"both bars", kSampleWidth, kSampleHeight, 0, 0, 1, {true, true}},
    // Tall enough for the zoomed picture under a horizontal bar...
    {"horizontal bar alone", kSampleWidth, kSampleHeight, 400, 540, 1, {true, false}},
    // ...and wide enough for it beside a vertical one.
    {"vertical bar alone", kSampleWidth, kSampleHeight, 700, 300, 1, {false, true}},
    // The zoom left: the picture is the client area's size again, without bars.
    {"zoom left", kSampleWidth, kSampleHeight, 0, 0, 2, {false, false}},
    // Without zoom, narrower than the menu bar, which takes several lines.
    {"narrow clip", 96, 64, 0, 0, 0, {false, false}},
    // The next clip's own size, zoomed: the window's size stays, the bars still go.
    {"same size", kNextWidth, kNextHeight, 0, 0, 1, {true, true}},
};

class OpeningFitTest : public AppWindowTest {
protected:
    void Open(const std::wstring& path) {
        window->open_file(path, true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    void PressF3() {
        HACCEL keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
        MSG message{window->player()->GetHwnd(), WM_KEYDOWN, VK_F3, 0, 0, {}};
        window->process_message(message, keys);
        kyvtest::PumpMessages();
        DestroyAcceleratorTable(keys);
    }
    // The picture reaches the client area's right and bottom edges: no strip of background.
    void ExpectPictureToTheEdges(const std::string& name) {
        PlaySomeFrames();
        Player().Pause();
        InvalidateRect(*window, nullptr, TRUE);
        InvalidateRect(Player().GetHwnd(), nullptr, FALSE);
        kyvtest::PumpMessages();
        kyvtest::CapturedImage image;
        CaptureWithChildren(*window, image);
        std::wstring file = L"\\opening_fit_" + std::wstring(name.begin(), name.end()) + L".png";
        std::replace(file.begin(), file.end(), L' ', L'_');
        ASSERT_TRUE(kyvtest::SavePng(image, kyvtest::ScreenshotFolder() + file.c_str()));
        const int w = image.width(), h = image.height();
        EXPECT_EQ(image.count_not(RECT{w - 1, 0, w, h}, Prefs().backgroundColor), h);
        EXPECT_EQ(image.count_not(RECT{0, h - 1, w, h}, Prefs().backgroundColor), w);
    }
};

// One window for every case, as a person opens clip after clip in it.
TEST_F(OpeningFitTest, TheWindowTakesTheNewClipsSizeAlone) {
    Create();
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Open(SampleOfSize(c.firstWidth, c.firstHeight, 12));
        // The first opening fits too (a window narrower than its menu bar has it on several
        // lines); only the window's narrowest width may leave the client area wider.
        EXPECT_GE(window->width(), c.firstWidth);
        EXPECT_EQ(window->height(), c.firstHeight);
        if (c.clientWidth > 0) window->resize(c.clientWidth, c.clientHeight);
        for (int i = 0; i < c.zoomPresses; ++i) PressF3();
        const Bars before = ShownBars(*window);
        EXPECT_EQ(before.horizontal, c.before.horizontal);
        EXPECT_EQ(before.vertical, c.before.vertical);
        if (!before.horizontal && !before.vertical) {
            // Without bars the whole picture is in sight.
            const RECT shown = ChildRect(window->player()->GetHwnd());
            EXPECT_GE(shown.left, 0);
            EXPECT_GE(shown.top, 0);
            EXPECT_LE(shown.right, window->width());
            EXPECT_LE(shown.bottom, window->height());
        }

        Open(SampleOfSize(kNextWidth, kNextHeight, 12));
        EXPECT_EQ(window->width(), kNextWidth);
        EXPECT_EQ(window->height(), kNextHeight);
        const Bars after = ShownBars(*window);
        EXPECT_FALSE(after.horizontal);
        EXPECT_FALSE(after.vertical);
        const RECT player = ChildRect(window->player()->GetHwnd());
        EXPECT_EQ(player.left, 0);
        EXPECT_EQ(player.top, 0);
        EXPECT_EQ(player.right, kNextWidth);
        EXPECT_EQ(player.bottom, kNextHeight);
        ExpectPictureToTheEdges(c.name);
    }
}

}  // namespace
}  // namespace apptest
