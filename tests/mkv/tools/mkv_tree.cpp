// Pre-parses a Matroska file with the container parser and prints the tree it read, as one JSON
// object, for the host-side comparisons with mkvinfo, mkvmerge and mkvextract:
//     mkv_tree FILE...
// One line per file. Printed: the segment start, every element read (position, ID, level,
// total size, value), the EBML header, the Info elements, the seek heads with their entries and
// location indexes, the track entries (with the values a track record takes), attachments,
// chapters, tags, the seconds and the peak of the heap that the parse took. Texts are printed byte by
// byte (\u00XX for anything outside printable ASCII). Exit code 0 also when the file is damaged;
// a parse that throws prints its message as "error".

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_time.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementWalk.h"
#include "support/mkv_heap_count.h"
#include "support/mkv_tool_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every string in the output goes through here or through Hex, so the code that assembles objects
// and arrays never has to quote or escape.
std::string Text(const std::string& bytes) { return mkvtool::JsonText(bytes); }

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, the variant zlib's crc32 computes, so
// another tool can check a payload without seeing its bytes. The register starts at all ones and
// is inverted at the end; empty input skips the loop and gives ~0xFFFFFFFF = 0.
unsigned Crc32(const Bytes& bytes) {
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only when a 1 is shifted out, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The three overloads match the value types of the elements exactly. An argument of another
// arithmetic type, such as the unsigned from Crc32, would be ambiguous between them, which is why
// callers cast to unsigned long long first.
std::string Number(unsigned long long v) { return std::to_string(v); }
std::string Number(long long v) { return std::to_string(v); }
// 17 significant digits are enough to read back the same double: 0.1 prints as 0.10000000000000001
// and 25.0 as 25. Finite numbers contain neither 'n' nor 'i', so finding one of these letters
// means nan or inf, and the text is then printed as a JSON string.
std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    // JSON has no NaN or infinities.
    if (s.find_first_of("ni") != std::string::npos) return Text(s);
    return s;
}
std::string Hex(const Bytes& b) { return mkvtool::JsonHex(b); }

// The reader of the file being printed: the values that the tree holds as their place in the file
// are read from it when printed.
MKV::IContainerReader* g_reader = nullptr;

// Fetches a payload that the tree keeps only as a place in the file. g_reader must point to the
// open reader of the same file. A KYV::exception while reading gives an empty result, so one
// unreadable payload does not cost the rest of the output; Blob then shows size 0 and crc 0, just
// as for an empty payload.
Bytes HeldBytes(MKV::ElementBase& element) {
    try {
        return MKV::ReadHeldBytes(g_reader, element);
    } catch (const KYV::exception&) {
        return {};  // a damaged file whose stream fails there
    }
}
// Stands in for a binary payload, so that a large attachment adds a few dozen characters to the
// line and not its whole content.
std::string Blob(const Bytes& b) {
    return "{\"size\": " + Number(static_cast<unsigned long long>(b.size())) +
           ", \"crc\": " + Number(static_cast<unsigned long long>(Crc32(b))) + "}";
}

// Every element read, one array each: position, ID, level, total size, payload size, value.
class ElementList : public MKV::ElementVisitor {
public:
    // The rows joined by commas but without the enclosing brackets; Print adds those, which makes
    // an empty walk come out as [].
    std::string json;

