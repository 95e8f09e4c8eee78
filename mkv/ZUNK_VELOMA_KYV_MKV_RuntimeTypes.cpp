#include "mkv/ZUNK_VELOMA_KYV_MKV_RuntimeTypes.h"

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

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
