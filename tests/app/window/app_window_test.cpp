// The main window under Xvfb: creation without its tool windows, opening the sample, refused
// files, playlists, the layout policies, scrolling a player larger than the client area, and a
// screenshot of the window playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/window/AppWindow.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "devkit/media/SampleVideo.h"
#include "player/DovivozEravereWindowFactory.h"
#include "statistics/StatisticsConfigWindow.h"
#include "support/app_window_fixture.h"
#include "support/box_watcher.h"
#include "support/capture_with_children.h"
#include "support/playlist_fixtures.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace {

using namespace apptest;

TEST_F(AppWindowTest, CreationGivesTheTitleAndMenusAndNoToolWindow) {
    Create();
    EXPECT_EQ(Caption(*window), L"VELOMA WQN 3.1 Video Player");
    wchar_t className[128] = L"";
    GetClassNameW(*window, className, 128);
    EXPECT_STREQ(className, L"ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV");
    EXPECT_TRUE(IsWindowVisible(*window));
    EXPECT_TRUE(GetWindowLongW(*window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);  // files may be dropped on it
    ASSERT_NE(window->menu(), nullptr);
    EXPECT_FALSE(window->is_full_screen());
    for (const ToolWindowRow& row : ToolWindowRows()) EXPECT_EQ(window->tools().window(row.command), nullptr);
    EXPECT_FALSE(window->file_is_open());
    // The recent-file submenu is found and shows its greyed placeholder.
    EXPECT_NE(window->recent_menu(), nullptr);
    EXPECT_EQ(window->mru_list().Count(), 0);
    // No scroll bars without a file.
    bool h = true, v = true;
    KYV::scrollbar_visibility(*window, h, v);
    EXPECT_FALSE(h);
    EXPECT_FALSE(v);
}

// The class of each window the thread makes while it lives (a CBT hook).
class CreationWatch {
public:
    explicit CreationWatch(AppWindow&) {
        s_classes.clear();
        m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    ~CreationWatch() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
    }
    CreationWatch(const CreationWatch&) = delete;
    CreationWatch& operator=(const CreationWatch&) = delete;
    bool hooked() const { return m_hook != nullptr; }
    std::vector<std::wstring> classes() const { return s_classes; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            wchar_t name[128] = L"";
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 128);
            s_classes.push_back(name);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline std::vector<std::wstring> s_classes;
    HHOOK m_hook = nullptr;
};

// The window appears before what it does not need: no tool window is made at the start, also with
// a file on the command line; each is made when its command first shows it, kept on top (owned by
// the main window) as the preferences say by default.
TEST_F(AppWindowTest, AtTheStartOnlyTheMainWindowIsMadeAToolWindowWhenFirstShown) {
    CreationWatch watch(*window);
    ASSERT_TRUE(watch.hooked());
    Create(L"\"" + Sample() + L"\"");
    ASSERT_TRUE(window->file_is_open());
    const std::vector<std::wstring> madeAtStart = watch.classes();
    for (const ToolWindowRow& row : ToolWindowRows()) {
        SCOPED_TRACE(row.command);
        PostMessageW(*window, WM_COMMAND, row.command, 0);
        kyvtest::PumpMessages();
        KYV::ToolWindow* tool = window->tools().window(row.command);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(IsWindowVisible(*tool));
        EXPECT_EQ(GetWindow(*tool, GW_OWNER), window->GetHwnd());
        wchar_t made[128] = L"";
        GetClassNameW(*tool, made, 128);
        EXPECT_EQ(std::count(madeAtStart.begin(), madeAtStart.end(), std::wstring(made)), 0)
            << "made at the start: " << std::string(made, made + wcslen(made));
    }
}

// Only a row's show command names a tool window: any other id, a row's keep-on-top command among
// them, finds none and makes, shows or toggles none.
TEST_F(AppWindowTest, AnIdThatIsNoRowsShowCommandNamesNoToolWindow) {
    Create();
    ToolWindowSet& tools = window->tools();
    for (unsigned int id : {unsigned(ID_FILE_OPEN), unsigned(ID_PLAYLIST_KEEP_ON_TOP), 0u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(tools.window(id), nullptr);
        tools.create(id, true);
        tools.show(id);
        tools.toggle(id);
        EXPECT_EQ(tools.window(id), nullptr);
        for (const ToolWindowRow& row : ToolWindowRows()) EXPECT_EQ(tools.window(row.command), nullptr);
    }
}

// A remembered place wholly on the screen is kept; one partly off it is moved inside; one that
// was never given (or has no size) gives way to the first place beside the main window.
TEST_F(AppWindowTest, RememberedPlacesAreKeptOnTheScreenAndMovedInsideWhenPartlyOff) {
    KYV::WinRectGroup areas;
    KYV::EnumerateWorkAreas(areas);
    const RECT work = areas.at(0);
    ASSERT_GT(work.right - work.left, 1200);
    auto at = [&](int left, int top, int width, int height) {
        return RECT{work.left + left, work.top + top, work.left + left + width, work.top + top + height};
    };
    Prefs().windows.appWindowRect = at(20, 30, 700, 500);
    Prefs().windows.playlistWindowRect = at(50, 60, 300, 200);
    // Partly off the right edge: moved inside, its size kept.
    Prefs().windows.statsConfigWindowRect =
        RECT{work.right - 100, work.top + 40, work.right + 300, work.top + 340};
    // Never given: beside the main window.
    Prefs().windows.propertiesWindowRect = RECT{-1, -1, -1, -1};
    // Wholly off the screen: beside the main window too.
    Prefs().windows.magnifierWindowRect = RECT{work.right + 50, work.top, work.right + 350, work.top + 200};
    Create();
    RECT r{};
    GetWindowRect(*window, &r);
    EXPECT_TRUE(EqualRect(&r, &Prefs().windows.appWindowRect));
    const RECT main = r;
    struct Case {
        const char* name;
        unsigned int command;
        std::optional<RECT> expected;  // none: beside the main window, covering no other window
    };
    const Case cases[] = {
        {"kept", ID_WINDOW_PLAYLISTS, at(50, 60, 300, 200)},
        {"moved inside", ID_STATS_MANAGER, RECT{work.right - 400, work.top + 40, work.right, work.top + 340}},
        {"never given", ID_WINDOW_OPTIONS, std::nullopt},
        {"off the screen", ID_TOGGLE_MAGNIFIER, std::nullopt},
    };
    std::vector<RECT> shown;
    for (const Case* entry : EntryOfEveryRow(cases)) {
        const Case& c = *entry;
        SCOPED_TRACE(c.name);
        PostMessageW(*window, WM_COMMAND, c.command, 0);
        kyvtest::PumpMessages();
        GetWindowRect(ToolHwnd(*window, c.command), &r);
        if (c.expected) {
            EXPECT_TRUE(EqualRect(&r, &*c.expected))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        } else {
            RECT common{};
            EXPECT_FALSE(IntersectRect(&common, &r, &main));
            for (const RECT& other : shown) EXPECT_FALSE(IntersectRect(&common, &r, &other));
            EXPECT_TRUE(r.left == main.right || r.right == main.left || r.top == main.bottom ||
                        r.bottom == main.top)
                << "not beside the main window: " << r.left << "," << r.top;
        }
        shown.push_back(r);
    }
}

TEST_F(AppWindowTest, OpeningTheSampleSetsCaptionRecentEntryAndSize) {
    Create();
    // A magnifier made before, pointed by the person.
    window->tools().toggle(ID_TOGGLE_MAGNIFIER);
    window->tools().toggle(ID_TOGGLE_MAGNIFIER);
    MagnifierWindowOf(*window)->SetOrigin(1, 2, true);
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(Caption(*window), L"VELOMA WQN 3.1 Video Player - " + Sample());
    ASSERT_EQ(window->mru_list().Count(), 1);
    EXPECT_EQ(std::wstring(window->mru_list()[0]), Sample());
    // The player has the frame's size and the client area was fitted around it.
    RECT player = ChildRect(Player().GetHwnd());
    EXPECT_EQ(player.right - player.left, kSampleWidth);
    EXPECT_EQ(player.bottom - player.top, kSampleHeight);
    EXPECT_EQ(window->width(), kSampleWidth);
    EXPECT_EQ(window->height(), kSampleHeight);
    EXPECT_TRUE(IsWindowVisible(Player().GetHwnd()));
    // The magnifier was pointed at the new player's centre, not as a user's choice.
    EXPECT_EQ(MagnifierWindowOf(*window)->Origin().x, kSampleWidth / 2);
    EXPECT_FALSE(MagnifierWindowOf(*window)->IsOriginUserClicked());
    // One made while the file is open starts there too.
    window->tools().create(ID_TOGGLE_MAGNIFIER, false);
    EXPECT_EQ(MagnifierWindowOf(*window)->Origin().x, kSampleWidth / 2);
    EXPECT_EQ(MagnifierWindowOf(*window)->Origin().y, kSampleHeight / 2);
    // Closing gives the caption back.
    window->command_close_file();
    EXPECT_FALSE(window->file_is_open());
    EXPECT_EQ(Caption(*window), L"VELOMA WQN 3.1 Video Player");
}

TEST_F(AppWindowTest, RefusedFilesGiveThePlayerLibrarysTextsAndLeaveTheRecentListAlone) {
    Create();
    window->open_file(Sample(), true, true, true);
    const std::wstring garbage = Folder().path(L"garbage.kyv");
    apptest::write_text(garbage, std::string(4096, 'x'));
    const std::wstring missing = Folder().path(L"no such clip.kyv");
    for (const std::wstring& path : {missing, garbage}) {
        const std::wstring error = apptest::error_of([&] { window->open_file(path, true, true, true); });
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_FALSE(window->file_is_open());
        // The attempt closed the file before it: the caption names no file.
        EXPECT_EQ(Caption(*window), L"VELOMA WQN 3.1 Video Player") << path;
        ASSERT_EQ(window->mru_list().Count(), 1);
        EXPECT_EQ(std::wstring(window->mru_list()[0]), Sample());
        // The path tried stays for the commands that reopen.
        EXPECT_EQ(std::wstring(window->file_path()), path);
    }
    // The texts are the player library's own: what its factory throws for the same files.
    for (const std::wstring& path : {missing, garbage}) {
        KYV::DovivozEravereWindowCreationParameters parameters;
        parameters.parent = *window;
        parameters.file_name = path;
        const std::wstring own = apptest::error_of([&] {
            bool still = false;
            delete KYV::CreateDovivozEravereWindow(parameters, still);
        });
        EXPECT_FALSE(own.empty());
        EXPECT_EQ(apptest::error_of([&] { window->open_file(path, true, true, true); }), own) << path;
    }
}

TEST_F(AppWindowTest, APlaylistsFirstItemOpensHiddenThenShows) {
    Create();
    window->open_file(Sample(), true, true, true);
    const std::wstring list = Folder().path(L"two.playlist");
    apptest::write_playlist(list, {{Sample(), true, L"first"}, {Sample(), true, L"second"}});
    window->open_file(list, true, true, true);
    // The playlist removed the player and queued its first item for the loop.
    EXPECT_FALSE(window->file_is_open());
    EXPECT_EQ(std::wstring(window->pending_item().GetReference()), Sample());
    EXPECT_TRUE(IsWindowVisible(PlaylistWindowOf(*window)->GetHwnd()));
    ASSERT_EQ(window->mru_list().Count(), 2);
    EXPECT_EQ(std::wstring(window->mru_list()[0]), list);
    // The item is opened hidden and not looping, exactly as the loop does...
    window->open_media_file(Sample(), KYV::Time(), KYV::Time(), false, false, false);
    EXPECT_FALSE(IsWindowVisible(Player().GetHwnd()));
    // ...and the loop's turn opens the queued item and shows it.
    window->open_pending_item();
    ASSERT_TRUE(window->file_is_open());
    EXPECT_TRUE(IsWindowVisible(Player().GetHwnd()));
    EXPECT_TRUE(window->pending_item().GetReference().empty());
}

// A playlist's entry reaches the loop whole, as the playlist file holds it, through the copies the
// playlist and the main window make of it; the opening then plays the entry's range.
// While a playlist's next item opens in place of a file, the main window paints the file's last
// picture where its player was, not the bare background.
TEST_F(AppWindowTest, TheLastPictureStandsWhereThePlayerWasWhileTheNextItemOpens) {
    Prefs().pauseOnOpen = true;
    Prefs().backgroundColor = RGB(0, 255, 0);
    OpenPaused(Sample());
    const RECT player = ChildRect(Player().GetHwnd());
    const int w = player.right - player.left, h = player.bottom - player.top;
    KYV::dibsection shown;
    shown.create(w, h);
    HDC source = GetDC(Player().GetHwnd());
    BitBlt(shown.dc(), 0, 0, w, h, source, 0, 0, SRCCOPY);
    ReleaseDC(Player().GetHwnd(), source);
    auto pixel = [](const KYV::dibsection& d, int x, int y) {
        const uint8_t* p = d.pixel_addr() + y * d.rowbytes() + x * d.colbytes();
        return RGB(p[2], p[1], p[0]);
    };
    int calls = 0, kept = 0, total = 0, background = 0;
    window->before_opening = [&] {
        ++calls;
        KYV::dibsection client;
        client.create(window->width(), window->height());
        window->draw(client.dc());
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                ++total;
                if (pixel(client, player.left + x, player.top + y) == pixel(shown, x, y)) ++kept;
                if (pixel(shown, x, y) == RGB(0, 255, 0)) ++background;
            }
        }
    };
    KYV::PlaylistItem next;
    next.SetReference(Sample());
    window->OnNotify(window->active_playlist(), ActivePlaylist::kNextItemCode, &next);
    window->open_pending_item();
    window->before_opening = nullptr;
    ASSERT_EQ(calls, 1);
    EXPECT_LT(background, total / 10) << "the player showed the background, not a picture";
    EXPECT_GT(kept, total * 9 / 10);
}

