// Runs an action on the UI thread from inside the next dialog or message box that the thread opens:
// at the end of its WM_INITDIALOG, with the dialog on the screen's way and its modal loop about to
// run, as a message arriving while it is open would be handled. One at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

// Calls Derived::Opened for each top-level dialog or box that the thread opens while the watch
// lives, at the end of its WM_INITDIALOG. One watch of each kind at a time.
template <class Derived>
class DialogInitWatch {
public:
    DialogInitWatch(const DialogInitWatch&) = delete;
    DialogInitWatch& operator=(const DialogInitWatch&) = delete;

protected:
    DialogInitWatch() {
        s_current = static_cast<Derived*>(this);
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &hook, nullptr, GetCurrentThreadId());
    }
    ~DialogInitWatch() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && s_current && call->message == WM_INITDIALOG &&
            !(GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD))
            s_current->Opened(call->hwnd);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    inline static Derived* s_current = nullptr;
    HHOOK m_hook = nullptr;
};

class InsideNextDialog : public DialogInitWatch<InsideNextDialog> {
public:
    explicit InsideNextDialog(std::function<void(HWND dialog)> action) : m_action(std::move(action)) {}

    // For a dialog replaced by a function of the test's: the action runs here, once.
    void RunNow(HWND dialog) {
        if (m_ran) return;
        m_ran = true;
        m_action(dialog);
    }
    bool Ran() const { return m_ran; }

private:
    friend class DialogInitWatch<InsideNextDialog>;
    void Opened(HWND dialog) { RunNow(dialog); }

    std::function<void(HWND)> m_action;
    bool m_ran = false;
};

// The captions of the top-level dialogs and boxes that the thread opens while it lives, read at
// their WM_INITDIALOG (a box answered at once has no caption left to read afterwards). One at a time.
class DialogsOpened : public DialogInitWatch<DialogsOpened> {
public:
    const std::vector<std::wstring>& Captions() const { return m_captions; }

private:
    friend class DialogInitWatch<DialogsOpened>;
    void Opened(HWND dialog) {
        wchar_t caption[256] = L"";
        GetWindowTextW(dialog, caption, 256);
        m_captions.push_back(caption);
    }

    std::vector<std::wstring> m_captions;
};

}  // namespace apptest
