// The main window's commands posted as WM_COMMAND: menu states with and without a file, the
// preference commands (value, property, registry), the rewind questions answered Yes and No, the
// tool windows and their keep-on-top re-creation, the recent-file accelerators, the shell calls
// (manual, folder, playlist editor) through the recording seam, and the player's context menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/program/ResourceModule.h"
#include "app/window/AppCommandTables.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/prefs/MemorySizing.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "statistics/StatisticsConfigWindow.h"
#include "support/box_watcher.h"
#include "support/window_search.h"
#include "support/command_fixture.h"
#include "support/playlist_fixtures.h"
#include "tests/ui/support/kyv_window_capture.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_window_place.h"

using namespace KYV::shell;

namespace apptest {
namespace {

TEST(CommandArgument, EveryPathIsExactlyOneQuotedArgument) {
    struct Row {
        const wchar_t* path;
        const wchar_t* quoted;
    };
    const Row rows[] = {
        {L"C:\\lists\\a.playlist", L"\"C:\\lists\\a.playlist\""},            // no blank
        {L"C:\\my lists\\a b.playlist", L"\"C:\\my lists\\a b.playlist\""},  // blanks
        {L"C:\\lists\\", L"\"C:\\lists\\\\\""},                              // trailing backslash
        {L"\\\\server\\share\\x.playlist", L"\"\\\\server\\share\\x.playlist\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},    // backslash, then a quote
        {L"", L"\"\""},                    // empty
        {L"x & del y", L"\"x & del y\""},  // interpreter characters stay text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::wstring quoted = QuoteCommandLineArgument(row.path);
        EXPECT_EQ(quoted, row.quoted);
        const std::vector<std::wstring> args = Arguments(quoted);
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0], row.path);
    }
}

TEST(CommandTables, TableOrder) {
    EXPECT_EQ(g_frameRateCmds.front().id, ID_FRAMERATE_1);
    EXPECT_EQ(g_frameRateCmds.back().framesPerSecond, 120.0);
    EXPECT_EQ(g_statsFontSizes[kMenuBarStatsFontSizes - 1].points, 36.0);
    EXPECT_EQ(g_statsFontSizes.back().points, 72.0);
}

// Items that need an open file are greyed without one; the statistics, cache and preference items
// never are. The statistics and frame-rate checks keep their state when the file is closed.
TEST_F(CommandTest, MenuStatesWithAndWithoutAFile) {
    Create();
    // The statistics and their font sizes are the open file's: greyed with the other file commands.
    const unsigned int needFile[] = {ID_FILE_CLOSE,       ID_FILE_PROPERTIES,  ID_FILE_OPEN_FOLDER,
                                     ID_VIEW_GO_TO_FRAME, ID_FILE_SAVE_FRAME,  ID_VIEW_FULLSCREEN,
                                     ID_VIEW_VELOMA_ZOOM, ID_VIEW_CROP_BOTTOM, ID_VIEW_STATISTICS,
                                     ID_STATS_FONT_9,     ID_STATS_FONT_36};
    const unsigned int never[] = {ID_FILE_OPEN,      ID_CACHE_TINY,       ID_CACHE_ULTRA,
                                  ID_PAUSE_ON_OPEN,  ID_BUFFERED_READING, ID_WINDOW_PLAYLISTS,
                                  ID_WINDOW_OPTIONS, ID_HELP_MANUAL,      ID_STATS_MANAGER};
    for (unsigned int id : needFile) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Exists(id));
        EXPECT_TRUE(Greyed(id));
    }
    for (const FrameRateCommand& row : g_frameRateCmds) EXPECT_TRUE(Greyed(unsigned(row.id))) << row.id;
    EXPECT_TRUE(Greyed(ID_ACCESS_PLAYLIST_FILE));
    for (unsigned int id : never) EXPECT_FALSE(Greyed(id)) << id;
    // Nor is a tool window's item (the magnifier has none).
    for (const ToolWindowRow& row : ToolWindowRows())
        if (Exists(row.command)) { EXPECT_FALSE(Greyed(row.command)) << RowName(row.command); }

    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    for (unsigned int id :
         {ID_FILE_CLOSE, ID_FILE_PROPERTIES, ID_FILE_OPEN_FOLDER, ID_VIEW_GO_TO_FRAME, ID_VIEW_FULLSCREEN,
          ID_VIEW_CROP_BOTTOM, ID_VIEW_STATISTICS, ID_STATS_FONT_9, ID_STATS_FONT_36})
        EXPECT_FALSE(Greyed(id)) << id;
    EXPECT_EQ(Greyed(ID_FILE_SAVE_FRAME), !Player().CanSaveVideoFrame());
    EXPECT_EQ(Greyed(ID_VIEW_VELOMA_ZOOM), !Player().CanZoom());
    for (const FrameRateCommand& row : g_frameRateCmds) EXPECT_FALSE(Greyed(unsigned(row.id))) << row.id;
    EXPECT_TRUE(Greyed(ID_ACCESS_PLAYLIST_FILE));  // no playlist
    for (unsigned int id : never) EXPECT_FALSE(Greyed(id)) << id;
    for (const ToolWindowRow& row : ToolWindowRows())
        if (Exists(row.command)) { EXPECT_FALSE(Greyed(row.command)) << RowName(row.command); }

    // 30 fps chosen: that item alone checked; statistics shown: checked.
    Command(ID_FRAMERATE_30);
    EXPECT_EQ(Player().PlayerVideoFrameRate(), 30.0);
    for (const FrameRateCommand& row : g_frameRateCmds)
        EXPECT_EQ(Checked(unsigned(row.id)), row.id == ID_FRAMERATE_30) << row.id;
    if (!Player().StatisticsVisible()) Command(ID_VIEW_STATISTICS);
    EXPECT_TRUE(Checked(ID_VIEW_STATISTICS));

    Command(ID_FILE_CLOSE);
    EXPECT_FALSE(window->file_is_open());
    for (unsigned int id : needFile) EXPECT_TRUE(Greyed(id)) << id;
    for (const FrameRateCommand& row : g_frameRateCmds) {
        EXPECT_TRUE(Greyed(unsigned(row.id))) << row.id;
        EXPECT_EQ(Checked(unsigned(row.id)), row.id == ID_FRAMERATE_30) << row.id;
    }
    EXPECT_TRUE(Checked(ID_VIEW_STATISTICS));
    EXPECT_EQ(Caption(window->GetHwnd()), L"VELOMA WQN 3.1 Video Player");
}

