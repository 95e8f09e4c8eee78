// mkvdump: what the Matroska reader makes of files, through the demuxer, as JSON (one document
// per file) for comparisons with other programs:
//     mkvdump [--read-ahead] [--interleaved] [--seeks] [--summary] [--budget] [--repeat-for SECONDS] FILE...
// The file is opened on a plain file stream, or behind the read-ahead stream with --read-ahead.
// Printed: segment duration (milliseconds) and track count, the segment start and first cluster,
// every track record, the flat cue list, then the frames: per track, each track sought to its
// start and pulled to its end (--interleaved: without seeks, always the track whose last frame is
// earliest, so the others' frames wait in their buffers or are deferred and read again). One line
// per frame: track, index, time code, duration, key flag, size, MD5 of the bytes, the cluster's
// position in the segment; --summary prints per track only the count and one MD5 over the
// frames' fields and bytes instead (TrackSummary). A track whose pull failed gets its error; with --seeks, for every cue,
// the cue's track sought to its time and the first frame it gives. Last: the error that ended
// the opening, the seconds, the heap's peak, the element IDs the parser read, the parser's other
// work (its operation count) and the peak of its memory account, the processor seconds, and the
// seconds and the heap's peak of the opening alone (the demuxer made: the file's pre-parse).
// --budget reads each file under the work budget a player window's opening arms (common/
// kyv_reader_budget.h, the Matroska reader's own count charged to it), held over the opening and
// the pulls both, and prints the work it counted at the end of the opening and at the end with
// what it allowed; work past it is the reader's refusal, an error like any other. The exit code
// is 0 also for damaged files. --repeat-for SECONDS then reads the file again, bare (the reader's
// calls without the dump's printing, hashing and heap counting), until those readings took SECONDS
// of processor time, and prints their count, processor seconds and budget's work: what a unit of
// the reader's work costs, measured past the steps of the process's times.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_time.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "mkv/mkvdump/mkvdump_arguments.h"
#include "mkv/mkvdump/mkvdump_heap.h"
#include "mkv/mkvdump/mkvdump_json.h"
#include "mkv/mkvdump/mkvdump_output.h"

namespace {

using mkvdump::AddCues;
using mkvdump::ErrorText;
using mkvdump::JsonHex;
using mkvdump::JsonText;
using mkvdump::List;
using mkvdump::Number;
using mkvdump::Real;
using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

struct Options : mkvdump::PullOptions {
    bool summary = false;
    bool budget = false;
    double repeatFor = -1.0;  // --repeat-for SECONDS: the bare readings' processor time, at least (0: one)
};

// The reader tells its element reads and other work in steps, on the reading thread.
void ChargeMatroskaWork(unsigned long long done) { KYV::ChargeReaderWork(done); }

// User and kernel time of the process so far.
double ProcessorSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
}

std::unique_ptr<Demuxer> Open(const std::wstring& path, const Options& options) {
    KYV::IByteStream* stream = new KYV::FileByteStream(path, KYV::bytestream::mode_read);
    if (options.readAhead) stream = new KYV::BufferedByteStream(stream);
    return std::make_unique<Demuxer>(stream);
}

