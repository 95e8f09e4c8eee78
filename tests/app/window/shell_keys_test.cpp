// Where the keys go: keys pressed for real (SendInput, which Wine queues as the keyboard's) and
// taken through the main loop's handling of each message, then the window state and the thread's
// focus read. Escape hides the options window whichever of its controls has the focus; a box of
// the side files that arrives beneath a modal dialog waits for the dialog to go, and once it is
// answered the keys are with a window that takes them; a save dialog ended by Escape while it came
// up leaves the keys with the player; a maximised tool window made anew by its system menu's "Keep
// on Top" shows maximised.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "support/app_window_fixture.h"
#include "support/window_search.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "ui/kyv_modal_scope.h"

namespace apptest {
namespace {

class KeysWindow : public TestAppWindow {
public:
    using AppWindow::kTellSideFilesMessage;
    // While holdSideFiles, the side files' news is kept back (its file serial in heldSideFiles).
    bool holdSideFiles = false;
    std::optional<WPARAM> heldSideFiles;
    // A message of the test's own: how many have been handled (each after what was queued before).
    static constexpr unsigned int kMark = WM_APP + 0x70;
    std::atomic<int> marks{0};
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (message == kMark) {
            ++marks;
            result = 0;
            return true;
        }
        if (message == kTellSideFilesMessage && holdSideFiles) {
            heldSideFiles = WPARAM(wParam);
            result = 0;
            return true;
        }
        return TestAppWindow::handle_window_event(message, wParam, lParam, result);
    }
};

// A key pressed and released as the keyboard's.
void PressKey(WORD vk) {
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = vk;
        key.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
}

// The focus is on a window that takes keys: visible, enabled, in an enabled top-level window.
bool TakesKeys(HWND focus) {
    return focus && IsWindowVisible(focus) && IsWindowEnabled(focus) && IsWindowEnabled(GetAncestor(focus, GA_ROOT));
}

class ShellKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadResourcesOnce();
        key = std::make_unique<kyvtest::ProductKeyGuard>();
        window = std::make_unique<KeysWindow>();
        window->Create(L"", 640, 480);
        accelerators = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
        ASSERT_NE(accelerators, nullptr);
        Turns([] { return true; });
    }
    void TearDown() override {
        window.reset();
        KYV::DiscardWindowError();
        key.reset();
    }
    // The main loop's handling of each message, until done holds once the queue is empty (true),
    // or for at most limit ms (false): what the program does between a person's keys.
    bool Turns(const std::function<bool()>& done, ULONGLONG limit = 20000) {
        const ULONGLONG deadline = GetTickCount64() + limit;
        MSG msg{};
        while (GetTickCount64() < deadline) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                window->process_message(msg, accelerators);
                continue;
            }
            if (done()) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return false;
    }
    // The window brought to the front with the focus on focus, as a person's click leaves it.
    void ToFront(HWND top, HWND focus) {
        SetForegroundWindow(top);
        SetFocus(focus);
        ASSERT_TRUE(Turns([&] { return GetForegroundWindow() == top && GetFocus() == focus; }));
    }
    std::unique_ptr<kyvtest::ProductKeyGuard> key;
    std::unique_ptr<KeysWindow> window;
    HACCEL accelerators = nullptr;
};

// Escape hides the options window as its close box does, whichever of its controls has the keys,
// and the keys go back to the main window.
TEST_F(ShellKeysTest, EscapeHidesTheOptionsWindow) {
    PostMessageW(*window, WM_COMMAND, ID_WINDOW_OPTIONS, 0);
    ASSERT_TRUE(Turns([&] { return OptionsWindowOf(*window) && IsWindowVisible(OptionsWindowOf(*window)->GetHwnd()); }));
    HWND options = OptionsWindowOf(*window)->GetHwnd();
    const HWND controls[] = {OptionsWindowOf(*window)->GetButton(VelomaPlayerOptionsWindow::kApplyButton), options};
    for (HWND control : controls) {
        SCOPED_TRACE(control == options ? "the window itself" : "its Apply button");
        if (!IsWindowVisible(options)) {
            PostMessageW(*window, WM_COMMAND, ID_WINDOW_OPTIONS, 0);
            ASSERT_TRUE(Turns([&] { return IsWindowVisible(options) != FALSE; }));
        }
        ASSERT_NO_FATAL_FAILURE(ToFront(options, control));
        ASSERT_NO_FATAL_FAILURE(PressKey(VK_ESCAPE));
        EXPECT_TRUE(Turns([&] { return !IsWindowVisible(options) && !(GetAsyncKeyState(VK_ESCAPE) & 0x8000); }));
        EXPECT_FALSE(IsWindowVisible(options));
        EXPECT_TRUE(TakesKeys(GetFocus()));
        EXPECT_EQ(GetAncestor(GetFocus(), GA_ROOT), window->GetHwnd());
    }
    // A second Escape, at the main window, leaves the options window hidden.
    ASSERT_NO_FATAL_FAILURE(PressKey(VK_ESCAPE));
    Turns([] { return !(GetAsyncKeyState(VK_ESCAPE) & 0x8000); });
    EXPECT_FALSE(IsWindowVisible(options));
}

