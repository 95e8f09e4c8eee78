// Pulls every track of Matroska files to its end through the reader's per-track pull and prints
// what it got, one JSON document per file, for the host-side comparisons with ffprobe, ffmpeg
// and mkvinfo:
//     mkv_frames [--read-ahead] [--interleaved] [--seeks] [--time-seeks T1,T2...] FILE...
// Opening is the demuxer's: the file on a plain file stream (or behind the read-ahead stream),
// partial reads allowed, the pre-parse, then every track sought to time 0. Each track is then
// pulled to its end after a seek to 0 of its own (--interleaved: the tracks in turn, one frame
// each, which exercises the other tracks' buffers, deferral and re-reads).
//
// Printed: the segment start, the first cluster's position, the track records, the flat cue
// list, then one line per frame (track, index, time code, duration, key flag, size, MD5 of the
// bytes, the cluster's position in the segment), a track's error when its pull failed, with
// --seeks for every cue: the track sought to the cue's time and the first frame it gives; with
// --time-seeks each track sought to each time in turn and the frames of every track pulled
// after it, the sought track's first and last (SeekByTimes); last
// the error that ended the opening, the seconds and the heap's peak. Exit code 0 also for
// damaged files.

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_time.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "support/mkv_heap_count.h"
#include "mkv/mkvdump/mkvdump_arguments.h"
#include "mkv/mkvdump/mkvdump_json.h"
#include "support/mkv_tool_support.h"

namespace {

using mkvtool::AddCues;
using mkvtool::ErrorText;
using mkvtool::JsonText;
using mkvtool::List;
using mkvtool::Number;
using mkvtool::Real;

struct Options : mkvdump::PullOptions {
    std::vector<unsigned long long> seekTimes;  // --time-seeks
};

// Frames of each track pulled after a seek by time.
constexpr unsigned long long kFramesAfterSeek = 8;

// The track as the media layer would get it, in the shape of the writer's fixture records.
std::string TrackJson(MKV::MkvTrackEntry* entry) {
    MKV::_TrackData t = entry->GetTrackData();
    std::string json = "{\"number\": " + Number(t.trackNumber) + ", \"uid\": " + Number(t.trackUID) +
                       ", \"type\": " + Number(t.trackType) + ", \"codec\": " + JsonText(t.codecID) +
                       ", \"codec_private\": " + mkvtool::JsonHex(t.codecPrivate) +
                       ", \"default_duration\": " +
                       std::to_string(t.defaultDuration == MKV::UNKNOWN_VALUE ? 0 : t.defaultDuration) +
                       ", \"language\": " + JsonText(t.language) + ", \"name\": " + JsonText(t.name) +
                       ", \"header_stripping\": " + mkvtool::JsonHex(entry->HeaderStrippingData()) +
                       ", \"unsupported\": " + JsonText(entry->UnsupportedContentEncoding());
    json += ", \"pixel_width\": " + Number(t.video.pixelWidth) +
            ", \"pixel_height\": " + Number(t.video.pixelHeight) +
            ", \"display_width\": " + Number(t.video.displayWidth) +
            ", \"display_height\": " + Number(t.video.displayHeight);
    json += ", \"sampling_frequency\": " + Real(t.audio.samplingFreq) +
            ", \"output_sampling_frequency\": " + Real(t.audio.outputSamplingFreq) +
            ", \"channels\": " + Number(t.audio.channels) + ", \"bit_depth\": " + Number(t.audio.bitDepth);
    return json + "}";
}

class File {
public:
    File(const std::wstring& path, const Options& options) {
        KYV::IByteStream* stream = new KYV::FileByteStream(path, KYV::bytestream::mode_read);
        if (options.readAhead) stream = new KYV::BufferedByteStream(stream);
        stream->SetPartialReadPolicy(true);
        m_reader.Open(stream);
        m_parser = std::make_unique<MKV::ContainerParser>(&m_reader);
    }

    MKV::ContainerParser* parser() { return m_parser.get(); }
    MKV::MkvTracks* Tracks() { return m_parser->Segment()->Tracks(); }

    // Seeks the track at index; returns the adjusted time and the cluster position.
    std::pair<unsigned long long, unsigned long long> Seek(unsigned long long index,
                                                           unsigned long long time) {
        unsigned long long cluster = 0;
        m_parser->Segment()->Cues()->Seek(m_parser.get(), index, time, cluster);
        return {time, cluster};
    }

