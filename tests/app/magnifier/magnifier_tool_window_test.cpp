// The magnifier as a tool window of the shell: it opens beside the main window inside the work
// area of its monitor (or where it was remembered), closes with Escape, and shows nothing of a
// file that was closed.
#include <gtest/gtest.h>

#include "app/magnifier/MagnifierWindow.h"
#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "ui/kyv_window_beside.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

class MagnifierToolWindowTest : public CommandTest {
protected:
    // The preference is set before a test calls Create, so the window starts with it.
    void SetUp() override {
        CommandTest::SetUp();
        Prefs().magnifier.alwaysOnTop = false;
    }
    RECT Rect(HWND hwnd) const {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
};

TEST_F(MagnifierToolWindowTest, OpensBesideTheMainWindowInsideTheWorkArea) {
    // An all-zero rectangle stands for no remembered place, so the position has to be worked out
    // from the main window.
    Prefs().windows.magnifierWindowRect = RECT{0, 0, 0, 0};  // nowhere remembered
    Create();
    const RECT work = KYV::WorkAreaOf(*window);
    struct Case {
        const char* name;
        int mainLeft;
        bool onTheRight;
    };
    // The main window is 640 wide. With its left edge at work.right - 700 only 60 pixels remain on
    // its right, too few for the magnifier, so it must go to the left side.
    const Case cases[] = {{"room on the right", work.left + 40, true},
                          {"room only on the left", work.right - 700, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->tools().create(ID_TOGGLE_MAGNIFIER, false);  // a new, unplaced magnifier
        SetWindowPos(*window, nullptr, c.mainLeft, work.top + 60, 640, 480, SWP_NOZORDER);
        Command(ID_TOGGLE_MAGNIFIER);
        HWND magnifier = MagnifierWindowOf(*window)->GetHwnd();
        ASSERT_TRUE(IsWindowVisible(magnifier));
        const RECT m = Rect(magnifier), main = Rect(*window);
        if (c.onTheRight)
            EXPECT_EQ(m.left, main.right);
        else
            EXPECT_EQ(m.right, main.left);
        EXPECT_EQ(m.top, main.top);
        RECT inside{};
        IntersectRect(&inside, &m, &work);
        // The part inside the work area equals the whole window only if nothing sticks out.
        EXPECT_TRUE(EqualRect(&inside, &m));
        // Once placed, it opens again where it was left.
        Command(ID_TOGGLE_MAGNIFIER);
        // Moved while hidden: the toggle before this line hides it and the one after shows it
        // again, which must not place it anew.
        SetWindowPos(magnifier, nullptr, work.left + 5, work.top + 7, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        Command(ID_TOGGLE_MAGNIFIER);
        EXPECT_EQ(Rect(magnifier).left, work.left + 5);
        EXPECT_EQ(Rect(magnifier).top, work.top + 7);
    }
}

// All four edges are compared, so the remembered size of 300 by 250 counts as well as the
// position.
TEST_F(MagnifierToolWindowTest, OpensWhereItWasRemembered) {
    Prefs().windows.magnifierWindowRect = RECT{30, 40, 330, 290};
    Create();
    Command(ID_TOGGLE_MAGNIFIER);
    const RECT m = Rect(MagnifierWindowOf(*window)->GetHwnd());
    EXPECT_EQ(m.left, 30);
    EXPECT_EQ(m.top, 40);
    EXPECT_EQ(m.right, 330);
    EXPECT_EQ(m.bottom, 290);
}

TEST_F(MagnifierToolWindowTest, EscapeClosesItThroughTheMainLoop) {
    Create(L"\"" + Sample() + L"\"");
    Command(ID_TOGGLE_MAGNIFIER);
    HWND magnifier = MagnifierWindowOf(*window)->GetHwnd();
    ASSERT_TRUE(IsWindowVisible(magnifier));
    HACCEL table = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    // A key press addressed to the magnifier, with a repeat count of 1. It is handed straight to
    // the main loop's handler together with the real accelerator table, so no keyboard focus is
    // needed.
    MSG message{magnifier, WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
    window->process_message(message, table);
    kyvtest::PumpMessages();
    DestroyAcceleratorTable(table);
    EXPECT_FALSE(IsWindowVisible(magnifier));
    EXPECT_TRUE(window->file_is_open());  // the player's own Escape did not run
    // Escape must leave the tool usable: the same command shows it again.
    Command(ID_TOGGLE_MAGNIFIER);
    EXPECT_TRUE(IsWindowVisible(magnifier));
}

TEST_F(MagnifierToolWindowTest, ClosingTheFileEmptiesIt) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Player().Pause();
    Command(ID_TOGGLE_MAGNIFIER);
    MagnifierWindow& magnifier = *MagnifierWindowOf(*window);
    // Draws the paused frame directly, so the picture does not depend on when the player next
    // paints.
    magnifier.CalculateClientRegion(&Player());
    magnifier.DrawFrame(&Player());
    kyvtest::CapturedImage before;
    kyvtest::CaptureClientArea(magnifier, before);
    // Without this check a magnifier that never drew anything would pass the test, since the end
    // state is a client area that is white throughout.
    ASSERT_GT(before.count_not(before.whole(), RGB(255, 255, 255)), 0);  // the picture is there

    Command(ID_FILE_CLOSE);
    ASSERT_FALSE(window->file_is_open());
    kyvtest::CapturedImage after;
    kyvtest::CaptureClientArea(magnifier, after);
    EXPECT_EQ(after.count_not(after.whole(), RGB(255, 255, 255)), 0);
    kyvtest::SaveScreenshot(magnifier, L"magnifier_after_close");
}

}  // namespace
}  // namespace apptest
