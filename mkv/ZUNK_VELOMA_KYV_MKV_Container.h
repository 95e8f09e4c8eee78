#pragma once
// The Matroska library's reading front, the demuxer: it opens one file on a byte stream,
// pre-parses it, describes the segment and its tracks, and hands out each track's frames one at a
// time in that track's order, seeking by time through the cues. Tracks are named by their
// Matroska track number (GetTrackDescription alone takes an index in file order).
//
// Frame time stamps and seek times are the file's timecode ticks, never rescaled: one tick is a
// millisecond under the default timecode scale, which is how callers take them. Only the segment
// duration is converted through the timecode scale.
//
// Ownership: the demuxer owns the byte stream from construction on and deletes it when it is
// destroyed, also when its construction fails. The frame buffers GetNextSample hands out are the
// caller's; a caller done with one may hand it back through ReleaseSample, which lets later frames
// reuse its memory instead of a fresh allocation each. One thread at a time, except that
// ReleaseSample may come from any thread, also while another pulls.

#include <map>

#include "common/kyv_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"
#include "statistics/core/CoreStatistics.h"

namespace MKV {

class ContainerParser;

class ZUNK_VELOMA_KYV_MKV_IContainer {
public:
    ZUNK_VELOMA_KYV_MKV_IContainer() = default;
    virtual ~ZUNK_VELOMA_KYV_MKV_IContainer() = default;
    ZUNK_VELOMA_KYV_MKV_IContainer(const ZUNK_VELOMA_KYV_MKV_IContainer&) = delete;
    ZUNK_VELOMA_KYV_MKV_IContainer& operator=(const ZUNK_VELOMA_KYV_MKV_IContainer&) = delete;

    virtual void OpenContainer() = 0;
    virtual void CloseContainer() = 0;
    // The segment's duration in milliseconds, set and returned.
    virtual unsigned long long GetSegmentDuration(unsigned long long& duration) = 0;
    // The number of track entries, set and returned.
    virtual unsigned long long GetNumberOfTracks(unsigned long long& count) = 0;
    // The record of the track at index, in file order.
    virtual _TrackData GetTrackDescription(unsigned long long index) = 0;
    // The Segment's TimecodeScale and TimecodeScaleDenominator (a tick is scale / denominator
    // seconds), as the file gives them; a container without them leaves both untouched.
    virtual void GetTimecodeScale(unsigned long long& /*scale*/, unsigned long long& /*denominator*/) {}
    // Positions the track with that number at the time (ticks) through the cues.
    virtual void Seek(unsigned long long time, unsigned long long trackNumber) = 0;
    // The time (ticks) of the track's last frame in the file, for a file that gives no duration;
    // false when the container cannot tell.
    virtual bool GetLastFrameTime(unsigned long long /*trackNumber*/, unsigned long long& /*time*/) {
        return false;
    }
    // The next frame of the track with that number: the data (now the caller's), its time stamp
    // in ticks, its duration in milliseconds and its key flag; false. True at the track's end,
    // with nothing handed out.
    virtual bool GetNextSample(unsigned long long trackNumber, MkvBlockDataVector** data,
                               unsigned long long& time, unsigned long long& duration, bool& keyFrame) = 0;
    virtual void OpenContainer(KYV::IByteStream* stream) = 0;
    // Hands back a frame buffer that GetNextSample gave out (object and bytes); the caller uses
    // it no more. A container may fill it with a later frame; this one frees it. Null is ignored.
    virtual void ReleaseSample(MkvBlockDataVector* data) {
        if (data == nullptr) return;
        data->clear();
        delete data;
    }
    // Every track to the time.
    virtual void Seek(unsigned long long time) = 0;
    // Every track to its start.
    virtual void Seek() = 0;
};

// Where one track reads: the time last asked for (as the cues adjusted it) and the position of
// its current cluster, relative to the Segment's payload.
struct PlayPosition {
    unsigned long long time = 0;
    unsigned long long clusterKey = 0;
};

class ZUNK_VELOMA_KYV_MKV_Container : public ZUNK_VELOMA_KYV_MKV_IContainer {
public:
    // Registers the statistics 46 to 53, opens and pre-parses the file and seeks every track to
    // its start. A failure removes what was registered and deletes the stream before it leaves.
    explicit ZUNK_VELOMA_KYV_MKV_Container(KYV::IByteStream* stream);
    ~ZUNK_VELOMA_KYV_MKV_Container() override;

    void OpenContainer() override {}
    void CloseContainer() override { m_opened = false; }
    unsigned long long GetSegmentDuration(unsigned long long& duration) override;
    unsigned long long GetNumberOfTracks(unsigned long long& count) override;
    _TrackData GetTrackDescription(unsigned long long index) override;
    void GetTimecodeScale(unsigned long long& scale, unsigned long long& denominator) override;
    void Seek(unsigned long long time, unsigned long long trackNumber) override;
    // Read forward from the cluster of the track's last cue, or with the parser's cluster walk
    // (kept for later seeks) when it has none; the reader's work, so the budget bounds it.
    bool GetLastFrameTime(unsigned long long trackNumber, unsigned long long& time) override;
    bool GetNextSample(unsigned long long trackNumber, MkvBlockDataVector** data, unsigned long long& time,
                       unsigned long long& duration, bool& keyFrame) override;
    void OpenContainer(KYV::IByteStream* stream) override;
    // Keeps the buffer for a later frame (a few are kept, the rest freed).
    void ReleaseSample(MkvBlockDataVector* data) override { m_reader.RecycleFrame(data); }
    void Seek(unsigned long long time) override;
    void Seek() override { Seek(0ULL); }

    // For diagnostics (the dump program, tests): the element tree and the tracks' positions.
    ContainerParser* Parser() { return m_parser; }
    const std::map<unsigned long long, PlayPosition>& PlayPositions() const { return m_playPositions; }

private:
    // The index of the first track entry carrying the number; std::out_of_range when none does.
    unsigned long long CheckedTrackIndex(unsigned long long trackNumber);
    void RemoveStatistics(size_t count) noexcept;

    KYV::StatDefinition m_videoChannelTime;
    KYV::StatDefinition m_videoFetchTime;
    KYV::StatDefinition m_videoReadTime;
    KYV::StatDefinition m_videoSeekTime;
    KYV::StatDefinition m_audioChannelTime;
    KYV::StatDefinition m_audioFetchTime;
    KYV::StatDefinition m_audioReadTime;
    KYV::StatDefinition m_audioSeekTime;
    bool m_opened = false;
    ContainerReader m_reader;
    ContainerParser* m_parser = nullptr;
    std::map<unsigned long long, PlayPosition> m_playPositions;
};

}  // namespace MKV
