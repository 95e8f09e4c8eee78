#include "mkv/ZUNK_VELOMA_KYV_MKV_RuntimeTypes.h"

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

MkvInputBlock::MkvInputBlock(const MkvInputBlock* other)
    : ElementBase(other),
      m_trackNumber(other->m_trackNumber),
      m_frameTimeCode(other->m_frameTimeCode),
      m_keyFrame(other->m_keyFrame),
      m_lacing(other->m_lacing),
      m_frameCount(other->m_frameCount),
      m_frameDuration(other->m_frameDuration),
      m_clusterKey(other->m_clusterKey) {}

void MkvInputBlock::DeleteBlockData() {
    if (m_blockData == nullptr) return;
    m_blockData->clear();
    delete m_blockData;
    m_blockData = nullptr;
}

void MkvInputFrameBuffer::clear() {
    while (!m_blocks.empty()) {
        auto first = m_blocks.begin();
        delete first->second;
        m_blocks.erase(first);
    }
}

MkvClusters::MkvClusters() : m_memoryStatistic(KYV::kStatMatroskaMemoryBuffer) {
    KYV::StatCollection::AddStatistic(&m_memoryStatistic);
}

MkvClusters::~MkvClusters() {
    // A destructor must not throw; the statistic was registered by the constructor.
    try {
        KYV::StatCollection::RemoveStatistic(&m_memoryStatistic);
    } catch (...) {
    }
    erase_ptrmap(m_clusters);
}

}  // namespace MKV
