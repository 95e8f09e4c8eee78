/*
 * Checks a handler that runs queued calls one after another on a worker thread: their order, how
 * failures are reported, and what purging, stopping and destruction do to running and queued
 * calls. Each Call logs its own deletion and the Listener logs invocations and errors, all into
 * one EventLog shared by the threads. A test waits for an entry that proves the worker got that
 * far, then compares the order or number of entries. Where a call must still be running while the
 * test acts, the call blocks at a Gate that the test opens later.
 */
#include "common/AsyncCallHandler.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/kyv_gate.h"
#include "support/kyv_program_threads.h"

namespace {

using KYV::AsyncCallHandler;
using KYV::IAsyncCallParameter;

// Everything the worker does, in order; tests wait on it instead of sleeping.
class EventLog {
public:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }

    // The limit only keeps a broken handler from hanging the run.
    bool WaitFor(const std::string& event) {
        // The predicate searches the whole history, so an event logged before the wait began is
        // found at once and no wakeup can be missed. Waiting for a name that was logged earlier
        // therefore returns immediately, which is why the calls of one test have different names.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
        });
    }

    // Returns a copy taken under the lock, so callers can search and compare it while the worker
    // goes on logging.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    // Position of an event, or -1.
    int IndexOf(const std::string& event) {
        // Finds the first occurrence only, in a snapshot. Two positions from separate calls can
        // still be compared, since entries are only appended and never move.
        std::vector<std::string> events = Events();
        auto it = std::find(events.begin(), events.end(), event);
        return it == events.end() ? -1 : static_cast<int>(it - events.begin());
    }

    int Count(const std::string& event) {
        std::vector<std::string> events = Events();
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

using kyvtest::Gate;

enum class Action { kReturn, kThrowKyv, kThrowStd, kThrowLongStd, kThrowInt, kBlock };

// Longer than any formatted text may be.
const std::string kLongWhat(3000, 'w');

// A queued call that carries its own instructions for the listener. It keeps a reference to the
// log and a bare pointer to the gate, so both must outlive it; kBlock needs a gate, as OnInvoke
// uses the pointer without checking it.
class Call : public IAsyncCallParameter {
public:
    Call(EventLog& log, std::string name, Action action = Action::kReturn, Gate* gate = nullptr)
        : log(log), name(std::move(name)), action(action), gate(gate) {}
    // This entry is how the tests see that a call was freed, how often, and before or after what.
    ~Call() override { log.Add("delete " + name); }

    EventLog& log;
    std::string name;
    Action action;
    Gate* gate;
};

// Holds copies of what OnError was given, so the test can look at them after the call has been
// deleted.
struct ReportedError {
    std::string call;
    std::wstring message;
    std::string function;
    bool isDataError;
};

class Listener : public KYV::IAsyncCallListener {
public:
    explicit Listener(EventLog& log) : m_log(log) {}

    void OnInvoke(IAsyncCallParameter& parameter, AsyncCallHandler& handler) override {
        // The cast holds because Queue puts nothing but Call objects into the handler.
        Call& call = static_cast<Call&>(parameter);
        {
            // The lock covers just the two lists and is released before the action, so a call
            // blocked at its gate never holds it.
            std::lock_guard<std::mutex> lock(m_mutex);
            invokeThreads.push_back(::GetCurrentThreadId());
            handlers.push_back(&handler);
        }
        m_log.Add("invoke " + call.name);
        switch (call.action) {
        case Action::kReturn:
            break;
        case Action::kThrowKyv:
            // The text and the function name given here are what the KyvException case expects
            // back: "data error: bad sample" and "Decode".
            throw KYV::data_exception(L"bad sample", L"Unknown file", 12, "Decode");
        case Action::kThrowStd:
            throw std::runtime_error("boom");
        case Action::kThrowLongStd:
            throw std::runtime_error(kLongWhat);
        case Action::kThrowInt:
            // Derives from no exception class, so only a handler that catches everything can turn
            // it into an OnError.
            throw 42;
        case Action::kBlock:
            // Tells the test that the worker is inside the call. The "finished" entry can come
            // only once the gate is open.
            m_log.Add("entered " + call.name);
            call.gate->Wait();
            m_log.Add("finished " + call.name);
            break;
        }
    }

    void OnError(KYV::exception& error, IAsyncCallParameter& parameter, AsyncCallHandler&) override {
        Call& call = static_cast<Call&>(parameter);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The dynamic_cast shows whether the error arrives with its thrown type intact or as a
            // plain KYV::exception.
            errors.push_back({call.name, error.describe_simple(), error.function(),
                              dynamic_cast<KYV::data_exception*>(&error) != nullptr});
        }
        // Logged after the error is stored, so a test that has seen this entry also finds the
        // error in the list.
        m_log.Add("error " + call.name);
        if (throwFromOnError) {
            throw std::runtime_error("listener failed too");
        }
    }

    std::vector<ReportedError> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return errors;
    }

    // Read on the worker without a lock, so a test sets it before it queues its first call.
    bool throwFromOnError = false;
    std::vector<DWORD> invokeThreads;
    std::vector<AsyncCallHandler*> handlers;
    std::vector<ReportedError> errors;

