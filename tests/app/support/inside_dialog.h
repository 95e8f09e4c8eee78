// Runs an action on the UI thread from inside the next dialog or message box that the thread opens:
// at the end of its WM_INITDIALOG, with the dialog on the screen's way and its modal loop about to
// run, as a message arriving while it is open would be handled. One at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

class InsideNextDialog {
public:
    explicit InsideNextDialog(std::function<void(HWND dialog)> action) : m_action(std::move(action)) {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &hook, nullptr, GetCurrentThreadId());
    }
    ~InsideNextDialog() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    InsideNextDialog(const InsideNextDialog&) = delete;
    InsideNextDialog& operator=(const InsideNextDialog&) = delete;

    // For a dialog replaced by a function of the test's: the action runs here, once.
    void RunNow(HWND dialog) {
        if (m_ran) return;
        m_ran = true;
        m_action(dialog);
    }
    bool Ran() const { return m_ran; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && s_current && !s_current->m_ran && call->message == WM_INITDIALOG &&
            !(GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD))
            s_current->RunNow(call->hwnd);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    inline static InsideNextDialog* s_current = nullptr;
    std::function<void(HWND)> m_action;
    HHOOK m_hook = nullptr;
    bool m_ran = false;
};

// The captions of the top-level dialogs and boxes that the thread opens while it lives, read at
// their WM_INITDIALOG (a box answered at once has no caption left to read afterwards). One at a time.
class DialogsOpened {
public:
    DialogsOpened() {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &hook, nullptr, GetCurrentThreadId());
    }
    ~DialogsOpened() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    DialogsOpened(const DialogsOpened&) = delete;
    DialogsOpened& operator=(const DialogsOpened&) = delete;

    const std::vector<std::wstring>& Captions() const { return m_captions; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && s_current && call->message == WM_INITDIALOG &&
            !(GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD)) {
            wchar_t caption[256] = L"";
            GetWindowTextW(call->hwnd, caption, 256);
            s_current->m_captions.push_back(caption);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    inline static DialogsOpened* s_current = nullptr;
    std::vector<std::wstring> m_captions;
    HHOOK m_hook = nullptr;
};

}  // namespace apptest