    // An element entered this way has children and no value of its own, so its value slot is null.
    // One whose position is UNKNOWN_VALUE has no place in the file to report and gets no row.
    void Enter(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level,
               MKV::ElementBase& f) override {
        if (f.Position() != MKV::UNKNOWN_VALUE) Add(id, level, f, "null");
    }
    // Rows are flat and the level in each one carries the nesting, so the end of an element needs
    // no output.
    void Leave(unsigned long long, const wchar_t*, MKV::_MkvEbmlElementLevel, MKV::ElementBase&) override {}
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
               unsigned long long v) override {
        Add(id, level, f, Number(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
               long long v) override {
        Add(id, level, f, Number(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
               double v) override {
        Add(id, level, f, Number(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
               const std::string& v) override {
        Add(id, level, f, Text(v));
    }
    void Value(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
               const Bytes& v) override {
        Add(id, level, f, Blob(v));
    }
    // Reads the payload during the walk, so the reader must still be open then. The row has the
    // same size and crc form as a binary value held in memory.
    void Held(unsigned long long id, const wchar_t*, MKV::_MkvEbmlElementLevel level,
              MKV::ElementBase& f) override {
        Add(id, level, f, Blob(HeldBytes(f)));
    }

private:
    // Appends one row: position, ID, level, total size, value. The value must already be JSON
    // text.
    void Add(unsigned long long id, MKV::_MkvEbmlElementLevel level, MKV::ElementBase& f,
             const std::string& value) {
        unsigned long long length = f.ElementLength();
        bool unknown = length == MKV::UNKNOWN_VALUE;
        // Header plus payload: an element at 100 whose data starts at 105 with a length of 20 has
        // a total of 105 - 100 + 20 = 25. For an unknown length the sum means nothing, and null is
        // printed in its place.
        unsigned long long total = f.ElementDataPosition() - f.Position() + length;
        json += json.empty() ? "[" : ", [";
        json += Number(f.Position()) + ", " + Number(id) + ", " +
                Number(static_cast<unsigned long long>(level)) + ", " +
                (unknown ? std::string("null") : Number(total)) + ", " + value + "]";
    }
};

// Builds a JSON object by chained calls: Fields()("a", "1")("b", "2").done() gives {"a": 1, "b":
// 2}. Members keep the call order. Keys and values are inserted as they are, so values must come
// from Text, Number, Hex, Blob, List or another finished piece of JSON.
struct Fields {
    std::string json;
    template <typename T>
    Fields& operator()(const char* key, const T& value) {
        json += json.empty() ? "{" : ", ";
        json += std::string("\"") + key + "\": " + value;
        // Returning the object itself allows the chain on a temporary, which lives to the end of
        // the full expression; done() hands out a string of its own, so the result outlives it.
        return *this;
    }
    // The closing brace is added only to the returned copy; with no member added there is no
    // opening brace either, hence the separate {}.
    std::string done() { return json.empty() ? "{}" : json + "}"; }
};

// Prints a container of pointers as a JSON array, in container order, with each turning one item
// into JSON. A null container gives [], the same as an empty one. The output starts as "[", so a
// size above 1 means an item is already there and a comma is due.
template <typename Queue, typename Each>
std::string List(Queue* queue, Each each) {
    std::string out = "[";
    if (queue != nullptr)
        for (auto* item : *queue) out += (out.size() > 1 ? ", " : "") + each(item);
    return out + "]";
}

// Video and audio values are printed for every track whatever its type, so all track objects have
// the same keys. This relies on TrackVideo and TrackAudio both returning an object. The header
// stripping bytes are printed in full as hex, while the codec private data is reduced to size and
// CRC.
std::string Track(MKV::MkvTrackEntry* t) {
    MKV::MkvTrackVideo* v = t->TrackVideo();
    MKV::MkvTrackAudio* a = t->TrackAudio();
    return Fields()("position", Number(t->Position()))("number", Number(t->TrackNumber()->Value()))(
               "uid", Number(t->TrackUID()->Value()))("type", Number(t->TrackType()->Value()))(
               "codec_id", Text(t->CodecID()->Value()))("codec_private", Blob(t->CodecPrivate()->Value()))(
               "default_duration", Number(t->TrackDefaultDuration()->Value()))(
               "language", Text(t->TrackLanguage()->Value()))("name", Text(t->TrackName()->Value()))(
               "flag_enabled", Number(t->TrackFlagEnabled()->Value()))(
               "flag_default", Number(t->TrackFlagDefault()->Value()))(
               "flag_forced", Number(t->TrackFlagForced()->Value()))("flag_lacing",
                                                                     Number(t->TrackFlagLacing()->Value()))(
               "pixel_width", Number(v->VideoPixelWidth()->Value()))("pixel_height",
                                                                     Number(v->VideoPixelHeight()->Value()))(
               "display_width", Number(v->VideoDisplayWidth()->Value()))(
               "display_height", Number(v->VideoDisplayHeight()->Value()))(
               "display_unit", Number(v->VideoDisplayUnit()->Value()))(
               "sampling_frequency", Number(a->AudioSamplingFreq()->Value()))(
               "output_sampling_frequency", Number(a->AudioOutputSamplingFreq()->Value()))(
               "channels", Number(a->AudioChannels()->Value()))("bit_depth",
                                                                Number(a->AudioBitDepth()->Value()))(
               "header_stripping", Hex(t->HeaderStrippingData()))("unsupported_encoding",
                                                                  Text(t->UnsupportedContentEncoding()))
        .done();
}

// Prints the seek head in two ways: "entries" has the ID and position pairs as the seek points
// hold them, and "index" has the locations that LocationIndex returns for each of seven element
// IDs.
std::string SeekHead(MKV::MkvSeekHeader* s) {
    std::string index = "{";
    // kinds and ids are parallel: the name at k labels the ID at k. The loop below runs to a fixed
    // 7, so a new kind needs an entry in both arrays and a higher bound.
    const char* kinds[] = {"Info", "Cluster", "Tracks", "Cues", "Attachments", "Chapters", "Tags"};
    const unsigned long long ids[] = {0x1549A966, 0x1F43B675, 0x1654AE6B, 0x1C53BB6B,
                                      0x1941A469, 0x1043A770, 0x1254C367};
    for (int k = 0; k < 7; ++k) {
        MKV::MkvElementIndex* locations = s->LocationIndex(ids[k]);
        // A kind without locations still gets its key with an empty array; two cluster locations
        // 500 and 900 give "Cluster": [500, 900].
        index += std::string(k ? ", " : "") + "\"" + kinds[k] + "\": [";
        for (unsigned long long i = 0; i < locations->Size(); ++i)
            index += (i ? ", " : "") + Number(locations->Location(i));
        index += "]";
    }
    index += "}";
    return Fields()("position", Number(s->Position()))(
               "entries", List(s->SeekPointContainer(),
                               [](MKV::MkvSeekPoint* p) {
                                   return "[" + Number(p->SeekID()->Value()) + ", " +
                                          Number(p->SeekPosition()->Value()) + "]";
                               }))("index", index)
        .done();
}

// The segment UID is the one value here that is fetched from the file through HeldBytes; a failed
// read leaves it as the hex of no bytes.
std::string Info(MKV::MkvInfo* i) {
    return Fields()("position", Number(i->Position()))("timecode_scale", Number(i->TimecodeScale()->Value()))(
               "duration", Number(i->Duration()->Value()))("date_utc", Number(i->DateUTC()->Value()))(
               "title", Text(i->Title()->Value()))("muxing_app", Text(i->MuxingApp()->Value()))(
               "writing_app", Text(i->WritingApp()->Value()))("segment_uid", Hex(HeldBytes(*i->SegmentUID())))
        .done();
}

std::string Ebml(MKV::MkvEBML* e) {
    return Fields()("position", Number(e->Position()))("version", Number(e->EBMLVersion()->Value()))(
               "read_version", Number(e->EBMLReadVersion()->Value()))("max_id_length",
                                                                      Number(e->EBMLMaxIDLength()->Value()))(
               "max_size_length", Number(e->EBMLMaxSizeLength()->Value()))(
               "doc_type", Text(e->DocType()->Value()))("doc_type_version",
                                                        Number(e->DocTypeVersion()->Value()))(
               "doc_type_read_version", Number(e->DocTypeReadVersion()->Value()))
        .done();
}

// Reads the content of each attached file into memory in turn to get its size and CRC, so this
// must run while g_reader is valid.
std::string Attachments(MKV::MkvAttachments* a) {
    return List(a->AttachedFileContainer(), [](MKV::MkvAttachedFile* f) {
        return Fields()("name", Text(f->FileName()->Value()))("mime", Text(f->FileMimeType()->Value()))(
                   "description", Text(f->FileDescription()->Value()))(
                   "data", Blob(HeldBytes(*f->FileData())))("uid", Number(f->FileUID()->Value()))
            .done();
    });
}

// Three nested lists: editions, the atoms directly under each edition, and for each atom the
// display strings without their languages.
std::string Chapters(MKV::MkvChapters* c) {
    return List(c->EditionEntryContainer(), [](MKV::MkvEditionEntry* e) {
        return Fields()("uid", Number(e->EditionUID()->Value()))(
                   "atoms", List(e->ChapterAtomContainer(),
                                 [](MKV::MkvChapterAtom* a) {
                                     return Fields()("uid", Number(a->ChapterUID()->Value()))(
                                                "start", Number(a->ChapterTimeStart()->Value()))(
                                                "end", Number(a->ChapterTimeEnd()->Value()))(
                                                "strings", List(a->ChapterDisplayContainer(),
                                                                [](MKV::MkvChapterDisplay* d) {
                                                                    return Text(d->ChapterString()->Value());
                                                                }))
                                         .done();
                                 }))
            .done();
    });
}

// The outer array has one array per Tags element, and that one an object per Tag, so several Tags
// elements in a segment stay distinguishable. Each simple tag is a triple of name, string and
// language.
std::string Tags(MKV::MkvSegment* segment) {
    return List(segment->TagsContainer(), [](MKV::MkvTags* tags) {
        return List(tags->TagContainer(), [](MKV::MkvTag* tag) {
            MKV::MkvTagTargets* targets = tag->TagTargets();
            return Fields()("type_value", Number(targets->TagTargetTypeValue()->Value()))(
                       "track_uids", List(targets->TagTrackUIDContainer(),
                                          [](MKV::MkvTagTrackUID* u) { return Number(u->Value()); }))(
                       "simple", List(tag->TagSimpleContainer(),
                                      [](MKV::MkvTagSimple* s) {
                                          return "[" + Text(s->TagName()->Value()) + ", " +
                                                 Text(s->TagString()->Value()) + ", " +
                                                 Text(s->TagLanguage()->Value()) + "]";
                                      }))
                .done();
        });
    });
}

// Parses one file and prints its line. The measurements are taken right after the parse, and only
// then is the tree walked and turned into text, so neither time nor heap peak includes the
// printing. Failures before the parse, such as in opening the file, leave through the exception to
// wmain and print no line.
int Print(const std::wstring& path) {
    std::string error = "null";
    // Taken before the reader, stream and parser are created, so their allocations count towards
    // the peak as well.
    long long before = mkvtool::StartHeapPeak();
    auto reader = std::make_unique<MKV::ContainerReader>();
    auto* stream = new KYV::FileByteStream(path, KYV::bytestream::mode_read);
    stream->SetPartialReadPolicy(true);
    reader->Open(stream);
    // The parser works on the reader through a plain pointer. Being declared later, it is
    // destroyed first, while the reader still exists.
    auto parser = std::make_unique<MKV::ContainerParser>(reader.get());
    // HeldBytes is reached from visitor calls and lambdas that get only an element, hence the
    // global. It is valid until this function returns, and the next call sets it again before use.
    g_reader = reader.get();
    KYV::stopwatch watch;
    try {
        // A KYV::exception ends the parse but not the output: the tree is still walked and printed
        // as far as it was read, with the message under "error". Other exceptions pass on to
        // wmain.
        parser->Parse();
    } catch (const KYV::exception& e) {
        std::string text;
        // Text takes bytes, so the wide message is narrowed character by character; ASCII comes
        // through unchanged.
        for (wchar_t c : e.describe()) text += static_cast<char>(c);
        error = Text(text);
    }
    double seconds = watch.elapsed();
    // Must stay ahead of the walk and the string building below, which allocate on the same heap.
    long long peak = mkvtool::PeakSince(before);
    ElementList elements;
    MKV::WalkElements(parser->EBML(), parser->Segment(), elements);
    MKV::MkvSegment* s = parser->Segment();
    std::string out =
        Fields()("error", error)("seconds", Number(seconds))("heap_peak", Number(peak))(
            "segment_start", Number(parser->SegmentStartPosition()))("ebml", Ebml(parser->EBML()))(
            "infos", List(s->InfoContainer(), Info))("seek_heads", List(s->SeekHeaderContainer(), SeekHead))(
            "tracks", List(s->TracksContainer(),
                           [](MKV::MkvTracks* t) { return List(t->TrackEntryContainer(), Track); }))(
            "attachments", Attachments(s->Attachments()))("chapters", Chapters(s->Chapters()))(
            "tags", Tags(s))("elements", "[" + elements.json + "]")
            .done();
    // Written by length and not as a format string, so a percent sign in a title or tag is plain
    // data.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

}  // namespace

// Returns 2 for missing arguments and 1 at the first file whose exception leaves Print; the files
// after it are not processed. A parse error that Print reports in its JSON does not stop the loop.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkv_tree FILE...\n");
        return 2;
    }
    KYV::TraceVisibilityChange quiet(false);
    for (int i = 1; i < argc; ++i) {
        try {
            Print(argv[i]);
        } catch (const KYV::exception& e) {
            std::fwprintf(stderr, L"%ls: %ls\n", argv[i], e.describe().c_str());
            return 1;
        } catch (const std::exception& e) {
            // The format string is wide but what() is narrow, so %hs is needed to have it read as
            // char.
            std::fwprintf(stderr, L"%ls: %hs\n", argv[i], e.what());
            return 1;
        }
        // Hands over each finished line at once, so the results of earlier files are already out
        // if a later one ends the program.
        std::fflush(stdout);
    }
    return 0;
}
