// A memory source for the read-ahead stream whose reads can be held at a gate or made to fail.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "support/kyv_io_test_support.h"

namespace kyvtest {

class GateSource : public MemoryByteStream {
public:
    // What outlives the source: whether it was deleted, and how many reads were inside it then.
    struct Witness {
        std::atomic<bool> deleted{false};
        std::atomic<int> readsInsideAtDeletion{-1};
    };

    explicit GateSource(Bytes data, bool* deleted = nullptr, Witness* witness = nullptr)
        : MemoryByteStream(std::move(data)), m_deleted(deleted), m_witness(witness) {}
    ~GateSource() override {
        if (m_deleted != nullptr) *m_deleted = true;
        if (m_witness != nullptr) {
            m_witness->readsInsideAtDeletion = m_inside.load();
            m_witness->deleted = true;
        }
    }

    using MemoryByteStream::Read;

    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        struct Inside {
            explicit Inside(std::atomic<int>& n) : count(n) { ++count; }
            ~Inside() { --count; }
            std::atomic<int>& count;
        } inside(m_inside);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_armed; });
        }
        if (m_failAt >= 0 && GetPosition() >= static_cast<unsigned long long>(m_failAt))
            KYV_THROW_NOTRACE(KYV::cant_read_stream_exception, L"disk gone");
        if (m_failAt >= 0 && GetPosition() + count > static_cast<unsigned long long>(m_failAt))
            count = static_cast<unsigned long long>(m_failAt) - GetPosition();
        return MemoryByteStream::Read(buffer, count);
    }

    void SetPosition(unsigned long long position) override {
        ++m_seeks;
        MemoryByteStream::SetPosition(position);
    }
    void SetPosition(long long offset, KYV::SeekOrigin origin) override {
        ++m_seeks;
        MemoryByteStream::SetPosition(offset, origin);
    }

    // Reads from now on wait inside the source until open() is called.
    void arm() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        m_changed.notify_all();
    }
    // Returns once count reads have entered the source in total.
    void wait_entered(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    int entered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    // Reads at or past this position throw cant_read_stream_exception.
    void fail_at(long long position) { m_failAt = position; }
    int seeks() const { return m_seeks.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    int m_entered = 0;
    std::atomic<long long> m_failAt{-1};
    std::atomic<int> m_seeks{0};
    std::atomic<int> m_inside{0};
    bool* m_deleted;
    Witness* m_witness;
};

// Runs work on a thread of its own; false when it has not finished after a generous time
// (a deadlock), in which case the thread is left behind.
inline bool finishes(std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        runner.detach();
        return false;
    }
    runner.join();
    done.get();
    return true;
}

}  // namespace kyvtest
