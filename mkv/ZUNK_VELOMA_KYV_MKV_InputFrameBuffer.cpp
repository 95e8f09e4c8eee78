#include "mkv/ZUNK_VELOMA_KYV_MKV_InputFrameBuffer.h"

namespace MKV {

namespace {

unsigned long long DataSize(const MkvInputBlock* block) {
    return block->BlockData() != nullptr ? block->BlockData()->size() : 0;
}

}  // namespace

MkvInputBlock* MkvInputFrameBuffer::front() {
    m_pulled = true;
    return m_blocks.begin()->second.block;
}

void MkvInputFrameBuffer::RemoveFirst(bool deleteBlock) {
    auto first = m_blocks.begin();
    m_dataBytes -= first->second.bytes;
    MkvInputBlock* block = first->second.block;
    m_blocks.erase(first);
    if (deleteBlock) delete block;
}

void MkvInputFrameBuffer::pop_front(bool deleteBlock) { RemoveFirst(deleteBlock); }

void MkvInputFrameBuffer::clear() {
    while (!m_blocks.empty()) RemoveFirst(true);
}

MkvInputFrameBuffer::AddResult MkvInputFrameBuffer::add(unsigned long long key, MkvInputBlock* block) {
    // A block already filed stays; checked first, so a duplicate evicts nothing.
    if (m_blocks.count(key) != 0) return AddResult::kDuplicate;
    if (m_blocks.size() >= m_capacity) {
        if (!m_pulled) {
            clear();
            return AddResult::kRefused;
        }
        RemoveFirst(true);
    }
    unsigned long long bytes = DataSize(block);
    m_blocks.emplace(key, Entry{block, bytes});
    m_dataBytes += bytes;
    return AddResult::kStored;
}

void MkvInputFrameBuffer::ClearKeyFrames(unsigned long long first, unsigned long long end) {
    for (auto it = m_blocks.lower_bound(first); it != m_blocks.end() && it->first < end; ++it)
        it->second.block->KeyFrame() = false;
}

}  // namespace MKV
