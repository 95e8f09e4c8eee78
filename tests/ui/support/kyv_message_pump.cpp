#include "ui/support/kyv_message_pump.h"

#include <algorithm>

#include "ui/kyv_window_error.h"

namespace kyvtest {

int PumpMessages() {
    int dispatched = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++dispatched;
        KYV::RethrowWindowError();
    }
    return dispatched;
}

bool PumpUntil(const std::function<bool()>& done, unsigned long timeoutMs) {
    // What a test waits for is often done by another thread (a loader, a worker) that posts this
    // thread no message, so the wait for a message is short and done() is asked again after it.
    constexpr ULONGLONG kPollMs = 5;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        PumpMessages();
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(std::min(deadline - now, kPollMs)), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

}  // namespace kyvtest
