// The main window's messages and notifications under Xvfb: the loop's command filter and exit
// code, minimising, dropped files, reopening, panning, the selection outline and the magnifier's
// feed.
#include <gtest/gtest.h>

#include <io.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "app/window/FileReopener.h"
#include "app/window/MouseSelection.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/resources/resource.h"
#include "player/PlayerNotifications.h"
#include "support/app_window_fixture.h"
#include "support/box_watcher.h"
#include "support/playlist_fixtures.h"
#include "ui/kyv_modal_property_dialog.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/support/kyv_key_state_override.h"

#include <atomic>
#include <thread>

using namespace KYV::shell;
using namespace KYV::PlayerNotification;

namespace {

using namespace apptest;

constexpr unsigned int kRecentPlaceholder = 34980;  // the greyed "(Empty)" of an empty recent list

// A WM_DROPFILES handle holding the paths, as the shell makes it.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    size_t chars = 1;
    for (const std::wstring& p : paths) chars += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const std::wstring& p : paths) {
        wcscpy(text, p.c_str());
        text += p.size() + 1;
    }
    *text = 0;
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

class AppWindowEventsTest : public AppWindowTest {};

TEST_F(AppWindowEventsTest, TheLoopDropsGreyedCommandsFromMenusButNotOthers) {
    Create();
    MSG msg{};
    msg.hwnd = *window;
    msg.message = WM_COMMAND;
    // The greyed placeholder with a non-zero high word is dropped...
    msg.wParam = MAKEWPARAM(kRecentPlaceholder, 1);
    window->process_message(msg, nullptr);
    EXPECT_TRUE(window->commands.empty());
    // ...the same id with a high word of 0 passes, as does an id of no menu item.
    msg.wParam = MAKEWPARAM(kRecentPlaceholder, 0);
    window->process_message(msg, nullptr);
    msg.wParam = MAKEWPARAM(40111, 1);
    window->process_message(msg, nullptr);
    EXPECT_EQ(window->commands, (std::vector<unsigned int>{kRecentPlaceholder, 40111}));
}

TEST_F(AppWindowEventsTest, TheLoopEndsWithTheQuitMessagesCode) {
    Create();
    PostMessageW(*window, WM_CLOSE, 0, 0);
    EXPECT_EQ(window->RunEventLoop(), 0);
    PostQuitMessage(7);
    EXPECT_EQ(window->RunEventLoop(), 7);
    // A playing file runs the loop without blocking; the quit message still ends it.
    window->open_file(Sample(), true, true, true);
    ASSERT_TRUE(window->needs_idle_events());
    PostQuitMessage(3);
    EXPECT_EQ(window->RunEventLoop(), 3);
}

HWND g_closed_inside = nullptr;

// A close handled inside a modal loop of the system's that takes the quit message and ends itself
// (under Wine the window's move and size loop does) still ends the main loop, with the close's code.
TEST_F(AppWindowEventsTest, ACloseHandledInsideALoopThatTakesTheQuitMessageStillEndsTheLoop) {
    Create();
    g_closed_inside = *window;
    // The timer's first turn runs such a loop, in which the close arrives.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        PostMessageW(g_closed_inside, WM_CLOSE, 0, 0);
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    // Should the loop go on, a quit of another code ends it after a while.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD self = GetCurrentThreadId();
    std::thread watchdog([done, self] {
        if (WaitForSingleObject(done, 20000) == WAIT_TIMEOUT) PostThreadMessageW(self, WM_QUIT, 99, 0);
    });
    EXPECT_EQ(window->RunEventLoop(), 0);
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);
    // Nothing is left for the next loop: it runs until its own quit.
    PostQuitMessage(5);
    EXPECT_EQ(window->RunEventLoop(), 5);
}

TEST_F(AppWindowEventsTest, AtTheProgramsExitTheWindowIsLeftToTheProcessEndAfterEverythingElse) {
    Create();
    window->open_file(Sample(), true, true, true);
    const HWND main = *window;
    const HWND player = Player().GetHwnd();
    RECT placed{};
    GetWindowRect(main, &placed);
    window->LeaveWindowToProcessEnd();
    window.reset();
    // Everything but the main window is closed: the player with its window, and the window's
    // rectangle went into the preferences and the registry.
    EXPECT_FALSE(IsWindow(player));
    ASSERT_TRUE(IsWindow(main));
    EXPECT_EQ(KYV::WindowFromHandle(main), nullptr);  // its messages reach no deleted object
    EXPECT_EQ(SendMessageW(main, WM_COMMAND, IDM_EXIT, 0), 0);
    EXPECT_TRUE(EqualRect(&StoredPreferences()->values.windows.appWindowRect, &placed));
    DestroyWindow(main);
}

