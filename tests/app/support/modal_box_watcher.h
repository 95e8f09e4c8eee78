#pragma once
// Answers the real modal boxes of one thread (dialog class "#32770") from a thread of its own:
// each box that shows is recorded (caption, text, owner) and its button pressed, taken from a
// script of answers in order (IDOK when the script is used up, IDCANCEL or IDOK when the box
// lacks the scripted button). The test's thread blocks inside the box meanwhile, so a box is
// recorded before the call that showed it returns. Joined at destruction: no thread outlives it.

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window_search.h"

namespace kyvtest {

class ModalBoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        HWND owner;
        int pressed;
    };

    explicit ModalBoxWatcher(std::deque<int> answers = {}, DWORD thread = GetCurrentThreadId())
        : m_answers(std::move(answers)), m_thread(thread) {
        m_worker = std::thread([this] { run(); });
    }
    ~ModalBoxWatcher() {
        m_stop = true;
        m_worker.join();
    }
    ModalBoxWatcher(const ModalBoxWatcher&) = delete;
    ModalBoxWatcher& operator=(const ModalBoxWatcher&) = delete;

    std::vector<Box> Boxes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }

private:
    static std::wstring text_of(HWND window) {
        wchar_t text[2048] = L"";
        GetWindowTextW(window, text, 2048);
        return text;
    }
    void run() {
        while (!m_stop) {
            // A box that was answered keeps its handle until it is gone; forget it then.
            for (auto it = m_answered.begin(); it != m_answered.end();)
                it = IsWindow(*it) ? std::next(it) : m_answered.erase(it);
            for (HWND dialog : apptest::ShownDialogs(m_thread)) {
                if (m_answered.count(dialog)) continue;
                int answer = IDOK;
                if (!m_answers.empty()) {
                    answer = m_answers.front();
                    m_answers.pop_front();
                }
                if (GetDlgItem(dialog, answer) == nullptr)
                    answer = GetDlgItem(dialog, IDCANCEL) != nullptr ? IDCANCEL : IDOK;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // The message text is the static control 0xFFFF of a message box.
                    HWND textControl = GetDlgItem(dialog, 0xFFFF);
                    m_boxes.push_back(Box{text_of(dialog), textControl ? text_of(textControl) : L"",
                                          GetWindow(dialog, GW_OWNER), answer});
                }
                m_answered.insert(dialog);
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
            }
            Sleep(10);  // polling for boxes, not timing anything
        }
    }

    std::deque<int> m_answers;
    DWORD m_thread;
    std::set<HWND> m_answered;
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

}  // namespace kyvtest
