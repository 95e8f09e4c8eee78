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

}  // namespace

bool MkvElementIndex::AddLocation(unsigned long long location) {
    if (!m_known.insert(location).second) return false;
    m_locations.push_back(location);
    m_processed.push_back(false);
    return true;
}

unsigned long long MkvElementIndex::ProcessNextLocation() {
    // Flags are only ever set here, first to last, so the visited ones are a prefix.
    if (m_firstUnvisited >= m_locations.size()) return UNKNOWN_VALUE;
    m_processed[m_firstUnvisited] = true;
    return m_locations[m_firstUnvisited++];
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
    return m_startLocations[slot].AddLocation(location);
}

MkvElementIndex* MkvSeekHeader::LocationIndex(unsigned long long id) {
    int slot = SlotOf(id);
    return slot < 0 ? nullptr : &m_startLocations[slot];
}

unsigned long long MkvSeekHeader::ProcessNextCuesSection() {
    return m_startLocations[kCuesSlot].ProcessNextLocation();
}

unsigned long long MkvSeekHeader::CuesStartLocationsContainerCount() {
    return m_startLocations[kCuesSlot].Size();
}

MkvElementIndex* MkvSeekHeader::ClustersStartLocationsContainer() { return &m_startLocations[kClusterSlot]; }

}  // namespace MKV
