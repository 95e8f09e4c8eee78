#pragma once
// Drives the subtitle dialogs of one thread from a thread of its own, as a user would: each dialog
// that shows (a "#32770" window holding the start-time field) is read (title, owner, fields, the
// state of "Calculate" and "Working..."), then the next step of a script fills fields, presses
// "Calculate" and presses a button. A step whose OK the dialog refuses finds the same dialog again
// for the next step. Without steps left every dialog is cancelled, so no dialog stays open for a
// person. The message boxes the dialog shows are expected to go through a recording replacement of
// KYV::ShowMessageBox (MessageBoxRecorder below). Joined at destruction.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/resources/resource.h"
#include "ui/kyv_message_box.h"
#include "window_search.h"

namespace apptest {

using namespace KYV::shell;

struct SubtitleStep {
    std::optional<std::wstring> start, duration, text, narration;
    bool calculate = false;
    int button = IDOK;
    // Run on the driver's thread when the dialog is found, before its fields are filled.
    std::function<void(HWND dialog)> first = {};
};

struct SubtitleDialogSeen {
    std::wstring title, start, duration, text, narration;
    HWND owner = nullptr;
    bool calculateEnabled = false;
    bool workingVisible = false;
    // After "Calculate" (when the step pressed it): the duration field and the button's state.
    std::wstring durationAfterCalculate;
    bool calculateEnabledAfter = false;
    bool workingVisibleAfter = false;
    bool stayedOpen = false;  // the button pressed did not end the dialog
};

class SubtitleDialogDriver {
public:
    explicit SubtitleDialogDriver(std::deque<SubtitleStep> steps, DWORD thread = GetCurrentThreadId())
        : m_steps(std::move(steps)), m_thread(thread) {
        m_worker = std::thread([this] { run(); });
    }
    ~SubtitleDialogDriver() {
        m_stop = true;
        m_worker.join();
    }
    SubtitleDialogDriver(const SubtitleDialogDriver&) = delete;
    SubtitleDialogDriver& operator=(const SubtitleDialogDriver&) = delete;

    // What the driver saw of every dialog it has found, each record complete: a button that ended
    // a dialog lets the dialog's thread run on before the driver has written what it saw, so the
    // record of a dialog being answered is waited for (at most 30 s).
    std::vector<SubtitleDialogSeen> Seen() const {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_answered.wait_for(lock, std::chrono::seconds(30), [this] { return !m_answering; });
        return m_seen;
    }

private:
    static std::wstring text_of(HWND window) {
        std::wstring text(4096, L'\0');
        text.resize(size_t(GetWindowTextW(window, text.data(), 4096)));
        return text;
    }
    static std::wstring field(HWND dialog, int id) { return text_of(GetDlgItem(dialog, id)); }
    static void set(HWND dialog, int id, const std::optional<std::wstring>& value) {
        if (value)
            SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value->c_str()));
    }
    static void press(HWND dialog, int id) {
        // Sent, so the dialog procedure has run (and shown its errors) when this returns.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    void run() {
        while (!m_stop) {
            HWND dialog = nullptr;
            for (HWND shown : ShownDialogs(m_thread)) {
                if (GetDlgItem(shown, IDC_SUBTITLE_START) != nullptr) {
                    dialog = shown;
                    break;
                }
            }
            if (dialog == nullptr) {
                Sleep(10);  // polling for the dialog, not timing anything
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_answering = true;
            }
            SubtitleDialogSeen seen;
            seen.title = text_of(dialog);
            seen.owner = GetWindow(dialog, GW_OWNER);
            seen.start = field(dialog, IDC_SUBTITLE_START);
            seen.duration = field(dialog, IDC_SUBTITLE_DURATION);
            seen.text = field(dialog, IDC_SUBTITLE_TEXT);
            seen.narration = field(dialog, IDC_SUBTITLE_NARRATION);
            seen.calculateEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SUBTITLE_CALCULATE)) != FALSE;
            seen.workingVisible = IsWindowVisible(GetDlgItem(dialog, IDC_SUBTITLE_WORKING)) != FALSE;
            SubtitleStep step;
            step.button = IDCANCEL;
            if (!m_steps.empty()) {
                step = m_steps.front();
                m_steps.pop_front();
            }
            if (step.first) step.first(dialog);
            set(dialog, IDC_SUBTITLE_START, step.start);
            set(dialog, IDC_SUBTITLE_DURATION, step.duration);
            set(dialog, IDC_SUBTITLE_TEXT, step.text);
            set(dialog, IDC_SUBTITLE_NARRATION, step.narration);
            if (step.calculate) {
                press(dialog, IDC_SUBTITLE_CALCULATE);
                seen.durationAfterCalculate = field(dialog, IDC_SUBTITLE_DURATION);
                seen.calculateEnabledAfter =
                    IsWindowEnabled(GetDlgItem(dialog, IDC_SUBTITLE_CALCULATE)) != FALSE;
                seen.workingVisibleAfter = IsWindowVisible(GetDlgItem(dialog, IDC_SUBTITLE_WORKING)) != FALSE;
            }
            press(dialog, step.button);
            // A dialog that ends is hidden at once, before it is destroyed.
            seen.stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(seen);
                m_answering = false;
            }
            m_answered.notify_all();
            if (!seen.stayedOpen) {
                // Wait for the ended dialog to go, so it is never taken for the next one.
                while (IsWindow(dialog) && !m_stop) Sleep(10);
            }
        }
    }

    std::deque<SubtitleStep> m_steps;
    DWORD m_thread;
    mutable std::mutex m_mutex;
    std::vector<SubtitleDialogSeen> m_seen;
    bool m_answering = false;  // a dialog found is not yet recorded
    mutable std::condition_variable m_answered;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

// Records every message box instead of showing it, answering IDOK; restores the system's box at
// destruction. The boxes come from the GUI thread, the records are read by the test afterwards.
class MessageBoxRecorder {
public:
    struct Box {
        HWND owner;
        std::wstring text, caption;
        unsigned int type;
    };
    MessageBoxRecorder() {
        Boxes().clear();
        m_previous = KYV::SetMessageBoxFunction(&record);
    }
    ~MessageBoxRecorder() { KYV::SetMessageBoxFunction(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> Get() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Boxes();
    }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (const Box& box : Get()) texts.push_back(box.text);
        return texts;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Boxes().clear();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Box>& Boxes() {
        static std::vector<Box> boxes;
        return boxes;
    }
    static int record(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int type) {
        std::lock_guard<std::mutex> lock(Mutex());
        Boxes().push_back({owner, text ? text : L"", caption ? caption : L"", type});
        return IDOK;
    }
    KYV::MessageBoxFunction m_previous;
};

}  // namespace apptest
