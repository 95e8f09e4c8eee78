/*
 * Drives one element tree and one writer through a single forward pass. The multiplexer hands
 * itself to the elements as their write context, which gives them the writer and the segment
 * start. Registered tracks gather in the tree until the first frame, and closing returns to fill
 * in what was unknown earlier.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"

namespace MKV {

MKV_ContainerMultiplexer::MKV_ContainerMultiplexer() : m_writer(std::make_unique<ContainerWriter>()) {
    m_segment.AddSeekHeader();
    m_segment.AddTracks();
    m_segment.AddInfo();
    m_segment.Cues()->AddCuePointContainer();
}

MKV_ContainerMultiplexer::~MKV_ContainerMultiplexer() { m_writer.reset(); }

void MKV_ContainerMultiplexer::OpenContainer(KYV::IByteStream& stream) { m_writer->Open(stream); }

void MKV_ContainerMultiplexer::OpenContainer(KYV::IByteStream& stream, const _EbmlHeader& header,
                                             const _SegmentInfo& info) {
    OpenContainer(stream);
    m_ebml.ElementAssign(header);
    m_ebml.ElementWrite(this);
    m_segment.ElementWrite(this);
    m_segment.SeekHeader()->ElementWrite(this);
    m_segment.Info()->ElementAssign(info);
    m_segment.Info()->ElementWrite(this);
}

void MKV_ContainerMultiplexer::RegisterTrack(_TrackData& track) {
    MkvTracks* tracks = m_segment.Tracks();
    if (tracks->TrackEntryCount() == 0) {
        // Audio track 1 then video track 2 (type 1) makes 2 primary; a later video track 3 leaves
        // it, since the primary is already video.
        tracks->PrimaryTrack(track.trackNumber);
    } else if (track.trackType == 1 &&
               tracks->GetTrackByTrackNumber(tracks->PrimaryTrack())->TrackType()->Value() != 1) {
        tracks->PrimaryTrack(track.trackNumber);
    }
    tracks->AddTrackEntry()->ElementAssign(track);
}

void MKV_ContainerMultiplexer::WriteFrame(unsigned long long trackNumber, unsigned long long timeCode,
                                          unsigned long long duration, bool keyFrame,
                                          const std::vector<unsigned char>& bytes) {
    if (m_tracksPending) {
        m_segment.Tracks()->ElementWrite(this);
        // Cleared only after the write returns, so a write that throws leaves the Tracks element
        // pending.
        m_tracksPending = false;
    }
    m_segment.Clusters()->AddFrame(this, &m_segment, trackNumber, timeCode, duration, keyFrame, bytes);
}

void MKV_ContainerMultiplexer::CloseContainer() {
    // Must precede the Cues, which index the clusters, this last one included.
    m_segment.Clusters()->Flush(this, &m_segment);
    m_segment.Cues()->ElementWrite(this);
    // Patching waits until the Cues are written and needs the writer still open.
    m_segment.SeekHeader()->ElementUpdate(this);
    m_segment.ElementUpdate(this);
    m_writer->Close();
}

}  // namespace MKV
