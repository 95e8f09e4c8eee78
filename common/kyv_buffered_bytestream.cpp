#include "common/kyv_buffered_bytestream.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "common/kyv_time.h"

namespace KYV {

namespace {
constexpr auto kEndOfSourcePoll = std::chrono::milliseconds(5);

EndianType endian_of(IByteStream* source) {
    return source != nullptr ? source->GetEndianType() : kEndianNone;
}
}  // namespace

BufferedByteStream::BufferedByteStream(IByteStream* source)
    : BufferedByteStream(source, kDefaultBufferSize) {}

BufferedByteStream::BufferedByteStream(IByteStream* source, unsigned long long bufferSize)
    : ByteStream(endian_of(source)),
      m_bufferSize(bufferSize),
      m_queue(bufferSize),
      m_readRate(kStatBufferedReadRate),
      m_bufferSizeStat(kStatReadAheadBufferSize) {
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
        try {
            m_filler = std::thread(RunReadBufferLoopFunction, this);
        } catch (const std::system_error&) {
            KYV_THROW(cant_create_thread, L"read-ahead filler");
        }
    }
    m_performanceStats = nullptr;
    try {
        StatCollection::AddStatistic(&m_readRate);
        try {
            StatCollection::AddStatistic(&m_bufferSizeStat);
        } catch (...) {
            StatCollection::RemoveStatistic(&m_readRate);
            throw;
        }
    } catch (...) {
        StopFiller();
        throw;
    }
    LiberalVariant size;
    size = static_cast<long long>(m_bufferSize);
    m_bufferSizeStat.SetValue(size, nullptr);
}

BufferedByteStream::~BufferedByteStream() {
    StopFiller();
    delete m_source;
    try {
        StatCollection::RemoveStatistic(&m_readRate);
        StatCollection::RemoveStatistic(&m_bufferSizeStat);
    } catch (...) {
        // Traced by the collection; a destructor must not throw.
    }
}

void BufferedByteStream::StopFiller() {
    if (!m_filler.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        m_stopRequested = true;
        NotifyDataNeeded();
        NotifyDirectReads();
        m_stopCondition.wait(lock, [this] { return m_fillerEnded; });
    }
    // The filler's last step touches the stop mutex: join so it is done before members go.
    m_filler.join();
}

unsigned int BufferedByteStream::RunReadBufferLoopFunction(void* stream) {
    static_cast<BufferedByteStream*>(stream)->RunReadBufferLoop();
    return 0;
}

