// Writes the Matroska writer's peer fixtures through the multiplexer: "mkv_writer_fixtures FOLDER"
// writes NAME.mkv and NAME.json for every fixture, the JSON holding what was written: the track
// records, every frame handed to WriteFrame (track, time code, duration, key flag, size, MD5 of
// its bytes, in call order), the frames refused with their message, and the cue points, primary
// track, segment start and first cluster position that the multiplexer kept.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerMultiplexer.h"
#include "support/mkv_tool_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

using mkvtool::Md5Hex;

// splitmix64: the same frames on every run.
class Random {
public:
    explicit Random(unsigned long long seed) : m_state(seed) {}
    unsigned long long Next() {
        unsigned long long z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number from low to high, both included.
    unsigned long long Between(unsigned long long low, unsigned long long high) {
        return low + Next() % (high - low + 1);
    }
    Bytes Fill(size_t size) {
        Bytes bytes(size);
        for (size_t i = 0; i < size; i += 8) {
            unsigned long long word = Next();
            for (size_t k = 0; k < 8 && i + k < size; ++k)
                bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
        }
        return bytes;
    }

private:
    unsigned long long m_state;
};

void PutLE(Bytes& out, unsigned long long value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The fractal track's CodecPrivate as the player writes it: a 40-byte bitmap header whose
// compression is "KYV2" and whose biSize counts the record behind it, then a version-2 record.
Bytes FractalCodecPrivate(unsigned width, unsigned height, const char* fourcc) {
    Bytes out;
    PutLE(out, 40 + 41, 4);
    PutLE(out, width, 4);
    PutLE(out, height, 4);
    PutLE(out, 0, 2);                          // planes
    PutLE(out, fourcc[0] == 'K' ? 0 : 24, 2);  // bit count: the fractal header leaves it 0
    out.insert(out.end(), fourcc, fourcc + 4);
    for (int i = 0; i < 5; ++i) PutLE(out, 0, 4);
    PutLE(out, 2, 4);   // version
    PutLE(out, 24, 4);  // pixel depth
    PutLE(out, 16, 4);  // largest block width
    PutLE(out, 4, 4);   // smallest block width
    out.push_back(1);   // zoom encoded
    PutLE(out, 2, 4);   // zoom scale
    PutLE(out, 1, 4);   // default zoom scale
    PutLE(out, 1, 4);   // coding method
    PutLE(out, 2, 4);   // coded frame format
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    return out;
}

MKV::_TrackData FractalTrack(unsigned long long number, unsigned width, unsigned height, double rate,
                             const char* fourcc = "CSCD") {
    MKV::_TrackData track;
    track.trackNumber = number;
    track.trackUID = number;
    track.trackType = 1;
    track.defaultDuration = static_cast<unsigned long long>(1e9 / rate + 0.5);
    track.codecID = "V_MS/VFW/FOURCC";
    track.codecPrivate = FractalCodecPrivate(width, height, fourcc);
    track.video.frameRate = rate;
    track.video.pixelWidth = width;
    track.video.pixelHeight = height;
    track.video.displayWidth = width;
    track.video.displayHeight = height;
    return track;
}

MKV::_TrackData PcmTrack(unsigned long long number, double rate, unsigned long long channels) {
    MKV::_TrackData track;
    track.trackNumber = number;
    track.trackUID = number;
    track.trackType = 2;
    track.codecID = "A_PCM/INT/LIT";
    track.audio.samplingFreq = rate;
    track.audio.outputSamplingFreq = rate;
    track.audio.channels = channels;
    track.audio.bitDepth = 16;
    return track;
}

using mkvtool::JsonText;

// One fixture: the multiplexer over a new file, and the record of what went into it.
class Fixture {
public:
    // duration: the Info element's Duration in milliseconds.
    Fixture(const std::wstring& folder, const std::string& name, double duration)
        : m_folder(folder), m_name(name) {
        MKV::_SegmentInfo info;
        info.segmentFilename = name + ".mkv";
        info.title = info.segmentFilename;
        info.duration = duration;
        std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".mkv";
        m_mux.OpenContainer(*new KYV::FileByteStream(path, KYV::bytestream::mode_write), MKV::_EbmlHeader(),
                            info);
    }

    void Track(MKV::_TrackData track) { m_mux.RegisterTrack(track); }

    void Frame(unsigned long long track, unsigned long long time, unsigned long long duration, bool key,
               const Bytes& bytes) {
        char line[256];
        try {
            m_mux.WriteFrame(track, time, duration, key, bytes);
        } catch (const KYV::exception& error) {
            std::snprintf(line, sizeof line,
                          "{\"track\": %llu, \"time\": %llu, \"duration\": %llu, \"message\": %s}", track,
                          time, duration, JsonText(error.narrow_message()).c_str());
            m_refused.push_back(line);
            return;
        }
        std::snprintf(line, sizeof line,
                      "{\"track\": %llu, \"time\": %llu, \"duration\": %llu, \"key\": %s, \"size\": %llu, "
                      "\"md5\": \"%s\"}",
                      track, time, duration, key ? "true" : "false",
                      static_cast<unsigned long long>(bytes.size()), Md5Hex(bytes).c_str());
        m_frames.push_back(line);
    }

    void Close() {
        m_mux.CloseContainer();
        MKV::MkvSegment* segment = m_mux.Segment();
        MKV::MkvCues* cues = segment->Cues();
        std::wstring path = m_folder + L"\\" + std::wstring(m_name.begin(), m_name.end()) + L".json";
        FILE* out = _wfopen(path.c_str(), L"w");
        if (out == nullptr) throw std::runtime_error("cannot write " + m_name + ".json");
        std::fprintf(out,
                     "{\"name\": %s, \"primary\": %llu, \"segment_start\": %llu, \"first_cluster\": %llu,\n",
                     JsonText(m_name).c_str(), segment->Tracks()->PrimaryTrack(),
                     m_mux.SegmentStartPosition(), segment->Clusters()->FirstClusterPosition());
        std::vector<std::string> tracks;
        for (unsigned long long i = 0; i < segment->Tracks()->TrackEntryCount(); ++i)
            tracks.push_back(TrackJson(segment->Tracks()->TrackEntry(i)));
        List(out, "tracks", tracks);
        List(out, "refused", m_refused);
        std::vector<std::string> points;
        for (unsigned long long i = 0; i < cues->CuePointCount(); ++i) {
            MKV::MkvCuePoint* point = cues->CuePoint(i);
            MKV::MkvCueTrackPositions* positions = point->CueTrackPositions(0);
            char line[160];
            std::snprintf(line, sizeof line, "{\"time\": %llu, \"track\": %llu, \"position\": %llu}",
                          point->CueTime()->Value(), positions->CueTrack()->Value(),
                          positions->CueClusterPosition()->Value());
            points.push_back(line);
        }
        List(out, "cues", points);
        List(out, "frames", m_frames, true);
        std::fprintf(out, "}\n");
        std::fclose(out);
    }

private:
    // The entry as the multiplexer wrote it (after its display size and frequency defaults).
    static std::string TrackJson(MKV::MkvTrackEntry* entry) {
        std::string hex;
        char two[3];
        for (unsigned char b : entry->CodecPrivate()->Value()) {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        char line[512];
        std::snprintf(
            line, sizeof line,
            "{\"number\": %llu, \"uid\": %llu, \"type\": %llu, \"codec\": %s, \"default_duration\": %llu, "
            "\"codec_private\": \"%s\"",
            entry->TrackNumber()->Value(), entry->TrackUID()->Value(), entry->TrackType()->Value(),
            JsonText(entry->CodecID()->Value()).c_str(), entry->TrackDefaultDuration()->Value(), hex.c_str());
        std::string json = line;
        if (entry->TrackType()->Value() == 1) {
            MKV::MkvTrackVideo* video = entry->TrackVideo();
            std::snprintf(line, sizeof line,
                          ", \"pixel_width\": %llu, \"pixel_height\": %llu, \"display_width\": %llu, "
                          "\"display_height\": %llu",
                          video->VideoPixelWidth()->Value(), video->VideoPixelHeight()->Value(),
                          video->VideoDisplayWidth()->Value(), video->VideoDisplayHeight()->Value());
            json += line;
        } else if (entry->TrackType()->Value() == 2) {
            MKV::MkvTrackAudio* audio = entry->TrackAudio();
            std::snprintf(line, sizeof line,
                          ", \"sampling_frequency\": %.3f, \"channels\": %llu, \"bit_depth\": %llu",
                          audio->AudioSamplingFreq()->Value(), audio->AudioChannels()->Value(),
                          audio->AudioBitDepth()->Value());
            json += line;
        }
        return json + "}";
    }

    static void List(FILE* out, const char* name, const std::vector<std::string>& items, bool last = false) {
        std::fprintf(out, "\"%s\": [", name);
        for (size_t i = 0; i < items.size(); ++i)
            std::fprintf(out, "%s\n  %s", i == 0 ? "" : ",", items[i].c_str());
        std::fprintf(out, "]%s\n", last ? "" : ",");
    }

    std::wstring m_folder;
    std::string m_name;
    MKV::MKV_ContainerMultiplexer m_mux;
    std::vector<std::string> m_frames;
    std::vector<std::string> m_refused;
};

// 1: the one-frame still the player saves.
void Still(const std::wstring& folder) {
    Fixture f(folder, "f1_still", 40.0);
    f.Track(FractalTrack(1, 640, 480, 25.0, "KYV2"));
    f.Frame(1, 0, 40, true, Random(1).Fill(4321));
    f.Close();
}

// 2: 30 s of one video track, a key frame every 25 frames.
void Video30s(const std::wstring& folder) {
    Fixture f(folder, "f2_video30s", 30000.0);
    f.Track(FractalTrack(1, 320, 240, 25.0));
    Random random(2);
    for (unsigned long long i = 0; i < 750; ++i)
        f.Frame(1, i * 40, 40, i % 25 == 0, random.Fill(random.Between(200, 3000)));
    f.Close();
}

// 3: track number 200 (a 2-byte coded number), odd sizes, empty frames and frames past 15 MiB.
void Track200(const std::wstring& folder) {
    Fixture f(folder, "f3_track200", 2400.0);
    f.Track(FractalTrack(200, 176, 144, 25.0));
    Random random(3);
    for (unsigned long long i = 0; i < 60; ++i) {
        size_t size = static_cast<size_t>(random.Between(0, 4999) * 2 + 1);
        if (i == 5 || i == 17) size = 0;
        if (i == 20) size = 0xF00000 + 1;
        if (i == 21) size = 0xF00000;
        if (i == 40) size = 0x1000000 + 3;
        f.Frame(200, i * 40, 40, i % 10 == 0 || i == 21, random.Fill(size));
    }
    f.Close();
}

// 4: audio registered first, then video, interleaved by time: the video track is primary.
void AudioVideo(const std::wstring& folder) {
    Fixture f(folder, "f4_av", 12000.0);
    f.Track(PcmTrack(1, 48000.0, 2));
    f.Track(FractalTrack(2, 320, 240, 25.0));
    Random random(4);
    unsigned long long audio = 0;
    for (unsigned long long v = 0; v < 300; ++v) {
        for (; audio <= v * 40; audio += 20) f.Frame(1, audio, 20, true, random.Fill(3840));
        f.Frame(2, v * 40, 40, v % 12 == 0, random.Fill(random.Between(100, 2000)));
    }
    f.Close();
}

// 5: video registered but for 30 s only audio frames come, then video again.
void NoVideoFor30s(const std::wstring& folder) {
    Fixture f(folder, "f5_novideo", 35000.0);
    f.Track(FractalTrack(1, 320, 240, 25.0));
    f.Track(PcmTrack(2, 8000.0, 1));
    Random random(5);
    auto audioUntil = [&](unsigned long long& t, unsigned long long end) {
        for (; t < end; t += 20) f.Frame(2, t, 20, true, random.Fill(320));
    };
    // Each video frame comes before the audio of its time: when the last key frame of the video is
    // the first queued block, the split falls in the middle of the queue and leaves only audio.
    unsigned long long audio = 0;
    for (unsigned long long v = 0; v < 50; ++v) {  // 2 s of video
        f.Frame(1, v * 40, 40, v % 25 == 0, random.Fill(random.Between(100, 900)));
        audioUntil(audio, v * 40 + 40);
    }
    audioUntil(audio, 32000);  // 30 s of audio only
    for (unsigned long long v = 800; v < 875; ++v) {
        f.Frame(1, v * 40, 40, v % 25 == 0, random.Fill(random.Between(100, 900)));
        audioUntil(audio, v * 40 + 40);
    }
    f.Close();
}

// 6: long durations: every block ends after the split time, so the queue spans more than a
// 16-bit relative time code; one frame of 32767 ms is accepted and one of 32768 refused.
void LongDurations(const std::wstring& folder) {
    Fixture f(folder, "f6_longdur", 121767.0);
    f.Track(FractalTrack(1, 160, 120, 1.0));
    Random random(6);
    for (unsigned long long i = 0; i < 90; ++i) {
        unsigned long long duration = i % 3 == 0 ? 32767 : 20000 + random.Between(0, 12767);
        f.Frame(1, i * 1000, duration, true, random.Fill(random.Between(10, 500)));
        if (i == 45) f.Frame(1, i * 1000 + 500, 32768, false, random.Fill(10));
    }
    f.Close();
}

// 7: closed without any frame.
void Empty(const std::wstring& folder) {
    Fixture f(folder, "f7_empty", 0.0);
    f.Track(FractalTrack(1, 320, 240, 25.0));
    f.Close();
}

// 8: several tracks, random sizes, durations, key flags and time steps from a fixed seed.
void Randomized(const std::wstring& folder) {
    struct Planned {
        unsigned long long track, time, duration;
        bool key;
        size_t size;
    };
    Random random(20240601);
    const unsigned long long tracks[] = {1, 2, 130};
    std::vector<Planned> plan;
    std::vector<unsigned long long> tracksAtTime;  // a track has one frame per time code
    unsigned long long time = 0;
    double end = 0.0;
    for (int i = 0; i < 2500; ++i) {
        unsigned long long track = tracks[random.Between(0, 2)];
        bool taken = std::find(tracksAtTime.begin(), tracksAtTime.end(), track) != tracksAtTime.end();
        if (taken || random.Between(0, 3) != 0) {
            time += random.Between(1, 120);
            tracksAtTime.clear();
        }
        tracksAtTime.push_back(track);
        size_t size = static_cast<size_t>(random.Between(0, 30000));
        if (track == 2) size &= ~static_cast<size_t>(3);  // whole 16-bit stereo samples
        unsigned long long duration = random.Between(0, 6000);
        plan.push_back({track, time, duration, track == 2 || random.Between(0, 3) == 0, size});
        end = std::max(end, static_cast<double>(time + duration));
    }
    Fixture f(folder, "f8_random", end);
    f.Track(PcmTrack(2, 44100.0, 2));
    f.Track(FractalTrack(1, 320, 240, 30.0));
    f.Track(FractalTrack(130, 64, 48, 10.0));
    for (const Planned& frame : plan)
        f.Frame(frame.track, frame.time, frame.duration, frame.key, random.Fill(frame.size));
    f.Close();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkv_writer_fixtures FOLDER\n");
        return 2;
    }
    std::wstring folder = argv[1];
    try {
        Still(folder);
        Video30s(folder);
        Track200(folder);
        AudioVideo(folder);
        NoVideoFor30s(folder);
        LongDurations(folder);
        Empty(folder);
        Randomized(folder);
    } catch (const KYV::exception& error) {
        std::fprintf(stderr, "%ls\n", error.describe().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
