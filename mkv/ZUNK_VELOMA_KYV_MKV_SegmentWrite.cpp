// The top of a written file: the Segment header and the SeekHead, both left with placeholders at
// open and patched in place at close, and the cue points of the written clusters.

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"

namespace MKV {

void MkvSegment::ElementWrite(MKV_ContainerMultiplexer* mux) {
    ElementLength() = UNKNOWN_VALUE;
    // 8 bytes, so that the patch at close overwrites exactly this header.
    Write(mux, m_id, ElementLength(), m_level, m_name, Position(), ElementDataPosition(), printXml, 8);
    mux->SegmentStartPosition() = ElementDataPosition();
}

void MkvSegment::ElementUpdate(MKV_ContainerMultiplexer* mux) {
    ContainerWriter* writer = mux->Writer();
    writer->SeekEOF();
    ElementLength() = writer->GetCurrentPosition() - ElementDataPosition();
    writer->Seek(Position());
    Write(mux, m_id, ElementLength(), m_level, m_name, Position(), ElementDataPosition(), printXml, 8);
}

unsigned long long MkvSeekHeader::ElementSize(MKV_ContainerMultiplexer* mux, bool) {
    MkvSegment* segment = mux->Segment();
    return segment->Info()->ElementSeekSize(mux) + segment->Tracks()->ElementSeekSize(mux) +
           segment->Clusters()->ElementSeekSize(mux) + segment->Cues()->ElementSeekSize(mux);
}

void MkvSeekHeader::ElementWrite(MKV_ContainerMultiplexer* mux) {
    MkvSegment* segment = mux->Segment();
    ElementLength() = ElementSize(mux, false);
    Write(mux, m_id, ElementLength(), m_level, m_name, Position(), ElementDataPosition(), printXml, 0);
    segment->Info()->WritePositionInSeekHead(mux, UNKNOWN_VALUE);
    segment->Tracks()->WritePositionInSeekHead(mux, UNKNOWN_VALUE);
    segment->Clusters()->WritePositionInSeekHead(mux, UNKNOWN_VALUE);
    segment->Cues()->WritePositionInSeekHead(mux, UNKNOWN_VALUE);
}

void MkvSeekHeader::ElementUpdate(MKV_ContainerMultiplexer* mux) {
    MkvSegment* segment = mux->Segment();
    PrintOpenContainer(m_level, m_name, L"update='true'");
    // Each patch returns the writer to the end of the file. Tracks and Cluster are missing from a
    // file closed without frames: their entries become Voids rather than positions of nothing.
    segment->Info()->WritePositionInSeekHead(mux, DETERMINE_VALUE);
    segment->Tracks()->WritePositionInSeekHead(mux, DETERMINE_VALUE);
    segment->Clusters()->WritePositionInSeekHead(mux, DETERMINE_VALUE);
    segment->Cues()->WritePositionInSeekHead(mux, DETERMINE_VALUE);
    mux->Writer()->SeekEOF();
}

void MkvCues::AddCuePointContainer() {
    erase_ptrdeque(m_CuePoint);
    m_CuePoint = new ElementQueue<MkvCuePoint>;
}

MkvCuePoint* MkvCues::AddCuePoint(unsigned long long time, unsigned long long track,
                                  unsigned long long clusterPosition) {
    MkvCuePoint* point = AddCuePoint();
    point->CueTime()->Value() = time;
    MkvCueTrackPositions* positions = point->AddCueTrackPositions();
    positions->CueTrack()->Value() = track;
    positions->CueClusterPosition()->Value() = clusterPosition;
    return point;
}

}  // namespace MKV