// Each preference command: the value, its property (so "Apply" keeps it), the registry and the
// menu check, right after the command; twice gives the old value back.
TEST_F(CommandTest, PreferenceCommandsChangeValuePropertyRegistryAndCheck) {
    Create();
    struct Row {
        unsigned int id;
        bool (*value)(const VelomaPlayerPrefs&);
        bool (*property)(const VelomaPlayerPrefs&);
    };
    const Row rows[] = {
        {ID_KEEP_WINDOW_SIZE, [](const VelomaPlayerPrefs& p) { return p.keepWindowSize; },
         [](const VelomaPlayerPrefs& p) { return p.keepWindowSizeProperty.GetValue(); }},
        {ID_PAUSE_ON_OPEN, [](const VelomaPlayerPrefs& p) { return p.pauseOnOpen; },
         [](const VelomaPlayerPrefs& p) { return p.pauseOnOpenProperty.GetValue(); }},
        {ID_BUFFERED_READING, [](const VelomaPlayerPrefs& p) { return p.bufferFileReading; },
         [](const VelomaPlayerPrefs& p) { return p.bufferFileReadingProperty.GetValue(); }},
        {ID_TOGGLE_SUBTITLES, [](const VelomaPlayerPrefs& p) { return p.subtitles.enabled; },
         [](const VelomaPlayerPrefs& p) { return p.subtitles.enabledProperty.GetValue(); }},
        {ID_TOGGLE_LOCAL_NARRATION, [](const VelomaPlayerPrefs& p) { return p.localNarration.enabled; },
         [](const VelomaPlayerPrefs& p) { return p.localNarration.enabledProperty.GetValue(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const bool before = row.value(Prefs());
        for (int turn = 1; turn <= 2; ++turn) {
            Command(row.id);
            const bool expected = turn == 1 ? !before : before;
            EXPECT_EQ(row.value(Prefs()), expected);
            EXPECT_EQ(row.property(Prefs()), expected);
            EXPECT_EQ(row.value(Stored()), expected);
            if (Exists(row.id)) {
                EXPECT_EQ(Checked(row.id), expected);
            }
        }
    }
    EXPECT_FALSE(window->file_is_open());
}

// The preferences are the window's own: a command of one main window leaves another's alone.
TEST_F(CommandTest, EachMainWindowChangesOnlyItsOwnPreferences) {
    Create();
    const TestAppWindow other;
    const bool before = Prefs().pauseOnOpen;
    ASSERT_EQ(other.prefs().pauseOnOpen, before);
    Command(ID_PAUSE_ON_OPEN);
    EXPECT_EQ(Prefs().pauseOnOpen, !before);
    EXPECT_EQ(other.prefs().pauseOnOpen, before);
}

// The playlist's font as the person chooses it in the options window, with its item spacing,
// reaches the playlist window whole at "Apply": face, weight, slant, size and spacing.
TEST_F(CommandTest, ThePlaylistFontChosenInTheOptionsReachesThePlaylistWindowWhole) {
    Create();
    Command(ID_WINDOW_PLAYLISTS);
    Command(ID_WINDOW_OPTIONS);
    Prefs().playlistHandling.fontProperty = KYV::Font(L"Verdana", true, true, 14);
    Prefs().playlistHandling.itemSpacingProperty = 3;
    SendMessageW(OptionsWindowOf(*window)->GetButton(VelomaPlayerOptionsWindow::kApplyButton), BM_CLICK, 0,
                 0);
    kyvtest::PumpMessages();
    const KYV::Font& shown = PlaylistWindowOf(*window)->GetFont();
    EXPECT_EQ(std::wstring(shown.faceName), L"Verdana");
    EXPECT_TRUE(shown.bold);
    EXPECT_TRUE(shown.italic);
    EXPECT_EQ(shown.size, 14);
    EXPECT_EQ(shown.leading, 3);
}

// "Apply" of the options window changes values the Options menu shows: its checks follow at once.
TEST_F(CommandTest, ApplyingThePreferencesUpdatesTheMenusChecks) {
    Create();
    struct Row {
        unsigned int id;
        bool VelomaPlayerPrefs::*field;
    };
    const Row rows[] = {{ID_KEEP_WINDOW_SIZE, &VelomaPlayerPrefs::keepWindowSize},
                        {ID_PAUSE_ON_OPEN, &VelomaPlayerPrefs::pauseOnOpen},
                        {ID_BUFFERED_READING, &VelomaPlayerPrefs::bufferFileReading}};
    ASSERT_TRUE(Exists(ID_PAUSE_ON_OPEN));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        if (!Exists(row.id)) continue;  // not every preference has an item
        for (int turn = 1; turn <= 2; ++turn) {
            Prefs().*row.field = !(Prefs().*row.field);
            window->apply_preferences(false, false);
            EXPECT_EQ(Checked(row.id), Prefs().*row.field);
        }
    }
    Prefs().playerFrameCacheSize = 512;
    window->apply_preferences(false, false);
    EXPECT_TRUE(Checked(ID_CACHE_SMALL));
    EXPECT_FALSE(Checked(ID_CACHE_MEDIUM));
}

// Without a file the cache sizes are stored at once, no question asked; exactly one is checked,
// "Ultra" with the fixed size that equals the detected maximum.
TEST_F(CommandTest, CacheSizesWithoutAFileAreStoredAtOnce) {
    Create();
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDNO);
    const std::pair<unsigned int, int> rows[] = {
        {ID_CACHE_TINY, 256},   {ID_CACHE_SMALL, 512},    {ID_CACHE_MEDIUM, 768},
        {ID_CACHE_LARGE, 1024}, {ID_CACHE_MAXIMUM, 1330}, {ID_CACHE_ULTRA, int(DetectMaxBufferSizeMB())},
    };
    for (const auto& [id, size] : rows) {
        SCOPED_TRACE(id);
        Command(id);
        EXPECT_EQ(Prefs().playerFrameCacheSize, size);
        EXPECT_EQ(Prefs().playerFrameCacheSizeProperty.GetValue(), size);
        EXPECT_EQ(Stored().playerFrameCacheSize, size);
        for (const auto& [other, otherSize] : rows) EXPECT_EQ(Checked(other), otherSize == size) << other;
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// With a file open the cache size and read buffering ask "Rewind file?": No changes nothing,
// Yes stores the value and reopens the file.
TEST_F(CommandTest, RewindQuestionsAnsweredNoAndYes) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Prefs().SetPlayerFrameCacheSize(512);
    int cache = 512;
    const bool buffered = Prefs().bufferFileReading;
    struct Row {
        unsigned int id;
        const wchar_t* text;
    };
    const Row rows[] = {
        {ID_CACHE_TINY, L"Rewind the currently playing file to change its frame cache size?"},
        {ID_BUFFERED_READING, L"Rewind the currently playing file to change its read buffering?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        {
            BoxWatcher no(GetCurrentProcessId(), GetCurrentThreadId(), IDNO);
            KYV::DovivozEravereWindow* player = window->player();
            Command(row.id);
            ASSERT_EQ(no.Count(), 1u);
            EXPECT_EQ(no.Boxes()[0].caption, L"Rewind file?");
            EXPECT_EQ(no.Boxes()[0].text, row.text);
            EXPECT_EQ(no.Boxes()[0].owner, window->GetHwnd());
            EXPECT_EQ(window->player(), player);
            EXPECT_EQ(Prefs().playerFrameCacheSize, cache);
            EXPECT_EQ(Prefs().bufferFileReading, buffered);
            EXPECT_TRUE(Checked(cache == 512 ? ID_CACHE_SMALL : ID_CACHE_TINY));
        }
        {
            BoxWatcher yes(GetCurrentProcessId(), GetCurrentThreadId(), IDYES);
            Command(row.id);
            ASSERT_EQ(yes.Count(), 1u);
            ASSERT_TRUE(window->file_is_open());
            EXPECT_EQ(window->file_path(), Sample());
            cache = Prefs().playerFrameCacheSize;
        }
    }
    EXPECT_EQ(Prefs().playerFrameCacheSize, 256);
    EXPECT_EQ(Stored().playerFrameCacheSize, 256);
    EXPECT_TRUE(Checked(ID_CACHE_TINY));
    EXPECT_EQ(Prefs().bufferFileReading, !buffered);
    EXPECT_EQ(Prefs().bufferFileReadingProperty.GetValue(), !buffered);
    EXPECT_EQ(Stored().bufferFileReading, !buffered);
}

// Statistics and their font size act on the open file and are stored; without a file they do nothing.
TEST_F(CommandTest, StatisticsAndFontSize) {
    Create();
    const bool visible = Prefs().statistics.visible;
    const int fontSize = Prefs().statistics.fontSize;
    Command(ID_VIEW_STATISTICS);
    Command(ID_STATS_FONT_14);
    EXPECT_EQ(Prefs().statistics.visible, visible);
    EXPECT_EQ(Prefs().statistics.fontSize, fontSize);

    window->open_file(Sample(), true, true, true);
    ASSERT_TRUE(window->file_is_open());
    const bool shown = Player().StatisticsVisible();
    Command(ID_VIEW_STATISTICS);
    EXPECT_EQ(Player().StatisticsVisible(), !shown);
    EXPECT_EQ(Prefs().statistics.visible, !shown);
    EXPECT_EQ(Prefs().statistics.visibleProperty.GetValue(), !shown);
    EXPECT_EQ(Stored().statistics.visible, !shown);
    EXPECT_EQ(Checked(ID_VIEW_STATISTICS), !shown);

    Command(ID_STATS_FONT_14);
    EXPECT_EQ(Player().StatisticsFontSize(), 14.0);
    EXPECT_EQ(Prefs().statistics.fontSize, 14);
    EXPECT_EQ(Prefs().statistics.fontProperty.GetValue().size, 14);
    EXPECT_EQ(Stored().statistics.fontSize, 14);
    for (int i = 0; i < kMenuBarStatsFontSizes; ++i)
        EXPECT_EQ(Checked(unsigned(g_statsFontSizes[i].id)), g_statsFontSizes[i].points == 14.0);

    // 48 comes from the context menu only; the next context menu checks it.
    Command(ID_STATS_FONT_48);
    EXPECT_EQ(Prefs().statistics.fontSize, 48);
    HMENU context = window->create_context_menu();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(GetMenuState(context, ID_STATS_FONT_48, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(context, ID_STATS_FONT_36, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(context);
}

// A paused player shows its statistics in the new font size at once, not only with its next frame.
TEST_F(CommandTest, AFontSizeRedrawsThePausedPlayersStatistics) {
    Prefs().pauseOnOpen = true;
    Create();
    window->open_file(Sample(), true, true, true);
    ASSERT_TRUE(window->file_is_open());
    if (!Player().StatisticsVisible()) Command(ID_VIEW_STATISTICS);
    Command(ID_STATS_FONT_10);
    // The idle turns of the main loop until the cache has filled and the paused frame is drawn.
    ASSERT_TRUE(kyvtest::PumpUntil(
        [&] {
            if (window->needs_idle_events()) window->handle_idle_event();
            return !window->needs_idle_events();
        },
        60000));
    ASSERT_TRUE(Player().IsPaused());
    kyvtest::CapturedImage before, after;
    kyvtest::CaptureClientArea(Player().GetHwnd(), before);
    Command(ID_STATS_FONT_36);
    kyvtest::CaptureClientArea(Player().GetHwnd(), after);
    ASSERT_EQ(after.width(), before.width());
    ASSERT_EQ(after.height(), before.height());
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) changed += before.at(x, y) != after.at(x, y) ? 1 : 0;
    EXPECT_GT(changed, before.width() * before.height() / 50);
}

TEST_F(CommandTest, ContextMenuOnlyWithAFile) {
    Create();
    EXPECT_EQ(window->create_context_menu(), nullptr);
    window->open_file(Sample(), true, true, true);
    Command(ID_FRAMERATE_25);
    HMENU context = window->create_context_menu();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(GetMenuItemCount(context), 7);
    const unsigned int ids[] = {ID_VIEW_GO_TO_FRAME, 0, 0, ID_VIEW_STATISTICS, 0, 0, ID_FILE_PROPERTIES};
    for (int i = 0; i < 7; ++i)
        if (ids[i]) {
            EXPECT_EQ(GetMenuItemID(context, i), ids[i]) << i;
        }
    HMENU rates = GetSubMenu(context, 1);
    HMENU sizes = GetSubMenu(context, 4);
    ASSERT_EQ(GetMenuItemCount(rates), 14);
    ASSERT_EQ(GetMenuItemCount(sizes), 11);
    KYV::string text;
    KYV::MenuHelper::MenuItemText(rates, 0, true, text);
    EXPECT_EQ(std::wstring(text), L"1 fps");
    KYV::MenuHelper::MenuItemText(sizes, 10, true, text);
    EXPECT_EQ(std::wstring(text), L"72");
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ((GetMenuState(rates, i, MF_BYPOSITION) & MF_CHECKED) != 0,
                  g_frameRateCmds[i].id == ID_FRAMERATE_25);
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    GetMenuInfo(context, &info);
    EXPECT_TRUE(info.dwStyle & MNS_MODELESS);
    DestroyMenu(context);
}

// The context menu is modeless; shown over the player it still delivers the chosen item to the
// main window. A thread of the test chooses the first item with the keyboard messages a person's
// keys would give the menu window.
TEST_F(CommandTest, ModelessContextMenuDeliversAChoice) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    std::atomic<bool> chosen{false}, stop{false};
    std::thread chooser([&] {
        while (!stop && !chosen) {
            HWND menu = ShownMenu(GetWindowThreadProcessId(window->GetHwnd(), nullptr));
            if (menu) {
                PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
                PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
                chosen = true;
            }
            Sleep(10);  // polling for the menu to appear, not timing anything
        }
    });
    window->commands.clear();
    window->show_context_menu();
    const bool delivered = kyvtest::PumpUntil([&] {
        for (unsigned int id : window->commands)
            if (id == ID_VIEW_GO_TO_FRAME) return true;
        return false;
    });
    stop = true;
    chooser.join();
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(delivered);
}

// Each tool window is made by its first command, not before; its command shows and hides it, its
// menu item checked while it shows, the same window each time; a minimised one is restored.
TEST_F(CommandTest, ToolWindowsAreMadeByTheirFirstCommandAndToggle) {
    Create();
    for (const ToolWindowRow& row : ToolWindowRows()) {
        SCOPED_TRACE(RowName(row.command));
        auto made_now = [&] { return window->tools().window(row.command); };
        ASSERT_EQ(made_now(), nullptr) << "made before it was first shown";
        Command(row.command);
        KYV::Window* made = made_now();
        ASSERT_NE(made, nullptr);
        for (int turn = 1; turn <= 4; ++turn) {
            const bool shown = turn % 2 == 1;
            if (turn > 1) Command(row.command);
            EXPECT_EQ(made_now(), made);
            EXPECT_EQ(IsWindowVisible(made->GetHwnd()) != FALSE, shown);
            if (Exists(row.command)) {
                EXPECT_EQ(Checked(row.command), shown);
            }
        }
    }
    HWND playlist = PlaylistWindowOf(*window)->GetHwnd();
    ShowWindow(playlist, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(playlist));
    Command(ID_WINDOW_PLAYLISTS);
    EXPECT_FALSE(IsIconic(playlist));
    EXPECT_TRUE(IsWindowVisible(playlist));
}

// Keep-on-top: the window is re-created with the other owner, where it was, as visible as it was;
// twice gives the first owner and preference back. The preferences are named here, not taken from
// the tool windows' table, so that a row pointing at another window's preference shows.
TEST_F(CommandTest, KeepOnTopRecreatesWithTheOtherOwner) {
    Create();
    struct Row {
        unsigned int id, command;
        bool* preference;
        RECT* rect;
        bool shown;
    };
    VelomaPlayerPrefs& prefs = Prefs();
    const Row rows[] = {
        {ID_PLAYLIST_KEEP_ON_TOP, ID_WINDOW_PLAYLISTS, &prefs.playlistHandling.window.alwaysOnTop,
         &prefs.windows.playlistWindowRect, true},
        {ID_STATS_MANAGER_KEEP_ON_TOP, ID_STATS_MANAGER, &prefs.statistics.confWndAlwaysOnTop,
         &prefs.windows.statsConfigWindowRect, false},
        {ID_OPTIONS_KEEP_ON_TOP, ID_WINDOW_OPTIONS, &prefs.properties.wndAlwaysOnTop,
         &prefs.windows.propertiesWindowRect, true},
        {ID_MAGNIFIER_KEEP_ON_TOP, ID_TOGGLE_MAGNIFIER, &prefs.magnifier.alwaysOnTop,
         &prefs.windows.magnifierWindowRect, false},
    };
    HWND main = window->GetHwnd();
    for (const Row* entry : EntryOfEveryRow(rows)) {
        const Row& row = *entry;
        SCOPED_TRACE(RowName(row.command));
        EXPECT_EQ(FindToolRow(row.command)->keepOnTopCommand, row.id);
        auto hwnd = [&] { return ToolHwnd(*window, row.command); };
        // Made by its command; hidden again or left shown.
        PostMessageW(*window, WM_COMMAND, row.command, 0);
        if (!row.shown) PostMessageW(*window, WM_COMMAND, row.command, 0);
        kyvtest::PumpMessages();
        const bool before = *row.preference;
        ASSERT_EQ(GetWindow(hwnd(), GW_OWNER) == main, before);
        for (int turn = 1; turn <= 2; ++turn) {
            RECT old{};
            GetWindowRect(hwnd(), &old);
            Command(row.id);
            const bool expected = turn == 1 ? !before : before;
            EXPECT_EQ(*row.preference, expected);
            EXPECT_EQ(GetWindow(hwnd(), GW_OWNER) == main, expected);
            EXPECT_EQ(IsWindowVisible(hwnd()) != FALSE, row.shown);
            // The place it had is kept, shown or hidden.
            EXPECT_TRUE(EqualRect(row.rect, &old));
            RECT now{};
            GetWindowRect(hwnd(), &now);
            EXPECT_TRUE(EqualRect(&now, &old));
        }
    }
}

// Keep-on-top of a maximised tool window: the window made anew with the other owner shows
// maximised again, its normal place and its maximised state kept in the preferences; once more
// gives the first owner back, still maximised. Every row of the table.
TEST_F(CommandTest, KeepOnTopKeepsAMaximisedToolWindowMaximised) {
    Create();
    HWND main = window->GetHwnd();
    VelomaPlayerPrefs& prefs = Prefs();
    for (const ToolWindowRow& row : ToolWindowRows()) {
        SCOPED_TRACE(row.command);
        Command(row.command);
        HWND tool = window->tools().window(row.command)->GetHwnd();
        const KYV::WindowPlace normal = KYV::PlaceOf(tool);
        ShowWindow(tool, SW_MAXIMIZE);
        kyvtest::PumpMessages();
        ASSERT_TRUE(IsZoomed(tool));
        const bool owned = GetWindow(tool, GW_OWNER) == main;
        for (int turn = 1; turn <= 2; ++turn) {
            Command(row.keepOnTopCommand);
            tool = window->tools().window(row.command)->GetHwnd();
            EXPECT_EQ(GetWindow(tool, GW_OWNER) == main, turn == 1 ? !owned : owned);
            EXPECT_TRUE(IsWindowVisible(tool));
            EXPECT_TRUE(IsZoomed(tool));
            EXPECT_TRUE(prefs.windows.*row.maximised);
            EXPECT_TRUE(EqualRect(&(prefs.windows.*row.place), &normal.normal));
            const KYV::WindowPlace now = KYV::PlaceOf(tool);
            EXPECT_TRUE(EqualRect(&now.normal, &normal.normal));
        }
        ShowWindow(tool, SW_RESTORE);
        Command(row.command);
    }
}

// Ctrl+1 .. Ctrl+7 open only entries the recent list holds; the greyed "(Empty)" opens nothing.
TEST_F(CommandTest, RecentFileAcceleratorsBeyondTheListOpenNothing) {
    Create();
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
    ASSERT_EQ(window->mru_list().Count(), 0);
    for (unsigned int id = ID_FILE_MRU_1; id <= ID_FILE_MRU_7; ++id) Command(id);
    Command(ID_MRU_FIRST);  // the "(Empty)" item's own id
    EXPECT_FALSE(window->file_is_open());

    window->open_file(Sample(), true, true, true);
    Command(ID_FILE_CLOSE);
    ASSERT_EQ(window->mru_list().Count(), 1);
    for (unsigned int id = ID_FILE_MRU_2; id <= ID_FILE_MRU_7; ++id) Command(id);
    EXPECT_FALSE(window->file_is_open());
    Command(ID_FILE_MRU_1);
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(window->file_path(), Sample());
    EXPECT_EQ(boxes.Count(), 0u);
}

// Open Recent names a key only where one opens its entry: each key an item names, typed through
// the main loop's translation, opens the file that item shows; the items past the keys name none.
TEST_F(CommandTest, OpenRecentNamesOnlyKeysThatOpenItsEntries) {
    Create();
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
    for (int i = AppWindow::kRecentCapacity; i >= 1; --i) {
        const std::wstring path = Folder().path(L"recent" + std::to_wstring(i) + L".mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), path.c_str(), FALSE));
        window->mru_list().Add(path);
    }
    HACCEL keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
    ASSERT_NE(keys, nullptr);
    HMENU menu = window->recent_menu();
    ASSERT_EQ(GetMenuItemCount(menu), AppWindow::kRecentCapacity);
    std::vector<int> named;
    for (int i = 0; i < AppWindow::kRecentCapacity; ++i) {
        SCOPED_TRACE(i);
        wchar_t text[1024] = L"";
        GetMenuStringW(menu, UINT(i), text, 1024, MF_BYPOSITION);
        const std::wstring item = text;
        const std::wstring shown = window->mru_list()[i];
        ASSERT_EQ(item.find(shown), item.find(L' ') + 1) << item;
        const size_t tab = item.find(L'\t');
        if (tab == std::wstring::npos) continue;
        named.push_back(i + 1);
        const std::wstring key = item.substr(tab + 1);
        // Written as every other item of the menu bar writes its key.
        ASSERT_TRUE(key.size() == 6 && key.rfind(L"Ctrl+", 0) == 0) << item;
        BYTE state[256] = {};
        GetKeyboardState(state);
        const BYTE control = state[VK_CONTROL];
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        MSG message{window->GetHwnd(), WM_KEYDOWN, WPARAM(key[5]), 1, 0, {}};
        window->process_message(message, keys);
        state[VK_CONTROL] = control;
        SetKeyboardState(state);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open()) << item;
        EXPECT_EQ(window->file_path(), shown);
        Command(ID_FILE_CLOSE);
    }
    EXPECT_EQ(named, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(boxes.Count(), 0u);
}

// The playlist editor gets the playlist's path as its one argument; the program is the editor.
TEST_F(CommandTest, PlaylistEditorGetsOneQuotedArgument) {
    Create();
    const std::wstring folder = make_folder(Folder().path(L"my lists"));
    const std::wstring list = folder + L"\\two items.playlist";
    // The playlist names the one the editor edits: itself, in a folder with a blank.
    write_playlist(list, {{Sample(), true, L"first"}, {Sample(), true, L"second"}}, list);
    window->open_file(list, true, true, true);
    window->open_pending_item();
    ASSERT_TRUE(window->file_is_open());
    ASSERT_EQ(std::wstring(window->active_playlist().GetActualPlaylist()), list);
    EXPECT_FALSE(Greyed(ID_ACCESS_PLAYLIST_FILE));
    Prefs().playlistHandling.editorApp = L"C:\\Tools\\Editor.exe";
    Command(ID_ACCESS_PLAYLIST_FILE);
    ASSERT_EQ(ShellCalls().size(), 1u);
    const ShellCall call = ShellCalls()[0];
    EXPECT_EQ(call.verb, L"open");
    EXPECT_EQ(call.file, L"C:\\Tools\\Editor.exe");
    EXPECT_EQ(call.owner, window->GetHwnd());
    EXPECT_EQ(call.parameters, L"\"" + std::wstring(window->active_playlist().GetActualPlaylist()) + L"\"");
    const std::vector<std::wstring> args = Arguments(call.parameters);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], std::wstring(window->active_playlist().GetActualPlaylist()));

    // A failing shell names what could not be opened in one "Error" box.
    ShellResult() = 2;
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
    Command(ID_ACCESS_PLAYLIST_FILE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_NE(boxes.Boxes()[0].text.find(L"playlist editor"), std::wstring::npos);
}

// A playlist whose based-on path was passed over gives the editor nothing: the item is greyed and
// the command, sent all the same, starts nothing and asks nothing.
TEST_F(CommandTest, APlaylistWithoutAUsableBasedOnPathStartsNoEditor) {
    Create();
    const std::wstring list = Folder().path(L"unusable based-on.playlist");
    write_playlist(list, {{Sample(), true, L"first"}}, std::wstring(40000, L'x') + L".playlist");
    window->open_file(list, true, true, true);
    window->open_pending_item();
    ASSERT_TRUE(window->file_is_open());
    ASSERT_EQ(std::wstring(window->active_playlist().GetActualPlaylist()), L"");
    Prefs().playlistHandling.editorApp = L"C:\\Tools\\Editor.exe";
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
    window->update_menus();
    EXPECT_TRUE(Greyed(ID_ACCESS_PLAYLIST_FILE));
    Command(ID_ACCESS_PLAYLIST_FILE);
    EXPECT_TRUE(ShellCalls().empty());
    EXPECT_EQ(boxes.Count(), 0u);
}

// The containing folder: the folder of the file's full path, never the file itself.
TEST_F(CommandTest, ContainingFolderOpensTheFolder) {
    Create();
    Command(ID_FILE_OPEN_FOLDER);
    EXPECT_TRUE(ShellCalls().empty());
    window->open_file(Sample(), true, true, true);
    Command(ID_FILE_OPEN_FOLDER);
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(ShellCalls()[0].verb, L"open");
    EXPECT_EQ(ShellCalls()[0].file, Sample().substr(0, Sample().find_last_of(L'\\')));
    EXPECT_TRUE(ShellCalls()[0].parameters.empty());

    ShellResult() = 31;
    BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
    Command(ID_FILE_OPEN_FOLDER);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_NE(boxes.Boxes()[0].text.find(L"folder"), std::wstring::npos);
}

// The manual: missing gives the documentation error; present, the shell opens it from the
// program's folder; a failing shell gives an "Error" box naming the manual.
TEST_F(CommandTest, UserManual) {
    Create();
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    const std::wstring manual = folder + L"\\Documentation\\Help_Release\\help.htm";
    DeleteFileW(manual.c_str());
    {
        BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
        Command(ID_HELP_MANUAL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
        EXPECT_NE(boxes.Boxes()[0].text.find(L"documentation file not found"), std::wstring::npos);
        EXPECT_EQ(boxes.Boxes()[0].owner, window->GetHwnd());
        EXPECT_TRUE(ShellCalls().empty());
    }
    CreateDirectoryW((folder + L"\\Documentation").c_str(), nullptr);
    CreateDirectoryW((folder + L"\\Documentation\\Help_Release").c_str(), nullptr);
    write_text(manual, "<html></html>");
    Command(ID_HELP_MANUAL);
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(ShellCalls()[0].file, manual);
    EXPECT_EQ(ShellCalls()[0].folder, folder);
    ShellResult() = 0;
    {
        BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK);
        Command(ID_HELP_MANUAL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find(L"user manual"), std::wstring::npos);
    }
    DeleteFileW(manual.c_str());
    RemoveDirectoryW((folder + L"\\Documentation\\Help_Release").c_str());
    RemoveDirectoryW((folder + L"\\Documentation").c_str());
}

TEST_F(CommandTest, PoliciesAndExit) {
    Create(L"\"" + Sample() + L"\"");
    const std::pair<unsigned int, ChildWindowResizePolicy> rows[] = {
        {ID_RESIZE_FIT_CHILD, kFitChildToClient},
        {ID_RESIZE_SCALE_CHILD, kScaleChildToFit},
        {ID_RESIZE_KEEP_CHILD, kKeepChildSize},
    };
    for (const auto& [id, policy] : rows) {
        Command(id);
        EXPECT_EQ(window->resize_policy(), policy);
    }
    // Exit deletes the player before the quit message.
    SendMessageW(window->GetHwnd(), WM_COMMAND, IDM_EXIT, 0);
    EXPECT_FALSE(window->file_is_open());
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(CommandTest, CurrentPositionCountsFromFrameOne) {
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    Command(ID_FRAMERATE_1);  // slow enough to stay on the first frames
    const int frame = Player().CurrentPhysicalVideoFrame();
    const double expected = double(frame > 1 ? frame - 1 : 0) / Player().NativeVideoFrameRate();
    EXPECT_DOUBLE_EQ(window->subtitle_commands().current_player_position().TotalSeconds(), expected);
}

}  // namespace
}  // namespace apptest
