#include "fuzz/targets/SrtFuzzSupport.h"

#include <cstdlib>

#include "common/kyv_error.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "media/ReadOnlyMemoryByteStream.h"

namespace KYV::fuzzsrt {

namespace {

using fuzzsupport::Finding;

constexpr uint64_t kDayNs = 86400ULL * 1000000000ULL;

// Delivers at most a few bytes a read, as a stream fed from a pipe may.
class PieceStream : public ReadOnlyMemoryByteStream {
public:
    PieceStream(std::vector<unsigned char> bytes, string name)
        : ReadOnlyMemoryByteStream(std::move(bytes), std::move(name)) {
        SetPartialReadPolicy(true);
    }
    using ReadOnlyMemoryByteStream::Read;
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        return ReadOnlyMemoryByteStream::Read(buffer, count < kPiece ? count : kPiece);
    }

private:
    static constexpr unsigned long long kPiece = 61;
};

template <typename Load>
Reading Read(Load load) {
    Subtitles list;
    Reading reading;
    try {
        load(list);
        reading.complete = true;
    } catch (const exception& e) {
        reading.error = e.describe_simple();
    }
    reading.items = Items(list);
    return reading;
}

// A line as the reader keeps it: trimmed of white space (every character up to U+0020) at both
// ends, without a line break or the zero that ends the text; other control characters inside a
// line are text like any other.
bool IsTrimmedLine(const std::wstring& line) {
    if (line.empty() || is_whitespace(line.front()) || is_whitespace(line.back())) return false;
    return line.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
}

// Item j intersects an earlier one when that one starts before j ends and ends after j starts.
// In start order an earlier one always starts before a j of some length; a j of no length at
// the time s meets only those that start before s and end after it.
void CheckNoIntersection(const Subtitles& list) {
    uint64_t maxEnd = 0;        // over every item so far
    uint64_t maxEndBefore = 0;  // over the items that start before the current start
    uint64_t groupStart = 0;
    for (int j = 0; j < list.Count(); ++j) {
        const VideoSubtitle& item = list.GetConst(j);
        const uint64_t start = item.GetStartTime().TotalNanoseconds();
        const uint64_t end = item.GetEndTime().TotalNanoseconds();
        if (j == 0 || start != groupStart) {
            maxEndBefore = maxEnd;
            groupStart = start;
        }
        if (j > 0) {
            const bool meets = end > start ? maxEnd > start : maxEndBefore > start;
            if (meets) Finding();
        }
        if (end > maxEnd) maxEnd = end;
    }
}

Bytes Utf8(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The bytes our writer gives for the items.
Bytes Written(const std::vector<Item>& items) {
    Subtitles list;
    for (const Item& item : items) list.Add(VideoSubtitle(item.text, Time(item.start), Time(item.end)));
    const string path = fuzzsupport::ScratchFolder::Get().Path(L"seed.srt");
    list.SaveSRT(path);
    return fuzzsupport::ReadFileBytes(path);
}

Bytes BigEndian(Bytes littleEndian) {
    for (size_t i = 0; i + 1 < littleEndian.size(); i += 2) std::swap(littleEndian[i], littleEndian[i + 1]);
    return littleEndian;
}

uint64_t Ms(uint64_t milliseconds) { return milliseconds * 1000000ULL; }

}  // namespace

std::vector<Item> Items(const Subtitles& list) {
    std::vector<Item> items;
    for (int i = 0; i < list.Count(); ++i) {
        const VideoSubtitle& item = list.GetConst(i);
        items.push_back(
            {item.GetText(), item.GetStartTime().TotalNanoseconds(), item.GetEndTime().TotalNanoseconds()});
    }
    return items;
}

Reading ReadAsStream(const uint8_t* data, size_t size, const wchar_t* name, bool inPieces) {
    std::vector<unsigned char> bytes(data, data + size);
    return Read([&](Subtitles& list) {
        if (inPieces) {
            PieceStream stream(std::move(bytes), name);
            list.LoadSRT(stream);
        } else {
            ReadOnlyMemoryByteStream stream(std::move(bytes), name);
            list.LoadSRT(stream);
        }
    });
}

Reading ReadFile(const string& path) {
    return Read([&](Subtitles& list) { list.LoadSRT(path); });
}

void CheckWholeList(const Subtitles& list) {
    if (list.IsDirty() || list.current != nullptr) Finding();
    uint64_t previousStart = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const VideoSubtitle& item = list.GetConst(i);
        const uint64_t start = item.GetStartTime().TotalNanoseconds();
        const uint64_t end = item.GetEndTime().TotalNanoseconds();
        if (start < previousStart || end < start || end >= kDayNs) Finding();
        previousStart = start;
        const std::wstring& text = item.GetText();
        size_t begin = 0;
        for (;;) {
            const size_t lineEnd = text.find(L'\n', begin);
            if (!IsTrimmedLine(text.substr(begin, lineEnd - begin))) Finding();
            if (lineEnd == std::wstring::npos) break;
            begin = lineEnd + 1;
        }
    }
    CheckNoIntersection(list);
    // The list's own test compares every pair: only where that stays cheap.
    if (list.Count() <= 500 && !list.IsValid()) Finding();
}

std::vector<Bytes> SrtSeeds() {
    const std::vector<Item> items = {{L"Hello, world.", 0, Ms(1500)},
                                     {L"Caf\u00e9 cr\u00e8me \u2013 20 \u20ac", Ms(1500), Ms(4001)},
                                     {L"Two lines:\nthe second one", Ms(62003), Ms(65999)},
                                     {L"Nothing shown", Ms(70000), Ms(70000)},
                                     {L"Almost a day", Ms(86398000), Ms(86399999)}};
    const Bytes written = Written(items);
    const std::string t1 = "00:00:01,000 --> 00:00:02,000";
    const std::string t2 = "00:00:03,000 --> 00:00:04,000";
    return {
        written,
        BigEndian(written),
        Written({{L"Narration starts", Ms(250), Ms(2000)}, {L"and goes on", Ms(2000), Ms(5000)}}),
        Utf8("1\n" + t1 + "\nHello\n\n2\n" + t2 + "\nWorld\n\n"),
        Utf8("\xEF\xBB\xBF"
             "1\r\n" +
             t1 + "\r\nCaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC\r\nsecond line\r\n\r\n2\r\n" + t2 +
             "\r\nB\r\n"),
        Utf8("5\n" + t2 + "\nLater first\n\n3\n" + t1 + "\nRoom\n12\n10:30 - 11:00\n"),
        Utf8("1\n" + t1 +
             "\nCaf\xE9 \xA3"
             "5\n"),  // 8-bit text
        Utf8("1\r" + t1 + "\rA\r\r2\r" + t2 + "\rB"),
        // Damaged: an entry without its text, without its index, times out of order, overlapping
        // entries, a bad time stamp, a file cut in its times.
        Utf8("1\n" + t1 + "\n\n2\n" + t2 + "\nB\n"),
        Utf8("1\n" + t1 + "\nA\n\n" + t2 + "\nB\n"),
        Utf8("1\n00:00:04,000 --> 00:00:03,000\nA\n"),
        Utf8("1\n" + t1 + "\nA\n2\n00:00:01,999 --> 00:00:03,000\nB\n"),
        Utf8("1\n" + t1 + "\nA\n2\n00:60:00.000 --> 24:00:00,000\nB\n"),
        Utf8("1\n" + t1 + "\nA\n\n2\n00:00:03,0"),
    };
}

}  // namespace KYV::fuzzsrt