// The side files' box told while the open dialog (a modal dialog) is up waits until it has gone;
// once the box is answered with Enter, the keys are with the main window's player and the main
// window is enabled.
TEST_F(ShellKeysTest, TheSideFilesBoxWaitsForTheModalDialogAndLeavesTheKeysTaken) {
    kyvtest::TempFolder folder;
    const std::wstring clip = folder.path(L"clip.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
    // A subtitle and a narration item that do not pair up: the lists are set aside and told.
    for (const auto& [extension, items] :
         {std::pair{L"srt", std::vector<KYV::VideoSubtitle>{kyvtest::item(L"A", 0, 2000), kyvtest::item(L"B", 3000, 5000)}},
          std::pair{L"narration", std::vector<KYV::VideoSubtitle>{kyvtest::item(L"N", 1000, 4000)}}}) {
        KYV::Subtitles list;
        for (const KYV::VideoSubtitle& i : items) list.Add(i);
        list.SaveSRT(folder.path(std::wstring(L"clip.") + extension));
    }
    window->prefs().pauseOnOpen = true;
    // The side lists taken in; their news is held back, to come while the dialog is up.
    window->holdSideFiles = true;
    window->open_file(clip, true, true, true);
    ASSERT_TRUE(window->file_is_open());
    const WPARAM serial = WPARAM(window->file_serial());
    ASSERT_TRUE(Turns([&] { return window->heldSideFiles.has_value(); }, 60000));
    ASSERT_EQ(*window->heldSideFiles, serial);
    window->holdSideFiles = false;

    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> sideBoxOverDialog{false}, sideBoxSeen{false}, stop{false};
    const auto sideBox = [&] {
        for (HWND dialog : ShownDialogs(thread))
            if (Caption(dialog) == L"Side Files Not Used") return dialog;
        return HWND(nullptr);
    };
    const auto cancel = [&](HWND dialog) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
    };
    const auto act = [&] {
        const ULONGLONG deadline = GetTickCount64() + 60000;
        const auto waiting = [&] { return !stop && GetTickCount64() < deadline; };
        HWND modal = nullptr;
        while (waiting() && !modal) {
            for (HWND dialog : ShownDialogs(thread)) modal = dialog;
            Sleep(10);  // polling for the dialog to show, not timing anything
        }
        if (!modal) return;
        // The news arrives now, then the mark: once the mark is handled, the news was, and a box it
        // showed at once is up (the mark then came through the box's own loop).
        PostMessageW(window->GetHwnd(), KeysWindow::kTellSideFilesMessage, serial, 0);
        PostMessageW(window->GetHwnd(), KeysWindow::kMark, 0, 0);
        while (waiting() && window->marks == 0) Sleep(10);  // polling, not timing
        HWND box = sideBox();
        sideBoxOverDialog = box != nullptr && IsWindowVisible(modal);
        if (!box) {
            cancel(modal);
            while (waiting() && !(box = sideBox())) Sleep(10);  // polling for the box, not timing
            if (!box) return;
        }
        // Answered as a person does, once it holds the keys.
        while (waiting() && GetForegroundWindow() != box) Sleep(10);  // polling, not timing
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wVk = VK_RETURN;
        }
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        while (waiting() && IsWindow(box) && IsWindowVisible(box)) Sleep(10);  // polling, not timing
        sideBoxSeen = true;
        if (IsWindow(modal) && IsWindowVisible(modal)) cancel(modal);
    };
    std::thread person([&] {
        act();
        // Whatever went wrong, no dialog is left to hold the case.
        if (!sideBoxSeen)
            for (HWND dialog : ShownDialogs(thread)) cancel(dialog);
    });
    PostMessageW(*window, WM_COMMAND, ID_FILE_OPEN, 0);
    const bool answered = Turns([&] { return sideBoxSeen.load() && ShownDialogs(thread).empty(); }, 60000);
    stop = true;
    person.join();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(sideBoxOverDialog.load());
    // The keys came back: the main window enabled and active, the focus on its player.
    ASSERT_TRUE(Turns([&] { return TakesKeys(GetFocus()); }, 20000));
    EXPECT_TRUE(IsWindowEnabled(*window));
    EXPECT_EQ(GetActiveWindow(), window->GetHwnd());
    EXPECT_EQ(GetFocus(), window->player()->GetHwnd());
}