TEST_F(AppWindowTest, APlaylistEntryReachesTheLoopWholeAndItsRangeIsPlayed) {
    Create();
    const std::wstring list = Folder().path(L"ranged.playlist");
    apptest::write_playlist(list, {{Sample(), true, L"ranged", 0.12, 0.36}});
    window->open_file(list, true, true, true);
    const KYV::PlaylistItem& pending = window->pending_item();
    EXPECT_EQ(std::wstring(pending.GetName()), L"ranged");
    EXPECT_EQ(std::wstring(pending.GetReference()), Sample());
    EXPECT_TRUE(pending.IsEnabled());
    EXPECT_DOUBLE_EQ(pending.GetStartTime().TotalSeconds(), 0.12);
    EXPECT_DOUBLE_EQ(pending.GetEndTime().TotalSeconds(), 0.36);
    window->open_pending_item();
    ASSERT_TRUE(window->file_is_open());
    EXPECT_DOUBLE_EQ(window->start_time().TotalSeconds(), 0.12);
    EXPECT_DOUBLE_EQ(window->end_time().TotalSeconds(), 0.36);
}

TEST_F(AppWindowTest, AnEmptyPlaylistIsRefused) {
    Create();
    window->open_file(Sample(), true, true, true);
    const std::wstring list = Folder().path(L"empty.playlist");
    apptest::write_playlist(list, {{Sample(), false, L"disabled"}});
    EXPECT_EQ(apptest::error_of([&] { window->open_file(list, true, true, true); }),
              L"The specified playlist was empty.");
    EXPECT_FALSE(window->file_is_open());
    ASSERT_EQ(window->mru_list().Count(), 1);
    EXPECT_EQ(std::wstring(window->mru_list()[0]), Sample());
}