void BufferedByteStream::RunReadBufferLoop() {
    try {
        std::vector<unsigned char> staging(m_bufferSize);
        while (!m_stopRequested) {
            WaitForBufferedReads();
            WaitForDataNeeded();
            if (m_stopRequested) break;
            FillOnce(staging.data());
            if (m_endOfSource) {
                // The source may still grow: look again every few milliseconds.
                std::unique_lock<std::mutex> lock(m_dataNeededMutex);
                m_dataNeeded.wait_for(lock, kEndOfSourcePoll,
                                      [this] { return m_stopRequested || !m_endOfSource; });
            }
        }
    } catch (...) {
        m_fillerFailure = std::current_exception();
        m_fillerFailed.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(m_dataAvailableMutex);
        m_dataAvailable.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_fillerEnded = true;
    m_stopCondition.notify_all();
}

void BufferedByteStream::FillOnce(unsigned char* staging) {
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
    if (m_directReads) return;
    unsigned long long queued = m_queue.size();
    if (m_source->IsEndOfFile()) {
        m_endOfSource = true;
    } else {
        unsigned long long got = m_source->Read(staging, m_bufferSize - queued);
        m_queue.push(staging, got);
        if (m_source->IsEndOfFile()) m_endOfSource = true;
    }
    std::lock_guard<std::mutex> dataLock(m_dataAvailableMutex);
    m_dataAvailable.notify_all();
}

void BufferedByteStream::WaitForBufferedReads() {
    std::unique_lock<std::mutex> lock(m_readsAllowedMutex);
    m_readsAllowed.wait(lock, [this] { return !m_directReads || m_stopRequested; });
}

void BufferedByteStream::WaitForDataNeeded() {
    std::unique_lock<std::mutex> lock(m_dataNeededMutex);
    m_dataNeeded.wait(lock, [this] { return m_queue.size() < m_bufferSize || m_stopRequested; });
}

void BufferedByteStream::NotifyDataNeeded() {
    std::lock_guard<std::mutex> lock(m_dataNeededMutex);
    m_dataNeeded.notify_all();
}

void BufferedByteStream::NotifyDirectReads() {
    std::lock_guard<std::mutex> lock(m_readsAllowedMutex);
    m_readsAllowed.notify_all();
}

// Until count bytes are queued, the source has ended or the filler has failed.
void BufferedByteStream::WaitForMoreData(unsigned long long count) {
    std::unique_lock<std::mutex> lock(m_dataAvailableMutex);
    m_dataAvailable.wait(lock, [this, count] {
        return m_queue.size() >= count || m_endOfSource || m_fillerFailed.load(std::memory_order_acquire);
    });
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
    else if (count > m_bufferSize)
        result = ReadLarge(buffer, count);
    else
        result = ReadQueued(buffer, count);
    record_read_rate(result, watch.elapsed(), m_performanceStats, m_readRate);
    if (!m_partialReadsAllowed && result != count)
        KYV_THROW(partial_read_exception, L"# of bytes read is not what was expected");
    return result;
}

unsigned long long BufferedByteStream::ReadQueued(unsigned char* buffer, unsigned long long count) {
    WaitForMoreData(count);
    unsigned long long queued = m_queue.size();
    if (queued < count && m_fillerFailed.load(std::memory_order_acquire)) RethrowFillerFailure();
    if (!m_partialReadsAllowed && queued < count)
        KYV_THROW(unexpected_eof_exception, L"Can't refill buffer & read size > data in buffer.");
    unsigned long long taken = queued < count ? queued : count;
    if (taken != 0) {
        m_queue.pop(taken, buffer);
        m_logicalPosition += taken;
        NotifyDataNeeded();
    }
    return taken;
}

// More than the queue can hold: take what arrives until done or at the end of the data. The
// position follows each piece taken, so it stays right when the read ends in an exception.
unsigned long long BufferedByteStream::ReadLarge(unsigned char* buffer, unsigned long long count) {
    unsigned long long remaining = count;
    while (remaining != 0 && !IsEndOfFile()) {
        WaitForMoreData(1);
        unsigned long long queued = m_queue.size();
        if (queued == 0) {
            if (m_fillerFailed.load(std::memory_order_acquire)) RethrowFillerFailure();
            continue;  // the source ended: IsEndOfFile decides
        }
        unsigned long long taken = queued < remaining ? queued : remaining;
        m_queue.pop(taken, buffer + (count - remaining));
        remaining -= taken;
        m_logicalPosition += taken;
        NotifyDataNeeded();
    }
    unsigned long long result = count - remaining;
    if (!m_partialReadsAllowed && result < count)
        KYV_THROW(unexpected_eof_exception, L"At EOF, buffer empty, and did not fulfill read size request.");
    return result;
}

unsigned long long BufferedByteStream::Write(unsigned char const* buffer, unsigned long long count) {
    if (!Buffering()) return m_source->Write(buffer, count);
    std::lock_guard<std::mutex> lock(m_queueMutex);  // the filler must not use the source meanwhile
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
        std::lock_guard<std::mutex> lock(m_queueMutex);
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
        std::lock_guard<std::mutex> lock(m_queueMutex);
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
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (direct == m_directReads) return;  // a second switch would lose the position the filler stands at
    if (direct) {
        m_savedSourcePosition = m_source->GetPosition();
        m_directReads = true;
    } else {
        m_source->SetPosition(static_cast<long long>(m_savedSourcePosition), kSeekBegin);
        m_directReads = false;
        NotifyDirectReads();
    }
}

}  // namespace KYV