    // The track's next frame as a JSON line; empty at its end.
    std::string Pull(unsigned long long index, unsigned long long frameIndex) {
        MKV::MkvTrackEntry* entry = Tracks()->TrackEntry(index);
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0;
        unsigned long long duration = 0;
        bool key = false;
        unsigned long long cluster = 0;
        if (entry->GetNextSample(m_parser.get(), &data, time, duration, key, cluster)) return {};
        std::string md5 = mkvtool::Md5Hex(data->data(), static_cast<size_t>(data->size()));
        std::string line =
            "{\"track\": " + Number(entry->TrackNumber()->Value()) +
            ", \"index\": " + std::to_string(frameIndex) + ", \"time\": " + std::to_string(time) +
            ", \"duration\": " + std::to_string(duration) + ", \"key\": " + (key ? "true" : "false") +
            ", \"size\": " + std::to_string(data->size()) + ", \"md5\": \"" + md5 +
            "\", \"cluster\": " + Number(cluster) + "}";
        data->clear();
        delete data;
        return line;
    }

private:
    MKV::ContainerReader m_reader;
    std::unique_ptr<MKV::ContainerParser> m_parser;
};

// Pulls the tracks, each to its end or its error; appends frames and errors.
void PullTracks(File& file, const Options& options, std::vector<std::string>& frames,
                std::vector<std::string>& errors) {
    const unsigned long long count = file.Tracks()->TrackEntryCount();
    std::vector<unsigned long long> next(count, 0);
    std::vector<bool> done(count, false);
    auto step = [&](unsigned long long index) {
        try {
            std::string line = file.Pull(index, next[index]);
            if (line.empty()) {
                done[index] = true;
                return;
            }
            frames.push_back(line);
            ++next[index];
        } catch (const KYV::exception& e) {
            errors.push_back("{\"track\": " + Number(file.Tracks()->TrackNumber(index)) +
                             ", \"error\": " + ErrorText(e) + "}");
            done[index] = true;
        }
    };
    if (options.interleaved) {
        for (bool any = true; any;) {
            any = false;
            for (unsigned long long index = 0; index < count; ++index) {
                if (done[index]) continue;
                step(index);
                any = true;
            }
        }
        return;
    }
    for (unsigned long long index = 0; index < count; ++index) {
        file.Seek(index, 0);
        while (!done[index]) step(index);
    }
}

// For every cue, the cue's track sought to the cue's time and the first frame it gives.
void SeekCues(File& file, std::vector<std::string>& seeks) {
    MKV::MkvCues* cues = file.parser()->Segment()->Cues();
    for (unsigned long long i = 0; i < cues->CueDataCount(); ++i) {
        MKV::_MkvCueData cue = cues->CueData(i);
        unsigned long long index = file.Tracks()->TrackIndex(cue.cueTrack);
        if (index >= file.Tracks()->TrackEntryCount()) continue;
        std::string line = "{\"cue\": " + std::to_string(i) + ", \"track\": " + Number(cue.cueTrack) +
                           ", \"time\": " + std::to_string(cue.cueTime);
        try {
            auto [time, cluster] = file.Seek(index, cue.cueTime);
            std::string frame = file.Pull(index, 0);
            line += ", \"sought\": " + std::to_string(time) + ", \"cluster\": " + Number(cluster) +
                    ", \"frame\": " + (frame.empty() ? "null" : frame);
        } catch (const KYV::exception& e) {
            line += ", \"error\": " + ErrorText(e);
        }
        seeks.push_back(line + "}");
    }
}

// For every track S, twice (S pulled first, then last): a few frames of every track, then for
// each time in turn S sought to it and kFramesAfterSeek frames of every track pulled, S's first or
// last. The first time lies ahead of what was read (a forward seek), a later smaller one behind.
void SeekByTimes(File& file, const std::vector<unsigned long long>& times, std::vector<std::string>& out) {
    const unsigned long long count = file.Tracks()->TrackEntryCount();
    for (unsigned long long sought = 0; sought < count; ++sought) {
        for (bool soughtFirst : {true, false}) {
            std::vector<unsigned long long> order;
            if (soughtFirst) order.push_back(sought);
            for (unsigned long long index = 0; index < count; ++index)
                if (index != sought) order.push_back(index);
            if (!soughtFirst) order.push_back(sought);
            std::string line;
            try {
                file.Seek(sought, 0);
                for (unsigned long long index : order)
                    for (int i = 0; i < 3; ++i) file.Pull(index, 0);
                for (unsigned long long time : times) {
                    auto [adjusted, cluster] = file.Seek(sought, time);
                    line = "{\"track\": " + Number(file.Tracks()->TrackNumber(sought)) +
                           ", \"first\": " + (soughtFirst ? "true" : "false") +
                           ", \"asked\": " + std::to_string(time) + ", \"sought\": " + std::to_string(adjusted) +
                           ", \"cluster\": " + Number(cluster) + ", \"frames\": [";
                    bool any = false;
                    for (unsigned long long index : order) {
                        for (unsigned long long i = 0; i < kFramesAfterSeek; ++i) {
                            std::string frame = file.Pull(index, i);
                            if (frame.empty()) break;
                            line += (any ? ",\n" : "\n") + frame;
                            any = true;
                        }
                    }
                    out.push_back(line + "]}");
                }
            } catch (const KYV::exception& e) {
                out.push_back("{\"track\": " + Number(file.Tracks()->TrackNumber(sought)) +
                              ", \"error\": " + ErrorText(e) + "}");
            }
        }
    }
}

void Print(const std::wstring& path, const Options& options) {
    long long heapStart = mkvtool::StartHeapPeak();
    KYV::stopwatch watch;
    std::string error = "null";
    std::vector<std::string> tracks, cues, frames, errors, seeks, timeSeeks;
    unsigned long long segmentStart = 0;
    unsigned long long firstCluster = MKV::UNKNOWN_VALUE;
    {
        File file(path, options);
        try {
            file.parser()->Parse();
            // As the demuxer opens a file: every track at its start.
            for (unsigned long long i = 0; i < file.Tracks()->TrackEntryCount(); ++i) file.Seek(i, 0);
            MKV::MkvSegment* segment = file.parser()->Segment();
            segmentStart = file.parser()->SegmentStartPosition();
            firstCluster = segment->SeekHeader()->ClustersStartLocationsContainer()->FirstLocation();
            for (unsigned long long i = 0; i < file.Tracks()->TrackEntryCount(); ++i)
                tracks.push_back(TrackJson(file.Tracks()->TrackEntry(i)));
            AddCues(segment->Cues(), cues);
            PullTracks(file, options, frames, errors);
            if (options.seeks) SeekCues(file, seeks);
            if (!options.seekTimes.empty()) SeekByTimes(file, options.seekTimes, timeSeeks);
        } catch (const KYV::exception& e) {
            error = ErrorText(e);
        }
    }
    std::string out = "{\"segment_start\": " + std::to_string(segmentStart) +
                      ", \"first_cluster\": " + Number(firstCluster) + ", \"mode\": \"" +
                      (options.interleaved ? "interleaved" : "tracks") + "\", \"stream\": \"" +
                      (options.readAhead ? "read-ahead" : "file") + "\"";
    List(out, "tracks", tracks);
    List(out, "cues", cues);
    List(out, "frames", frames);
    List(out, "track_errors", errors);
    List(out, "seeks", seeks);
    List(out, "time_seeks", timeSeeks);
    out += ",\n\"error\": " + error + ", \"seconds\": " + Real(watch.elapsed()) +
           ", \"heap_peak\": " + std::to_string(mkvtool::PeakSince(heapStart)) + "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    // --time-seeks T1,T2...: the times sought, in milliseconds.
    auto timeSeeks = [&](const std::wstring& arg, int& i) {
        if (arg != L"--time-seeks" || i + 1 >= argc) return false;
        for (const wchar_t* at = argv[++i]; *at != 0;) {
            wchar_t* end = nullptr;
            options.seekTimes.push_back(std::wcstoull(at, &end, 10));
            at = *end == L',' ? end + 1 : end;
            if (end == at && *end != 0) break;
        }
        return true;
    };
    const std::vector<std::wstring> files = mkvdump::PullArguments(
        argc, argv, options, "mkv_frames [--read-ahead] [--interleaved] [--seeks] [--time-seeks T1,T2...] FILE...",
        timeSeeks);
    if (files.empty()) return 2;
    return mkvdump::PrintEach(files, [&](const std::wstring& path) { Print(path, options); });
}
