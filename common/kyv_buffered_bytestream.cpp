#include "common/kyv_buffered_bytestream.h"

#include <windows.h>

#include "common/kyv_reader_work.h"
#include "common/kyv_time.h"
#include "common/kyv_variant.h"
#include "common/kyv_worker_threads.h"

namespace KYV {

namespace {
// At the end of the source the filler looks again this often: the source may still grow.
constexpr DWORD kEndOfSourcePollMs = 5;
// One fill reads at most this much, so that a reader waiting for the first bytes of an empty queue
// does not wait for all of it, and the filler wakes only when this much room is free again.
constexpr unsigned long long kMaxChunk = 1ull << 20;

EndianType endian_of(IByteStream* source) {
    return source != nullptr ? source->GetEndianType() : kEndianNone;
}

// How often a reader looks for data arriving from a fill in progress before it sleeps (a few
// hundred microseconds).
constexpr int kReaderSpins = 1 << 14;

// Reads of at least this much go straight from the source into the caller's buffer once the
// queue has run dry: a copy through the queue would cost about half of the read itself. A
// container reader reads frame payloads of this size and more whole; were they small reads, each
// would wake the filler again only for the reader's next large read to stop it.
constexpr unsigned long long kDirectReadMin = 32ull << 10;

unsigned long long chunk_for(unsigned long long bufferSize) {
    unsigned long long chunk = bufferSize / 4;
    if (chunk > kMaxChunk) chunk = kMaxChunk;
    return chunk != 0 ? chunk : 1;
}

// The storage of the last queue destroyed, kept for the next stream of the same buffer size: the
// player opens file after file with one size, and fresh pages cost more to touch the first time
// than reading the file through them does.
class SpareStorage {
public:
    std::unique_ptr<unsigned char[]> take(unsigned long long bufferSize) {
        AcquireSRWLockExclusive(&m_lock);
        std::unique_ptr<unsigned char[]> out;
        if (m_size == bufferSize) out = std::move(m_storage);
        ReleaseSRWLockExclusive(&m_lock);
        return out;
    }
    void keep(std::unique_ptr<unsigned char[]> storage, unsigned long long bufferSize) {
        AcquireSRWLockExclusive(&m_lock);
        m_storage = std::move(storage);
        m_size = bufferSize;
        ReleaseSRWLockExclusive(&m_lock);
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unique_ptr<unsigned char[]> m_storage;
    unsigned long long m_size = 0;
};

SpareStorage& spare_storage() {
    static SpareStorage spare;
    return spare;
}

// RAII holds of a slim lock.
class ExclusiveHold {
public:
    explicit ExclusiveHold(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(&m_lock); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SRWLOCK& m_lock;
};
}  // namespace

struct BufferedByteStream::Sync {
    SRWLOCK fill = SRWLOCK_INIT;      // one fill at a time, never during a repositioning or a mode switch
    SRWLOCK handOver = SRWLOCK_INIT;  // the waiting flags and the two conditions
    CONDITION_VARIABLE dataAvailable = CONDITION_VARIABLE_INIT;  // the reader waits here
    CONDITION_VARIABLE fillerWake = CONDITION_VARIABLE_INIT;     // the filler waits here
};

BufferedByteStream::BufferedByteStream(IByteStream* source)
    : BufferedByteStream(source, kDefaultBufferSize) {}

BufferedByteStream::BufferedByteStream(IByteStream* source, unsigned long long bufferSize)
    : ByteStream(endian_of(source)),
      m_bufferSize(bufferSize),
      m_chunkSize(chunk_for(bufferSize)),
      m_sync(new Sync),
      m_queue(bufferSize, bufferSize != 0 ? spare_storage().take(bufferSize) : nullptr) {
    try {
        Initialize(source);
    } catch (...) {
        delete source;
        m_source = nullptr;
        throw;
    }
}

void BufferedByteStream::Initialize(IByteStream* source) {
    if (source == nullptr) KYV_THROW(null_pointer_exception, L"Bytestream is null");
    m_source = source;
    SetPartialReadPolicy(source->GetPartialReadPolicy());
    source->SetPartialReadPolicy(true);  // short reads come back as counts, not exceptions
    m_streamDetails.readAheadBufferSize = m_bufferSize;
    if (m_bufferSize != 0) {
        // The buffered data starts where the source stands.
        m_logicalPosition = source->GetPosition();
        m_fillerEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (m_fillerEnded == nullptr) KYV_THROW(cant_create_thread, L"read-ahead filler");
        try {
            RunOnWorkerThread(&RunFiller, this, m_fillerEnded);
        } catch (...) {
            CloseHandle(m_fillerEnded);
            m_fillerEnded = nullptr;
            throw;
        }
        m_fillerRunning = true;
    }
    m_performanceStats = nullptr;
    try {
        m_readRate = RegisterStreamStatistic(StreamStatistic::kBufferedReadRate);
        m_bufferSizeStat = RegisterStreamStatistic(StreamStatistic::kReadAheadBufferSize);
    } catch (...) {
        m_readRate.reset();
        StopFiller();
        throw;
    }
    if (m_bufferSizeStat != nullptr) {
        LiberalVariant size;
        size = static_cast<long long>(m_bufferSize);
        m_bufferSizeStat->SetValue(size);
    }
}

BufferedByteStream::~BufferedByteStream() {
    StopFiller();
    if (m_bufferSize != 0) spare_storage().keep(m_queue.release_storage(), m_bufferSize);
    delete m_source;
    m_readRate.reset();
    m_bufferSizeStat.reset();
}

void BufferedByteStream::StopFiller() {
    if (!m_fillerRunning) {
        if (m_fillerEnded != nullptr) CloseHandle(m_fillerEnded);
        m_fillerEnded = nullptr;
        return;
    }
    {
        ExclusiveHold hold(m_sync->handOver);
        m_stopRequested = true;
        WakeAllConditionVariable(&m_sync->fillerWake);
    }
    // A fill in progress completes first; a filler that ended on a failure has signalled already.
    WaitForSingleObject(m_fillerEnded, INFINITE);
    CloseHandle(m_fillerEnded);
    m_fillerEnded = nullptr;
    m_fillerRunning = false;
}

// The filler's run on a pool thread; m_fillerEnded is set once it has returned.
void BufferedByteStream::RunFiller(void* stream) {
    static_cast<BufferedByteStream*>(stream)->RunReadBufferLoop();
}

void BufferedByteStream::RunReadBufferLoop() {
    m_fillerStarted = true;
    try {
        while (WaitForWork()) FillOnce();
    } catch (...) {
        m_fillerFailure = std::current_exception();
        m_fillerFailed.store(true, std::memory_order_release);
        NotifyDataAvailable();
    }
}

bool ReadAheadWantsFill(const ReadAheadState& state) {
    const unsigned long long room = state.bufferSize - state.queued;
    if (room == 0) return false;
    if (state.readerWaiting) return true;
    if (state.readerStreams) return false;
    // Until the first read one chunk is enough: the first read may well be large, and bytes read
    // ahead would then be copied twice.
    if (!state.readerStarted && state.queued >= state.chunkSize) return false;
    return room >= state.chunkSize;
}

// Read under the hand-over lock or after a full fence: the reader moves the read index without any
// lock.
bool BufferedByteStream::WantsFill() const {
    return ReadAheadWantsFill(ReadAheadState{m_queue.size(), m_bufferSize, m_chunkSize,
                                             m_readerWaiting.load(), m_readerStreams.load(),
                                             m_readerStarted.load()});
}

// Until there is something to fill (true) or a stop is requested (false). While direct reads are
// on the filler rests; at the end of the source it looks again every few milliseconds.
bool BufferedByteStream::WaitForWork() {
    ExclusiveHold hold(m_sync->handOver);
    for (;;) {
        if (m_stopRequested) return false;
        const bool direct = m_directReads.load();
        const bool atEnd = m_endOfSource.load();
        m_fillerWaiting = true;
        // Pairs with the reader's fence between its pop and its look at m_fillerWaiting.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!direct && !atEnd && WantsFill()) {
            m_fillerWaiting = false;
            return true;
        }
        const DWORD timeout = !direct && atEnd ? kEndOfSourcePollMs : INFINITE;
        const BOOL woken = SleepConditionVariableSRW(&m_sync->fillerWake, &m_sync->handOver, timeout, 0);
        m_fillerWaiting = false;
        if (!woken && !m_stopRequested && !m_directReads.load() && m_endOfSource.load()) return true;
    }
}

// One chunk from the source straight into the queue's free room (up to its wrap), published once
// it is there, or the end of the source found.
void BufferedByteStream::FillOnce() {
    {
        ExclusiveHold fill(m_sync->fill);
        FillChunk();
    }
    NotifyDataAvailable();
}

// The fill lock is held. The source's end is asked only when a read comes back short.
void BufferedByteStream::FillChunk() {
    if (m_directReads) return;
    unsigned char* at = nullptr;
    unsigned long long room = m_queue.contiguous_room(&at);
    if (room > m_chunkSize) room = m_chunkSize;
    if (room == 0) return;
    const unsigned long long got = m_source->Read(at, room);
    m_queue.commit(got);
    if (got < room && m_source->IsEndOfFile()) m_endOfSource = true;
}

void BufferedByteStream::NotifyDataAvailable() {
    ExclusiveHold hold(m_sync->handOver);
    if (m_readerWaiting) WakeAllConditionVariable(&m_sync->dataAvailable);
}

void BufferedByteStream::WakeFiller() {
    ExclusiveHold hold(m_sync->handOver);
    WakeAllConditionVariable(&m_sync->fillerWake);
}

// After a pop or a repositioning: wakes the filler only when it waits and now has work.
void BufferedByteStream::NotifyDataNeeded() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_fillerWaiting.load()) return;
    ExclusiveHold hold(m_sync->handOver);
    if (m_fillerWaiting && (WantsFill() || m_stopRequested)) WakeAllConditionVariable(&m_sync->fillerWake);
}