TEST_F(AppWindowEventsTest, MinimisingPausesAndRestoringResumes) {
    Create();
    window->open_file(Sample(), true, true, true);
    ASSERT_FALSE(Player().IsPaused());
    SendMessageW(*window, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(Player().IsPaused());
    SendMessageW(*window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width(), window->height()));
    EXPECT_FALSE(Player().IsPaused());
    // A file paused by the user stays paused.
    Player().Pause();
    SendMessageW(*window, WM_SIZE, SIZE_MINIMIZED, 0);
    SendMessageW(*window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width(), window->height()));
    EXPECT_TRUE(Player().IsPaused());
    KYV::RethrowWindowError();
}

TEST_F(AppWindowEventsTest, ADropOpensTheFirstFileOnly) {
    Create();
    const std::wstring other = apptest::Folder().path(L"other.kyv");
    SendMessageW(*window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({Sample(), other, other})), 0);
    KYV::RethrowWindowError();
    ASSERT_TRUE(window->file_is_open());
    EXPECT_EQ(std::wstring(window->file_path()), Sample());
    ASSERT_EQ(window->mru_list().Count(), 1);
}

TEST_F(AppWindowEventsTest, ADroppedFileThatFailsClosesTheOpenOneWithOneOwnedErrorBox) {
    Create();
    window->open_file(Sample(), true, true, true);
    const std::wstring missing = apptest::Folder().path(L"dropped and missing.kyv");
    apptest::BoxWatcher boxes(GetCurrentProcessId(), GetCurrentThreadId());
    SendMessageW(*window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({missing})), 0);
    KYV::RethrowWindowError();
    EXPECT_FALSE(window->file_is_open());
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Error");
    EXPECT_EQ(seen[0].owner, window->GetHwnd());
    EXPECT_EQ(window->mru_list().Count(), 1);
}

TEST_F(AppWindowEventsTest, OpeningWritesNothingToTheErrorStream) {
    Create();
    const std::wstring captured = apptest::Folder().path(L"stderr while opening.txt");
    fflush(stderr);
    const int saved = _dup(2);
    FILE* sink = _wfopen(captured.c_str(), L"wb");
    ASSERT_NE(sink, nullptr);
    _dup2(_fileno(sink), 2);
    window->open_file(Sample(), true, true, true);
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    fclose(sink);
    ASSERT_TRUE(window->file_is_open());
    FILE* in = _wfopen(captured.c_str(), L"rb");
    ASSERT_NE(in, nullptr);
    std::string text;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    fclose(in);
    EXPECT_EQ(text, "");
}

TEST_F(AppWindowEventsTest, ReopeningCarriesStatisticsAndThePlayersRectangle) {
    Create();
    window->open_file(Sample(), true, true, true);
    Player().ShowStatistics(true);
    Player().SetStatisticsFontSize(24);
    MoveWindow(Player().GetHwnd(), 10, 20, 300, 200, FALSE);
    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), true);
        EXPECT_FALSE(window->file_is_open());
        reopener.Reopen();
    }
    ASSERT_TRUE(window->file_is_open());
    EXPECT_TRUE(Player().StatisticsVisible());
    EXPECT_DOUBLE_EQ(Player().StatisticsFontSize(), 24.0);
    const RECT r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(Caption(*window), L"VELOMA WQN 3.1 Video Player - " + Sample());
}

TEST_F(AppWindowEventsTest, AReopenThatFailsThrowsFromReopenAndNeverFromTheDestructor) {
    Create();
    const std::wstring copy = apptest::Folder().path(L"vanishing.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), copy.c_str(), FALSE));
    window->open_file(copy, true, true, true);
    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), false);
        ASSERT_TRUE(DeleteFileW(copy.c_str()));
        EXPECT_FALSE(apptest::error_of([&] { reopener.Reopen(); }).empty());
        EXPECT_FALSE(window->file_is_open());
    }
    // A reopener whose command ended before Reopen leaves the file closed.
    window->open_file(Sample(), true, true, true);
    { FileReopener reopener(*window, window->start_time(), window->end_time(), false); }
    EXPECT_FALSE(window->file_is_open());
}

TEST_F(AppWindowEventsTest, DraggingPansALargerPlayerAsFarAsItsEdges) {
    Create();
    window->open_file(Sample(), true, true, true);
    MoveWindow(Player().GetHwnd(), 0, 0, 900, 300, TRUE);
    window->resize(600, 400);
    window->resized(window->width(), window->height());
    const RECT start = ChildRect(Player().GetHwnd());
    const int room = -start.left;
    ASSERT_GT(room, 0);
    KYV::MouseEventTracker tracker;
    tracker.m_rightButton = true;
    window->OnNotify(Player(), kRightPressed, &tracker);  // the drag's start
    tracker.m_dragDelta = POINT{room + 50, 40};
    window->OnNotify(Player(), kRightDragMove, &tracker);
    RECT r = ChildRect(Player().GetHwnd());
    EXPECT_EQ(r.left, 0);         // no further than the left edge
    EXPECT_EQ(r.top, start.top);  // not taller than the client area: no vertical movement
    tracker.m_dragDelta = POINT{-30, 0};
    window->OnNotify(Player(), kRightDragMove, &tracker);
    EXPECT_EQ(ChildRect(Player().GetHwnd()).left, start.left - 30);
    KYV::RethrowWindowError();
}

