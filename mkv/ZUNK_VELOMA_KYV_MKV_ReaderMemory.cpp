/*
 * Counts the bytes and work of a reading and tags each heap block with the account that pays for
 * it. Scope puts an account in a thread-local slot; Allocate and Attach charge whichever account
 * sits there and write it into a header in front of the object. Free and Detach read that header
 * back, so the slot's state no longer matters by then. ReaderCharge does the same for bytes
 * allocated elsewhere, keeping the account pointer in itself.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace MKV {

namespace {

thread_local ReaderMemory* t_current = nullptr;
std::atomic<ReaderMemory::WorkWatch> g_watch{nullptr};

// What an allocation records in front of the object: its account and the bytes charged.
struct Header {
    ReaderMemory* account;
    unsigned long long bytes;
};
static_assert(sizeof(Header) == ReaderMemory::kHeaderBytes);

}  // namespace

ReaderMemory::ReaderMemory(unsigned long long bound) : m_limit(bound), m_bound(bound) {}

void ReaderMemory::SetFileLength(unsigned long long length) {
    // A file long enough (or of unknown length) has the whole limit; the test keeps the product
    // from overflowing.
    if (length >= m_limit / kBoundPerFileByte) {
        m_bound = m_limit;
        return;
    }
    // With a limit of 700 MiB, a file of 1 MiB gets 56 + 30 = 86 MiB.
    const unsigned long long bound = kBoundBase + kBoundPerFileByte * length;
    m_bound = bound < m_limit ? bound : m_limit;
}

void ReaderMemory::ChargeObjects(unsigned long long bytes) {
    m_objects += bytes;
    NotePeak();
}

void ReaderMemory::ReleaseObjects(unsigned long long bytes) {
    // Stops at zero, since an unsigned difference below it would wrap to a huge count and put the
    // objects over the bound.
    m_objects = bytes > m_objects ? 0 : m_objects - bytes;
}

unsigned long long ReaderMemory::AdjustFrameBytes(long long delta) {
    if (delta < 0) {
        // Negating the smallest long long would overflow, so one is added before and after: -5
        // becomes 4, then 5.
        const unsigned long long down = static_cast<unsigned long long>(-(delta + 1)) + 1;
        m_frames = down > m_frames ? 0 : m_frames - down;
    } else {
        m_frames += static_cast<unsigned long long>(delta);
        NotePeak();
    }
    return m_frames;
}

void ReaderMemory::SetFrameBytes(unsigned long long bytes) {
    m_frames = bytes;
    NotePeak();
}

void ReaderMemory::NotePeak() {
    if (m_objects + m_frames > m_peak) m_peak = m_objects + m_frames;
}

void ReaderMemory::SetWorkWatch(WorkWatch watch) { g_watch.store(watch, std::memory_order_relaxed); }

void ReaderMemory::TellWatch() {
    const unsigned long long total = WeightedWork();
    const unsigned long long done = total - m_watched;
    // Moved forward even when no watch is set, so a watch set later is not told of work already
    // counted here.
    m_watched = total;
    if (WorkWatch watch = g_watch.load(std::memory_order_relaxed)) watch(done);
}

ReaderMemory* ReaderMemory::Current() { return t_current; }

ReaderMemory::Scope::Scope(ReaderMemory* memory) : m_previous(t_current) { t_current = memory; }

ReaderMemory::Scope::~Scope() { t_current = m_previous; }

void* ReaderMemory::Allocate(size_t size) {
    if (size > static_cast<size_t>(-1) - kHeaderBytes) throw std::bad_alloc();
    void* raw = std::malloc(size + kHeaderBytes);
    if (raw == nullptr) throw std::bad_alloc();
    return Attach(raw, size);
}

void ReaderMemory::Free(void* memory) noexcept {
    if (memory != nullptr) std::free(Detach(memory));
}

void* ReaderMemory::Attach(void* raw, size_t size) noexcept {
    auto* header = static_cast<Header*>(raw);
    header->account = t_current;
    header->bytes = size + kHeaderBytes;
    if (header->account != nullptr) header->account->ChargeObjects(header->bytes);
    return static_cast<unsigned char*>(raw) + kHeaderBytes;
}

void* ReaderMemory::Detach(void* memory) noexcept {
    void* raw = static_cast<unsigned char*>(memory) - kHeaderBytes;
    auto* header = static_cast<Header*>(raw);
    // The recorded account is dereferenced here, so it must outlive each block charged to it.
    if (header->account != nullptr) header->account->ReleaseObjects(header->bytes);
    return raw;
}

unsigned long long ReaderMemory::ChargeOf(const void* memory) noexcept {
    const auto* header =
        reinterpret_cast<const Header*>(static_cast<const unsigned char*>(memory) - kHeaderBytes);
    return header->account == nullptr ? 0 : header->bytes;
}

void ReaderCharge::Set(unsigned long long bytes) {
    // Given back before m_account is replaced, as the new bytes may belong to another account or
    // to none.
    if (m_account != nullptr) m_account->ReleaseObjects(m_bytes);
    m_account = bytes == 0 ? nullptr : ReaderMemory::Current();
    m_bytes = m_account == nullptr ? 0 : bytes;
    if (m_account != nullptr) m_account->ChargeObjects(m_bytes);
}

}  // namespace MKV