TEST_F(AppWindowTest, TheThreePoliciesLayThePlayerOut) {
    Create();
    window->open_file(Sample(), true, true, true);
    SetWindowPos(*window, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    kyvtest::PumpMessages();
    const int cw = window->width(), ch = window->height();
    window->set(kFitChildToClient);
    window->resized(cw, ch);
    RECT r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, cw);
    EXPECT_EQ(r.bottom, ch);

    window->set(kScaleChildToFit);
    window->resized(cw, ch);
    const AppLayout::Placement scaled =
        AppLayout::Place(kScaleChildToFit, cw, ch, r.right - r.left, r.bottom - r.top, true);
    r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, scaled.x);
    EXPECT_EQ(r.top, scaled.y);
    EXPECT_EQ(r.right - r.left, scaled.width);

    MoveWindow(Player().GetHwnd(), 0, 0, kSampleWidth, kSampleHeight, TRUE);
    window->set(kKeepChildSize);
    window->resized(cw, ch);
    r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, (cw - kSampleWidth) / 2);
    EXPECT_EQ(r.top, (ch - kSampleHeight) / 2);
    bool h = true, v = true;
    KYV::scrollbar_visibility(*window, h, v);
    EXPECT_FALSE(h);
    EXPECT_FALSE(v);
}

