// Writes the Matroska container writer's peer fixtures: "mkv_container_writer_fixtures FOLDER"
// writes NAME.mkv through KYV::MKVContainerWriter and NAME.json with what was handed over: the track
// records (as MakeVideoTrackData gives them), every sample (track, time code and duration in whole
// milliseconds, key flag, bytes in hex), and the narrowed file name that the title must carry.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "devkit/media/ZerovurStream.h"
#include "media/MKVContainerWriter.h"
#include "tests/media/support/ToolArguments.h"

using namespace KYV;
using namespace KYV::devkit;

namespace {

using Bytes = std::vector<unsigned char>;

// Each byte becomes two lowercase digits, high half first, so 0x5A gives "5a" and an empty vector
// gives an empty string.
std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '_');
    return narrow;
}

// Puts a backslash before backslashes and double quotes, enough for a Windows path in a JSON
// string: C:\out becomes C:\\out. Control characters pass through unchanged.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Owns one stream and its samples. Write looks only at the next unwritten sample of each track, so
// the samples must be stored in ascending time order.
struct Track {
    std::unique_ptr<VideoMediaStream> stream;
    std::vector<std::unique_ptr<BaseMediaSample>> samples;
};

// Collects tracks in memory through Pattern and Raw, then Write merges them into one file. The
// order of those calls is the order in which the tracks are added to the writer, and it also
// decides which track goes first at equal times.
class Fixture {
public:
    Fixture(const std::wstring& folder, const std::wstring& name, double durationMs)
        : m_path(folder + L"\\" + name + L".mkv"),
          m_json(folder + L"\\" + name + L".json"),
          m_durationMs(durationMs) {}

    // A pattern stream of the options under the identifier, its samples at their times.
    void Pattern(uint32_t id, ZerovurStreamOptions options, unsigned int cropTop = 0,
                 unsigned int cropLeft = 0) {
        // The options are a copy, so forcing the content here leaves the caller's object as it
        // was.
        options.content = ZerovurContent::TestPattern;
        ZerovurStreamGenerator generator(options);
        Track track;
        std::unique_ptr<VELOMAVideoMediaStream> stream = generator.MakeStream();
        stream->SetId(id);
        stream->SetPixelCropTop(cropTop);
        stream->SetPixelCropLeft(cropLeft);
        track.stream = std::move(stream);
        // The generator yields the encoded frames until it is done; the rate is passed along
        // because the sample's times come from it.
        while (!generator.Done())
            track.samples.emplace_back(MakeZerovurSample(generator.Next(), options.rate));
        m_tracks.push_back(std::move(track));
    }

