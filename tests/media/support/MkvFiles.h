// Matroska files for the media tests, written in memory: through the container writer (one
// stream, frames 40 ms apart) or track by track through the multiplexer with any track record and
// timecode scale.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "media/MKVContainerWriter.h"
#include "media/VideoMediaStream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "support/MediaTestSupport.h"
#include "tests/mkv/support/mkv_written_file.h"

namespace mediatest::mkvfiles {

using namespace KYV;
using mkvtest::SinkStream;

inline Time Ms(unsigned long long ms) { return Time(static_cast<uint64_t>(ms * 1000000ULL)); }

struct Frame {
    unsigned long long time;  // milliseconds when written by the container writer, ticks otherwise
    bool key;
    Bytes bytes;
};

inline Bytes FrameBytes(size_t size, unsigned char seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
    return bytes;
}

// A file written by the container writer: one stream, the frames 40 ms apart.
inline Bytes WriteWithContainerWriter(VELOMAVideoMediaStream stream, const std::vector<Frame>& frames) {
    Bytes sink;
    MKVContainerWriter writer(new SinkStream(sink), Ms(frames.size() * 40));
    IMediaStream& kept = writer.AddStream(stream);
    for (const Frame& frame : frames) {
        Bytes data = frame.bytes;
        BaseMediaSample sample(Ms(frame.time), Ms(40), 1, frame.key, static_cast<unsigned int>(data.size()),
                               data.data(), kCopyModeBorrowed);
        writer.SetNextSample(kept, sample);
    }
    writer.Close();
    return sink;
}

struct TrackFrames {
    MKV::_TrackData track;
    std::vector<Frame> frames;
};

// A file written through the multiplexer with the records as given, every frame a cluster of its
// own (so that every frame of the first track has a cue), times in ticks of the scale. The
// Tracks element goes out with the first frame: a file without frames has no tracks.
inline Bytes WriteTracks(std::vector<TrackFrames> tracks, double durationTicks,
                         unsigned long long timecodeScale = 1000000) {
    Bytes sink;
    MKV::MKV_ContainerMultiplexer mux;
    MKV::_EbmlHeader header;
    MKV::_SegmentInfo info;
    info.timecodeScale = timecodeScale;
    info.duration = durationTicks;
    mux.OpenContainer(*new SinkStream(sink), header, info);
    mux.Segment()->MaxClusterSizeWrite() = 1;
    for (TrackFrames& t : tracks) mux.RegisterTrack(t.track);
    size_t most = 0;
    for (const TrackFrames& t : tracks) most = std::max(most, t.frames.size());
    for (size_t i = 0; i < most; ++i)
        for (const TrackFrames& t : tracks)
            if (i < t.frames.size())
                mux.WriteFrame(t.track.trackNumber, t.frames[i].time, 40, t.frames[i].key, t.frames[i].bytes);
    mux.CloseContainer();
    return sink;
}

inline MKV::_TrackData Track(unsigned long long number, unsigned long long type, const std::string& codecID,
                             Bytes codecPrivate = {}, unsigned long long defaultDuration = 40000000) {
    MKV::_TrackData track;
    track.trackNumber = number;
    track.trackUID = number;
    track.trackType = type;
    track.codecID = codecID;
    track.codecPrivate = std::move(codecPrivate);
    track.defaultDuration = defaultDuration;
    if (type == 1) {
        track.video.pixelWidth = 320;
        track.video.pixelHeight = 240;
        track.video.displayWidth = 320;
        track.video.displayHeight = 240;
    }
    return track;
}

inline Bytes BitmapHeader(uint32_t fourCC, const Bytes& record = {}) {
    Bytes bytes(40, 0);
    bytes[0] = static_cast<unsigned char>(40 + record.size());
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<unsigned char>(fourCC >> (8 * i));
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

}  // namespace mediatest::mkvfiles
