#pragma once

#include <atomic>
#include <vector>

namespace KYV {

// Developer trace: formatted lines to the debugger output (OutputDebugStringW), with the
// format conventions of KYV::string::format. A line longer than 2046 characters is cut.
void trace(const wchar_t* fmt, ...);

// As trace, but drops a line equal to the one in prev (a buffer of at least 2047 characters
// that keeps the last written line). The UI thread passes g_tracebuf.
void trace_nodup(wchar_t* prev, const wchar_t* fmt, ...);

// Writes text as it is (no format reading) when tracing is visible.
void trace_text(const wchar_t* text);

// Last line written by trace_nodup for the player; UI thread only.
extern wchar_t g_tracebuf[2048];

// Tests observe the trace through a sink called with every written line (after the visibility
// test, before OutputDebugStringW). Returns the previous sink; nullptr removes it.
using TraceSink = void (*)(const wchar_t* line);
TraceSink set_trace_sink(TraceSink sink);

class TraceSettings {
public:
    explicit TraceSettings(bool visible) : m_visible(visible) {}
    bool IsVisible() const { return m_visible; }

private:
    bool m_visible;
};

// Tracing is visible exactly when every pushed entry is visible. Changed by one thread
// (start-up); the cached flag is read from any thread.
class TraceSettingsStack {
public:
    TraceSettingsStack();
    void Push(const TraceSettings& settings);
    void Pop();  // ignored on an empty stack
    bool IsTracingVisible() const { return m_visible.load(std::memory_order_relaxed); }

private:
    std::vector<TraceSettings> m_entries;
    std::atomic<bool> m_visible{true};
};

// The process-wide stack behind trace.
TraceSettingsStack& trace_settings_stack();

// Scoped push of one visibility setting onto the process-wide stack.
class TraceVisibilityChange {
public:
    explicit TraceVisibilityChange(bool visible);
    TraceVisibilityChange(const TraceVisibilityChange&) = delete;
    TraceVisibilityChange& operator=(const TraceVisibilityChange&) = delete;
    virtual ~TraceVisibilityChange();
    void Release();

private:
    bool m_active;
};

}  // namespace KYV