TEST_F(AppWindowTest, AWidePlayerReachesItsEndByTheThumb) {
    Create();
    window->open_file(Sample(), true, true, true);
    // A 1920-pixel player in a client area 1280 pixels wide.
    MoveWindow(Player().GetHwnd(), 0, 0, 1920, 400, TRUE);
    window->resize(1280, 600);
    kyvtest::PumpMessages();
    window->scroll_bars().update();
    const int cw = window->width();
    const int extent = 1920 - cw;
    ASSERT_GT(extent, 0);
    bool h = false, v = true;
    KYV::scrollbar_visibility(*window, h, v);
    EXPECT_TRUE(h);
    EXPECT_FALSE(v);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(*window, SB_HORZ, &info);
    EXPECT_EQ(info.nMax, 100);
    EXPECT_EQ(int(info.nPage), AppLayout::ScrollPage(cw, 1920));
    // Dragging the thumb to its last position shows the player's right edge.
    const int last = info.nMax - int(info.nPage) + 1;
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, last), 0);
    KYV::RethrowWindowError();
    RECT r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, -extent);
    EXPECT_EQ(r.right, cw);
    GetScrollInfo(*window, SB_HORZ, &info);
    EXPECT_EQ(info.nPos, last);
    // Half way, and back to the start by the line command.
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, last / 2), 0);
    r = ChildRect(Player().GetHwnd());
    EXPECT_NEAR(r.left, -extent * (last / 2) / double(last), 1.0);
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(ChildRect(Player().GetHwnd()).left, 0);
    // The end of scrolling changes nothing.
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    SendMessageW(*window, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(ChildRect(Player().GetHwnd()).left, -extent);
    GetScrollInfo(*window, SB_HORZ, &info);
    EXPECT_EQ(info.nPos, last);
}

