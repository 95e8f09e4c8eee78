#include "common/kyv_disposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace KYV {

namespace {

class Disposal {
public:
    // Called once, as the program's static objects go; the object itself is never destroyed, so that a
    // hand-over made later (by an object destroyed after it) is still answered.
    void End() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    void Add(std::function<bool()> step) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_ending) {
                // Too late to free: kept as the process ends.
                new std::function<bool()>(std::move(step));
                return;
            }
            // Either may throw; nothing is queued then, and the caller frees what it holds itself.
            if (!m_thread.joinable()) m_thread = std::thread(&Disposal::run, this);
            m_waiting.push_back(std::move(step));
        }
        m_changed.notify_all();
    }

    size_t Pending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting.size();
    }

    void WaitForAll() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned long long until = m_done + m_waiting.size();
        m_changed.wait(lock, [&] { return m_ending || m_done >= until; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_ending || !m_waiting.empty(); });
            if (m_ending) {
                // Left as it is: freeing it now would only hold the program's end.
                new std::deque<std::function<bool()>>(std::move(m_waiting));
                return;
            }
            // The front stays in the queue while it is freed, so that it counts as pending.
            std::function<bool()>& step = m_waiting.front();
            lock.unlock();
            const bool done = step();
            lock.lock();
            if (!done) continue;
            // Whatever the step still holds goes outside the lock.
            std::function<bool()> finished = std::move(m_waiting.front());
            m_waiting.pop_front();
            ++m_done;
            lock.unlock();
            finished = nullptr;
            m_changed.notify_all();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<bool()>> m_waiting;
    unsigned long long m_done = 0;  // hand-overs freed to their end
    bool m_ending = false;
    std::thread m_thread;
};

Disposal& disposal() {
    static Disposal* const d = new Disposal;
    // Constructed after the disposal, so ended before it would be destroyed.
    static const struct Ender {
        ~Ender() { d->End(); }
    } ender;
    return *d;
}

}  // namespace

void DisposeInSteps(std::function<bool()> step) { disposal().Add(std::move(step)); }

size_t PendingDisposals() { return disposal().Pending(); }

void WaitForDisposals() { disposal().WaitForAll(); }

}  // namespace KYV
