#pragma once
// Another window of the thread whose handling of one posted message fails: a modal loop that
// dispatches it must keep the error, not lose it or let it cross the system's frames.

#include <windows.h>

#include "ui/kyv_window.h"

namespace kyvtest {

class FailingWindow : public KYV::Window {
public:
    // Posted to the window, it throws "other window failed" from the window's handling.
    static constexpr UINT kFailNow = WM_APP + 61;

    FailingWindow() { create(L"failing other window", 100, 80); }
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        if (message == kFailNow) throw L"other window failed";
        return false;
    }
};

}  // namespace kyvtest
