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
    // A CueTime may stand behind the CueTrackPositions of its point: the positions wait for it.
    if (m_activeCueTrack != UNKNOWN_VALUE && m_activeCueClusterPosition != UNKNOWN_VALUE)
        m_pendingPositions.emplace_back(m_activeCueTrack, m_activeCueClusterPosition);
    m_activeCueTrack = UNKNOWN_VALUE;
    m_activeCueClusterPosition = UNKNOWN_VALUE;
    if (keepTime) return;
    if (parser->ParserState() == 0 && m_activeCueTime != UNKNOWN_VALUE) {
        for (const auto& [track, position] : m_pendingPositions) {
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
    // frames from the old one or measures the new ones against its old times. Only the tracks
    // that took something in since the last seek have anything to reset: a seek costs what was
    // read, not the number of tracks.
    parser->ResetTrackStates();
    parser->Segment()->Clusters()->StartAgain(UNKNOWN_VALUE);
}

bool MkvCues::ClusterStartsAt(ContainerParser* parser, unsigned long long position) {
    const unsigned long long start = parser->SegmentStartPosition();
    if (position > UNKNOWN_VALUE - start) return false;
    return parser->Reader()->PeekID(start + position) == MkvCluster::m_id;
}

unsigned long long MkvCues::FirstCluster(ContainerParser* parser) {
    if (m_firstClusterKnown) return m_firstCluster;
    // Of every Cluster location the seek heads hold (the clusters they list, the first one the
    // pre-parse met), the earliest at which a cluster starts: reading from there loses no frame
    // to an entry that names a later cluster or none.
    MkvSegment* segment = parser->Segment();
    unsigned long long found = UNKNOWN_VALUE;
    for (unsigned long long h = 0; h < segment->SeekHeaderCount(); ++h) {
        MkvElementIndex* clusters = segment->SeekHeader(h)->ClustersStartLocationsContainer();
        for (unsigned long long i = 0; i < clusters->Size(); ++i) {
            const unsigned long long location = clusters->Location(i);
            parser->CountOperations(1);
            if (location < found && ClusterStartsAt(parser, location)) found = location;
        }
    }
    // The seek heads change no more once the pre-parse has ended.
    m_firstCluster = found;
    m_firstClusterKnown = parser->ParserState() != 0;
    return found;
}

bool MkvCues::ChooseCluster(ContainerParser* parser, unsigned long long trackNumber, unsigned long long& time,
                            unsigned long long& clusterPosition, unsigned long long* cueTime) {
    clusterPosition = FirstCluster(parser);
    // The track's last cue at or before the time (its cues are in ascending time), and whether
    // the track has a cue after the time.
    unsigned long long chosen = UNKNOWN_VALUE;
    bool later = false;
    const ReaderVector<TrackCue>* cues = nullptr;
    size_t at = 0;
    if (time != 0) {
        cues = &CuesOfTrack(parser, trackNumber);
        // The track's cues in file order up to the first one after the time: the greatest time
        // so far rises, so the first of them beyond the time is found by halving.
        at = static_cast<size_t>(
            std::upper_bound(cues->begin(), cues->end(), time,
                             [](unsigned long long t, const TrackCue& cue) { return t < cue.greatestTime; }) -
            cues->begin());
        parser->CountOperations(1);
        later = at < cues->size();
        if (at != 0) chosen = (*cues)[at - 1].index;
    }
    if (chosen == UNKNOWN_VALUE) {
        time = 0;
        return false;
    }
    // A cue is taken only when a cluster starts where it points; else the track's cue before it.
    for (unsigned long long tried = 0; tried < kCueFallbacks; ++tried) {
        parser->CountOperations(1);
        const unsigned long long position = m_cueData[chosen].cueClusterPosition;
        if (ClusterStartsAt(parser, position)) {
            // Past the track's last cue, or on an earlier cue than the time's, the time is the cue's.
            if (!later || tried != 0) time = std::min(time, m_cueData[chosen].cueTime);
            clusterPosition = position;
            if (cueTime != nullptr) *cueTime = m_cueData[chosen].cueTime;
            return true;
        }
        if (--at == 0) break;
        chosen = (*cues)[at - 1].index;
    }
    time = 0;
    return false;
}

const ReaderVector<MkvCues::TrackCue>& MkvCues::CuesOfTrack(ContainerParser* parser,
                                                            unsigned long long trackNumber) {
    if (m_indexedCues != m_cueData.size()) {
        // Made once the list is complete (it only grows during the pre-parse), so a seek walks
        // its own track's cues instead of the whole list, and every track's seek of a seek of all
        // tracks costs no more than its own cues.
        ReaderMemory::Scope scope(&parser->Memory());
        m_cuesByTrack.clear();
        for (unsigned long long i = 0; i < m_cueData.size(); ++i) {
            ReaderVector<TrackCue>& cues = m_cuesByTrack[m_cueData[i].cueTrack];
            const unsigned long long time = m_cueData[i].cueTime;
            cues.push_back(
                {i, cues.empty() || cues.back().greatestTime < time ? time : cues.back().greatestTime});
        }
        parser->CountOperations(m_cueData.size());
        m_indexedCues = m_cueData.size();
    }
    static const ReaderVector<TrackCue> kNone;
    auto found = m_cuesByTrack.find(trackNumber);
    return found == m_cuesByTrack.end() ? kNone : found->second;
}

void MkvCues::StartReadingAt(ContainerParser* parser, MkvTrackEntry* entry,
                             unsigned long long clusterPosition, bool onCue, unsigned long long cueTime) {
    parser->CountOperations(ReaderMemory::kSeekStartUnits);
    ManageRuntimeEnvironment(parser, entry);
    // A cluster the cue list names for a time starts at that time: a cluster there without a
    // time code counts from it.
    if (cueTime != UNKNOWN_VALUE && cueTime != 0) parser->Segment()->Clusters()->StartAgain(cueTime - 1);
    // A cue's cluster holds the track's key frame: frames of the track in front of it there
    // cannot be decoded and are passed over.
    if (onCue) AwaitKeyFrame(parser, entry, clusterPosition);
    MoveToCluster(parser, clusterPosition);
}

void MkvCues::AwaitKeyFrame(ContainerParser* parser, MkvTrackEntry* entry,
                            unsigned long long clusterPosition) {
    entry->KeyFrameAwaitedUntil() = clusterPosition;
    parser->NoteTrackState(entry);
}

void MkvCues::Seek(ContainerParser* parser, unsigned long long trackIndex, unsigned long long& time,
                   unsigned long long& clusterPosition) {
    ReaderMemory::Scope scope(&parser->Memory());
    MkvTrackEntry* entry = parser->Segment()->Tracks()->GetTrackByIndex(trackIndex);
    unsigned long long cueTime = UNKNOWN_VALUE;
    const unsigned long long asked = time;
    const bool onCue = ChooseCluster(parser, entry->TrackNumber()->Value(), time, clusterPosition, &cueTime);
    // Of a video track, whose frames depend on those back to their key frame, the frames in front
    // of the last key frame at or before the time are passed over too, so a move decodes one group
    // at most; the other tracks read their cluster from its start.
    const bool video = entry->TrackType()->Value() == 1;
    // The track has no cue (a recording cut before its Cues, a file written without them): the
    // clusters' headers place the time, read ahead without the frames, so reading starts at the
    // cluster of the track's last key frame at or before it instead of the file's first frame. A
    // track with cues keeps to them.
    ClusterWalk::Landing landing;
    if (!onCue && asked != 0 && CuesOfTrack(parser, entry->TrackNumber()->Value()).empty() &&
        parser->Walk().KeyFrameAtOrBefore(parser, entry->TrackNumber()->Value(), asked, landing)) {
        time = asked;
        clusterPosition = landing.cluster;
        StartReadingAt(parser, entry, clusterPosition, true, landing.clusterTime);
        if (video) entry->KeyFrameAwaitedTime() = landing.keyTime;
        return;
    }
    // A cue names a cluster, which may hold several groups: reading starts at the track's last key
    // frame at or before the time there, not at the cluster's first.
    unsigned long long keyTime = UNKNOWN_VALUE;
    if (onCue && video &&
        !parser->Walk().KeyFrameInCluster(parser, clusterPosition, entry->TrackNumber()->Value(), asked,
                                          keyTime))
        keyTime = UNKNOWN_VALUE;
    StartReadingAt(parser, entry, clusterPosition, onCue, cueTime);
    entry->KeyFrameAwaitedTime() = keyTime;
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
    clusterPosition = FirstCluster(parser);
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
