// The preferences at the program's end and at the session's: written once, with the windows'
// places; the end of a logoff or shutdown writes them since the loop never ends by itself then;
// a tool window never placed keeps the place it had remembered, and a window in full screen its
// own place from before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "statistics/StatisticsConfigWindow.h"
#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "ui/kyv_window_place.h"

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
    Prefs().pauseOnOpen = !Prefs().pauseOnOpen;
    SetWindowPos(*window, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT placed{};
    GetWindowRect(*window, &placed);

    EXPECT_EQ(SendMessageW(*window, WM_ENDSESSION, FALSE, 0), 0);
    EXPECT_FALSE(SettingsStored());

    EXPECT_EQ(SendMessageW(*window, WM_ENDSESSION, TRUE, 0), 0);
    ASSERT_TRUE(SettingsStored());
    EXPECT_EQ(Stored().pauseOnOpen, Prefs().pauseOnOpen);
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

// A tool window never shown is never made: its remembered place stays as it was, so the next start
// places it beside the main window. Once shown, its place is remembered.
TEST_F(PreferencesAtExitTest, AToolWindowsPlaceIsRememberedOnlyOnceItWasPlaced) {
    // Every tool window of the table, each by its own place in the preferences.
    struct Tool {
        std::string name;
        unsigned int command;
        RECT PlayerWindowOptions::*remembered;
        HWND hwnd(AppWindow& w) const { return ToolHwnd(w, command); }
    };
    std::vector<Tool> tools;
    for (const ToolWindowRow& row : ToolWindowRows())
        tools.push_back({RowName(row.command), row.command, row.place});
    const RECT unset{-1, -1, -1, -1};
    for (const Tool& tool : tools) Prefs().windows.*tool.remembered = unset;
    Create();
    for (const ToolWindowRow& row : ToolWindowRows()) ASSERT_EQ(window->tools().window(row.command), nullptr);
    window->save_preferences_at_exit();
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        EXPECT_EQ(Text(Prefs().windows.*tool.remembered), Text(unset));
        EXPECT_EQ(Text(Stored().windows.*tool.remembered), Text(unset));
    }
    window.reset();
    for (const Tool& tool : tools)
        EXPECT_EQ(Text(Stored().windows.*tool.remembered), Text(unset)) << tool.name;

    window = std::make_unique<TestAppWindow>();
    Create();
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        Command(tool.command);
        ASSERT_TRUE(IsWindowVisible(tool.hwnd(*window)));
    }
    window->save_preferences_at_exit();
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        RECT shown{};
        GetWindowRect(tool.hwnd(*window), &shown);
        EXPECT_EQ(Text(Stored().windows.*tool.remembered), Text(shown));
    }
}

// Closed maximised or minimised, each window keeps the place it comes back to, not the screen's
// nor the icon's, and whether it was maximised; the next start opens it there, maximised again
// when it was, and shows a tool window the same way.
TEST_F(PreferencesAtExitTest, MaximisedOrMinimisedAtTheEndEachWindowKeepsItsNormalPlace) {
    struct State {
        const char* name;
        std::vector<int> shows;
        bool maximised;
    };
    const State states[] = {{"maximised", {SW_MAXIMIZE}, true},
                            {"minimised", {SW_MINIMIZE}, false},
                            {"minimised from maximised", {SW_MAXIMIZE, SW_MINIMIZE}, true}};
    const std::wstring mainPlace = L"60,50,760,550", playlistPlace = L"800,90,1300,390";
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        window.reset();
        DeleteStoredSettings();
        window = std::make_unique<TestAppWindow>(StoredPreferences());
        Create();
        SetWindowPos(*window, nullptr, 60, 50, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
        Command(ID_WINDOW_PLAYLISTS);
        HWND playlist = PlaylistWindowOf(*window)->GetHwnd();
        SetWindowPos(playlist, nullptr, 800, 90, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
        for (int show : state.shows) {
            ShowWindow(playlist, show);
            ShowWindow(*window, show);
        }
        kyvtest::PumpMessages();
        window->save_preferences_at_exit();
        const VelomaPlayerPrefs& stored = Stored();
        EXPECT_EQ(Text(stored.windows.appWindowRect), mainPlace);
        EXPECT_EQ(stored.windows.appWindowMaximised, state.maximised);
        EXPECT_EQ(Text(stored.windows.playlistWindowRect), playlistPlace);
        EXPECT_EQ(stored.windows.playlistWindowMaximised, state.maximised);

        window = std::make_unique<TestAppWindow>(StoredPreferences());
        Create();
        EXPECT_FALSE(IsIconic(*window));
        EXPECT_EQ(IsZoomed(*window) != FALSE, state.maximised);
        EXPECT_EQ(Text(KYV::PlaceOf(*window).normal), mainPlace);
        Command(ID_WINDOW_PLAYLISTS);
        playlist = PlaylistWindowOf(*window)->GetHwnd();
        EXPECT_TRUE(IsWindowVisible(playlist));
        EXPECT_EQ(IsZoomed(playlist) != FALSE, state.maximised);
        EXPECT_EQ(Text(KYV::PlaceOf(playlist).normal), playlistPlace);
        window.reset();
    }
}

// Full screen covers its configured rectangle, not the window's place: the program's and the
// session's end keep the place the window had before, where the next start opens it; the stream's
// zoom changed in full screen does not take the full-screen rectangle for the window's place.
TEST_F(PreferencesAtExitTest, FullScreenKeepsTheWindowsOwnPlace) {
    const RECT full = [] {
        RECT r{};
        GetWindowRect(GetDesktopWindow(), &r);
        return r;
    }();
    for (bool session : {false, true}) {
        SCOPED_TRACE(session ? "session's end" : "program's end");
        window = std::make_unique<TestAppWindow>();
        Create();
        Prefs().fullScreenRect = full;
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
        SetWindowPos(*window, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT before{};
        GetWindowRect(*window, &before);
        Command(ID_VIEW_FULLSCREEN);
        ASSERT_TRUE(window->is_full_screen());
        Command(ID_VIEW_VELOMA_ZOOM);
        if (session)
            SendMessageW(*window, WM_ENDSESSION, TRUE, 0);
        else
            window->save_preferences_at_exit();
        EXPECT_EQ(Text(Stored().windows.appWindowRect), Text(before));
        Command(ID_VIEW_FULLSCREEN);
        ASSERT_FALSE(window->is_full_screen());
        RECT after{};
        GetWindowRect(*window, &after);
        EXPECT_EQ(Text(after), Text(before));
        window.reset();
    }
}

}  // namespace
}  // namespace apptest
