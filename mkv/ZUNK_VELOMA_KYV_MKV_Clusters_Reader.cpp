// The reading half of the cluster list: the clusters met, keyed by their position in the segment,
// the active one, and the forward read that the per-track pull drives; and the Cluster element's
// read with its steps of the pre-parse.

#include <memory>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// The group has no size: it ends at the first element that cannot belong to it.
constexpr unsigned long long kGroupOfUnknownSize = UNKNOWN_VALUE;

// The end of the block group whose Block was just read, when the group goes on behind it
// (kGroupOfUnknownSize for a group without a size); 0 when there is nothing to wait for (the
// group ends there, or its size is damaged).
unsigned long long OpenGroupEnd(ContainerParser* parser) {
    MkvCluster* cluster = parser->Segment()->Clusters()->ActiveCluster();
    if (cluster == nullptr || cluster->BlockGroupCount() == 0) return 0;
    MkvBlockGroup* group = cluster->BlockGroup();
    if (group->ElementDataPosition() == UNKNOWN_VALUE) return 0;
    if (group->ElementLength() == UNKNOWN_VALUE) return kGroupOfUnknownSize;
    const unsigned long long end = group->NextElementPosition();
    const unsigned long long eof = parser->Reader()->GetEOFPosition();
    if (end <= parser->CurrentPositionInFile() || (eof != UNKNOWN_VALUE && end > eof)) return 0;
    return end;
}

}  // namespace

MkvCluster* MkvClusters::AddCluster(ContainerParser* parser) {
    const unsigned long long key = parser->CurrentElementPositionInSegment();
    if (!ClusterExists(key)) {
        // Reading has left the clusters before: nothing refers to them any more (a block keeps
        // its cluster's position and time, the cues and seeks positions), so a long file is
        // read with one cluster object at a time.
        parser->CountOperations(m_clusters.size());
        erase_ptrmap(m_clusters);
        auto cluster = std::make_unique<MkvCluster>(key);
        m_clusters.emplace(key, cluster.get());
        cluster.release();
    }
    ActivateCluster(key);
    return Cluster(key);
}

MkvCluster* MkvClusters::Cluster(unsigned long long key) {
    auto found = m_clusters.find(key);
    return found == m_clusters.end() ? nullptr : found->second;
}

MkvCluster* MkvClusters::ActiveClusterForRead() {
    MkvCluster* cluster = ActiveCluster();
    if (cluster == nullptr)
        KYV_THROW(KYV::matroska_invalid_data_exception, L"An element of a cluster outside a cluster");
    return cluster;
}

unsigned long long MkvClusters::ActiveClusterBaseTime() {
    const unsigned long long timecode = ActiveClusterForRead()->ClusterTimecode()->Value();
    if (timecode != UNKNOWN_VALUE) return timecode;
    // Left out or damaged: the cluster is taken to follow the frames before it, so its frames
    // keep their order and no time near 2^64 reaches a track.
    if (m_standInKey != m_activeClusterKey) {
        m_standInKey = m_activeClusterKey;
        m_standInTime = m_greatestFrameTime == UNKNOWN_VALUE ? 0 : m_greatestFrameTime + 1;
    }
    return m_standInTime;
}

void MkvClusters::NoteFrameTime(unsigned long long time) {
    if (m_greatestFrameTime == UNKNOWN_VALUE || time > m_greatestFrameTime) m_greatestFrameTime = time;
}

void MkvClusters::StartAgain(unsigned long long timeBefore) {
    erase_ptrmap(m_clusters);
    m_greatestFrameTime = timeBefore;
    m_standInKey = UNKNOWN_VALUE;
    m_standInTime = 0;
}

bool MkvClusters::GetNextSample(ContainerParser* parser, unsigned long long&) {
    bool ended = false;
    // A Block is handed over once its group has been read: a ReferenceBlock behind it decides
    // its key flag.
    unsigned long long groupEnd = 0;
    for (;;) {
        unsigned long long id = 0;
        ended = parser->ReadElement(id);
        if (ended) break;
        if (groupEnd == kGroupOfUnknownSize) {
            // Read already, the element that ends the group is filed as usual (a block of its
            // own, the next group's or cluster's header).
            if (id == MkvBlockGroup::m_id || id == MkvCluster::m_id ||
                !parser->EbmlRecovery()->IsElementOnStack(MkvBlockGroup::m_id))
                break;
            continue;
        }
        if (groupEnd != 0) {
            if (parser->CurrentPositionInFile() >= groupEnd || id == MkvCluster::m_id) break;
            continue;
        }
        if (id == MkvSimpleBlock::m_id || id == MkvEncryptedBlock::m_id) break;
        if (id == MkvBlock::m_id) {
            groupEnd = OpenGroupEnd(parser);
            if (groupEnd == 0) break;
        }
    }
    KYV::LiberalVariant megabytes;
    megabytes = static_cast<double>(parser->ReaderMemoryUse()) / 1000000.0;
    m_memoryStatistic.SetValue(megabytes, nullptr);
    parser->CountOperations(ReaderMemory::kClusterPassUnits);
    return ended;
}

namespace {

// A cluster's header, with its verification step. The pre-parse reads no clusters: it goes on at
// the next Cues section the seek head lists, or ends here. A probe only checks the header: it
// neither visits the Cues nor ends the pre-parse.
struct ClusterSteps : detail::MasterSteps<MkvCluster> {
    ClusterSteps(MkvCluster* cluster, ContainerParser* parser)
        : MasterSteps(cluster, parser, MasterReadForm::kVerify, nullptr) {}
    // Returns the payload start, or where the pre-parse goes on.
    unsigned long long Read() {
        payloadStart = MasterSteps::Read();
        unsigned long long result = payloadStart;
        MkvSeekHeader* seekHead = parser->Segment()->SeekHeader();
        if (parser->ParserState() == 0) {
            if (seekHead->CuesStartLocationsContainerCount() == 0) recovery->FindCueTable(parser);
            parser->FollowNextCues();
            result = reader->GetCurrentPosition();
        }
        seekHead->AddLocation(kId, parser->CurrentElementPositionInSegment());
        return result;
    }
    void Settle(unsigned long long) {
        // Without a Segment header the first level-1 element is taken to begin the segment.
        if (parser->SegmentStartPosition() == 0) parser->SegmentStartPosition() = payloadStart - 5;
        parser->Segment()->SeekHeader()->AddLocation(kId, parser->CurrentElementPositionInSegment());
    }

    unsigned long long payloadStart = 0;
};

}  // namespace

unsigned long long MkvCluster::Read(ContainerParser* parser, _elementState state) {
    return ReadElement(state, ClusterSteps(this, parser));
}

}  // namespace MKV
