/*
 * Installs its own sink on construction and puts the earlier one back on destruction; the tests
 * query the lines collected in between.
 */
#pragma once
// Records every trace line written during its lifetime. One recorder at a time.

#include <string>
#include <vector>

#include "common/kyv_trace.h"

namespace kyvtest {

class TraceRecorder {
public:
    TraceRecorder() : m_previous(KYV::set_trace_sink(&record)) { s_lines.clear(); }
    ~TraceRecorder() { KYV::set_trace_sink(m_previous); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    const std::vector<std::wstring>& Lines() const { return s_lines; }
    void Clear() { s_lines.clear(); }
    bool Contains(const std::wstring& line) const {
        for (const std::wstring& l : s_lines)
            if (l == line) return true;
        return false;
    }

private:
    // A null line is kept as an empty one, because a wstring cannot be built from null.
    static void record(const wchar_t* line) { s_lines.push_back(line ? line : L""); }

    // Static because the sink receives only the line and no object; it outlives each recorder, so
    // the constructor empties it.
    inline static std::vector<std::wstring> s_lines;
    KYV::TraceSink m_previous;
};

}  // namespace kyvtest
