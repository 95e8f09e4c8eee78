/*
 * Carries log events from the threads that raise them to one output function. The logger callback
 * stamps and copies an event, then appends it to the queue under two locks, g_hostState first and
 * the queue's mutex second. The writer thread moves the whole queue into a list of its own, calls
 * the output function for each event and pauses for the rest of the interval. A stop joins the
 * writer before it deletes the queue, because the writer uses the queue pointer without taking
 * g_hostState.
 */
#include "common/logger/KYVLoggerHost.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "common/kyv_thread.h"

namespace KYV {

namespace {

// Process-wide host state. g_hostState guards the queue pointer against a stop
// while another thread logs; the queue's own mutex guards its contents.
loggerHost_output_fn s_fnEventOutputter = nullptr;
CLoggerQueue* s_pLogging_queue = nullptr;
HANDLE s_hThread = nullptr;
HANDLE s_hStopEvent = nullptr;  // wakes the writer from its pause when the host stops
std::atomic<int> s_thread_logevent_writer_running{0};
float s_thread_queueFlushInterval = 1.0f;
LARGE_INTEGER s_startTicks{};
LARGE_INTEGER s_tickFreq{};
std::mutex g_hostState;

std::string copy_text(const char* text) { return text ? text : ""; }

__loggerHost_time_t stamp_now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The frequency is zero until the first start; 1.0 then avoids a division by zero.
    const double frequency = s_tickFreq.QuadPart > 0 ? double(s_tickFreq.QuadPart) : 1.0;
    return loggerHost_time_from_seconds(double(now.QuadPart - s_startTicks.QuadPart) / frequency);
}

void output_all(std::list<loggerHost_logevent>& events)
{
    while (!events.empty()) {
        if (s_fnEventOutputter)
            s_fnEventOutputter(&events.front());
        events.pop_front();
    }
}

DWORD WINAPI writer_thread(void*)
{
    std::list<loggerHost_logevent> local;
    while (s_thread_logevent_writer_running.load() == 1) {
        const DWORD t0 = GetTickCount();
        if (s_fnEventOutputter) {
            {
                // Held only while the events change lists, so other threads can queue more while
                // the output function runs.
                resource_lock lock(s_pLogging_queue->handle());
                *s_pLogging_queue >> local;
            }
            // The flag is read again before each event. What a stop leaves in local is written
            // after the loop, ahead of the newer events still queued, which keeps the order.
            while (!local.empty() && s_thread_logevent_writer_running.load() == 1) {
                s_fnEventOutputter(&local.front());
                local.pop_front();
            }
            if (s_thread_logevent_writer_running.load() != 1)
                break;
        }
        const DWORD elapsed = GetTickCount() - t0;
        // The pause counts from the start of the round: with an interval of 1.0 and 300 ms spent
        // on output, 700 ms remain. A round that took longer than the interval is followed by the
        // next at once.
        const double wait = double(s_thread_queueFlushInterval) * 1000.0 - double(elapsed);
        if (wait > 0)
            WaitForSingleObject(s_hStopEvent, DWORD(wait));
    }
    output_all(local);
    resource_lock lock(s_pLogging_queue->handle());
    s_pLogging_queue->flush(s_fnEventOutputter);
    return 0;
}

}  // namespace

CLoggerQueue::CLoggerQueue(uint64_t capacity) : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)), m_capacity(capacity)
{
    if (!m_mutex)
        throw "couldn't create logger's event queue mutex";
}

CLoggerQueue::~CLoggerQueue()
{
    CloseHandle(m_mutex);
}

CLoggerQueue& CLoggerQueue::operator<<(const loggerHost_logevent& event)
{
    // Only events still queued count towards the capacity, not those the writer has taken. When
    // full, the new event is dropped and the older ones stay.
    if (m_capacity == 0 || m_events.size() < m_capacity)
        m_events.push_back(event);
    return *this;
}

CLoggerQueue& CLoggerQueue::operator>>(std::list<loggerHost_logevent>& events)
{
    events.clear();
    // The splice relinks the nodes in constant time, without copying any event text.
    events.splice(events.end(), m_events);
    return *this;
}

