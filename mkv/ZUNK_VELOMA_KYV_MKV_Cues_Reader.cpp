// The cue index as the reader keeps it, a flat list of (time, track, cluster position) gathered
// while the pre-parse reads the Cues, and the seek of one track by time through it.

#include <algorithm>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

constexpr unsigned long long kClusterId = 0x1F43B675;
// How many earlier cues a seek tries when the chosen one does not name a cluster; beyond them
// the track reads from the first cluster. Bounds the work a file full of bad cues can cause.
constexpr unsigned long long kCueFallbacks = 64;

// The position in the segment of the first cluster: the seek head's (the last one read, which
// the pre-parse files the first cluster it meets in), else any other seek head's; UNKNOWN_VALUE
// when the file names none.
unsigned long long FirstClusterLocation(MkvSegment* segment) {
    unsigned long long location = segment->SeekHeader()->ClustersStartLocationsContainer()->FirstLocation();
    if (location != UNKNOWN_VALUE) return location;
    for (unsigned long long i = 0; i < segment->SeekHeaderCount(); ++i) {
        location = segment->SeekHeader(i)->ClustersStartLocationsContainer()->FirstLocation();
        if (location != UNKNOWN_VALUE) return location;
    }
    return UNKNOWN_VALUE;
}

// The cue to read from for time among count cues in ascending time (timeAt(i) the time of cue
// i): the first of that time, else the last one before it. time becomes 0 before the first cue
// and the last cue's time after it, else stays.
template <typename TimeAt>
unsigned long long ChooseCue(unsigned long long count, TimeAt timeAt, unsigned long long& time) {
    for (unsigned long long i = 0; i < count; ++i) {
        const unsigned long long cueTime = timeAt(i);
        if (cueTime == time) return i;
        if (cueTime > time) {
            if (i == 0) time = 0;
            return i == 0 ? 0 : i - 1;
        }
    }
    time = timeAt(count - 1);
    return count - 1;
}

// Moves the reader to the cluster at position in the segment, or to the end of the file when no
// cluster is known, so that every pull then reports the end.
void MoveToCluster(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    if (position != UNKNOWN_VALUE) {
        reader->SetCurrentPosition(position + parser->SegmentStartPosition(), true);
        return;
    }
    const unsigned long long eof = reader->GetEOFPosition();
    reader->SetCurrentPosition(eof == UNKNOWN_VALUE ? reader->GetCurrentPosition() : eof, true);
}

}  // namespace

unsigned long long MkvCues::Read(ContainerParser* parser, _elementState state) {
    if (state == kElementStateProbe) return ProbeRead<MkvCues>(parser);
    if (parser->ParserState() == 0) return ReadMaster(this, parser, state, MasterReadForm::kLevel1);
    // The cues were gathered by the pre-parse: met again, the element is passed over and reading
    // goes on behind it (clusters may follow).
    return parser->PassOverHeadElement(m_id);
}

void MkvCues::AddCuePoint(unsigned long long& time, unsigned long long& track,
                          unsigned long long& clusterPosition, unsigned long long& codecState) {
    m_cueData.emplace_back(time, track, clusterPosition);
    time = UNKNOWN_VALUE;
    track = UNKNOWN_VALUE;
    clusterPosition = UNKNOWN_VALUE;
    codecState = UNKNOWN_VALUE;
}

void MkvCues::FlushActiveCue(ContainerParser* parser, bool keepTime) {
    const unsigned long long time = m_activeCueTime;
    if (parser->ParserState() == 0 && m_activeCueTime != UNKNOWN_VALUE && m_activeCueTrack != UNKNOWN_VALUE &&
        m_activeCueClusterPosition != UNKNOWN_VALUE)
    {
        // The flat list may hold up to twice its entries while it grows.
        parser->ChargeElementMemory(2 * sizeof(_MkvCueData), false);
        AddCuePoint(m_activeCueTime, m_activeCueTrack, m_activeCueClusterPosition, m_activeCueCodecState);
    }
    m_activeCueTime = keepTime ? time : UNKNOWN_VALUE;
    m_activeCueTrack = UNKNOWN_VALUE;
    m_activeCueClusterPosition = UNKNOWN_VALUE;
}