// What the person set in the preferences is what the player shows: after the options' "Apply" on
// the open player, and after the next opening. Each value differs from its default.
TEST_F(AppWindowTest, ThePlayerShowsThePreferencesSetAfterApplyAndAfterAnOpening) {
    struct Row {
        const char* name;
        void (*set)(VelomaPlayerPrefs&);
        int expected;
        int (*shown)(KYV::DovivozEravereWindow&);
    };
    const Row rows[] = {
        {"statistics shown", [](VelomaPlayerPrefs& p) { p.statistics.visible = true; }, 1,
         [](KYV::DovivozEravereWindow& w) { return int(w.StatisticsVisible()); }},
        {"statistics font size", [](VelomaPlayerPrefs& p) { p.statistics.fontSize = 22; }, 22,
         [](KYV::DovivozEravereWindow& w) { return int(w.StatisticsFontSize()); }},
        {"narration", [](VelomaPlayerPrefs& p) { p.localNarration.enabled = false; }, 0,
         [](KYV::DovivozEravereWindow& w) { return int(w.IsNarrationEnabled()); }},
        {"subtitles", [](VelomaPlayerPrefs& p) { p.subtitles.enabled = true; }, 1,
         [](KYV::DovivozEravereWindow& w) { return int(w.AreSubtitlesEnabled()); }},
        {"subtitle size", [](VelomaPlayerPrefs& p) { p.subtitles.fontSize = 31; }, 31,
         [](KYV::DovivozEravereWindow& w) { return w.GetSubtitles().font_size; }},
        {"subtitle colour", [](VelomaPlayerPrefs& p) { p.subtitles.fontColor = RGB(10, 20, 30); },
         int(RGB(10, 20, 30)), [](KYV::DovivozEravereWindow& w) { return int(w.GetSubtitles().GetColor()); }},
        {"subtitles spoken", [](VelomaPlayerPrefs& p) { p.subtitles.speak = true; }, 1,
         [](KYV::DovivozEravereWindow& w) { return int(w.GetSubtitles().speaking); }},
    };
    Prefs().pauseOnOpen = true;
    OpenPaused(Sample());
    for (const Row& row : rows) ASSERT_NE(row.shown(Player()), row.expected) << row.name << ": the default";
    for (const Row& row : rows) row.set(Prefs());
    window->apply_preferences(false, false);
    for (const Row& row : rows) EXPECT_EQ(row.shown(Player()), row.expected) << row.name << ": after Apply";
    OpenPaused(Sample());
    for (const Row& row : rows)
        EXPECT_EQ(row.shown(Player()), row.expected) << row.name << ": after an opening";
}

