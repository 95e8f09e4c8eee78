// Answers the modal boxes of a process or thread as a person would: a thread of its own finds each
// visible "#32770" window, records its caption, text and owner, and presses a button. No test
// leaves a box open: a box is answered as soon as it is seen.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "window_search.h"

namespace apptest {

class BoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        HWND owner;
    };

    // Watches the boxes of the process (thread 0: any of its threads) and presses button.
    // afterAnswer runs on the watcher's thread after each box was answered. Dialogs that stand open
    // on purpose (modeless ones) are ignored: neither recorded nor answered. They are known before
    // the watcher's first look, which may come at once: one told later could be answered first.
    BoxWatcher(DWORD process, DWORD thread, int button = IDOK, std::function<void()> afterAnswer = {},
               std::vector<HWND> ignored = {})
        : m_process(process),
          m_thread(thread),
          m_button(button),
          m_afterAnswer(std::move(afterAnswer)),
          m_ignored(std::move(ignored)) {
        m_worker = std::thread([this] { Run(); });
    }
    ~BoxWatcher() {
        m_stop = true;
        m_worker.join();
    }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    std::vector<Box> Boxes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes.size();
    }

private:
    bool IsWatched(HWND window) const {
        DWORD process = 0;
        const DWORD thread = GetWindowThreadProcessId(window, &process);
        return process == m_process && (m_thread == 0 || thread == m_thread) && IsShownOfClass(window, kDialogClass);
    }
    static std::wstring Text(HWND window) {
        wchar_t text[1024] = L"";
        GetWindowTextW(window, text, 1024);
        return text;
    }
    void Run() {
        std::vector<HWND> answered;
        while (!m_stop) {
            for (HWND box : DesktopWindows([this](HWND w) { return IsWatched(w); })) {
                bool seen = false;
                for (HWND a : answered) seen = seen || a == box;
                for (HWND ignored : m_ignored) seen = seen || ignored == box;
                if (seen) continue;
                // The message text is the box's static control 0xFFFF.
                Box record{Text(box), Text(GetDlgItem(box, 0xFFFF)), GetWindow(box, GW_OWNER)};
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_boxes.push_back(record);
                }
                answered.push_back(box);
                const int button = GetDlgItem(box, m_button) ? m_button : IDCANCEL;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                if (m_afterAnswer) m_afterAnswer();
            }
            Sleep(10);  // polling for a box to appear, not timing anything
        }
    }

    DWORD m_process;
    DWORD m_thread;
    int m_button;
    std::function<void()> m_afterAnswer;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    const std::vector<HWND> m_ignored;
    std::thread m_worker;
};

}  // namespace apptest