// Until count bytes are queued, the source has ended or the filler has failed.
void BufferedByteStream::WaitForMoreData(unsigned long long count) {
    auto ready = [this, count] {
        return m_queue.size() >= count || m_endOfSource || m_fillerFailed.load(std::memory_order_acquire);
    };
    while (!ready()) {
        // While the filler has not started yet or rests (for want of a whole chunk's room), the
        // reader fills a chunk itself instead of waiting for a hand-over; a busy filler is left to
        // its work. Source failures pass out to the reader as they are.
        const bool fillerIdle = !m_fillerStarted.load() || m_fillerWaiting.load();
        if (fillerIdle && TryAcquireSRWLockExclusive(&m_sync->fill)) {
            try {
                FillChunk();
            } catch (...) {
                ReleaseSRWLockExclusive(&m_sync->fill);
                throw;
            }
            ReleaseSRWLockExclusive(&m_sync->fill);
            continue;
        }
        // The filler is inside a fill, which takes a fraction of a millisecond: look again for a
        // while before sleeping, since a wake-up can take longer than that on a busy machine.
        bool arrived = false;
        for (int spin = 0; spin < kReaderSpins && !arrived; ++spin) {
            YieldProcessor();
            arrived = ready();
        }
        if (arrived) break;
        ExclusiveHold hold(m_sync->handOver);
        m_readerWaiting = true;
        // A filler resting for want of a whole chunk's room fills what there is for a reader.
        if (m_fillerWaiting) WakeAllConditionVariable(&m_sync->fillerWake);
        if (!ready()) SleepConditionVariableSRW(&m_sync->dataAvailable, &m_sync->handOver, INFINITE, 0);
        m_readerWaiting = false;
    }
}