private:
    EventLog& m_log;
    std::mutex m_mutex;
};

class AsyncCallHandlerTest : public ::testing::Test {
protected:
    void Queue(AsyncCallHandler& handler, const std::string& name, Action action = Action::kReturn,
               Gate* gate = nullptr) {
        // The handler takes over the new call and has to delete it, whether it was run or not; the
        // "delete" entries check that.
        handler.DoAsyncCall(*new Call(log, name, action, gate));
    }

    // Declared before the listener, which keeps a reference to it. Both outlive the handlers,
    // which are locals of the test bodies, so calls deleted by a handler's destructor can still
    // log.
    EventLog log;
    Listener listener{log};
};

TEST_F(AsyncCallHandlerTest, RunsCallsInOrderOnTheWorker) {
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "A");
    Queue(handler, "B");
    Queue(handler, "C");
    // The last entry expected, so the log is complete when it is compared below.
    ASSERT_TRUE(log.WaitFor("delete C"));
    const std::vector<std::string> expected = {"invoke A", "delete A", "invoke B", "delete B", "invoke C", "delete C"};
    EXPECT_EQ(expected, log.Events());

    const DWORD worker = handler.GetThreadID();
    EXPECT_NE(0u, worker);
    EXPECT_NE(::GetCurrentThreadId(), worker);
    // Read without the lock: the worker has nothing left to run, and waiting on the log has made
    // its earlier writes visible here.
    for (DWORD id : listener.invokeThreads) {
        EXPECT_EQ(worker, id);
    }
    for (AsyncCallHandler* h : listener.handlers) {
        EXPECT_EQ(&handler, h);
    }
}

TEST_F(AsyncCallHandlerTest, TheWorkersThreadStartsWithTheFirstCall) {
    const auto before = kyvtest::ProgramThreads();
    AsyncCallHandler handler(listener, "test");
    EXPECT_EQ(0u, handler.GetThreadID());
    EXPECT_TRUE(kyvtest::ThreadsStartedSince(before).empty());
    Queue(handler, "A");
    ASSERT_TRUE(log.WaitFor("delete A"));
    const auto started = kyvtest::ThreadsStartedSince(before);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(started.begin()->id, handler.GetThreadID());
    Queue(handler, "B");
    ASSERT_TRUE(log.WaitFor("delete B"));
    // The same set as after the first call: the second call ran on the existing thread and started
    // no other.
    EXPECT_EQ(started, kyvtest::ThreadsStartedSince(before));
    handler.Stop();
    EXPECT_TRUE(kyvtest::ThreadsStartedSince(before).empty());
}

