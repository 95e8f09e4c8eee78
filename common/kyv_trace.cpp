/*
 * Formats developer trace lines and passes them to an optional sink and then to the debugger
 * output. The trace functions first test a cached flag of the process-wide settings stack, so
 * hidden tracing skips the formatting. Push and Pop keep that flag in step with the entries, and
 * TraceVisibilityChange ties one entry to a scope.
 */
#include "common/kyv_trace.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

#include "common/kyv_string.h"

namespace KYV {

wchar_t g_tracebuf[2048];

namespace {

constexpr size_t kTraceLine = 2047;  // 2046 characters and the terminator

std::atomic<TraceSink> s_sink{nullptr};

// Empties g_tracebuf at start-up.
class traceBufInit {
public:
    traceBufInit() { g_tracebuf[0] = 0; }
};
traceBufInit s_traceBufInit;

// Built before main so that the visibility stack exists for the whole run; trace itself goes
// through trace_settings_stack() so that tracing from other static initialisers is safe too.
[[maybe_unused]] TraceSettingsStack& s_settingsStack = trace_settings_stack();

void write_line(const wchar_t* line) {
    // The pointer is loaded once, so a sink removed between the test and the call cannot turn the
    // call into one on null.
    if (TraceSink sink = s_sink.load(std::memory_order_acquire)) sink(line);
    OutputDebugStringW(line);
}

}  // namespace

TraceSettingsStack& trace_settings_stack() {
    static TraceSettingsStack stack;
    return stack;
}

TraceSink set_trace_sink(TraceSink sink) { return s_sink.exchange(sink, std::memory_order_acq_rel); }

TraceSettingsStack::TraceSettingsStack() { m_entries.reserve(20); }

void TraceSettingsStack::Push(const TraceSettings& settings) {
    m_entries.push_back(settings);
    // A visible entry never raises the flag, because a hidden one below it still counts.
    if (!settings.IsVisible()) m_visible.store(false, std::memory_order_relaxed);
}

void TraceSettingsStack::Pop() {
    if (m_entries.empty()) return;
    m_entries.pop_back();
    bool visible = true;
    // The flag is worked out again from what remains: after pushing hidden then visible, one Pop
    // still leaves tracing hidden.
    for (const TraceSettings& entry : m_entries) visible = visible && entry.IsVisible();
    m_visible.store(visible, std::memory_order_relaxed);
}

TraceVisibilityChange::TraceVisibilityChange(bool visible) : m_active(true) {
    trace_settings_stack().Push(TraceSettings(visible));
}

TraceVisibilityChange::~TraceVisibilityChange() { Release(); }

// Pop removes the top entry, whoever pushed it, so nested changes must be released in reverse
// order. Clearing m_active first keeps the destructor from popping a second time.
void TraceVisibilityChange::Release() {
    if (!m_active) return;
    m_active = false;
    trace_settings_stack().Pop();
}

void trace(const wchar_t* fmt, ...) {
    if (!trace_settings_stack().IsTracingVisible()) return;
    wchar_t line[kTraceLine];
    va_list args;
    va_start(args, fmt);
    format_into(line, kTraceLine, fmt, args);  // an over-long line is cut, never thrown
    va_end(args);
    write_line(line);
}

void trace_nodup(wchar_t* prev, const wchar_t* fmt, ...) {
    if (!trace_settings_stack().IsTracingVisible()) return;
    wchar_t line[kTraceLine];
    va_list args;
    va_start(args, fmt);
    format_into(line, kTraceLine, fmt, args);
    va_end(args);
    if (std::wcscmp(line, prev) == 0) return;
    // prev is updated only for lines that are written, so a line hidden by the settings does not
    // count as the last one.
    std::wcsncpy(prev, line, kTraceLine - 1);
    prev[kTraceLine - 1] = 0;
    write_line(line);
}

void trace_text(const wchar_t* text) {
    if (trace_settings_stack().IsTracingVisible()) write_line(text);
}

}  // namespace KYV