// A track's record, appended in place: a file of ten thousand tracks prints as many, and a string
// made for each of its forty fields cost the dump more than the track's reading. Each field's
// name goes in with its separators as one literal.
std::string TrackJson(MKV::MkvTrackEntry* entry, const MKV::_TrackData& t) {
    const MKV::_videoTrackData& v = t.video;
    const MKV::_audioTrackData& a = t.audio;
    std::string out;
    out.reserve(900 + 2 * (t.codecPrivate.size() + entry->HeaderStrippingData().size()) + t.codecID.size() +
                t.language.size() + t.name.size());
    auto put = [&out](std::string_view text) { out.append(text.data(), text.size()); };
    auto number = [&](std::string_view field, unsigned long long value) {
        put(field);
        if (value == MKV::UNKNOWN_VALUE) {
            put("null");
            return;
        }
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, end.ptr);
    };
    number("{\"number\": ", t.trackNumber);
    number(", \"uid\": ", t.trackUID);
    number(", \"type\": ", t.trackType);
    put(", \"codec\": ");
    mkvdump::AppendJsonText(out, t.codecID);
    put(", \"codec_private\": ");
    mkvdump::AppendJsonHex(out, t.codecPrivate);
    number(", \"codec_private_size\": ", t.codecPrivate.size());
    put(", \"codec_private_md5\": \"");
    if (t.codecPrivate.empty())
        put(mkvdump::kEmptyMd5);
    else
        put(mkvdump::Md5Hex(t.codecPrivate));
    put("\"");
    number(", \"default_duration\": ", t.defaultDuration == MKV::UNKNOWN_VALUE ? 0 : t.defaultDuration);
    put(", \"language\": ");
    mkvdump::AppendJsonText(out, t.language);
    put(", \"name\": ");
    mkvdump::AppendJsonText(out, t.name);
    number(", \"flag_enabled\": ", t.flagEnabled);
    number(", \"flag_default\": ", t.flagDefault);
    number(", \"flag_forced\": ", t.flagForced);
    number(", \"flag_lacing\": ", t.flagLacing);
    put(", \"header_stripping\": ");
    mkvdump::AppendJsonHex(out, entry->HeaderStrippingData());
    put(", \"unsupported\": ");
    mkvdump::AppendJsonText(out, entry->UnsupportedContentEncoding());
    number(", \"pixel_width\": ", v.pixelWidth);
    number(", \"pixel_height\": ", v.pixelHeight);
    number(", \"display_width\": ", v.displayWidth);
    number(", \"display_height\": ", v.displayHeight);
    number(", \"display_unit\": ", v.displayUnit);
    number(", \"crop_top\": ", v.pixelCropTop);
    number(", \"crop_bottom\": ", v.pixelCropBottom);
    number(", \"crop_left\": ", v.pixelCropLeft);
    number(", \"crop_right\": ", v.pixelCropRight);
    put(", \"sampling_frequency\": ");
    put(Real(a.samplingFreq));
    put(", \"output_sampling_frequency\": ");
    put(Real(a.outputSamplingFreq));
    number(", \"channels\": ", a.channels);
    number(", \"bit_depth\": ", a.bitDepth);
    put("}");
    return out;
}

// What a frame came with.
struct Frame {
    unsigned long long time = 0;
    unsigned long long duration = 0;
    unsigned long long size = 0;
    unsigned long long cluster = MKV::UNKNOWN_VALUE;
    bool key = false;
};

// The next frame of a track: its fields into frame and its bytes to use(frame, data); false at the
// track's end. The bytes are the receiver's: freed here once used, as the player frees them.
template <class Use>
bool PullFrame(Demuxer& demuxer, unsigned long long index, unsigned long long number, Frame& frame, Use&& use) {
    MKV::MkvBlockDataVector* data = nullptr;
    if (demuxer.GetNextSample(number, &data, frame.time, frame.duration, frame.key)) return false;
    std::unique_ptr<MKV::MkvBlockDataVector> held(data);
    struct Release {
        MKV::MkvBlockDataVector* data;
        ~Release() { data->clear(); }
    } release{data};
    frame.size = data->size();
    frame.cluster = demuxer.PlayPositions().at(index).clusterKey;
    use(frame, *data);
    return true;
}

std::string FrameLine(unsigned long long number, unsigned long long frameIndex, const Frame& frame,
                      const std::string& md5) {
    return "{\"track\": " + std::to_string(number) + ", \"index\": " + std::to_string(frameIndex) +
           ", \"time\": " + std::to_string(frame.time) + ", \"duration\": " + std::to_string(frame.duration) +
           ", \"key\": " + (frame.key ? "true" : "false") + ", \"size\": " + std::to_string(frame.size) +
           ", \"md5\": \"" + md5 + "\", \"cluster\": " + Number(frame.cluster) + "}";
}

// The next frame of a track as a JSON line; empty at the track's end.
std::string Pull(Demuxer& demuxer, unsigned long long index, unsigned long long number,
                 unsigned long long frameIndex) {
    Frame frame;
    std::string line;
    PullFrame(demuxer, index, number, frame, [&](const Frame& f, MKV::MkvBlockDataVector& data) {
        line = FrameLine(number, frameIndex, f, mkvdump::Md5Hex(data.data(), static_cast<size_t>(data.size())));
    });
    return line;
}

// A track's frames summarised: their count and one MD5 over every frame's fields and bytes, fed as
// each frame comes, so that a summary of many tiny frames costs what the reading does and little
// more. Each frame gives its time, duration, size and cluster (8 bytes each, least significant
// first, the cluster's 2^64 - 1 when unknown), its key flag (one byte), then a mark (one byte) and
// its bytes: mark 1 and the bytes behind the track's stripped header for a frame that begins with
// that header (which the track's record prints once), mark 0 and all of them for any other.
struct TrackSummary {
    unsigned long long count = 0;
    mkvdump::Md5Stream md5;
    std::vector<unsigned char> header;  // the track's stripped bytes