struct ErrorCase {
    const char* name;
    Action action;
    const wchar_t* message;
    const char* function;
    bool isDataError;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class AsyncCallErrors : public AsyncCallHandlerTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(AsyncCallErrors, FailureBecomesOneOnErrorAndTheWorkerGoesOn) {
    const ErrorCase& c = GetParam();
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "failing", c.action);
    // Queued behind the failing call to show that the worker survives the exception. In the
    // expected order "error" comes before "delete", so the parameter is still alive while OnError
    // uses it.
    Queue(handler, "next");
    ASSERT_TRUE(log.WaitFor("delete next"));
    const std::vector<std::string> expected = {"invoke failing", "error failing", "delete failing", "invoke next",
                                               "delete next"};
    EXPECT_EQ(expected, log.Events());
    const std::vector<ReportedError> errors = listener.Errors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(c.message, errors[0].message);
    EXPECT_EQ(c.function, errors[0].function);
    EXPECT_EQ(c.isDataError, errors[0].isDataError);
}

// An exception of the library keeps its own function name, while the other two kinds are reported
// under "Run".
INSTANTIATE_TEST_SUITE_P(
    Kinds, AsyncCallErrors,
    ::testing::Values(ErrorCase{"KyvException", Action::kThrowKyv, L"data error: bad sample", "Decode", true},
                      ErrorCase{"StdException", Action::kThrowStd, L"std exception: boom", "Run", false},
                      ErrorCase{"Integer", Action::kThrowInt, L"Unexcepted exception", "Run", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncCallHandlerTest, LongStdExceptionTextStillReachesOnError) {
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "long", Action::kThrowLongStd);
    ASSERT_TRUE(log.WaitFor("delete long"));
    const std::vector<ReportedError> errors = listener.Errors();
    ASSERT_EQ(1u, errors.size());
    // 15 characters of prefix and 3000 of text, so 3015 must arrive uncut. Copying char by char
    // into a wide string is enough, as the text is plain ASCII.
    EXPECT_EQ(L"std exception: " + std::wstring(kLongWhat.begin(), kLongWhat.end()), errors[0].message);
    EXPECT_EQ("Run", errors[0].function);
}

TEST_F(AsyncCallHandlerTest, ExceptionFromOnErrorIsDropped) {
    listener.throwFromOnError = true;
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "failing", Action::kThrowStd);
    Queue(handler, "next");
    // Reached only if the worker outlives the second exception, the one thrown by OnError itself.
    ASSERT_TRUE(log.WaitFor("delete next"));
    EXPECT_EQ(1, log.Count("error failing"));
    EXPECT_EQ(1, log.Count("invoke next"));
}

TEST_F(AsyncCallHandlerTest, PurgeDropsQueuedCallsAndWaitsForTheRunningOne) {
    Gate gate;
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "running", Action::kBlock, &gate);
    // Once the call has been entered it has left the queue, so the count of 3 below is exact;
    // without this wait it could be 4.
    ASSERT_TRUE(log.WaitFor("entered running"));
    Queue(handler, "q1");
    Queue(handler, "q2");
    Queue(handler, "q3");
    EXPECT_TRUE(handler.IsBusy());
    EXPECT_EQ(3u, handler.GetNumberOfPendingAsyncCalls());  // the running call is not counted

    // Purge blocks until the running call ends, and that call waits for the gate this test opens,
    // so calling Purge on this thread would never return.
    std::thread purger([&] {
        handler.Purge();
        log.Add("purge returned");
    });
    // Seen while the gate is still shut, so the queued calls are deleted before Purge waits for
    // the running one.
    ASSERT_TRUE(log.WaitFor("delete q3"));
    EXPECT_EQ(0u, handler.GetNumberOfPendingAsyncCalls());
    EXPECT_EQ(-1, log.IndexOf("purge returned"));
    gate.Open();
    purger.join();

    EXPECT_LT(log.IndexOf("delete running"), log.IndexOf("purge returned"));
    EXPECT_FALSE(handler.IsBusy());
    for (const char* name : {"q1", "q2", "q3"}) {
        EXPECT_EQ(0, log.Count(std::string("invoke ") + name)) << name;
        EXPECT_EQ(1, log.Count(std::string("delete ") + name)) << name;
    }
}

