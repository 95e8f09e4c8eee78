// The seek head's location index: where each kind of level-1 element lies in the segment, from
// the Seek entries read and from the level-1 elements the parser meets.

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// The slot of each indexed kind, in the order of MkvSeekHeader's indexes.
constexpr unsigned long long kIndexedIds[7] = {
    0x1549A966,  // Info
    0x1F43B675,  // Cluster
    0x1654AE6B,  // Tracks
    0x1C53BB6B,  // Cues
    0x1941A469,  // Attachments
    0x1043A770,  // Chapters
    0x1254C367,  // Tags
};
constexpr int kClusterSlot = 1;
constexpr int kCuesSlot = 3;

int SlotOf(unsigned long long id) {
    for (int slot = 0; slot < 7; ++slot)
        if (kIndexedIds[slot] == id) return slot;
    return -1;
}

// What a kind's index reads as while nothing of it is filed (never added to).
MkvElementIndex* NothingFiled() {
    static MkvElementIndex nothing;
    return &nothing;
}

}  // namespace

bool MkvElementIndex::AddLocation(unsigned long long location) {
    if (!m_known.insert(location).second) return false;
    m_locations.push_back(location);
    m_processed.push_back(false);
    return true;
}

unsigned long long MkvElementIndex::ProcessNextLocation() {
    // Flags are only ever set here, first to last, so the visited ones are a prefix: the walk
    // passes none of them twice.
    unsigned long long at = m_firstUnvisited;
    while (at < m_locations.size() && m_processed[at]) {
        ReaderMemory::CountWork(1);
        ++at;
    }
    m_firstUnvisited = at;
    if (at >= m_locations.size()) return UNKNOWN_VALUE;
    ReaderMemory::CountWork(1);
    m_processed[at] = true;
    return m_locations[at];
}

unsigned long long MkvElementIndex::FirstLocation() const {
    return m_locations.empty() ? UNKNOWN_VALUE : m_locations.front();
}

bool MkvSeekHeader::AddLocation(unsigned long long id, unsigned long long location, bool listed) {
    int slot = SlotOf(id);
    if (slot < 0) return false;
    if (slot == kClusterSlot && !listed) {
        if (m_clusterMet) return false;  // the first cluster met only
        m_clusterMet = true;
    }
    return Filed(slot)->AddLocation(location);
}

MkvElementIndex* MkvSeekHeader::Filed(int slot) {
    if (!m_startLocations[slot]) m_startLocations[slot].reset(new MkvElementIndex);
    return m_startLocations[slot].get();
}

MkvElementIndex* MkvSeekHeader::LocationIndex(unsigned long long id) {
    int slot = SlotOf(id);
    if (slot < 0) return nullptr;
    return m_startLocations[slot] ? m_startLocations[slot].get() : NothingFiled();
}

unsigned long long MkvSeekHeader::ProcessNextCuesSection() {
    return m_startLocations[kCuesSlot] ? m_startLocations[kCuesSlot]->ProcessNextLocation() : UNKNOWN_VALUE;
}

unsigned long long MkvSeekHeader::CuesStartLocationsContainerCount() {
    return m_startLocations[kCuesSlot] ? m_startLocations[kCuesSlot]->Size() : 0;
}

MkvElementIndex* MkvSeekHeader::ClustersStartLocationsContainer() { return LocationIndex(MkvCluster::m_id); }

}  // namespace MKV
