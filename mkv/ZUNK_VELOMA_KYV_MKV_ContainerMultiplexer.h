#pragma once
// The one-pass Matroska writer. Opening writes the EBML header, the Segment header with an
// unknown size, the SeekHead with placeholder positions and the Info element; the first frame
// writes the Tracks element; frames go out in Clusters of SimpleBlocks with at most one cue point
// per cluster; closing writes the last Cluster and the Cues, then patches the SeekHead positions
// and the Segment size in place. Time codes and durations are milliseconds.
//
// Calling order: construct, OpenContainer once, RegisterTrack for every track, WriteFrame for
// every frame in storage order, CloseContainer once, destroy. One thread at a time.

#include <memory>
#include <vector>

#include "common/kyv_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

// The Matroska library's writing interface. Not deleted through this type: its owner deletes the
// multiplexer through its own class.
class ZUNK_VELOMA_KYV_MKV_IContainerMultiplexer {
public:
    // The stream belongs to the multiplexer from then on; closing deletes it.
    virtual void OpenContainer(KYV::IByteStream& stream, const _EbmlHeader& header,
                               const _SegmentInfo& info) = 0;
    virtual void CloseContainer() = 0;
    virtual void RegisterTrack(_TrackData& track) = 0;
    virtual void WriteFrame(unsigned long long trackNumber, unsigned long long timeCode,
                            unsigned long long duration, bool keyFrame,
                            const std::vector<unsigned char>& bytes) = 0;

protected:
    ~ZUNK_VELOMA_KYV_MKV_IContainerMultiplexer() = default;
};

class MKV_ContainerMultiplexer : public ZUNK_VELOMA_KYV_MKV_IContainerMultiplexer,
                                 public ElementWriteContext {
public:
    MKV_ContainerMultiplexer();
    // Deletes the writer first, which deletes a stream still open.
    virtual ~MKV_ContainerMultiplexer();
    MKV_ContainerMultiplexer(const MKV_ContainerMultiplexer&) = delete;
    MKV_ContainerMultiplexer& operator=(const MKV_ContainerMultiplexer&) = delete;

    void OpenContainer(KYV::IByteStream& stream, const _EbmlHeader& header,
                       const _SegmentInfo& info) override;
    // Opens the writer only.
    void OpenContainer(KYV::IByteStream& stream);
    // The primary track, which splits clusters and gets the cue points, is the first track
    // registered, or the first video track when a video track follows a non-video first one.
    void RegisterTrack(_TrackData& track) override;
    // A track registered after the first frame joins the element tree but never the file.
    void WriteFrame(unsigned long long trackNumber, unsigned long long timeCode, unsigned long long duration,
                    bool keyFrame, const std::vector<unsigned char>& bytes) override;
    void CloseContainer() override;

    ContainerWriter* Writer() override { return m_writer.get(); }
    MkvSegment* Segment() { return &m_segment; }
    // The file offset right after the Segment header; seek-head and cue positions count from here.
    unsigned long long& SegmentStartPosition() override { return m_segmentStart; }

private:
    bool m_tracksPending = true;  // until the first frame writes the Tracks element
    MkvEBML m_ebml;
    MkvSegment m_segment;
    unsigned long long m_segmentStart = 0;
    std::unique_ptr<ContainerWriter> m_writer;  // declared last: destroyed before the element tree
};

}  // namespace MKV