TEST_F(AppWindowTest, AQueuedItemThatFailsGivesOneOwnedErrorBoxAndTheLoopGoesOn) {
    Create();
    window->open_file(Sample(), true, true, true);
    // A queued item that cannot be opened: the loop's turn reports it and goes on.
    const std::wstring list = Folder().path(L"missing.playlist");
    apptest::write_playlist(list, {{Folder().path(L"gone.kyv"), true, L"gone"}});
    const std::wstring gone = Folder().path(L"gone.kyv");
    apptest::touch(gone);
    window->open_file(list, true, true, true);
    DeleteFileW(gone.c_str());
    // Closing the window after the box ends the loop.
    const HWND main = window->GetHwnd();
    apptest::BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId(), IDOK,
                              [main] { PostMessageW(main, WM_CLOSE, 0, 0); });
    const int code = window->RunEventLoop();
    EXPECT_EQ(code, 0);
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Error");
    EXPECT_EQ(seen[0].owner, window->GetHwnd());
    EXPECT_FALSE(window->file_is_open());
    EXPECT_TRUE(window->pending_item().GetReference().empty());
}

TEST_F(AppWindowTest, ScreenshotShowsTheSampleInThePlayerArea) {
    Create();
    window->open_file(Sample(), true, true, true);
    SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    window->resize(kSampleWidth + 80, kSampleHeight + 60);
    kyvtest::PumpMessages();
    PlaySomeFrames();
    Player().Pause();
    kyvtest::PumpMessages();
    const RECT player = ChildRect(Player().GetHwnd());
    ASSERT_EQ(player.left, 40);
    ASSERT_EQ(player.top, 30);
    KYV::dibsection drawn;
    ASSERT_TRUE(Player().GetLastDrawnFrame(drawn));
    InvalidateRect(*window, nullptr, TRUE);
    InvalidateRect(Player().GetHwnd(), nullptr, FALSE);
    kyvtest::PumpMessages();
    kyvtest::CapturedImage image;
    CaptureWithChildren(*window, image);
    ASSERT_TRUE(kyvtest::SavePng(image, kyvtest::ScreenshotFolder() + L"\\main_window_playing.png"));
    // The border is the background colour; the player area holds the drawn frame's pixels.
    EXPECT_TRUE(image.uniform(RECT{0, 0, image.width(), 30}, Prefs().backgroundColor));
    int matching = 0, total = 0;
    for (int y = 0; y < drawn.height() && y < kSampleHeight; y += 3) {
        for (int x = 0; x < drawn.width() && x < kSampleWidth; x += 3) {
            const uint8_t* p = drawn.pixel_addr() + y * drawn.rowbytes() + x * drawn.colbytes();
            const COLORREF expected = RGB(p[2], p[1], p[0]);
            const COLORREF got = image.at(player.left + x, player.top + y);
            ++total;
            if (std::abs(int(GetRValue(got)) - GetRValue(expected)) <= 8 &&
                std::abs(int(GetGValue(got)) - GetGValue(expected)) <= 8 &&
                std::abs(int(GetBValue(got)) - GetBValue(expected)) <= 8)
                ++matching;
        }
    }
    EXPECT_GT(matching, total * 9 / 10);
    // And it is a picture, not a flat area.
    EXPECT_FALSE(image.uniform(player, image.at(player.left, player.top)));
}

}  // namespace
