/*
 * Tests the path from a logger to its output by way of a queue: the callback given to CLogger
 * copies an event into the host's queue, and a writer thread drains that queue into the function
 * passed to loggerHost_start. loggerHost_stop makes a final flush and joins the writer, so
 * g_written may be read only after it. Two tests use the time conversion and CLoggerQueue alone,
 * without a running host.
 */
#include "common/logger/KYVLoggerHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "include_pool/KYVCLogger.h"

namespace {

// Written by the host's writer thread only; read after loggerHost_stop has joined it.
std::vector<KYV::loggerHost_logevent> g_written;

int collect(const KYV::loggerHost_logevent* event)
{
    g_written.push_back(*event);
    return 1;
}

TEST(LoggerHost, TimeStampDecomposition)
{
    // 3723 seconds are 3600 + 2 x 60 + 3, so 1 hour, 2 minutes and 3 seconds; the fraction
    // .004005006 splits into 4 ms, 5 us and 6 ns.
    const KYV::__loggerHost_time_t t = KYV::loggerHost_time_from_seconds(3723.004005006);
    EXPECT_EQ(t.days, 0u);
    EXPECT_EQ(t.hours, 1u);
    EXPECT_EQ(t.minutes, 2u);
    EXPECT_EQ(t.seconds, 3u);
    EXPECT_EQ(t.milliseconds, 4u);
    EXPECT_EQ(t.microseconds, 5u);
    EXPECT_EQ(t.nanoseconds, 6u);
    // Hours beyond a day carry over: 2 days and 25 hours give 3 days and 1 hour.
    const KYV::__loggerHost_time_t d = KYV::loggerHost_time_from_seconds(2 * 86400.0 + 25 * 3600.0);
    EXPECT_EQ(d.days, 3u);
    EXPECT_EQ(d.hours, 1u);
}

KYV::loggerHost_logevent event_with(const char* message)
{
    KYV::loggerHost_logevent e;
    e.message = message;
    return e;
}

TEST(LoggerQueue, CapacityDropsAndDrainingKeepsOrder)
{
    KYV::CLoggerQueue queue(2);
    ASSERT_NE(queue.handle(), nullptr);
    EXPECT_EQ(static_cast<void*>(queue), queue.handle());
    // With room for two, the newest event is the one dropped: "c" is lost, "a" and "b" stay.
    queue << event_with("a") << event_with("b") << event_with("c");
    EXPECT_EQ(queue.size(), 2u);
    // The list starts with an old entry to show that draining replaces its content and does not
    // append.
    std::list<KYV::loggerHost_logevent> out{event_with("stale")};
    queue >> out;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.front().message, "a");
    EXPECT_EQ(out.back().message, "b");
    EXPECT_EQ(queue.size(), 0u);

    // A capacity of 0 means no limit.
    KYV::CLoggerQueue unlimited(0);
    for (int i = 0; i < 100; ++i)
        unlimited << event_with("x");
    g_written.clear();
    unlimited.flush(collect);
    EXPECT_EQ(g_written.size(), 100u);
    EXPECT_EQ(unlimited.size(), 0u);
}

TEST(LoggerHost, EventsFromEveryThreadReachTheOutputBeforeStopReturns)
{
    g_written.clear();
    EXPECT_EQ(loggerHost_writing_callback_for_logger(nullptr, nullptr), 0);
    // Without a limit on the queue, none of the events counted below can be dropped.
    KYV::loggerHost_start(collect, 0, 0.005f);
    {
        // The logger must end before loggerHost_stop, or its "CLogger destroyed" event would find
        // no queue.
        KYV::CLogger logger(loggerHost_writing_callback_for_logger, nullptr, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < 50; ++i)
                    logger.log(1, 0, "host.cpp", i, "worker", "test", (std::to_string(t) + ":" + std::to_string(i)).c_str());
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    KYV::loggerHost_stop();

    // "logger created", "Custom CLogger instantiated", 200 events, "CLogger destroyed".
    ASSERT_EQ(g_written.size(), 203u);
    EXPECT_EQ(g_written[0].message, "logger created");
    EXPECT_EQ(g_written[1].message, "Custom CLogger instantiated");
    EXPECT_EQ(g_written.back().message, "CLogger destroyed");
    int next[4] = {0, 0, 0, 0};
    for (const KYV::loggerHost_logevent& e : g_written) {
        if (e.context != "test")
            continue;
        const int t = e.message[0] - '0';
        EXPECT_EQ(e.message, std::to_string(t) + ":" + std::to_string(next[t])) << "order within a thread";
        EXPECT_EQ(e.line, next[t]);
        ++next[t];
        EXPECT_EQ(e.process_id, GetCurrentProcessId());
        // The event carries the thread that logged it, which is one of the workers and not this
        // one.
        EXPECT_NE(e.thread_id, GetCurrentThreadId());
        EXPECT_EQ(e.function, "worker");
    }
    for (int n : next)
        EXPECT_EQ(n, 50);
    // No host, no queue: the callback drops the event.
    _KYV_logevent e{0, 0, nullptr, -1, nullptr, nullptr, "late", nullptr};
    EXPECT_EQ(loggerHost_writing_callback_for_logger(&e, nullptr), 0);
}

TEST(LoggerHost, CopiesMissingTextsAsEmptyAndStampsTime)
{
    g_written.clear();
    KYV::loggerHost_start(collect, 0, 10.0f);  // only the final flush writes
    _KYV_logevent e{5, 150, nullptr, -1, nullptr, nullptr, nullptr, "file:///x.bmp"};
    EXPECT_EQ(loggerHost_writing_callback_for_logger(&e, nullptr), 1);
    KYV::loggerHost_stop();
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_EQ(g_written[0].level, 5);
    EXPECT_EQ(g_written[0].severity, 150);
    EXPECT_EQ(g_written[0].line, -1);
    EXPECT_EQ(g_written[0].file, "");
    EXPECT_EQ(g_written[0].message, "");
    EXPECT_EQ(g_written[0].image, "file:///x.bmp");
    EXPECT_EQ(g_written[0].time.hours, 0u);
}

TEST(LoggerHost, FullQueueDropsQuietly)
{
    g_written.clear();
    // An interval no test outlasts: the writer makes one pass at its start, then only the final flush.
    KYV::loggerHost_start(collect, 2, 100000.0f);
    // That first pass may take events before the rest arrive, so at least two and at most four pass.
    _KYV_logevent e{0, 0, nullptr, -1, nullptr, nullptr, "m", nullptr};
    // The callback answers 1 even when the queue is full, so the logger does not take a dropped
    // event for a failed output.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(loggerHost_writing_callback_for_logger(&e, nullptr), 1);
    KYV::loggerHost_stop();
    EXPECT_GE(g_written.size(), 2u);
    EXPECT_LE(g_written.size(), 4u);
}

}  // namespace
