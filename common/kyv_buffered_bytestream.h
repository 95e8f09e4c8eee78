// A byte stream that owns another one and reads ahead from it on a filler thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"
#include "statistics/CoreStatistics.h"

namespace KYV {

// Bounded FIFO of capacity items in capacity + 1 slots (one always stays free). One producer moves
// only the write index, one consumer only the read index; each index is published with release
// order after the items it covers were copied. clear() needs both sides held off by the caller.
template <typename T>
class CircularQueue {
public:
    explicit CircularQueue(unsigned long long capacity)
        : m_storage(new T[capacity + 1]), m_capacity(capacity) {}
    virtual ~CircularQueue() { clear(); }
    CircularQueue(const CircularQueue&) = delete;
    CircularQueue& operator=(const CircularQueue&) = delete;

    unsigned long long capacity() const { return m_capacity; }
    const T* storage() const { return m_storage.get(); }  // capacity + 1 slots

    unsigned long long size() const {
        return distance(m_read.load(std::memory_order_acquire), m_write.load(std::memory_order_acquire));
    }
    bool empty() const { return size() == 0; }

    void push(const T* items, unsigned long long n) {
        if (n == 0) return;
        unsigned long long w = m_write.load(std::memory_order_relaxed);
        if (distance(m_read.load(std::memory_order_acquire), w) + n > m_capacity)
            KYV_THROW(exception, L"Array is too full to push that many elements");
        copy_in(w, items, n);
        m_write.store((w + n) % (m_capacity + 1), std::memory_order_release);
    }

    void pop(unsigned long long n, T* out) {
        if (n == 0) return;
        if (n > m_capacity) KYV_THROW(exception, L"Size larger than array");
        unsigned long long r = m_read.load(std::memory_order_relaxed);
        unsigned long long available = distance(r, m_write.load(std::memory_order_acquire));
        if (available == 0) KYV_THROW(exception, L"Cannot pop array is empty");
        if (available < n) KYV_THROW(exception, L"Pop size larger than number of elements in array");
        copy_out(r, out, n);
        m_read.store((r + n) % (m_capacity + 1), std::memory_order_release);
    }

    // Only fewer items than the queue holds may be erased.
    void erase(unsigned long long n) {
        unsigned long long r = m_read.load(std::memory_order_relaxed);
        if (n >= distance(r, m_write.load(std::memory_order_acquire)))
            KYV_THROW(exception, L"Pop size larger than number of elements in array");
        m_read.store((r + n) % (m_capacity + 1), std::memory_order_release);
    }

    void clear() {
        m_write.store(0, std::memory_order_release);
        m_read.store(0, std::memory_order_release);
    }

private:
    unsigned long long distance(unsigned long long r, unsigned long long w) const {
        return r <= w ? w - r : w + m_capacity - r + 1;
    }

    void copy_in(unsigned long long w, const T* items, unsigned long long n) {
        unsigned long long first = n;
        if (w + n > m_capacity) first = m_capacity - w + 1;
        std::memcpy(m_storage.get() + w, items, first * sizeof(T));
        std::memcpy(m_storage.get(), items + first, (n - first) * sizeof(T));
    }

    void copy_out(unsigned long long r, T* out, unsigned long long n) const {
        unsigned long long first = n;
        if (r + n > m_capacity) first = m_capacity - r + 1;
        std::memcpy(out, m_storage.get() + r, first * sizeof(T));
        std::memcpy(out + first, m_storage.get(), (n - first) * sizeof(T));
    }

    std::unique_ptr<T[]> m_storage;
    std::atomic<unsigned long long> m_write{0};  // next slot to fill
    std::atomic<unsigned long long> m_read{0};   // next slot to empty
    unsigned long long m_capacity;
};

// Two threads use it: the owner's (every public operation) and the filler. Lock order: queue
// mutex before data-available and before reads-allowed; stop-acknowledgement before data-needed
// and reads-allowed. Every wait of the filler also ends on a stop request. A filler that fails
// keeps the source's exception and readers that need more than the queued bytes get it.
class BufferedByteStream : public ByteStream {
public:
    static constexpr unsigned long long kDefaultBufferSize = 5242880;

    // Takes over the source (deleted by this stream, also when construction fails).
    explicit BufferedByteStream(IByteStream* source);
    // A buffer size of 0 makes a pass-through without a filler thread.
    BufferedByteStream(IByteStream* source, unsigned long long bufferSize);
    ~BufferedByteStream() override;
    BufferedByteStream(const BufferedByteStream&) = delete;
    BufferedByteStream& operator=(const BufferedByteStream&) = delete;

    using ByteStream::Read;
    using ByteStream::Write;

    string GetFilename() override;
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override;
    // Straight to the source; the queue and the logical position stay as they are.
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override;
    void SetPosition(unsigned long long position) override;
    void SetPosition(long long offset, SeekOrigin origin) override;
    unsigned long long GetPosition() override;
    bool IsEndOfFile() override;
    bool AreWeDirectReading() const override { return m_directReads.load(); }
    // The source's sink; this stream's own is GetFromMemoryPerformanceStats.
    IByteStreamPerformanceStats* GetPerformanceStats() const override;
    void SetPerformanceStats(IByteStreamPerformanceStats* stats) override { m_performanceStats = stats; }
    // On: reads and positionings go to the source itself until switched off again, when the
    // source returns to where the filler left it. Switching to the mode already on does nothing.
    void SetDirectReads(bool direct) override;

    IByteStreamPerformanceStats* GetFromMemoryPerformanceStats() const { return m_performanceStats; }
    unsigned long long GetBufferSize() const { return m_bufferSize; }

private:
    void Initialize(IByteStream* source);
    void StopFiller();
    static unsigned int RunReadBufferLoopFunction(void* stream);
    void RunReadBufferLoop();
    void FillOnce(unsigned char* staging);

    bool Buffering() const { return m_bufferSize != 0 && !m_directReads.load(); }
    unsigned long long ReadQueued(unsigned char* buffer, unsigned long long count);
    unsigned long long ReadLarge(unsigned char* buffer, unsigned long long count);
    void SeekBuffered(unsigned long long target);
    [[noreturn]] void RethrowFillerFailure();

    void WaitForMoreData(unsigned long long count);
    void NotifyDataNeeded();
    void NotifyDirectReads();
    void WaitForDataNeeded();
    void WaitForBufferedReads();

    unsigned long long m_bufferSize;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_queueMutex;  // one fill at a time, never during a repositioning or a mode switch
    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_fillerEnded = false;  // under m_stopMutex
    std::mutex m_dataAvailableMutex;
    std::condition_variable m_dataAvailable;
    std::mutex m_dataNeededMutex;
    std::condition_variable m_dataNeeded;
    std::mutex m_readsAllowedMutex;
    std::condition_variable m_readsAllowed;
    CircularQueue<unsigned char> m_queue;
    IByteStream* m_source = nullptr;  // owned
    std::atomic<bool> m_endOfSource{false};
    unsigned long long m_logicalPosition = 0;  // file position of the next buffered byte
    std::atomic<bool> m_directReads{false};
    unsigned long long m_savedSourcePosition = 0;
    IByteStreamPerformanceStats* m_performanceStats = nullptr;  // not owned
    std::atomic<bool> m_fillerFailed{false};
    std::exception_ptr m_fillerFailure;  // published by m_fillerFailed
    std::thread m_filler;
    StatDefinition m_readRate;
    StatDefinition m_bufferSizeStat;
};

}  // namespace KYV
