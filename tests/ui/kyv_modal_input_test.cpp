// Beneath a modal dialog or box no input reaches the windows it holds, whatever road the input takes:
// a person's keys and clicks are stopped by the system, and the same messages sent or posted are
// stopped by the one guard that the toolkit's window procedure and dialog procedures ask. A box
// owned by a window that an outer dialog holds leaves it held.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"
#include "kyv_variant_value.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_dialog.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_user_parameters_dialog.h"
#include "ui/kyv_window_utils.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;

struct Message {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool input;
};

// A control's handle for the notifications that come from one; never dereferenced.
const LPARAM kControl = 0x1234;

const Message kMessages[] = {
    {"key press", WM_KEYDOWN, VK_RIGHT, 1, true},
    {"key release", WM_KEYUP, VK_ESCAPE, 1, true},
    {"character", WM_CHAR, 'g', 1, true},
    {"Alt with a letter", WM_SYSKEYDOWN, 'F', 1 | (1 << 29), true},
    {"Alt's character", WM_SYSCHAR, 'x', 1 | (1 << 29), true},
    {"left press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), true},
    {"left release", WM_LBUTTONUP, 0, MAKELPARAM(5, 5), true},
    {"right release", WM_RBUTTONUP, 0, MAKELPARAM(5, 5), true},
    {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5), true},
    {"mouse move", WM_MOUSEMOVE, 0, MAKELPARAM(6, 6), true},
    {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, true},
    {"context-menu key", WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1), true},
    {"menu command", WM_COMMAND, MAKEWPARAM(40001, 0), 0, true},
    {"accelerator", WM_COMMAND, MAKEWPARAM(40001, 1), 0, true},
    {"button click", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), kControl, true},
    {"menu bar by keys", WM_SYSCOMMAND, SC_KEYMENU, 'f', true},
    {"menu bar by mouse", WM_SYSCOMMAND, SC_MOUSEMENU, 0, true},
    {"scroll bar", WM_HSCROLL, SB_LINERIGHT, 0, true},
    {"dropped files", WM_DROPFILES, 0, 0, true},
    // What is not a person's input goes on as ever.
    {"field changed", WM_COMMAND, MAKEWPARAM(300, EN_CHANGE), kControl, false},
    {"minimise", WM_SYSCOMMAND, SC_MINIMIZE, 0, false},
    {"timer", WM_TIMER, 7, 0, false},
    {"program's own", WM_APP + 5, 1, 2, false},
    {"mouse left", WM_MOUSELEAVE, 0, 0, false},
};

TEST(ModalInput, WhatCountsAsInput) {
    for (const Message& m : kMessages) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(KYV::IsInputMessage(m.message, m.wParam, m.lParam), m.input);
    }
}

// Records what reaches its handling; answers the non-input messages it is sent itself.
class RecordingWindow : public KYV::Window {
public:
    void CreateChild(HWND parent) {
        KYV::RegisterWindowClass(L"kyv_modal_input_test_child", 0, nullptr);
        CreateWin32Window(0, L"kyv_modal_input_test_child", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        for (const Message& m : kMessages) {
            if (m.message != message || m.wParam != wParam || m.lParam != lParam) continue;
            seen.push_back(m.name);
            result = 0;  // nothing of the default handling: no menu loop, no minimising
            return true;
        }
        return KYV::Window::handle_window_event(message, wParam, lParam, result);
    }
    std::vector<std::string> seen;
};

class RecordingHost : public RecordingWindow {
public:
    RecordingHost() {
        create(L"held", 200, 150);
        child.CreateChild(m_hWnd);
    }
    RecordingWindow child;
};

// Each message sent, then posted, to the window; the names of those that reached it. The posted
// ones are dispatched untranslated: a translated key would make characters and menus of its own.
std::vector<std::string> Reached(RecordingWindow& window) {
    window.seen.clear();
    for (const Message& m : kMessages) {
        SendMessageW(window.GetHwnd(), m.message, m.wParam, m.lParam);
        PostMessageW(window.GetHwnd(), m.message, m.wParam, m.lParam);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return window.seen;
}

std::vector<std::string> Twice(bool input) {
    std::vector<std::string> out;
    for (const Message& m : kMessages)
        if (!input || !m.input) {
            out.push_back(m.name);
            out.push_back(m.name);
        }
    return out;
}

TEST(ModalInput, AWindowBeneathAModalDialogTakesNoInputByAnyRoad) {
    RecordingHost held;
    const std::vector<std::string> everything = Twice(false);
    const std::vector<std::string> noInput = Twice(true);
    EXPECT_EQ(Reached(held), everything);
    {
        KYV::ModalScope modal;
        ASSERT_FALSE(IsWindowEnabled(held));
        EXPECT_EQ(Reached(held), noInput);
        EXPECT_EQ(Reached(held.child), noInput);
    }
    // Its input comes back with the dialog's end.
    EXPECT_EQ(Reached(held), everything);
    EXPECT_EQ(Reached(held.child), everything);
}

TEST(ModalInput, TheModalDialogsOwnWindowsTakeTheirInput) {
    RecordingHost dialog;
    HostWindow other(100, 80, L"other");
    KYV::ModalScope modal(nullptr, dialog);
    ASSERT_FALSE(IsWindowEnabled(other));
    EXPECT_EQ(Reached(dialog), Twice(false));
    EXPECT_EQ(Reached(dialog.child), Twice(false));
}

// Escape or Enter that ended a dialog is released after it has gone, over the window below: that
// release was the dialog's key, not one for the window (which acts on releases). Once, and only
// until the key is pressed again.
TEST(ModalInput, TheReleaseOfAKeyThatEndedADialogIsTheDialogs) {
    RecordingHost window;
    BYTE state[256] = {};
    GetKeyboardState(state);
    const BYTE before = state[VK_ESCAPE];
    auto dialogTakesEscape = [&] {
        KYV::ModalScope dialog;
        state[VK_ESCAPE] = 0x80;  // the dialog's loop took the press
        SetKeyboardState(state);
    };
    auto release = [&] {
        state[VK_ESCAPE] = before;
        SetKeyboardState(state);
        window.seen.clear();
        SendMessageW(window, WM_KEYUP, VK_ESCAPE, 1);
        return window.seen.size();
    };
    dialogTakesEscape();
    EXPECT_EQ(release(), 0u);
    EXPECT_EQ(release(), 1u) << "a later release is the window's";
    dialogTakesEscape();
    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);  // pressed again, over the window
    EXPECT_EQ(release(), 1u);
}

struct Done {
    int calls = 0;
    static void callback(void*, void* data) { ++static_cast<Done*>(data)->calls; }
};

// OK of a modeless dialog (a frame to go to) runs nothing beneath a modal dialog, whether clicked,
// pressed by Enter or posted; once the modal dialog has gone it runs.
TEST(ModalInput, AModelessDialogsOkDoesNotActBeneathAModalDialog) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    Done done;
    const std::vector<KYV::UserDialogParameter> parameters{
        {L"Frame:", kyvtest::VariantOf(9), -1, nullptr, nullptr}};
    const std::vector<KYV::UserDialogItem> items{{IDC_UI_TEST_PARAM_LABEL1, IDC_UI_TEST_PARAM_FIELD1}};
    dialog.Run(host, IDD_UI_TEST_PARAMS, items, L"Go to Frame", parameters, &Done::callback, &done);
    HWND d = dialog.GetHwnd();
    HWND ok = GetDlgItem(d, IDOK);
    {
        KYV::ModalScope modal;
        ASSERT_FALSE(IsWindowEnabled(d));
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        SendMessageW(ok, BM_CLICK, 0, 0);
        PostMessageW(d, WM_COMMAND, IDOK, 0);
        kyvtest::PumpMessages();
        EXPECT_EQ(done.calls, 0);
        EXPECT_TRUE(IsWindow(d));
    }
    PostMessageW(d, WM_COMMAND, IDOK, 0);
    kyvtest::PumpMessages();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(IsWindow(d));
}