void BufferedByteStream::RethrowFillerFailure() { std::rethrow_exception(m_fillerFailure); }

string BufferedByteStream::GetFilename() { return m_source->GetFilename(); }

IByteStreamPerformanceStats* BufferedByteStream::GetPerformanceStats() const {
    return m_source->GetPerformanceStats();
}

unsigned long long BufferedByteStream::Read(unsigned char* buffer, unsigned long long count) {
    stopwatch watch;
    unsigned long long result;
    if (!Buffering())
        result = m_source->Read(buffer, count);
    else if (count > m_bufferSize || count >= kDirectReadMin)
        result = ReadLarge(buffer, count);
    else
        result = ReadQueued(buffer, count);
    record_read_rate(result, watch.elapsed(), m_performanceStats, m_readRate.get());
    if (!m_partialReadsAllowed && result != count)
        KYV_THROW(partial_read_exception, L"# of bytes read is not what was expected");
    return result;
}

unsigned long long BufferedByteStream::ReadQueued(unsigned char* buffer, unsigned long long count) {
    // Small reads want the read-ahead (again).
    if (m_readerStreams.load() || !m_readerStarted.load()) {
        m_readerStreams = false;
        m_readerStarted = true;
        NotifyDataNeeded();
    }
    WaitForMoreData(count);
    unsigned long long queued = m_queue.size();
    if (queued < count && m_fillerFailed.load(std::memory_order_acquire)) RethrowFillerFailure();
    if (!m_partialReadsAllowed && queued < count)
        KYV_THROW(unexpected_eof_exception, L"Can't refill buffer & read size > data in buffer.");
    unsigned long long taken = queued < count ? queued : count;
    if (taken != 0) {
        // The source counted these bytes as it filled the queue (a refill after a seek elsewhere
        // at its full size); handing them out is a copy of its own.
        m_queue.pop(taken, buffer);
        CountReaderWork(taken);
        m_logicalPosition += taken;
        NotifyDataNeeded();
    }
    return taken;
}