void MkvCues::GetPosition(unsigned long long index, unsigned long long trackNumber,
                          unsigned long long& clusterPosition) {
    clusterPosition = m_cueData[index].cueClusterPosition;
    const unsigned long long time = m_cueData[index].cueTime;
    for (unsigned long long i = index + 1; i < m_cueData.size() && m_cueData[i].cueTime == time; ++i) {
        if (m_cueData[i].cueTrack == trackNumber) {
            clusterPosition = m_cueData[i].cueClusterPosition;
            return;
        }
    }
}

void MkvCues::ManageRuntimeEnvironment(ContainerParser* parser, MkvTrackEntry* entry) {
    MkvInputFrameBuffer& buffer = entry->FrameBuffer();
    const unsigned long long held = buffer.DataBytes();
    buffer.clear();
    // Only this track's bytes leave the account; the other tracks keep theirs.
    parser->AdjustReaderMemoryUsed(-static_cast<long long>(held));
    entry->LastBlockAddedTimeCode() = 0;
    erase_ptrmap(parser->Segment()->Clusters()->ClusterContainer());
    parser->ReleaseClusterElementMemory();
}

bool MkvCues::ClusterStartsAt(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long start = parser->SegmentStartPosition();
    const unsigned long long eof = reader->GetEOFPosition();
    if (position > UNKNOWN_VALUE - start) return false;
    if (eof != UNKNOWN_VALUE && (start + position >= eof || eof - (start + position) < 4)) return false;
    try {
        reader->SetCurrentPosition(start + position, true);
        unsigned long long id = 0;
        reader->ReadID(id);
        return id == kClusterId;
    } catch (const KYV::exception&) {
        return false;  // a position the stream cannot reach
    }
}

void MkvCues::Seek(ContainerParser* parser, unsigned long long trackIndex, unsigned long long& time,
                   unsigned long long& clusterPosition) {
    MkvSegment* segment = parser->Segment();
    MkvTrackEntry* entry = segment->Tracks()->GetTrackByIndex(trackIndex);
    clusterPosition = FirstClusterLocation(segment);
    ManageRuntimeEnvironment(parser, entry);
    if (m_cueData.empty()) {
        time = 0;
    } else if (time != 0) {
        unsigned long long chosen = ChooseCue(
            m_cueData.size(), [this](unsigned long long i) { return m_cueData[i].cueTime; }, time);
        // A cue is taken only when a cluster starts where it points; else the cue before it.
        const unsigned long long trackNumber = entry->TrackNumber()->Value();
        bool taken = false;
        for (unsigned long long tried = 0; tried < kCueFallbacks && !taken; ++tried) {
            unsigned long long position = UNKNOWN_VALUE;
            GetPosition(chosen, trackNumber, position);
            if (ClusterStartsAt(parser, position)) {
                if (tried != 0) time = std::min(time, m_cueData[chosen].cueTime);
                clusterPosition = position;
                taken = true;
            } else if (chosen == 0) {
                break;
            } else {
                --chosen;
            }
        }
        if (!taken) time = 0;
    }
    MoveToCluster(parser, clusterPosition);
}

void MkvCues::GetPosition(MkvCuePoint* point, unsigned long long trackNumber,
                          unsigned long long& clusterPosition) {
    const unsigned long long count = point->CueTrackPositionsCount();
    if (count == 0) return;
    for (unsigned long long i = 0; i < count; ++i) {
        MkvCueTrackPositions* positions = point->CueTrackPositions(i);
        if (positions->CueTrack()->Value() == trackNumber) {
            clusterPosition = positions->CueClusterPosition()->Value();
            return;
        }
    }
    clusterPosition = point->CueTrackPositions(count - 1)->CueClusterPosition()->Value();
}

void MkvCues::SeekFullDataStructure(ContainerParser* parser, unsigned long long trackIndex,
                                    unsigned long long& time, unsigned long long& clusterPosition) {
    MkvSegment* segment = parser->Segment();
    MkvTrackEntry* entry = segment->Tracks()->GetTrackByIndex(trackIndex);
    clusterPosition = FirstClusterLocation(segment);
    ManageRuntimeEnvironment(parser, entry);
    const unsigned long long count = CuePointCount();
    if (count == 0) {
        time = 0;
    } else if (time != 0) {
        unsigned long long chosen = ChooseCue(
            count, [this](unsigned long long i) { return CuePoint(i)->CueTime()->Value(); }, time);
        GetPosition(CuePoint(chosen), entry->TrackNumber()->Value(), clusterPosition);
    }
    MoveToCluster(parser, clusterPosition);
}

}  // namespace MKV