// A modal dialog that a box over it holds (its own error box) takes no second OK meanwhile.
class CountingDialog : public KYV::ModalDialog {
public:
    bool OnInit(HWND dialog) override {
        KYV::ModalDialog::OnInit(dialog);
        {
            KYV::ModalScope box(dialog);
            EnableWindow(dialog, FALSE);  // as the system's box does to its owner
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            updatesWhileHeld = updates;
            EnableWindow(dialog, TRUE);
        }
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
    }
    void OnUpdateData() override { ++updates; }
    int updates = 0;
    int updatesWhileHeld = -1;
};

TEST(ModalInput, AModalDialogHeldByABoxTakesNoOk) {
    HostWindow host(300, 200);
    CountingDialog dialog;
    EXPECT_TRUE(dialog.Perform(host, IDD_UI_TEST_MODAL, L"Range"));
    EXPECT_EQ(dialog.updatesWhileHeld, 0);
    EXPECT_EQ(dialog.updates, 1);
}

// Presses OK of the first box the thread shows, as a person would.
class BoxAnswerer {
public:
    BoxAnswerer() : m_thread(GetCurrentThreadId()) {
        m_worker = std::thread([this] {
            const ULONGLONG deadline = GetTickCount64() + 60000;
            while (!m_answered && GetTickCount64() < deadline) {
                EnumThreadWindows(m_thread, &BoxAnswerer::look, reinterpret_cast<LPARAM>(this));
                if (!m_answered) Sleep(10);  // polling for the box to show, not timing anything
            }
        });
    }
    ~BoxAnswerer() { m_worker.join(); }
    bool Answered() const { return m_answered; }

private:
    static BOOL CALLBACK look(HWND w, LPARAM data) {
        auto* self = reinterpret_cast<BoxAnswerer*>(data);
        wchar_t name[16] = L"";
        GetClassNameW(w, name, 16);
        if (self->m_answered || std::wstring(name) != L"#32770" || !IsWindowVisible(w)) return TRUE;
        self->m_answered = true;
        PostMessageW(w, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    DWORD m_thread;
    std::atomic<bool> m_answered{false};
    std::thread m_worker;
};

// The system's box disables its owner and enables it again as it goes: an owner that a dialog
// beneath held must stay held, so that keys cannot reach it while that dialog is still open.
TEST(ModalInput, ABoxOwnedByAHeldWindowLeavesItHeld) {
    HostWindow main(300, 200, L"main");
    HostWindow tool(200, 100, L"tool");
    {
        KYV::ModalScope saveDialog(main);
        ASSERT_FALSE(IsWindowEnabled(tool));
        {
            BoxAnswerer answerer;
            KYV::ShowMessageBox(tool, L"The folder does not exist.", L"Error", MB_OK);
            EXPECT_TRUE(answerer.Answered());
        }
        EXPECT_FALSE(IsWindowEnabled(tool));
        EXPECT_TRUE(KYV::ModalScope::IsOpen());
    }
    EXPECT_TRUE(IsWindowEnabled(tool));
    EXPECT_TRUE(IsWindowEnabled(main));
    // A box of an owner that nothing held gives it back enabled.
    {
        BoxAnswerer answerer;
        KYV::ShowMessageBox(tool, L"Saved.", L"Tool", MB_OK);
    }
    EXPECT_TRUE(IsWindowEnabled(tool));
}

}  // namespace