TEST_F(AppWindowEventsTest, TheSelectionIsCutAtTheFrameAndOutlinedInsideThePicture) {
    Create();
    window->open_file(Sample(), true, true, true);
    KYV::MouseEventTracker& mouse = Player().GetMouse();
    mouse.m_pressPoint = POINT{-20, 50};
    mouse.m_currentPoint = POINT{kSampleWidth + 40, 10};
    KYV::Rect selection;
    MouseSelection::SelectionRect(Player(), selection);
    EXPECT_EQ(selection.left, 0);
    EXPECT_EQ(selection.top, 10);
    EXPECT_EQ(selection.right, kSampleWidth);
    EXPECT_EQ(selection.bottom, 50);
    KYV::dibsection picture;
    picture.create32(kSampleWidth, kSampleHeight);
    // The outline of the selection as the mouse now makes it, as each picture drawn gets it.
    auto drawSelection = [&] {
        KYV::Rect r;
        MouseSelection::SelectionRect(Player(), r);
        MouseSelection::DrawSelection(r, picture, KYV::RGB8BitColor(255, 255, 255));
    };
    memset(picture.pixel_addr(), 0, size_t(picture.rowbytes()) * kSampleHeight);
    drawSelection();
    auto white = [&](int x, int y) { return picture.pixel_addr()[y * picture.rowbytes() + x * 4] == 255; };
    EXPECT_TRUE(white(0, 10));
    EXPECT_TRUE(white(kSampleWidth - 1, 49));
    EXPECT_TRUE(white(100, 10));
    EXPECT_TRUE(white(100, 49));
    EXPECT_FALSE(white(100, 30));
    EXPECT_FALSE(white(100, 50));
    // Press and current x equal: no horizontal edge, only the two vertical edge columns.
    mouse.m_pressPoint = POINT{30, 5};
    mouse.m_currentPoint = POINT{30, 25};
    memset(picture.pixel_addr(), 0, size_t(picture.rowbytes()) * kSampleHeight);
    drawSelection();
    int written = 0, outsideEdges = 0;
    for (int y = 0; y < kSampleHeight; ++y) {
        for (int x = 0; x < kSampleWidth; ++x) {
            written += white(x, y) ? 1 : 0;
            if (white(x, y) && x != 29 && x != 30) ++outsideEdges;
        }
    }
    EXPECT_EQ(written, 40);
    EXPECT_EQ(outsideEdges, 0);
    // A selection at the picture's corner writes inside the picture only.
    mouse.m_pressPoint = POINT{kSampleWidth - 1, kSampleHeight - 1};
    mouse.m_currentPoint = POINT{kSampleWidth + 100, kSampleHeight + 100};
    drawSelection();
    EXPECT_TRUE(white(kSampleWidth - 1, kSampleHeight - 1));
}

TEST_F(AppWindowEventsTest, EachDueFrameFeedsAVisibleMagnifier) {
    Create();
    window->open_file(Sample(), true, true, true);
    // Made by its command and hidden again: the magnifier gets nothing.
    window->tools().toggle(ID_TOGGLE_MAGNIFIER);
    window->tools().toggle(ID_TOGGLE_MAGNIFIER);
    MagnifierWindow& magnifier = *MagnifierWindowOf(*window);
    magnifier.CalculateClientRegion(nullptr);
    PlaySomeFrames();
    EXPECT_EQ(magnifier.Player(), nullptr);
    magnifier.show(true);
    const int frame = Player().CurrentLogicalVideoFrame();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (Player().CurrentLogicalVideoFrame() < frame + 2 && GetTickCount64() < deadline) {
        kyvtest::PumpMessages();
        if (window->needs_idle_events()) window->handle_idle_event();
    }
    EXPECT_EQ(magnifier.Player(), &Player());
    // The magnifier's picture is a part of the frame around the player's centre.
    const RECT region = magnifier.Region();
    EXPECT_GT(region.right - region.left, 0);
    EXPECT_LE(region.right, kSampleWidth);
    EXPECT_LE(region.bottom, kSampleHeight);
    KYV::RethrowWindowError();
}

}  // namespace