    void Add(const Frame& frame, const MKV::MkvBlockDataVector& data) {
        constexpr size_t kFields = 4 * 8 + 2;
        // A small frame's bytes go with its fields, in one call.
        constexpr size_t kWithFields = 256;
        unsigned char fields[kFields + kWithFields];
        const unsigned long long values[4] = {frame.time, frame.duration, frame.size, frame.cluster};
        for (int v = 0; v < 4; ++v)
            for (int b = 0; b < 8; ++b) fields[8 * v + b] = static_cast<unsigned char>(values[v] >> (8 * b));
        fields[32] = frame.key ? 1 : 0;
        const bool stripped = !header.empty() && data.size() >= header.size() &&
                              std::memcmp(data.data(), header.data(), header.size()) == 0;
        fields[33] = stripped ? 1 : 0;
        const size_t skip = stripped ? header.size() : 0;
        const size_t rest = static_cast<size_t>(data.size()) - skip;
        if (rest <= kWithFields) {
            std::memcpy(fields + kFields, data.data() + skip, rest);
            md5.Add(fields, kFields + rest);
        } else {
            md5.Add(fields, kFields);
            md5.Add(data.data() + skip, rest);
        }
        ++count;
    }
};

// What the pulls gave: frame lines (or per-track summaries) and per-track errors.
struct Pulled {
    std::vector<std::string> frames;
    std::vector<std::string> errors;
    std::map<unsigned long long, TrackSummary> summary;  // by track number
};

struct TrackState {
    unsigned long long number = 0;
    unsigned long long next = 0;
    unsigned long long lastTime = 0;
    TrackSummary* summary = nullptr;  // with --summary
    bool bare = false;                 // a bare reading: the frames pulled and let go, nothing kept
};

// One frame of the track into pulled; false at its end or its error.
bool Step(Demuxer& demuxer, unsigned long long index, TrackState& track, Pulled& pulled) {
    try {
        Frame frame;
        bool more = false;
        if (track.bare) {
            more = PullFrame(demuxer, index, track.number, frame, [](const Frame&, MKV::MkvBlockDataVector&) {});
        } else if (track.summary != nullptr) {
            more = PullFrame(demuxer, index, track.number, frame,
                             [&](const Frame& f, MKV::MkvBlockDataVector& data) { track.summary->Add(f, data); });
        } else {
            more = PullFrame(demuxer, index, track.number, frame, [&](const Frame& f, MKV::MkvBlockDataVector& data) {
                pulled.frames.push_back(FrameLine(track.number, track.next, f,
                                                  mkvdump::Md5Hex(data.data(), static_cast<size_t>(data.size()))));
            });
        }
        if (!more) return false;
        track.lastTime = frame.time;
        ++track.next;
        return true;
    } catch (const KYV::exception& e) {
        pulled.errors.push_back("{\"track\": " + std::to_string(track.number) +
                                ", \"error\": " + ErrorText(e) + "}");
    } catch (const std::exception& e) {
        pulled.errors.push_back("{\"track\": " + std::to_string(track.number) +
                                ", \"error\": " + JsonText(e.what()) + "}");
    }
    return false;
}

void PullTracks(const Options& options, Demuxer& opened, Pulled& pulled, bool bare = false) {
    unsigned long long count = 0;
    opened.GetNumberOfTracks(count);
    std::vector<TrackState> tracks(count);
    for (unsigned long long i = 0; i < count; ++i) {
        tracks[i].number = opened.GetTrackDescription(i).trackNumber;
        tracks[i].bare = bare;
        if (bare || !options.summary) continue;
        TrackSummary& summary = pulled.summary[tracks[i].number];
        MKV::MkvTracks* entries = opened.Parser()->Segment()->Tracks();
        summary.header = entries->TrackEntry(i)->HeaderStrippingData();
        tracks[i].summary = &summary;
    }
    if (!options.interleaved) {
        for (unsigned long long i = 0; i < count; ++i) {
            // Each track from the start on the one demuxer; the others are not asked for, so
            // they stop taking frames in once their buffers are full. (A demuxer per track
            // would read the file's head once per track: quadratic in the track count.)
            opened.Seek(0, tracks[i].number);
            while (Step(opened, i, tracks[i], pulled)) {
            }
        }
        return;
    }
    // The track whose last frame is earliest goes next, the first of them on a tie; kept in a heap,
    // so a file of many tracks costs its frames, not its frames times its tracks.
    using Waiting = std::pair<unsigned long long, unsigned long long>;  // last time, index
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> waiting;
    for (unsigned long long i = 0; i < count; ++i) waiting.push({0, i});
    while (!waiting.empty()) {
        const unsigned long long chosen = waiting.top().second;
        waiting.pop();
        if (Step(opened, chosen, tracks[chosen], pulled)) waiting.push({tracks[chosen].lastTime, chosen});
    }
}