// A large read: what is queued first, then the rest straight from the source into the caller's
// buffer, under the fill lock so that the source stands where the queue ends. The filler rests
// from the first large read on (a reader of large pieces keeps up with the source by itself, and
// a copy through the queue costs about half a read) until a small read wants the read-ahead again. The
// position follows each piece taken, so it stays right when the read ends in an exception.
unsigned long long BufferedByteStream::ReadLarge(unsigned char* buffer, unsigned long long count) {
    unsigned long long done = 0;
    auto take = [&](unsigned long long n) {
        m_queue.pop(n, buffer + done);
        CountReaderWork(n);
        done += n;
        m_logicalPosition += n;
    };
    // The filler rests from now on: once the queued bytes are taken, the source is read here.
    m_readerStreams = true;
    m_readerStarted = true;
    if (const unsigned long long queued = m_queue.size(); queued >= count) {
        take(count);
        return count;
    }
    {
        ExclusiveHold fill(m_sync->fill);  // a fill in progress completes first
        if (const unsigned long long queued = m_queue.size(); queued != 0)
            take(queued < count ? queued : count);
        while (done < count) {
            if (m_fillerFailed.load(std::memory_order_acquire)) RethrowFillerFailure();
            if (m_endOfSource) break;
            const unsigned long long wanted = count - done;
            const unsigned long long got = m_source->Read(buffer + done, wanted);
            done += got;
            m_logicalPosition += got;
            // Asked only after a short read, as the filler asks.
            if (got < wanted && m_source->IsEndOfFile()) m_endOfSource = true;
            if (got == 0) break;
        }
    }
    if (!m_partialReadsAllowed && done < count) {
        if (count > m_bufferSize)
            KYV_THROW(unexpected_eof_exception,
                      L"At EOF, buffer empty, and did not fulfill read size request.");
        KYV_THROW(unexpected_eof_exception, L"Can't refill buffer & read size > data in buffer.");
    }
    return done;
}

unsigned long long BufferedByteStream::Write(unsigned char const* buffer, unsigned long long count) {
    if (!Buffering()) return m_source->Write(buffer, count);
    ExclusiveHold fill(m_sync->fill);  // the filler must not use the source meanwhile
    return m_source->Write(buffer, count);
}

void BufferedByteStream::SetPosition(unsigned long long position) {
    if (static_cast<long long>(position) < 0) KYV_THROW(null_pointer_exception, L"Not supported");
    SetPosition(static_cast<long long>(position), kSeekBegin);
}

void BufferedByteStream::SetPosition(long long offset, SeekOrigin origin) {
    if (!Buffering()) {
        m_source->SetPosition(offset, origin);
        NotifyDataNeeded();
        return;
    }
    long long target = offset;
    if (origin == kSeekCurrent) {
        target = static_cast<long long>(m_logicalPosition) + offset;
    } else if (origin == kSeekEnd) {
        ExclusiveHold fill(m_sync->fill);
        unsigned long long sourcePosition = m_source->GetPosition();
        m_source->SetPosition(0, kSeekEnd);
        target = static_cast<long long>(m_source->GetPosition()) + offset;
        m_source->SetPosition(static_cast<long long>(sourcePosition), kSeekBegin);
    } else if (origin != kSeekBegin) {
        KYV_THROW(io_exception, L"Seek operation returned an error");
    }
    if (target < 0) KYV_THROW(io_exception, L"Seek operation returned an error");
    SeekBuffered(static_cast<unsigned long long>(target));
}

void BufferedByteStream::SeekBuffered(unsigned long long target) {
    if (target == m_logicalPosition) return;
    unsigned long long queued = m_queue.size();
    if (m_logicalPosition < target && target < m_logicalPosition + queued) {
        m_queue.erase(target - m_logicalPosition);  // inside the buffered data
    } else {
        ExclusiveHold fill(m_sync->fill);
        m_queue.clear();
        m_source->SetPosition(static_cast<long long>(target), kSeekBegin);
        m_endOfSource = m_source->IsEndOfFile();
    }
    m_logicalPosition = target;
    NotifyDataNeeded();
}

unsigned long long BufferedByteStream::GetPosition() {
    return Buffering() ? m_logicalPosition : m_source->GetPosition();
}

// While the queue is empty and the filler has not yet looked at the source's end, the answer
// waits for the filler: a reader must not see "more data" and then find none.
bool BufferedByteStream::IsEndOfFile() {
    if (!Buffering()) return m_source->IsEndOfFile();
    if (m_queue.empty() && !m_endOfSource) {
        WaitForMoreData(1);
        if (m_queue.empty() && !m_endOfSource && m_fillerFailed.load(std::memory_order_acquire))
            RethrowFillerFailure();
    }
    return m_endOfSource && m_queue.empty();
}

void BufferedByteStream::SetDirectReads(bool direct) {
    ExclusiveHold fill(m_sync->fill);
    if (direct == m_directReads) return;  // a second switch would lose the position the filler stands at
    if (direct) {
        m_savedSourcePosition = m_source->GetPosition();
        m_directReads = true;
    } else {
        m_source->SetPosition(static_cast<long long>(m_savedSourcePosition), kSeekBegin);
        m_directReads = false;
        WakeFiller();
    }
}

}  // namespace KYV