// A tool window maximised as its caption's button does it, then made anew by the "Keep on Top" of
// its system menu, shows maximised once the loop has handled everything that followed, the
// display's answers included; and so once more, back with the first owner.
TEST_F(ShellKeysTest, KeepOnTopFromTheSystemMenuKeepsAToolWindowMaximised) {
    for (const ToolWindowRow& row : ToolWindowRows()) {
        SCOPED_TRACE(row.command);
        PostMessageW(*window, WM_COMMAND, row.command, 0);
        ASSERT_TRUE(Turns([&] { return IsShown(window->tools().window(row.command)); }));
        HWND tool = window->tools().window(row.command)->GetHwnd();
        PostMessageW(tool, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(Turns([&] { return IsZoomed(tool) != FALSE; }));
        for (int turn = 1; turn <= 2; ++turn) {
            SCOPED_TRACE(turn);
            const HWND old = tool;
            // The system menu's last item is the window's "Keep on Top".
            HMENU system = GetSystemMenu(tool, FALSE);
            ASSERT_NE(system, nullptr);
            const UINT keepOnTop = GetMenuItemID(system, GetMenuItemCount(system) - 1);
            wchar_t text[64] = L"";
            GetMenuStringW(system, keepOnTop, text, 64, MF_BYCOMMAND);
            ASSERT_NE(std::wstring(text).find(L"Keep on Top"), std::wstring::npos);
            // Chosen as a person does: Alt+Space opens the menu, Up reaches its last item, Enter.
            SetForegroundWindow(tool);
            ASSERT_TRUE(Turns([&] { return GetForegroundWindow() == tool; }));
            INPUT keys[4] = {};
            const WORD vks[4] = {VK_MENU, VK_SPACE, VK_SPACE, VK_MENU};
            for (int k = 0; k < 4; ++k) {
                keys[k].type = INPUT_KEYBOARD;
                keys[k].ki.wVk = vks[k];
                keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
            }
            ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
            const DWORD thread = GetCurrentThreadId();
            std::thread chooser([&] {
                const ULONGLONG deadline = GetTickCount64() + 20000;
                while (GetTickCount64() < deadline && !ShownMenu(thread)) Sleep(10);  // polling, not timing
                PressKey(VK_UP);
                PressKey(VK_RETURN);
            });
            const bool chosen = Turns([&] { return window->tools().window(row.command)->GetHwnd() != old; });
            chooser.join();
            ASSERT_TRUE(chosen);
            (void)keepOnTop;
            tool = window->tools().window(row.command)->GetHwnd();
            // What the display says of the new window comes through the queue: a second of it.
            const ULONGLONG settled = GetTickCount64() + 1000;
            Turns([&] { return GetTickCount64() > settled; });
            EXPECT_TRUE(IsWindowVisible(tool));
            EXPECT_TRUE(IsZoomed(tool));
        }
        ShowWindow(tool, SW_RESTORE);
        PostMessageW(*window, WM_COMMAND, row.command, 0);
        Turns([] { return true; });
    }
}

// F8 and Escape pressed at once: the save dialog goes while it is still coming up. Afterwards the
// keys are with the main window's player, in the active main window, and the next key works.
TEST_F(ShellKeysTest, EscapeWhileTheSaveDialogComesUpLeavesTheKeysWithThePlayer) {
    window->prefs().pauseOnOpen = true;
    window->open_file(Sample(), true, true, true);
    ASSERT_TRUE(Turns([&] { return window->file_is_open() && window->player()->SideListsTakenIn(); }, 60000));
    ASSERT_TRUE(window->player()->CanSaveVideoFrame());
    const HWND picture = window->player()->GetHwnd();
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(ToFront(*window, picture));
        const unsigned long long closings = KYV::ModalScope::Closings();
        INPUT keys[4] = {};
        const WORD vks[4] = {VK_F8, VK_F8, VK_ESCAPE, VK_ESCAPE};
        for (int k = 0; k < 4; ++k) {
            keys[k].type = INPUT_KEYBOARD;
            keys[k].ki.wVk = vks[k];
            keys[k].ki.dwFlags = k % 2 ? KEYEVENTF_KEYUP : 0;
        }
        ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
        const DWORD thread = GetCurrentThreadId();
        // The dialog came and went (closed by a person's Escape should the first have come too
        // soon for it).
        std::atomic<bool> stop{false};
        std::thread person([&] {
            while (!stop) {
                for (HWND dialog : ShownDialogs(thread))
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
                Sleep(50);  // polling for a dialog left open, not timing anything
            }
        });
        const bool closed = Turns([&] {
            return KYV::ModalScope::Closings() != closings && !KYV::ModalScope::IsOpen() && ShownDialogs(thread).empty();
        });
        stop = true;
        person.join();
        ASSERT_TRUE(closed);
        ASSERT_TRUE(Turns([&] { return TakesKeys(GetFocus()); }, 5000));
        EXPECT_EQ(GetActiveWindow(), window->GetHwnd());
        EXPECT_EQ(GetFocus(), picture);
    }
}

}  // namespace
}  // namespace apptest
