// A byte stream that owns another one and reads ahead from it on a filler thread of its own.
#pragma once

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_stream_statistics.h"

namespace KYV {

// Bounded FIFO of capacity items in capacity + 1 slots (one always stays free). One producer moves
// only the write index, one consumer only the read index; each index is published with release
// order after the items it covers were copied. clear() needs both sides held off by the caller.
template <typename T>
class CircularQueue {
public:
    explicit CircularQueue(unsigned long long capacity)
        : m_storage(new T[capacity + 1]), m_capacity(capacity) {}
    // Over storage of capacity + 1 slots that the caller hands over (a new array when null).
    CircularQueue(unsigned long long capacity, std::unique_ptr<T[]> storage)
        : m_storage(storage ? std::move(storage) : std::unique_ptr<T[]>(new T[capacity + 1])),
          m_capacity(capacity) {}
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

    // Empties the queue and gives its storage away (for reuse); the queue must not be used after.
    std::unique_ptr<T[]> release_storage() {
        clear();
        return std::move(m_storage);
    }

    // Producer side, for filling in place: the free slots that follow the write index without
    // wrapping (*at receives the first), and the publication of n items written there.
    unsigned long long contiguous_room(T** at) {
        unsigned long long w = m_write.load(std::memory_order_relaxed);
        unsigned long long room = m_capacity - distance(m_read.load(std::memory_order_acquire), w);
        unsigned long long toEnd = m_capacity + 1 - w;
        *at = m_storage.get() + w;
        return room < toEnd ? room : toEnd;
    }
    void commit(unsigned long long n) {
        if (n == 0) return;
        unsigned long long w = m_write.load(std::memory_order_relaxed);
        m_write.store((w + n) % (m_capacity + 1), std::memory_order_release);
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

// What the read-ahead filler decides from, each time it looks for work.
struct ReadAheadState {
    unsigned long long queued;      // bytes in the queue
    unsigned long long bufferSize;  // the queue's capacity
    unsigned long long chunkSize;   // what one fill reads at most
    bool readerWaiting;             // the reader sleeps until more than is queued arrives
    bool readerStreams;             // large reads go to the source: the read-ahead rests
    bool readerStarted;             // a read has come: the filler may run a whole buffer ahead
};

// Whether the filler reads a chunk now. A sleeping reader is woken only by a fill, whatever state
// the read-ahead is in (resting after large reads, or before the first read), so while one waits
// any room is filled; otherwise the filler runs ahead a whole chunk at a time.
bool ReadAheadWantsFill(const ReadAheadState& state);

// Two threads use it: the owner's (every public operation) and the filler, which runs on a thread
// of the system's pool (kyv_worker_threads.h) from construction until the stream's destruction. The filler
// reads from the source straight into the queue, a chunk at a time, and runs ahead until the queue is full;
// it takes the fill lock for each chunk, which repositioning, writing and the direct-read switch
// take too. Hand-overs go through one slim lock and two condition variables, and each side wakes
// the other only when that one waits: the reader when it needs more than is queued, the filler
// when a chunk's room is free again. Lock order: fill lock before the hand-over lock. Every wait of
// the filler also ends on a stop request. A filler that fails keeps the source's exception and
// readers that need more than the queued bytes get it. Reads of 32 KiB or more, and reads larger
// than the buffer, take what is queued and read the rest from the source straight into the
// caller's buffer; from the first of them on the filler rests until a smaller read comes.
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
    struct Sync;  // the slim locks and condition variables

    void Initialize(IByteStream* source);
    void StopFiller();
    static void RunFiller(void* stream);
    void RunReadBufferLoop();
    bool WaitForWork();
    void FillOnce();
    void FillChunk();
    bool WantsFill() const;

    bool Buffering() const { return m_bufferSize != 0 && !m_directReads.load(); }
    unsigned long long ReadQueued(unsigned char* buffer, unsigned long long count);
    unsigned long long ReadLarge(unsigned char* buffer, unsigned long long count);
    void SeekBuffered(unsigned long long target);
    [[noreturn]] void RethrowFillerFailure();

    void WaitForMoreData(unsigned long long count);
    void NotifyDataNeeded();
    void NotifyDataAvailable();
    void WakeFiller();

    unsigned long long m_bufferSize;
    unsigned long long m_chunkSize;  // what one fill reads at most; the filler waits for this much room
    std::atomic<bool> m_stopRequested{false};
    std::unique_ptr<Sync> m_sync;
    std::atomic<bool> m_readerWaiting{false};  // written under the hand-over lock
    std::atomic<bool> m_fillerWaiting{false};  // written under the hand-over lock
    std::atomic<bool> m_fillerStarted{false};
    std::atomic<bool> m_readerStreams{false};  // large reads go to the source: the filler rests
    std::atomic<bool> m_readerStarted{false};  // a read has come: the filler may run a whole buffer ahead
    CircularQueue<unsigned char> m_queue;
    IByteStream* m_source = nullptr;  // owned
    std::atomic<bool> m_endOfSource{false};
    unsigned long long m_logicalPosition = 0;  // file position of the next buffered byte
    std::atomic<bool> m_directReads{false};
    unsigned long long m_savedSourcePosition = 0;
    IByteStreamPerformanceStats* m_performanceStats = nullptr;  // not owned
    std::atomic<bool> m_fillerFailed{false};
    std::exception_ptr m_fillerFailure;  // published by m_fillerFailed
    bool m_fillerRunning = false;        // the owner's view: a filler run was started and not yet waited for
    void* m_fillerEnded = nullptr;       // event (HANDLE) set when the filler's run has returned
    std::unique_ptr<IStreamStatistic> m_readRate;  // registered while the stream lives
    std::unique_ptr<IStreamStatistic> m_bufferSizeStat;
};

}  // namespace KYV
