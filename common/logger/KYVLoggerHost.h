#pragma once
// The log host: events from any thread are stamped, queued under a Win32 mutex
// and handed to an output function by a writer thread of the host's own.
// Failures are thrown as bare narrow texts.

#include <cstdint>
#include <list>
#include <string>

#include "common/logger/KYVLogger.h"

namespace KYV {

// Time since the host started; every field is reduced to 16 bits.
struct __loggerHost_time_t {
    uint32_t days;
    uint32_t hours;
    uint32_t minutes;
    uint32_t seconds;
    uint32_t milliseconds;
    uint32_t microseconds;
    uint32_t nanoseconds;
};

// One queued event; the texts are owned copies (empty when the event had none).
struct loggerHost_logevent {
    __loggerHost_time_t time{};
    int32_t level = 0;
    int32_t severity = 0;
    std::string file;
    int32_t line = -1;
    std::string function;
    std::string context;
    std::string message;
    uint32_t process_id = 0;
    uint32_t thread_id = 0;
    std::string image;  // URL of a picture attached by the explicit picture call
};

using loggerHost_output_fn = int (*)(const loggerHost_logevent* event);

// The events not yet written. It does not lock itself: callers hold its mutex
// (KYV::resource_lock on handle()) around every use.
class CLoggerQueue {
public:
    // capacity 0 means unlimited. Throws "couldn't create logger's event queue mutex".
    explicit CLoggerQueue(uint64_t capacity);
    ~CLoggerQueue();
    CLoggerQueue(const CLoggerQueue&) = delete;
    CLoggerQueue& operator=(const CLoggerQueue&) = delete;

    // Appends a copy unless the queue is full.
    CLoggerQueue& operator<<(const loggerHost_logevent& event);
    // Replaces the list's contents with the queued events and empties the queue.
    CLoggerQueue& operator>>(std::list<loggerHost_logevent>& events);
    // Hands every queued event, in order, to output (when given) and removes it.
    void flush(loggerHost_output_fn output);

    void* handle() const { return m_mutex; }
    operator void*() const { return m_mutex; }
    size_t size() const { return m_events.size(); }

private:
    void* m_mutex;
    std::list<loggerHost_logevent> m_events;
    uint64_t m_capacity;
};

// Starts the writer thread; a running host is stopped first. interval is in seconds.
void loggerHost_start(loggerHost_output_fn output, uint64_t capacity, float interval);
// Writes every queued event, ends the writer thread and drops the queue.
void loggerHost_stop();
// The decomposition of elapsed seconds into the stamp's fields.
__loggerHost_time_t loggerHost_time_from_seconds(double elapsedSeconds);

}  // namespace KYV

// The output callback of a _KYVLogger that feeds the host. Gives 1, also when a
// full queue dropped the event, and 0 when no host runs.
int loggerHost_writing_callback_for_logger(const _KYV_logevent* event, void* data);
