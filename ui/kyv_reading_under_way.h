// A reading run on a thread of its own while the thread that asked for it goes on answering its
// windows' messages (a playlist, a file's opening): a close, an exit or another open asked
// meanwhile stops the reading, which ends at its next count (ReaderWorkBudget::StopWhen), and the
// asking thread waits only for that end.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace KYV {

class ReadingUnderWay {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    ReadingUnderWay() = default;
    // Stops the reading and waits for its thread.
    ~ReadingUnderWay();
    ReadingUnderWay(const ReadingUnderWay&) = delete;
    ReadingUnderWay& operator=(const ReadingUnderWay&) = delete;

    // Runs job on a thread of its own, given the stop flag; a job before it is waited for first
    // (its error is dropped). A stop stays asked for every later job: the reading is unwanted.
    void Start(Job job);
    // From any thread; the job ends at its next count.
    void Stop() { m_stop.store(true); }
    bool Stopped() const { return m_stop.load(); }
    const std::atomic<bool>& StopFlag() const { return m_stop; }
    // Signalled once the job has ended (for a wait among the thread's messages).
    HANDLE Ended() const { return m_ended; }
    // Hands this thread's messages (all of its windows') to take, one at a time, until the job
    // ends; before each, stopping is asked, and once it says so the reading is stopped and only its
    // end is waited for, no message taken meanwhile.
    void AnswerUntilEnded(const std::function<void(MSG&)>& take, const std::function<bool()>& stopping);
    // Waits for the job's thread, then throws what the job threw (reader_work_stopped when it was
    // stopped at a count); nothing when it ended well or none was started.
    void Wait();

private:
    void join();

    std::atomic<bool> m_stop{false};
    std::exception_ptr m_error;
    HANDLE m_ended = nullptr;
    std::thread m_thread;
};

}  // namespace KYV