void CLoggerQueue::flush(loggerHost_output_fn output)
{
    while (!m_events.empty()) {
        if (output)
            output(&m_events.front());
        m_events.pop_front();
    }
}

__loggerHost_time_t loggerHost_time_from_seconds(double elapsedSeconds)
{
    // Rounded to whole nanoseconds, then split from the smallest unit up. 3661.5 seconds gives 500
    // milliseconds, 1 second, 1 minute and 1 hour, with the other fields 0.
    uint64_t total = uint64_t(elapsedSeconds * 1000000000.0 + 0.5);
    __loggerHost_time_t t;
    t.nanoseconds = uint32_t(total % 1000) & 0xFFFF;
    total /= 1000;
    t.microseconds = uint32_t(total % 1000) & 0xFFFF;
    total /= 1000;
    t.milliseconds = uint32_t(total % 1000) & 0xFFFF;
    total /= 1000;
    t.seconds = uint32_t(total % 60) & 0xFFFF;
    total /= 60;
    t.minutes = uint32_t(total % 60) & 0xFFFF;
    total /= 60;
    t.hours = uint32_t(total % 24) & 0xFFFF;
    t.days = uint32_t(total / 24) & 0xFFFF;
    return t;
}

void loggerHost_start(loggerHost_output_fn output, uint64_t capacity, float interval)
{
    loggerHost_stop();
    s_fnEventOutputter = output;
    s_thread_queueFlushInterval = interval;
    QueryPerformanceFrequency(&s_tickFreq);
    QueryPerformanceCounter(&s_startTicks);
    CLoggerQueue* queue = nullptr;
    try {
        queue = new CLoggerQueue(capacity);
    } catch (...) {
        throw "couldn't create logging queue";
    }
    {
        std::lock_guard<std::mutex> guard(g_hostState);
        s_pLogging_queue = queue;
    }
    // Set before the thread is created, or the writer could read 0 and leave its loop at once.
    s_thread_logevent_writer_running.store(1);
    // A manual-reset event stays signalled, so a stop that comes before the writer starts to wait
    // is not missed.
    s_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_hThread = s_hStopEvent ? CreateThread(nullptr, 0, writer_thread, nullptr, 0, nullptr) : nullptr;
    if (!s_hThread) {
        s_thread_logevent_writer_running.store(0);
        loggerHost_stop();
        throw "couldn't create logging event writer thread";
    }
}

void loggerHost_stop()
{
    if (s_hThread) {
        s_thread_logevent_writer_running.store(0);
        SetEvent(s_hStopEvent);
        WaitForSingleObject(s_hThread, INFINITE);
        CloseHandle(s_hThread);
        s_hThread = nullptr;
    }
    if (s_hStopEvent) {
        CloseHandle(s_hStopEvent);
        s_hStopEvent = nullptr;
    }
    // Keeps the queue from being deleted while a callback is using it; later callbacks find null
    // and return 0.
    std::lock_guard<std::mutex> guard(g_hostState);
    delete s_pLogging_queue;
    s_pLogging_queue = nullptr;
}

}  // namespace KYV

int loggerHost_writing_callback_for_logger(const _KYV_logevent* event, void*)
{
    if (!event)
        return 0;
    KYV::loggerHost_logevent copy;
    copy.time = KYV::stamp_now();
    copy.level = event->level;
    copy.severity = event->severity;
    copy.process_id = GetCurrentProcessId();
    copy.thread_id = GetCurrentThreadId();
    copy.function = KYV::copy_text(event->function);
    copy.file = KYV::copy_text(event->file);
    copy.context = KYV::copy_text(event->context);
    copy.message = KYV::copy_text(event->message);
    copy.image = KYV::copy_text(event->image);
    copy.line = event->line;

    // Held until the event is queued, since a stop could otherwise delete the queue after the null
    // check.
    std::lock_guard<std::mutex> guard(KYV::g_hostState);
    if (!KYV::s_pLogging_queue)
        return 0;
    KYV::resource_lock lock(KYV::s_pLogging_queue->handle());
    *KYV::s_pLogging_queue << copy;
    return 1;
}