// For every cue, its track sought to the cue's time and the first frame it gives (bare: the same
// reader calls, nothing printed).
void SeekCues(Demuxer& demuxer, std::vector<std::string>& seeks, bool bare = false) {
    MKV::MkvCues* cues = demuxer.Parser()->Segment()->Cues();
    MKV::MkvTracks* tracks = demuxer.Parser()->Segment()->Tracks();
    for (unsigned long long i = 0; i < cues->CueDataCount(); ++i) {
        MKV::_MkvCueData cue = cues->CueData(i);
        unsigned long long index = tracks->TrackIndex(cue.cueTrack);
        if (index >= tracks->TrackEntryCount()) continue;
        if (bare) {
            try {
                demuxer.Seek(cue.cueTime, cue.cueTrack);
                Frame frame;
                PullFrame(demuxer, index, cue.cueTrack, frame, [](const Frame&, MKV::MkvBlockDataVector&) {});
            } catch (const KYV::exception&) {
            }
            continue;
        }
        std::string line = "{\"cue\": " + std::to_string(i) + ", \"track\": " + Number(cue.cueTrack) +
                           ", \"time\": " + std::to_string(cue.cueTime);
        try {
            demuxer.Seek(cue.cueTime, cue.cueTrack);
            const MKV::PlayPosition& position = demuxer.PlayPositions().at(index);
            line += ", \"sought\": " + std::to_string(position.time) +
                    ", \"cluster\": " + Number(position.clusterKey);
            std::string frame = Pull(demuxer, index, cue.cueTrack, 0);
            line += ", \"frame\": " + (frame.empty() ? std::string("null") : frame);
        } catch (const KYV::exception& e) {
            line += ", \"error\": " + ErrorText(e);
        }
        seeks.push_back(line + "}");
    }
}

// One bare reading of the file: the reader calls of the printed reading, in its order (the
// opening, every track's record, every track sought and pulled to its end, with --seeks every
// cue's seek), the demuxer let go at its end, and nothing of the dump's own: no record printed,
// no frame hashed, no heap counted (the cue list is the parser's, listed by an accessor). The
// budget's work it took, 0 without --budget.
unsigned long long BareReading(const std::wstring& path, const Options& options) {
    std::optional<KYV::ReaderWorkBudget> budget;
    if (options.budget) budget.emplace(path);
    try {
        std::unique_ptr<Demuxer> demuxer = Open(path, options);
        unsigned long long duration = 0, count = 0;
        demuxer->GetSegmentDuration(duration);
        demuxer->GetNumberOfTracks(count);
        for (unsigned long long i = 0; i < count; ++i) demuxer->GetTrackDescription(i);
        Pulled pulled;
        PullTracks(options, *demuxer, pulled, true);
        std::vector<std::string> none;
        if (options.seeks) SeekCues(*demuxer, none, true);
    } catch (const KYV::exception&) {
    } catch (const std::exception&) {
    }
    return budget ? budget->Spent() : 0;
}

// Bare readings of the file, one after another until their processor time passes seconds (at least
// one): the process's times advance in steps of 10 to 16 ms, so that a reading of a tenth of a
// second, timed once, is known to a tenth. Appends their count, processor seconds and work.
void RepeatBare(const std::wstring& path, const Options& options, std::string& out) {
    mkvdump::g_heapCounted.store(false);
    const double start = ProcessorSeconds();
    double spent = 0.0;
    unsigned long long readings = 0, work = 0;
    do {
        work += BareReading(path, options);
        ++readings;
        spent = ProcessorSeconds() - start;
    } while (spent < options.repeatFor);
    mkvdump::g_heapCounted.store(true);
    out += ", \"bare_readings\": " + std::to_string(readings) + ", \"bare_processor_seconds\": " + Real(spent) +
           ", \"bare_work\": " + std::to_string(work);
}