TEST_F(AsyncCallHandlerTest, StopWhileIdleThenCallsAreKeptUnrunUntilDestruction) {
    const auto before = kyvtest::ProgramThreads();
    {
        AsyncCallHandler handler(listener, "test");
        handler.Stop();
        EXPECT_EQ(0u, handler.GetThreadID());
        handler.Stop();  // harmless
        Queue(handler, "late");
        EXPECT_EQ(1u, handler.GetNumberOfPendingAsyncCalls());
        EXPECT_FALSE(handler.IsBusy());
        // A handler stopped before its first call never starts its worker.
        EXPECT_EQ(0u, handler.GetThreadID());
        EXPECT_TRUE(kyvtest::ThreadsStartedSince(before).empty());
    }
    // No "invoke late" entry: the call is deleted by the handler's destructor without having run.
    const std::vector<std::string> expected = {"delete late"};
    EXPECT_EQ(expected, log.Events());
}

TEST_F(AsyncCallHandlerTest, StopWaitsForTheRunningCall) {
    Gate gate;
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "running", Action::kBlock, &gate);
    ASSERT_TRUE(log.WaitFor("entered running"));
    std::thread stopper([&] {
        handler.Stop();
        log.Add("stop returned");
    });
    // The gate may open before or after Stop begins. The check holds either way, as Stop may
    // return only after the call was deleted.
    gate.Open();
    stopper.join();
    EXPECT_LT(log.IndexOf("delete running"), log.IndexOf("stop returned"));
    EXPECT_EQ(0u, handler.GetThreadID());
}

// Stop's first half: told while a call runs, the handler returns at once (its owner goes on to tell
// its other workers), and the worker ends after that call without running the next; Stop then joins.
TEST_F(AsyncCallHandlerTest, TellStopReturnsWhileTheCallRunsAndTheWorkerEndsAfterIt) {
    Gate gate;
    AsyncCallHandler handler(listener, "test");
    Queue(handler, "running", Action::kBlock, &gate);
    ASSERT_TRUE(log.WaitFor("entered running"));
    Queue(handler, "queued");
    std::thread teller([&] {
        handler.TellStop();
        log.Add("told");
    });
    // Kept in a variable and checked after the join: an ASSERT failing here would leave the test
    // with the thread unjoined, which ends the program, and with the gate shut.
    const bool told = log.WaitFor("told");
    gate.Open();
    teller.join();
    EXPECT_TRUE(told);
    EXPECT_LT(log.IndexOf("told"), log.IndexOf("finished running"));
    handler.Stop();
    EXPECT_EQ(0u, handler.GetThreadID());
    // Final because Stop has joined the worker, so nothing can run the queued call any more.
    EXPECT_EQ(0, log.Count("invoke queued"));
}

TEST_F(AsyncCallHandlerTest, DestructionDeletesEveryCallOnce) {
    Gate gate;
    // Held by pointer so that another thread can destroy it while this one opens the gate.
    auto handler = std::make_unique<AsyncCallHandler>(listener, "test");
    Queue(*handler, "running", Action::kBlock, &gate);
    ASSERT_TRUE(log.WaitFor("entered running"));
    Queue(*handler, "a");
    Queue(*handler, "b");
    std::thread destroyer([&] {
        handler.reset();
        log.Add("destroyed");
    });
    gate.Open();
    destroyer.join();
    const int destroyed = log.IndexOf("destroyed");
    for (const char* name : {"running", "a", "b"}) {
        EXPECT_EQ(1, log.Count(std::string("delete ") + name)) << name;
        // At most once rather than never: if the gate opens before the destructor has begun, the
        // worker may still run "a" and "b".
        EXPECT_LE(log.Count(std::string("invoke ") + name), 1) << name;
        EXPECT_LT(log.IndexOf(std::string("delete ") + name), destroyed) << name;
    }
}

}  // namespace
