// A Shift-click or Shift-drag on the player shows a hidden magnifier as the tool-window toggle does:
// a magnifier that the main window does not own comes to the top of the window order.
#include <gtest/gtest.h>

#include "app/magnifier/MagnifierWindow.h"
#include "player/PlayerNotifications.h"
#include "support/app_window_fixture.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/support/kyv_key_state_override.h"

using namespace KYV::shell;
using namespace KYV::PlayerNotification;

namespace apptest {
namespace {

// Whether a lies above b in the window order of the desktop.
bool Above(HWND a, HWND b) {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == a) return true;
        if (w == b) return false;
    }
    return false;
}

// The window order is the display's: on a shared display another program's window taking the
// activation changes it, so these cases run on a display of their own.
class MagnifierShiftClickTest : public AppWindowTest {};

TEST_F(MagnifierShiftClickTest, AShiftClickOrDragShowsTheMagnifierAsItsToggleDoes) {
    Prefs().magnifier.alwaysOnTop = false;
    Create();
    window->open_file(Sample(), true, true, true);
    Player().Pause();
    kyvtest::KeyStateOverride keys;
    keys.Hold(VK_SHIFT);
    KYV::MouseEventTracker tracker;
    tracker.m_releasePoint = POINT{30, 20};
    for (int code : {kLeftClick, kLeftDragEnd}) {
        SCOPED_TRACE(code);
        // The first click makes it; then it is hidden again.
        if (MagnifierWindow* shown = MagnifierWindowOf(*window)) shown->show(false);
        SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetFocus(*window);
        if (MagnifierWindowOf(*window)) { ASSERT_FALSE(Above(*MagnifierWindowOf(*window), *window)); }
        window->OnNotify(Player(), code, &tracker);
        MagnifierWindow& magnifier = *MagnifierWindowOf(*window);
        ASSERT_EQ(GetWindow(magnifier, GW_OWNER), nullptr);
        // The X server's answers to the activation above come in asynchronously: the order is read
        // once they have been dispatched.
        kyvtest::PumpUntil([&] { return Above(magnifier, *window); }, 5000);
        EXPECT_TRUE(IsWindowVisible(magnifier));
        EXPECT_TRUE(Above(magnifier, *window));
    }
    KYV::RethrowWindowError();
}

}  // namespace
}  // namespace apptest
