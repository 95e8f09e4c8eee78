#pragma once
// Large Matroska files written by the library's own writer, for the benchmarks and the memory
// test: a video track (key frames), an audio track and a subtitle track, interleaved in time
// order, each frame's bytes a pattern of its track, time and index.

#include <algorithm>
#include <string>
#include <vector>

#include "common/kyv_file_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"

namespace mkvtest {

struct GeneratedFileShape {
    unsigned long long videoFrameBytes = 48 << 10;
    unsigned long long videoPeriod = 40;  // milliseconds between video frames
    unsigned long long audioFrameBytes = 1 << 10;
    unsigned long long audioPeriod = 20;       // 0: no audio track
    unsigned long long subtitlePeriod = 1000;  // 0: no subtitle track
};

struct GeneratedFile {
    unsigned long long bytes = 0;
    unsigned long long frames = 0;
    unsigned long long clusters = 0;
};

// A track of the generated file: its number is its UID too; a period of 0 gives no default
// duration.
inline MKV::_TrackData GeneratedTrack(unsigned long long number, unsigned long long type, const char* codecID,
                                      unsigned long long periodMs) {
    MKV::_TrackData track;
    track.trackNumber = number;
    track.trackUID = number;
    track.trackType = type;
    track.codecID = codecID;
    track.defaultDuration = periodMs * 1000000;
    return track;
}

// Writes frames until the file reaches about targetBytes (or, with targetClusters, until the
// writer has made that many clusters); returns what went in.
inline GeneratedFile WriteGeneratedFile(const std::wstring& path, unsigned long long targetBytes,
                                        const GeneratedFileShape& shape = {},
                                        unsigned long long targetClusters = 0) {
    auto* stream = new KYV::FileByteStream(path, KYV::bytestream::mode_write);
    MKV::MKV_ContainerMultiplexer mux;
    MKV::_SegmentInfo info;
    mux.OpenContainer(*stream, MKV::_EbmlHeader(), info);
    MKV::_TrackData video = GeneratedTrack(1, 1, "V_MS/VFW/FOURCC", shape.videoPeriod);
    video.codecPrivate.assign(40, 0);
    video.codecPrivate[0] = 40;
    video.video.pixelWidth = 320;
    video.video.pixelHeight = 240;
    mux.RegisterTrack(video);
    if (shape.audioPeriod != 0) {
        MKV::_TrackData audio = GeneratedTrack(2, 2, "A_PCM/INT/LIT", shape.audioPeriod);
        audio.audio.samplingFreq = 48000.0;
        audio.audio.channels = 2;
        audio.audio.bitDepth = 16;
        mux.RegisterTrack(audio);
    }
    if (shape.subtitlePeriod != 0) {
        MKV::_TrackData subtitles = GeneratedTrack(3, 17, "S_TEXT/UTF8", 0);  // no default duration
        mux.RegisterTrack(subtitles);
    }
    GeneratedFile out;
    std::vector<unsigned char> bytes;
    auto frame = [&](unsigned long long track, unsigned long long time, unsigned long long size,
                     unsigned long long duration) {
        bytes.resize(size);
        for (unsigned long long i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(track * 31 + time * 7 + i);
        mux.WriteFrame(track, time, duration, true, bytes);
        out.bytes += size;
        ++out.frames;
    };
    // Every period's frames at their times, the tracks in time order (ties: video first).
    unsigned long long video_t = 0, audio_t = 0, subtitle_t = 0;
    for (;;) {
        out.clusters = mux.Segment()->Cues()->CuePointCount();
        if (targetClusters != 0 ? out.clusters >= targetClusters : out.bytes >= targetBytes) break;
        unsigned long long next = video_t;
        if (shape.audioPeriod != 0) next = std::min(next, audio_t);
        if (shape.subtitlePeriod != 0) next = std::min(next, subtitle_t);
        if (next == video_t) {
            frame(1, video_t, shape.videoFrameBytes, shape.videoPeriod);
            video_t += shape.videoPeriod;
        } else if (shape.audioPeriod != 0 && next == audio_t) {
            frame(2, audio_t, shape.audioFrameBytes, shape.audioPeriod);
            audio_t += shape.audioPeriod;
        } else {
            frame(3, subtitle_t, 24, 500);
            subtitle_t += shape.subtitlePeriod;
        }
    }
    mux.CloseContainer();
    KYV::FileByteStream measure(path, KYV::bytestream::mode_read);
    measure.SetPosition(0LL, KYV::kSeekEnd);
    out.bytes = measure.GetPosition();
    out.clusters = mux.Segment()->Cues()->CuePointCount();
    return out;
}

}  // namespace mkvtest