    // A raw RGB stream (subtype 1 or 2) of frames of pattern bytes.
    void Raw(uint32_t id, MediaStreamSubtype subtype, unsigned int frames) {
        Track track;
        // A frame is 32 * 16 * 3 = 1536 bytes for RGB24 and 2048 for the other subtype.
        const unsigned int width = 32, height = 16, depth = subtype == kSubtypeRGB24 ? 3 : 4;
        // The rate of 10 frames a second has to agree with the 100 ms steps given to the samples
        // below. The empty byte vector is the codec private data.
        track.stream = std::make_unique<VideoMediaStream>(id, subtype, frames, Ratio<unsigned int>(10, 1),
                                                          width, height, width, height, 0, 0, 1, 1,
                                                          kVideoInterlaceModeProgressive, Bytes{}, 0);
        for (unsigned int i = 0; i < frames; ++i) {
            Bytes bytes(width * height * depth);
            // The value wraps at 256 and depends on position, frame and identifier, so mixed-up
            // frames or tracks show in the bytes. Frame 1 of track 2 starts 15, 22, 29.
            for (size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<unsigned char>(k * 7 + i * 13 + id);
            // Times are in nanoseconds: frame 3 starts at 300,000,000, which is 300 ms. The sample
            // needs its own copy of the data, because the local buffer is gone at the end of each
            // turn. Sample numbers start at 1, and every frame is a key frame.
            track.samples.emplace_back(new BaseMediaSample(Time(100000000ULL * i), Time(100000000ULL), i + 1,
                                                           true, static_cast<unsigned int>(bytes.size()),
                                                           bytes.data(), kCopyModeCopied));
        }
        m_tracks.push_back(std::move(track));
    }

    // Writes the file (samples of all tracks in time order, the first track first at equal
    // times) and its record.
    void Write() {
        Time duration;
        duration.SetTotalMilliseconds(m_durationMs);
        MKVContainerWriter writer(new FileByteStream(m_path, bytestream::mode_write), duration);
        std::vector<IMediaStream*> added;
        // Index i means the same track in added, next and m_tracks. Samples must be handed over
        // with the stream that AddStream returned, so that one is kept here.
        for (Track& t : m_tracks) added.push_back(&writer.AddStream(*t.stream));
        std::vector<size_t> next(m_tracks.size(), 0);
        std::string frames;
        for (;;) {
            // The track count serves as "nothing picked yet"; if it is still there after the scan,
            // all samples have been written.
            size_t pick = m_tracks.size();
            // The comparison is strict, so a later track wins only with an earlier time. In
            // two_tracks the order starts 0 (track 2), 0 (track 9), 40, 80, 100 (track 9), 120.
            for (size_t i = 0; i < m_tracks.size(); ++i)
                if (next[i] < m_tracks[i].samples.size() &&
                    (pick == m_tracks.size() || m_tracks[i].samples[next[i]]->GetTimeStamp() <
                                                    m_tracks[pick].samples[next[pick]]->GetTimeStamp()))
                    pick = i;
            if (pick == m_tracks.size()) break;
            BaseMediaSample& sample = *m_tracks[pick].samples[next[pick]++];
            writer.SetNextSample(*added[pick], sample);
            const Bytes bytes(sample.GetData(), sample.GetData() + sample.GetDataSize());
            // The time is cut, not rounded, to whole milliseconds: 33.37 ms is recorded as 33.
            // Objects appear in the order in which the samples were handed over.
            frames += std::string(frames.empty() ? "" : ",\n") +
                      "  {\"track\": " + std::to_string(added[pick]->GetId()) +
                      ", \"time\": " + std::to_string(sample.GetTimeStamp().TotalNanoseconds() / 1000000) +
                      ", \"key\": " + (sample.IsKeyFrame() ? "true" : "false") + ", \"data\": \"" +
                      Hex(bytes) + "\"}";
        }
        writer.Close();
        std::string tracks;
        for (IMediaStream* stream : added) {
            // The record is taken from the streams the writer returned, so it shows the
            // identifiers they carry after the adding. A stream that is no video stream makes the
            // cast throw, which wmain reports.
            const MKV::_TrackData t = MakeVideoTrackData(dynamic_cast<VideoMediaStream&>(*stream));
            // Holds only the fixed fields and numbers. The text ends inside the open codec_private
            // string, and the hex is appended outside the buffer, so its length is not bound by
            // the 1024 bytes.
            char text[1024];
            std::snprintf(
                text, sizeof text,
                "  {\"number\": %llu, \"uid\": %llu, \"type\": %llu, \"codec\": \"%s\", "
                "\"default_duration\": %llu, \"pixel_width\": %llu, \"pixel_height\": %llu, "
                "\"display_width\": %llu, \"display_height\": %llu, \"crop_top\": %llu, "
                "\"crop_bottom\": %llu, \"crop_left\": %llu, \"crop_right\": %llu, \"codec_private\": \"",
                t.trackNumber, t.trackUID, t.trackType, t.codecID.c_str(), t.defaultDuration,
                t.video.pixelWidth, t.video.pixelHeight, t.video.displayWidth, t.video.displayHeight,
                t.video.pixelCropTop, t.video.pixelCropBottom, t.video.pixelCropLeft, t.video.pixelCropRight);
            tracks += std::string(tracks.empty() ? "" : ",\n") + text + Hex(t.codecPrivate) + "\"}";
        }
        // Binary mode keeps the line ends as plain \n, and the wide call opens names outside
        // ASCII.
        FILE* json = _wfopen(m_json.c_str(), L"wb");
        if (json == nullptr) throw std::runtime_error("cannot write the record");
        // The title is the whole path, folder included, not just the name. Narrowing comes before
        // escaping, so the added backslashes are the last change to the text.
        std::fprintf(
            json,
            "{\"title\": \"%s\", \"duration_ms\": %.3f,\n\"tracks\": [\n%s\n],\n\"frames\": [\n%s\n]}\n",
            Escaped(Narrow(m_path)).c_str(), m_durationMs, tracks.c_str(), frames.c_str());
        std::fclose(json);
    }

private:
    std::wstring m_path;
    std::wstring m_json;
    // Stated by the caller and passed to both the writer and the record; nothing derives it from
    // the samples, so it must be changed along with frame count or rate.
    double m_durationMs;
    std::vector<Track> m_tracks;
};

// Common small picture for the pattern tracks, 64 by 48. Options not set here keep their defaults,
// and each caller passes a different seed.
ZerovurStreamOptions Small(unsigned int frames, Ratio<unsigned int> rate, unsigned int keyInterval,
                           uint32_t seed) {
    ZerovurStreamOptions o;
    o.width = 64;
    o.height = 48;
    o.blockWidth = 8;
    o.minBlockWidth = 1;
    o.maxZoom = 2;
    o.frameCount = frames;
    o.rate = rate;
    o.keyFrameInterval = keyInterval;
    o.seed = seed;
    return o;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when a fixture fails and 0 otherwise. The first failure skips
// the remaining fixtures, while files already written stay.
int wmain(int argc, wchar_t** argv) {
    if (!mediatest::GivenArguments(argc, 1, "mkv_container_writer_fixtures FOLDER")) return 2;
    const std::wstring folder = argv[1];
    try {
        // The player's saved frame: one key frame of one frame's duration.
        Fixture still(folder, L"still", 40);
        still.Pattern(1, Small(1, {25, 1}, 1, 1));
        still.Write();

        // Crops on all four sides, an NTSC rate, key frames every 8 of 24.
        Fixture cropped(folder, L"cropped", 24 * 1001.0 / 30);
        // 24 frames of 1001/30000 s last 800.8 ms, the duration given above. Key frames fall on
        // frames 0, 8 and 16.
        ZerovurStreamOptions o = Small(24, {30000, 1001}, 8, 2);
        o.displayWidth = 56;
        o.displayHeight = 40;
        // 56 by 40 shown out of 64 by 48 leaves 8 columns and 8 rows to crop. With 2 rows off the
        // top and 3 columns off the left, 6 rows and 5 columns remain for the bottom and right.
        cropped.Pattern(5, o, 2, 3);
        cropped.Write();

        // Two fractal tracks of other identifiers and rates, their samples interleaved by time.
        Fixture two(folder, L"two_tracks", 1000);
        // Both tracks last 1000 ms. Their times meet at 0, 200, 400, 600 and 800 ms, where the
        // track added first must come first.
        two.Pattern(2, Small(25, {25, 1}, 5, 3));
        two.Pattern(9, Small(10, {10, 1}, 10, 4));
        two.Write();

        // Raw RGB tracks (no CodecPrivate).
        Fixture raw(folder, L"raw", 500);
        raw.Raw(1, kSubtypeRGB24, 5);
        raw.Raw(2, kSubtypeRGB32, 5);
        raw.Write();

        // A name outside 7-bit ASCII: each such character is '_' in the title and file name.
        Fixture named(folder, L"s\u00e4ge \u0436", 80);
        named.Pattern(1, Small(2, {25, 1}, 2, 5));
        named.Write();
    } catch (const KYV::exception& e) {
        std::fwprintf(stderr, L"%ls\n", e.describe_simple().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
