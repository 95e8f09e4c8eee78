// The Matroska container reader: a Matroska file, opened through the Matroska library's demuxer,
// as a container of media streams. A fractal video track ("V_MS/VFW/FOURCC" with the compression
// code "KYV2") becomes a fractal video stream, other bitmap-header and AVC video tracks plain video
// streams, audio tracks audio streams with a WAVE format block, subtitle tracks subtitle streams;
// other tracks give no stream. A stream's identifier is its track number.
//
// A file without a duration counts a video stream's frames up to its last frame in the file, which
// the demuxer finds from the last cue's cluster on, or by its walk over the clusters' headers.
//
// Times: the demuxer counts frame times and seek times in the file's timecode ticks; the reader
// converts them through the segment's TimecodeScale, so streams always count milliseconds.
//
// A video stream's first sample, at the start and after every SetPosition, is a key frame: the
// frames in front of the first key frame decode from nothing and are passed over, and counted.
// When no key frame comes before the stream's end, those frames are handed out after all, as they
// stand (no key frames), so that a stream whose only key frame is damaged is no empty stream.
// A read that fails was cut short when the file ends before the bytes its Segment claims, and met
// damage otherwise; the per-stream readers it hands out tell both.
// An AVC track whose configuration record gives no usable unit-length size is refused alone: its
// stream is listed and its samples fail with the record's error.
//
// Ownership: the reader owns the demuxer (which owns the byte stream), every stream it lists and
// every per-stream reader it hands out. Samples belong to the caller.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "common/kyv_bytestream.h"
#include "media/MediaContainer.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"

namespace MKV {
class ZUNK_VELOMA_KYV_MKV_IContainer;
}

namespace KYV {

class MKVContainerReader : public IMediaContainerReader, public IContainerMediaStreamReader {
public:
    // Only the first byte stream of the list is used: the demuxer takes it over at once, also when
    // the construction fails. The other entries are neither read nor taken.
    explicit MKVContainerReader(std::vector<IByteStream*> byteStreams);
    // Over a demuxer already made (taken over, also when the construction fails); the timecode
    // scale is read from it when it is the library's own demuxer, else ticks are milliseconds.
    explicit MKVContainerReader(std::unique_ptr<MKV::ZUNK_VELOMA_KYV_MKV_IContainer> demuxer);
    ~MKVContainerReader() override;
    MKVContainerReader(const MKVContainerReader&) = delete;
    MKVContainerReader& operator=(const MKVContainerReader&) = delete;

    // The container factory's maker: takes the first entry (set to null before the reader is
    // made, so it is never deleted twice); the factory deletes the rest.
    static IMediaContainerReader* Create(std::vector<IByteStream*>& byteStreams);

    // Every track of the file, including those that became no stream.
    unsigned int GetNumberOfMediaStreams() override;
    MediaStreamCollection& GetStreams() override { return m_streams; }
    bool IsStillImage() override { return m_streams.HoldsStillImage(); }
    // A new adapter bound to this reader and the stream; the reader keeps and deletes it.
    IMediaStreamReader* GetMediaStreamReader(IMediaStream& stream) override;

    // The stream's next frame as a new sample that adopts the frame's bytes; null at the end.
    IMediaSample* GetNextSample(IMediaStream& stream) override;
    // The next sample is the one the demuxer's cues give for the time.
    void SetPosition(IMediaStream& stream, Time time) override;

    static bool IsH264VideoStream(const IMediaStream& stream);
    // Replaces a frame of length-prefixed H.264 units by its start-code form, the stream's
    // parameter sets in front for the first frame of the stream and the first after each
    // SetPosition. The old bytes are freed once the new ones are made; a damaged frame is refused
    // with data_exception and the old bytes stay the caller's.
    void DoH264VideoStreamSpecialTreat(const IMediaStream& stream, unsigned char** data,
                                       unsigned long long* size);

    // The stream of one track for a segment of that duration (a new stream the caller deletes), or
    // null for a track that gives none.
    static IMediaStream* MakeStream(const MKV::_TrackData& track, double durationSeconds);

    // The frames of the stream passed over in front of a key frame, since the reader was made.
    unsigned long long FramesPassedOverBeforeKeyFrame(const IMediaStream& stream) const;
    // After a read failed: whether the file ends before the bytes its Segment says it holds (a
    // file cut short), not in damaged bytes within them.
    bool FailureReachedEndOfBytes() const;
    // Whether the demuxer passed over damage since the stream's last sample or positioning.
    bool EndFollowsDamage(const IMediaStream& stream) const;

    // Timecode ticks of this file to whole milliseconds (rounded) and back.
    unsigned long long TicksToMilliseconds(unsigned long long ticks) const;
    unsigned long long MillisecondsToTicks(unsigned long long milliseconds) const;

private:
    void Build();
    void InitMediaStreams();
    // For a file without a duration: the stream's count from its last frame in the file.
    void CountFromLastFrame(IMediaStream& stream);
    // Whether the Segment's size, given, reaches past the file's end.
    bool SegmentRunsPastFile() const;
    void Release() noexcept;

    std::unique_ptr<MKV::ZUNK_VELOMA_KYV_MKV_IContainer> m_demuxer;
    MediaStreamCollection m_streams;  // owned
    HandedOutAdapters<IMediaStreamReader> m_readers;
    // A tick is m_scaleNumerator / m_scaleDenominator seconds.
    unsigned long long m_scaleNumerator = 1000000;
    unsigned long long m_scaleDenominator = 1000000000;
    // H.264 streams whose next frame carries the parameter sets.
    std::set<uint32_t> m_parameterSetsDue;
    // The size of the unit lengths in each H.264 stream's frames, from its configuration record;
    // an H.264 stream without one is refused.
    std::map<uint32_t, unsigned> m_unitLengthSizes;
    // The video streams, those whose next sample must be a key frame, and how many frames each
    // passed over.
    std::set<uint32_t> m_videoStreams;
    std::set<uint32_t> m_keyFrameDue;
    std::map<uint32_t, unsigned long long> m_passedOver;
    // Where each stream was last positioned, in milliseconds (0 before any positioning).
    std::map<uint32_t, unsigned long long> m_positionedAt;
    void HandOutFramesWithoutKeyFrame(IMediaStream& stream, unsigned long long passed);
    // The demuxer's count of damage passed over as each stream last handed out a sample or was
    // positioned.
    std::map<uint32_t, unsigned long long> m_damageSeen;
    unsigned long long DamagePassedOver() const;
};

}  // namespace KYV
