#include "mkv/ZUNK_VELOMA_KYV_MKV_InputFrameBuffer.h"

#include <algorithm>

namespace MKV {

namespace {

unsigned long long DataSize(const MkvInputBlock* block) {
    return block->BlockData() != nullptr ? block->BlockData()->size() : 0;
}

}  // namespace

MkvInputBlock* MkvInputFrameBuffer::front() {
    m_pulled = true;
    return m_blocks.front().block;
}

void MkvInputFrameBuffer::RemoveFirst(bool deleteBlock) {
    const Entry first = m_blocks.front();
    m_dataBytes -= first.bytes;
    m_blocks.pop_front();
    if (deleteBlock) delete first.block;
}

void MkvInputFrameBuffer::pop_front(bool deleteBlock) { RemoveFirst(deleteBlock); }

void MkvInputFrameBuffer::clear() {
    while (!m_blocks.empty()) RemoveFirst(true);
    m_failed = false;
}

MkvInputFrameBuffer::AddResult MkvInputFrameBuffer::add(unsigned long long key, MkvInputBlock* block) {
    // A block already filed stays; checked first, so a duplicate evicts nothing.
    if (!m_blocks.empty() && m_blocks.back().key >= key) {
        auto at = LowerBound(key);
        if (at != m_blocks.end() && at->key == key) return AddResult::kDuplicate;
    }
    if (m_failed) return AddResult::kRefused;
    if (m_blocks.size() >= m_capacity && !m_overfill) {
        if (!m_pulled) {
            clear();
            return AddResult::kRefused;
        }
        RemoveFirst(true);
    }
    unsigned long long bytes = DataSize(block);
    // Found again: an eviction above may have moved the entries.
    if (m_blocks.empty() || m_blocks.back().key < key)
        m_blocks.push_back(Entry{key, block, bytes});
    else
        m_blocks.insert(LowerBound(key), Entry{key, block, bytes});
    m_dataBytes += bytes;
    return AddResult::kStored;
}

void MkvInputFrameBuffer::ClearKeyFrames(unsigned long long first, unsigned long long end) {
    for (auto it = LowerBound(first); it != m_blocks.end() && it->key < end; ++it)
        it->block->KeyFrame() = false;
}

std::deque<MkvInputFrameBuffer::Entry>::iterator MkvInputFrameBuffer::LowerBound(unsigned long long key) {
    return std::lower_bound(m_blocks.begin(), m_blocks.end(), key,
                            [](const Entry& entry, unsigned long long wanted) { return entry.key < wanted; });
}

}  // namespace MKV
