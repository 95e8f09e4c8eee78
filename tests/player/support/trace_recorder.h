// Test side of the developer trace: every line written while a recorder lives.
#pragma once

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/kyv_trace.h"

namespace playertest {

// Every trace line written while it lives, from any thread. One at a time.
class LockedTraceRecorder {
public:
    LockedTraceRecorder() : m_previous(KYV::set_trace_sink(&record)) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
    }
    ~LockedTraceRecorder() { KYV::set_trace_sink(m_previous); }
    LockedTraceRecorder(const LockedTraceRecorder&) = delete;
    LockedTraceRecorder& operator=(const LockedTraceRecorder&) = delete;

    std::vector<std::wstring> Lines() const {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }
    // Lines that contain the text.
    int Count(const std::wstring& text) const {
        int n = 0;
        for (const std::wstring& line : Lines())
            if (line.find(text) != std::wstring::npos) ++n;
        return n;
    }
    // Waits until a line that contains the text has been written; false after the limit, which
    // only a failing test reaches.
    bool WaitForLine(const std::wstring& text, std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_written.wait_for(lock, limit, [&] {
            for (const std::wstring& line : s_lines)
                if (line.find(text) != std::wstring::npos) return true;
            return false;
        });
    }

    // The largest number written after the text in a line that holds it; 0 when none does.
    size_t MostAfter(const std::wstring& text) const {
        size_t most = 0;
        for (const std::wstring& line : Lines()) {
            const size_t at = line.find(text);
            if (at == std::wstring::npos) continue;
            most = std::max<size_t>(most, std::wcstoull(line.c_str() + at + text.size(), nullptr, 10));
        }
        return most;
    }

private:
    static void record(const wchar_t* line) {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_lines.push_back(line ? line : L"");
        }
        s_written.notify_all();
    }
    inline static std::mutex s_mutex;
    inline static std::condition_variable s_written;
    inline static std::vector<std::wstring> s_lines;
    KYV::TraceSink m_previous;
};

}  // namespace playertest