void Print(const std::wstring& path, const Options& options) {
    long long heapStart = mkvdump::StartHeapPeak();
    KYV::stopwatch watch;
    const double processorStart = ProcessorSeconds();
    // Armed before the file is opened: the file stream widens it by the file's size.
    std::optional<KYV::ReaderWorkBudget> budget;
    if (options.budget) {
        budget.emplace(path);
        MKV::ReaderMemory::SetWorkWatch(&ChargeMatroskaWork);
    }
    unsigned long long openingWork = 0;
    double openingSeconds = -1.0;
    long long openingHeapPeak = 0;
    std::string error = "null";
    std::vector<std::string> tracks, cues, seeks, summaries;
    Pulled pulled;
    unsigned long long duration = 0, count = 0, segmentStart = 0;
    unsigned long long firstCluster = MKV::UNKNOWN_VALUE;
    unsigned long long elementsRead = 0;
    unsigned long long operations = 0;
    unsigned long long accountPeak = 0;
    try {
        std::unique_ptr<Demuxer> demuxer = Open(path, options);
        openingSeconds = watch.elapsed();
        openingHeapPeak = mkvdump::PeakSince(heapStart);
        if (budget) openingWork = budget->Spent();
        demuxer->GetSegmentDuration(duration);
        demuxer->GetNumberOfTracks(count);
        MKV::ContainerParser* parser = demuxer->Parser();
        segmentStart = parser->SegmentStartPosition();
        firstCluster = parser->Segment()->SeekHeader()->ClustersStartLocationsContainer()->FirstLocation();
        for (unsigned long long i = 0; i < count; ++i)
            tracks.push_back(
                TrackJson(parser->Segment()->Tracks()->TrackEntry(i), demuxer->GetTrackDescription(i)));
        AddCues(parser->Segment()->Cues(), cues);
        PullTracks(options, *demuxer, pulled);
        if (options.seeks) SeekCues(*demuxer, seeks);
        elementsRead = parser->ElementsRead();
        operations = parser->Operations();
        accountPeak = parser->Memory().PeakBytes();
    } catch (const KYV::exception& e) {
        error = ErrorText(e);
    } catch (const std::exception& e) {
        error = JsonText(e.what());
    }
    for (auto& [number, s] : pulled.summary)
        if (s.count != 0)
            summaries.push_back("{\"track\": " + std::to_string(number) + ", \"frames\": " +
                                std::to_string(s.count) + ", \"md5\": \"" + s.md5.Hex() + "\"}");
    std::string out = "{\"duration\": " + std::to_string(duration) +
                      ", \"track_count\": " + std::to_string(count) +
                      ", \"segment_start\": " + std::to_string(segmentStart) +
                      ", \"first_cluster\": " + Number(firstCluster) + ", \"mode\": \"" +
                      (options.interleaved ? "interleaved" : "tracks") + "\", \"stream\": \"" +
                      (options.readAhead ? "read-ahead" : "file") + "\"";
    List(out, "tracks", tracks);
    List(out, "cues", cues);
    List(out, "frames", pulled.frames);
    List(out, "summary", summaries);
    List(out, "track_errors", pulled.errors);
    List(out, "seeks", seeks);
    const double seconds = watch.elapsed();
    const long long heapPeak = mkvdump::PeakSince(heapStart);
    if (openingSeconds < 0) {  // the opening failed: all of it was the opening
        openingSeconds = seconds;
        openingHeapPeak = heapPeak;
        if (budget) openingWork = budget->Spent();
    }
    out += ",\n\"error\": " + error + ", \"seconds\": " + Real(seconds) +
           ", \"heap_peak\": " + std::to_string(heapPeak) +
           ", \"elements_read\": " + std::to_string(elementsRead) +
           ", \"operations\": " + std::to_string(operations) +
           ", \"account_peak\": " + std::to_string(accountPeak) +
           ", \"processor_seconds\": " + Real(ProcessorSeconds() - processorStart) +
           ", \"opening_seconds\": " + Real(openingSeconds) +
           ", \"opening_heap_peak\": " + std::to_string(openingHeapPeak);
    if (budget)
        out += ", \"opening_work\": " + std::to_string(openingWork) +
               ", \"budget_spent\": " + std::to_string(budget->Spent()) +
               ", \"budget_allowed\": " + std::to_string(budget->Allowed());
    if (options.repeatFor >= 0.0) {
        budget.reset();
        MKV::ReaderMemory::SetWorkWatch(options.budget ? &ChargeMatroskaWork : nullptr);
        RepeatBare(path, options, out);
    }
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    auto own = [&](const std::wstring& arg, int& i) {
        if (arg == L"--summary")
            options.summary = true;
        else if (arg == L"--budget")
            options.budget = true;
        else if (arg == L"--repeat-for" && i + 1 < argc)
            options.repeatFor = std::wcstod(argv[++i], nullptr);
        else
            return false;
        return true;
    };
    const std::vector<std::wstring> files = mkvdump::PullArguments(
        argc, argv, options, "mkvdump [--read-ahead] [--interleaved] [--seeks] [--summary] [--budget] [--repeat-for SECONDS] FILE...",
        own);
    if (files.empty()) return 2;
    return mkvdump::PrintEach(files, [&](const std::wstring& path) { Print(path, options); });
}
