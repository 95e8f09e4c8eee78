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
    if (parser->ParserState() == 0) {
        // Read where it stands (in front of the clusters, say), the section is not visited again
        // when the seek head lists it.
        parser->FirstVisitOfCues(parser->Reader()->GetCurrentElementPosition());
        return ReadMaster(this, parser, state, MasterReadForm::kLevel1);
    }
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
    // A CueTime may stand behind the CueTrackPositions of its point: the positions wait for it.
    if (m_activeCueTrack != UNKNOWN_VALUE && m_activeCueClusterPosition != UNKNOWN_VALUE)
        m_pendingPositions.emplace_back(m_activeCueTrack, m_activeCueClusterPosition);
    m_activeCueTrack = UNKNOWN_VALUE;
    m_activeCueClusterPosition = UNKNOWN_VALUE;
    if (keepTime) return;
    if (parser->ParserState() == 0 && m_activeCueTime != UNKNOWN_VALUE) {
        for (const auto& [track, position] : m_pendingPositions) {
            // The flat list may hold up to twice its entries while it grows.
            parser->ChargeElementMemory(2 * sizeof(_MkvCueData), false);
            unsigned long long time = m_activeCueTime;
            unsigned long long cueTrack = track;
            unsigned long long cluster = position;
            AddCuePoint(time, cueTrack, cluster, m_activeCueCodecState);
        }
    }
    m_pendingPositions.clear();
    m_activeCueTime = UNKNOWN_VALUE;
    m_activeCueCodecState = UNKNOWN_VALUE;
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

void MkvCues::ManageRuntimeEnvironment(ContainerParser* parser, MkvTrackEntry*) {
    // The reader is shared: every track starts again from the new place, so none hands out
    // frames from the old one or measures the new ones against its old times.
    MkvTracks* tracks = parser->Segment()->Tracks();
    for (unsigned long long index = 0; index < tracks->TrackEntryCount(); ++index) {
        MkvTrackEntry* track = tracks->TrackEntry(index);
        MkvInputFrameBuffer& buffer = track->FrameBuffer();
        const unsigned long long held = buffer.DataBytes();
        buffer.clear();
        parser->AdjustReaderMemoryUsed(-static_cast<long long>(held));
        track->LastBlockAddedTimeCode() = 0;
        track->KeyFrameAwaitedIn() = UNKNOWN_VALUE;
    }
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
        return id == MkvCluster::m_id;
    } catch (const KYV::exception&) {
        return false;  // a position the stream cannot reach
    }
}

bool MkvCues::ChooseCluster(ContainerParser* parser, unsigned long long trackNumber, unsigned long long& time,
                            unsigned long long& clusterPosition) {
    clusterPosition = FirstClusterLocation(parser->Segment());
    // The track's last cue at or before the time (the list is in ascending time), and whether
    // the track has a cue after the time.
    unsigned long long chosen = UNKNOWN_VALUE;
    bool later = false;
    if (time != 0) {
        for (unsigned long long i = 0; i < m_cueData.size(); ++i) {
            if (m_cueData[i].cueTrack != trackNumber) continue;
            if (m_cueData[i].cueTime > time) {
                later = true;
                break;
            }
            chosen = i;
        }
    }
    if (chosen == UNKNOWN_VALUE) {
        time = 0;
        return false;
    }
    // A cue is taken only when a cluster starts where it points; else the track's cue before it.
    for (unsigned long long tried = 0; tried < kCueFallbacks; ++tried) {
        const unsigned long long position = m_cueData[chosen].cueClusterPosition;
        if (ClusterStartsAt(parser, position)) {
            // Past the track's last cue, or on an earlier cue than the time's, the time is the cue's.
            if (!later || tried != 0) time = std::min(time, m_cueData[chosen].cueTime);
            clusterPosition = position;
            return true;
        }
        do {
            if (chosen == 0) {
                time = 0;
                return false;
            }
            --chosen;
        } while (m_cueData[chosen].cueTrack != trackNumber);
    }
    time = 0;
    return false;
}

void MkvCues::StartReadingAt(ContainerParser* parser, MkvTrackEntry* entry, unsigned long long clusterPosition,
                             bool onCue) {
    ManageRuntimeEnvironment(parser, entry);
    // A cue's cluster holds the track's key frame: frames of the track in front of it there
    // cannot be decoded and are passed over.
    if (onCue) entry->KeyFrameAwaitedIn() = clusterPosition;
    MoveToCluster(parser, clusterPosition);
}

void MkvCues::Seek(ContainerParser* parser, unsigned long long trackIndex, unsigned long long& time,
                   unsigned long long& clusterPosition) {
    MkvTrackEntry* entry = parser->Segment()->Tracks()->GetTrackByIndex(trackIndex);
    const bool onCue = ChooseCluster(parser, entry->TrackNumber()->Value(), time, clusterPosition);
    StartReadingAt(parser, entry, clusterPosition, onCue);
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
