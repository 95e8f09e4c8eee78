// The preferences at the program's end and at the session's: written once, with the windows'
// places; the end of a logoff or shutdown writes them since the loop never ends by itself then;
// a magnifier never placed keeps the place it had remembered.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/magnifier/MagnifierWindow.h"
#include "app/resources/resource.h"
#include "support/command_fixture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

class PreferencesAtExitTest : public CommandTest {
protected:
    static bool SettingsStored() { return kyvtest::ProductKeyGuard::KeyExists(kSettingsRegKey); }
    static void DeleteStoredSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kRegKey); }
    static std::wstring Text(const RECT& r) {
        return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) +
               L"," + std::to_wstring(r.bottom);
    }
};

// The end of the session (TRUE) writes the preferences and the windows' places; a session that
// goes on (FALSE) writes nothing.
TEST_F(PreferencesAtExitTest, TheSessionsEndWritesThePreferences) {
    Create();
    DeleteStoredSettings();
    g_prefs.pauseOnOpen = !g_prefs.pauseOnOpen;
    SetWindowPos(*window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT placed{};
    GetWindowRect(*window, &placed);

    EXPECT_EQ(SendMessageW(*window, WM_ENDSESSION, FALSE, 0), 0);
    EXPECT_FALSE(SettingsStored());

    EXPECT_EQ(SendMessageW(*window, WM_ENDSESSION, TRUE, 0), 0);
    ASSERT_TRUE(SettingsStored());
    EXPECT_EQ(Stored().pauseOnOpen, g_prefs.pauseOnOpen);
    EXPECT_EQ(Text(Stored().windows.appWindowRect), Text(placed));
}

// The program's end writes the preferences once: its destructor then writes nothing more (the
// key deleted between them stays deleted). A window that ends otherwise still writes them.
TEST_F(PreferencesAtExitTest, TheProgramsEndWritesThePreferencesOnce) {
    Create();
    DeleteStoredSettings();
    window->save_preferences_at_exit();
    ASSERT_TRUE(SettingsStored());
    DeleteStoredSettings();
    window->LeaveWindowToProcessEnd();
    const HWND main = *window;
    window.reset();
    EXPECT_FALSE(SettingsStored());
    DestroyWindow(main);

    window = std::make_unique<TestAppWindow>();
    Create();
    DeleteStoredSettings();
    window.reset();
    EXPECT_TRUE(SettingsStored());
}

// A magnifier never shown stands unplaced over the main window: its remembered place stays as it
// was, so the next start places it beside the player. Once shown, its place is remembered.
TEST_F(PreferencesAtExitTest, TheMagnifiersPlaceIsRememberedOnlyOnceItWasPlaced) {
    const RECT unset{-1, -1, -1, -1};
    g_prefs.windows.magnifierWindowRect = unset;
    Create();
    ASSERT_FALSE(IsWindowVisible(window->magnifier_window()->GetHwnd()));
    window->save_preferences_at_exit();
    EXPECT_EQ(Text(g_prefs.windows.magnifierWindowRect), Text(unset));
    EXPECT_EQ(Text(Stored().windows.magnifierWindowRect), Text(unset));
    window.reset();
    EXPECT_EQ(Text(Stored().windows.magnifierWindowRect), Text(unset));

    window = std::make_unique<TestAppWindow>();
    Create();
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    Command(ID_TOGGLE_MAGNIFIER);
    const HWND magnifier = window->magnifier_window()->GetHwnd();
    ASSERT_TRUE(IsWindowVisible(magnifier));
    RECT shown{};
    GetWindowRect(magnifier, &shown);
    window->save_preferences_at_exit();
    EXPECT_EQ(Text(Stored().windows.magnifierWindowRect), Text(shown));
}

}  // namespace
}  // namespace apptest
