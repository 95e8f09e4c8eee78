#include "mkv/ZUNK_VELOMA_KYV_MKV_InputFrameBuffer.h"

#include <algorithm>

namespace MKV {

namespace {

unsigned long long DataSize(const MkvInputBlock* block) {
    return block->BlockData() != nullptr ? block->BlockData()->size() : 0;
}

// Entries left behind at the front are dropped once they are this many and half the storage.
constexpr size_t kCompactAfter = 32;

}  // namespace

MkvInputBlock* MkvInputFrameBuffer::front() {
    m_pulled = true;
    return m_entries[m_first].block;
}

void MkvInputFrameBuffer::RemoveFirst(bool deleteBlock) {
    const Entry first = m_entries[m_first++];
    m_dataBytes -= first.bytes;
    if (m_first == m_entries.size()) {
        m_entries.clear();
        m_first = 0;
    } else if (m_first >= kCompactAfter && m_first * 2 >= m_entries.size()) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(m_first));
        m_first = 0;
    }
    if (deleteBlock) delete first.block;
}

void MkvInputFrameBuffer::pop_front(bool deleteBlock) { RemoveFirst(deleteBlock); }

void MkvInputFrameBuffer::clear() {
    while (size() != 0) RemoveFirst(true);
    // An empty buffer holds no memory: a file of many tracks costs none for the tracks at rest.
    Entries().swap(m_entries);
    m_first = 0;
    m_failed = false;
}

MkvInputFrameBuffer::AddResult MkvInputFrameBuffer::add(unsigned long long key, MkvInputBlock* block) {
    // A block already filed stays; checked first, so a duplicate evicts nothing.
    if (size() != 0 && m_entries.back().key >= key) {
        auto at = LowerBound(key);
        if (at != m_entries.end() && at->key == key) return AddResult::kDuplicate;
    }
    if (m_failed) return AddResult::kRefused;
    if (size() >= m_capacity) {
        if (!m_pulled) {
            clear();
            return AddResult::kRefused;
        }
        RemoveFirst(true);
    }
    unsigned long long bytes = DataSize(block);
    // Found again: an eviction above may have moved the entries.
    if (size() == 0 || m_entries.back().key < key)
        m_entries.push_back(Entry{key, block, bytes});
    else
        m_entries.insert(LowerBound(key), Entry{key, block, bytes});
    m_dataBytes += bytes;
    return AddResult::kStored;
}

void MkvInputFrameBuffer::ClearKeyFrames(unsigned long long first, unsigned long long end) {
    for (auto it = LowerBound(first); it != m_entries.end() && it->key < end; ++it)
        it->block->KeyFrame() = false;
}

MkvInputFrameBuffer::Entries::iterator MkvInputFrameBuffer::LowerBound(unsigned long long key) {
    return std::lower_bound(m_entries.begin() + static_cast<std::ptrdiff_t>(m_first), m_entries.end(), key,
                            [](const Entry& entry, unsigned long long wanted) { return entry.key < wanted; });
}

}  // namespace MKV
