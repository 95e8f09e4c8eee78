#pragma once
// The requests a person makes while the main window reads a file or a playlist (a close, an exit,
// File > Close, a recent file), and what a reading's seam does with one: posts it to the window as
// the reading is held, then holds the reading until its stop is set, so that the order is fixed
// whatever the machine's load. The playlist's and the opening's reading tests share them.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>

#include "app/resources/resource.h"
#include "support/app_window_fixture.h"

namespace apptest {

class ReadingWindow : public TestAppWindow {
public:
    bool quit_asked() const { return m_quit_code.has_value(); }
};

struct ReadingRequest {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool quits;            // the window's loop ends
    bool reopens;          // the recent file opens once the reading has ended
    bool withFile = true;  // a file is open as the held one opens
};

inline const ReadingRequest kReadingRequests[] = {
    {"close", WM_CLOSE, 0, true, false},
    {"exit", WM_COMMAND, IDM_EXIT, true, false},
    {"close file", WM_COMMAND, ID_FILE_CLOSE, false, false},
    {"recent file", WM_COMMAND, ID_MRU_FIRST, false, true},
    {"close without file", WM_COMMAND, ID_FILE_CLOSE, false, false, false},
};

inline std::string ReadingRequestName(const ::testing::TestParamInfo<ReadingRequest>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// The request a seam posts, and what it saw. On the window's own thread nothing could answer the
// request before the reading ends: the seam then lets the reading go on.
struct HeldRequest {
    HWND window = nullptr;
    HMENU menu = nullptr;
    DWORD windowThread = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    std::atomic<bool> closeEnabled{false};
    std::atomic<bool> sawStop{false};

    void Arm(HWND w, HMENU m, const ReadingRequest& request) {
        window = w;
        menu = m;
        windowThread = GetCurrentThreadId();
        message = request.message;
        wParam = request.wParam;
        closeEnabled = false;
        sawStop = false;
    }
    // Notes whether File > Close is enabled (Ctrl+W's accelerator is translated only then) and
    // posts the request; true when the reading runs on another thread than the window's.
    bool Post() {
        closeEnabled = (GetMenuState(menu, ID_FILE_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
        PostMessageW(window, message, wParam, 0);
        return GetCurrentThreadId() != windowThread;
    }
    void HoldUntil(const std::atomic<bool>& stop) {
        // Only so that a reading nobody stops fails the case instead of holding the suite.
        const ULONGLONG giveUp = GetTickCount64() + 120000;
        while (!stop.load() && GetTickCount64() < giveUp) Sleep(1);
        sawStop = stop.load();
    }
};

// A request that quits posts WM_QUIT, which the window's loop may not have taken before the test
// ends: the next test's loop would end at once on it.
inline void DropPostedQuits() {
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace apptest