namespace {

using namespace apptest;

TEST_F(AppWindowEventsTest, ShutdownCompletesWhenTheSettingsCannotBeSaved) {
    Create();
    window->open_file(Sample(), true, true, true);
    // A volatile product key cannot take the non-volatile "Settings" key: saving fails.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRegKey);
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRegKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    if (apptest::error_of([this] { SavePreferences(Prefs()); }).empty()) {
        GTEST_SKIP() << "this registry saves below a volatile key";
    }
    const HWND player = Player().GetHwnd();
    window->tools().toggle(ID_WINDOW_PLAYLISTS);
    const HWND playlist = PlaylistWindowOf(*window)->GetHwnd();
    EXPECT_NO_THROW(window.reset());
    EXPECT_FALSE(IsWindow(player));
    EXPECT_FALSE(IsWindow(playlist));
}

}  // namespace

namespace {

using namespace apptest;

TEST_F(AppWindowEventsTest, AShiftClickShowsTheMagnifierAtTheClickedPoint) {
    Create();
    kyvtest::KeyStateOverride keys;
    KYV::MouseEventTracker tracker;
    tracker.m_releasePoint = POINT{70, 50};
    window->open_file(Sample(), true, true, true);
    Player().Pause();
    // Without Shift a click is the player's own business: no magnifier is made.
    window->OnNotify(Player(), kLeftClick, &tracker);
    EXPECT_EQ(MagnifierWindowOf(*window), nullptr);
    keys.Hold(VK_SHIFT);
    window->OnNotify(Player(), kLeftClick, &tracker);
    MagnifierWindow& magnifier = *MagnifierWindowOf(*window);
    EXPECT_TRUE(IsWindowVisible(magnifier.GetHwnd()));
    EXPECT_EQ(magnifier.Origin().x, 70);
    EXPECT_EQ(magnifier.Origin().y, 50);
    EXPECT_TRUE(magnifier.IsOriginUserClicked());
    EXPECT_EQ(magnifier.Player(), &Player());
    KYV::RethrowWindowError();
}

// Cancels the toolkit's modal property dialog of this thread once it shows, noting its title.
class PropertyDialogCanceller {
public:
    PropertyDialogCanceller() : m_thread(GetCurrentThreadId()) {
        m_worker = std::thread([this] { Run(); });
    }
    ~PropertyDialogCanceller() {
        m_stop = true;
        m_worker.join();
    }
    std::wstring title;

private:
    void Run() {
        while (!m_stop) {
            HWND dialog = FindWindowW(L"zunk_veloma_modal_property_dialog", nullptr);
            if (dialog && IsWindowVisible(dialog) && GetWindowThreadProcessId(dialog, nullptr) == m_thread &&
                title.empty()) {
                wchar_t text[128] = L"";
                GetWindowTextW(dialog, text, 128);
                title = text;
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(KYV::ModalPropertyDialog::kCancelId, BN_CLICKED),
                             0);
            }
            Sleep(10);  // polling for the dialog, not timing anything
        }
    }
    DWORD m_thread;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

TEST_F(AppWindowEventsTest, CtrlShiftF3RunsTheDevelopersPropertyDialog) {
    Create();
    apptest::TraceRecorder trace;
    kyvtest::KeyStateOverride keys;
    keys.Hold(VK_SHIFT);
    keys.Hold(VK_CONTROL);
    const bool photoExists =
        GetFileAttributesW(L"c:\\localstorage\\test\\rgb.bmp") != INVALID_FILE_ATTRIBUTES;
    std::wstring title, error;
    {
        PropertyDialogCanceller canceller;
        error = apptest::error_of([&] {
            SendMessageW(*window, WM_KEYUP, VK_F3, 0);
            KYV::RethrowWindowError();
        });
        title = canceller.title;
    }
    if (photoExists) {
        EXPECT_EQ(error, L"");
        EXPECT_EQ(title, L"KYV::ModalPropertyDialog Test");
        EXPECT_EQ(apptest::TraceRecorder::starting_with({L"modal dialog was cancelled"}).size(), 1u);
    } else {
        // The photo row reads its fixed picture: without it the dialog is refused with the
        // toolkit's error naming the file, and no dialog stays behind.
        EXPECT_NE(error.find(L"rgb.bmp"), std::wstring::npos) << error;
        const HWND left = FindWindowW(L"zunk_veloma_modal_property_dialog", nullptr);
        EXPECT_TRUE(left == nullptr || GetWindowThreadProcessId(left, nullptr) != GetCurrentThreadId());
    }
    // F3 alone does nothing.
    keys.ReleaseAll();
    EXPECT_EQ(apptest::error_of([&] {
                  SendMessageW(*window, WM_KEYUP, VK_F3, 0);
                  KYV::RethrowWindowError();
              }),
              L"");
}

}  // namespace
