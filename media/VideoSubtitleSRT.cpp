// SRT files: time stamps, the reader and the writer of KYV::Subtitles.
#include <windows.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_textfile.h"
#include "common/kyv_whole_file.h"
#include "media/SrtText.h"
#include "media/VideoSubtitle.h"

namespace KYV {

namespace {

[[noreturn]] void throw_srt_error(int index, const wchar_t* what) {
    string message;
    message.format(L"Subtitle file error near subtitle %d: %s", index, what);
    KYV_THROW(data_exception, message);
}

// The plain "%d" form of an integer; any other text (leading zeros, a plus sign) is not.
bool read_integer(const string& text, int& value);
bool read_integer(std::wstring_view text, int& value) {
    // The common case, a few digits without a leading zero, is read in place: every line and time
    // field of a file comes here, and the general test below builds strings.
    if (!text.empty() && text.size() <= 9 && (text.size() == 1 || text[0] != L'0') &&
        text.find_first_not_of(L"0123456789") == std::wstring_view::npos) {
        value = 0;
        for (const wchar_t c : text) value = value * 10 + (c - L'0');
        return true;
    }
    return read_integer(string(std::wstring(text)), value);
}

bool read_integer(const string& text, int& value) {
    if (!text.empty() && text.size() <= 9 && (text.size() == 1 || text[0] != L'0') &&
        text.find_first_not_of(L"0123456789") == string::npos) {
        value = 0;
        for (const wchar_t c : text) value = value * 10 + (c - L'0');
        return true;
    }
    bool isInteger = false;
    if (text.empty() || !is_num(text, isInteger) || !isInteger) return false;
    // The integer test also passes a run of zeros, which does not print back as itself.
    if (text.size() > 1 && text.find_first_not_of(L'0') == string::npos) return false;
    value = to_int(text);
    return true;
}

// What the index state would try to read: digits, perhaps after a minus sign.
bool looks_like_index(std::wstring_view line) {
    size_t first = !line.empty() && line[0] == L'-' ? 1 : 0;
    if (first >= line.size()) return false;
    return line.find_first_not_of(L"0123456789", first) == std::wstring_view::npos;
}

// The pieces of a line: its runs between blanks, up to a zero character, without copying them: the first `most` of them, and how many there are up to most + 1.
size_t line_pieces(std::wstring_view whole, std::wstring_view* pieces, size_t most) {
    size_t count = 0;
    size_t start = whole.find_first_not_of(L' ');
    while (start != std::wstring_view::npos && count <= most) {
        size_t end = whole.find_first_of(L' ', start);
        if (count < most) pieces[count] = whole.substr(start, end == std::wstring_view::npos ? end : end - start);
        ++count;
        if (end == std::wstring_view::npos) break;
        start = whole.find_first_not_of(L' ', end);
    }
    return count;
}

// Digits in three or more fields separated by ":", "," or ".": a time stamp such as "00:01:05,040",
// or a damaged one that the times state then reports, but no clock time of a text ("10:30").
bool looks_like_time_stamp(std::wstring_view piece) {
    if (piece.find_first_not_of(L"0123456789:,.-") != std::wstring_view::npos) return false;
    size_t fields = 0;
    bool inField = false;
    for (const wchar_t c : piece) {
        const bool separator = c == L':' || c == L',' || c == L'.';
        if (!separator && !inField) ++fields;
        inField = !separator;
    }
    return fields >= 3;
}

// A line that begins with a time stamp: the times line that makes the index line before it the
// start of an entry, whole or damaged (a file cut inside its times).
bool begins_with_time_stamp(std::wstring_view line) {
    std::wstring_view first;
    return line_pieces(line, &first, 1) > 0 && looks_like_time_stamp(first);
}

// A times line with its arrow: no line of a text reads like this, so one met where a text belongs
// is an entry whose index or text is missing.
bool is_arrow_times(std::wstring_view line) {
    std::wstring_view pieces[3];
    return line_pieces(line, pieces, 3) == 3 && pieces[1] == L"-->" && looks_like_time_stamp(pieces[0]) &&
           looks_like_time_stamp(pieces[2]);
}

// The characters walked between two counts: well under a millisecond's work, so that a stop or a
// refusal lands at once however long a line is.
constexpr size_t kLineChunk = 64 * 1024;

// Work that walks many items between two reads (sorting, checking for overlaps) counts every so
// many steps, one unit a step.
class StepCount {
public:
    void operator()() {
        if (++m_steps == kSteps) {
            CountReaderWork(m_steps);
            m_steps = 0;
        }
    }

private:
    static constexpr unsigned kSteps = 4096;
    unsigned m_steps = 0;
};

// The fewest characters an entry takes with the line end that parts it from the next: an index of one
// digit, a times line of two stamps of seven ("0:0:0,0") around " --> ", a text of one character,
// each line ended.
constexpr size_t kShortestEntry = 24;

// The most entries a text may hold: every entry has one times line with its arrow, and none is
// shorter than kShortestEntry. What the list makes room for at once, instead of doubling its room
// as it grows (which at the last step holds the old items beside twice their room).
size_t most_entries(std::wstring_view text) {
    size_t arrows = 0;
    for (size_t from = 0; from < text.size();) {
        const size_t to = std::min(text.size(), from + kLineChunk);
        CountReaderWork(to - from);
        // An arrow that starts in this chunk is found here, though it ends in the next.
        const std::wstring_view part = text.substr(0, std::min(text.size(), to + 2));
        for (size_t at = part.find(L"-->", from); at != std::wstring_view::npos && at < to;
             at = part.find(L"-->", at + 3))
            ++arrows;
        from = to;
    }
    return std::min(arrows, text.size() / kShortestEntry + 1);
}

struct SrtLine {
    std::wstring_view text;  // trimmed, never empty
    int number = 0;          // from 1, as an editor counts them
};

// The non-empty lines of a text one after another, each trimmed and viewed where it stands (no copy
// is made of it), with their numbers: CR LF, a lone CR and a lone LF each end one line. Every
// character walked counts, a chunk at a time, and so does every line, empty or not.
class SrtLines {
public:
    explicit SrtLines(const string& text) : m_text(text.data(), text.size()) {}

    bool Next(SrtLine& line) {
        const size_t size = m_text.size();
        while (m_begin <= size) {
            size_t end = m_begin;
            for (;;) {
                const size_t to = std::min(size, end + kLineChunk);
                const size_t found = m_text.substr(0, to).find_first_of(L"\r\n", end);
                const size_t walked = (found == std::wstring_view::npos ? to : found) - end;
                CountReaderWork(walked + 1);  // with the line's end
                end += walked;
                if (found != std::wstring_view::npos || end == size) break;
            }
            // Blanks are the characters up to the space (what is_whitespace takes).
            size_t first = m_begin, last = end;
            while (first < last && m_text[first] <= L' ') ++first;
            while (last > first && m_text[last - 1] <= L' ') --last;
            const int number = m_number++;
            m_begin =
                end == size
                    ? size + 1
                    : end + (m_text[end] == L'\r' && end + 1 < size && m_text[end + 1] == L'\n' ? 2 : 1);
            if (first < last) {
                line.text = m_text.substr(first, last - first);
                line.number = number;
                return true;
            }
        }
        return false;
    }

private:
    std::wstring_view m_text;
    size_t m_begin = 0;
    int m_number = 1;
};

// The first pair of intersecting items in the order of Sort (a stable sort by start), as positions
// in the unsorted items; false when none intersect. In that order an item can only reach the later
// items that start before it ends.
bool find_overlap(const std::vector<VideoSubtitle>& items, size_t& first, size_t& second) {
    StepCount step;
    std::vector<size_t> order(items.size());
    const DisposedAtEnd<std::vector<size_t>> freedElsewhere(order);
    for (size_t i = 0; i < order.size(); ++i) {
        step();
        order[i] = i;
    }
    // Items in file order are mostly sorted already, and then their order is their positions.
    if (!std::is_sorted(items.begin(), items.end(), [&](const VideoSubtitle& a, const VideoSubtitle& b) {
            step();
            return a < b;
        }))
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            step();
            return items[a] < items[b];
        });
    for (size_t i = 0; i < order.size(); ++i) {
        step();  // an item that reaches none after it is a step too
        const VideoSubtitle& item = items[order[i]];
        for (size_t j = i + 1; j < order.size() && items[order[j]].GetStartTime() < item.GetEndTime(); ++j) {
            step();
            if (item.Intersects(items[order[j]])) {
                first = order[i];
                second = order[j];
                return true;
            }
        }
    }
    return false;
}

// Puts the place of a reading error in front of its message and throws it on with its own type.
[[noreturn]] void rethrow_at(exception& error, const string& path, int line) {
    string place;
    place.format(L"%s, line %d", filename_from_filespec(path).c_str(), line);
    error.prepend(place.c_str());
    throw;
}

void delete_existing_file(const string& path) {
    refuse_read_only(L"can't delete the file", path);
    if (DeleteFileW(path.c_str())) return;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        KYV_THROW(io_exception, file_error_text(L"can't delete the file", path, error));
}

}  // namespace

namespace {

// The digits of field as a number, when it is 1 to most digits.
bool field_value(std::wstring_view field, size_t most, int& value) {
    if (field.empty() || field.size() > most) return false;
    value = 0;
    for (const wchar_t c : field) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    return true;
}

// A well-formed time stamp ("00:01:05,040", hours of up to 6 digits, the other fields in range) read
// in place, as parse_time reads it; false for any other text, which parse_time then reports.
bool parse_plain_time(std::wstring_view text, Time& time) {
    const size_t colon = text.find(L':');
    if (colon == std::wstring_view::npos || text.size() != colon + 10 || text[colon + 3] != L':' ||
        text[colon + 6] != L',')
        return false;
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (!field_value(text.substr(0, colon), 6, hours) || !field_value(text.substr(colon + 1, 2), 2, minutes) ||
        !field_value(text.substr(colon + 4, 2), 2, seconds) ||
        !field_value(text.substr(colon + 7, 3), 3, milliseconds) || minutes > 59 || seconds > 59)
        return false;
    time.SetHours(hours);
    time.SetMinutes(minutes);
    time.SetSeconds(seconds);
    time.SetMilliseconds(milliseconds);
    return true;
}

}  // namespace

void parse_time(int index, const string& text, Time& time) {
    if (parse_plain_time(text, time)) return;
    std::vector<string> pieces;
    explode(text, L":,", pieces);
    for (string& piece : pieces) {
        size_t zeros = 0;
        while (piece.size() - zeros > 1 && piece[zeros] == L'0') ++zeros;
        piece.erase(0, zeros);
    }
    if (pieces.size() != 4) throw_srt_error(index, L"timestamp does not have hh:mm:ss,mss format");
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (!read_integer(pieces[0], hours)) throw_srt_error(index, L"timestamp hours is not an integer");
    if (hours < 0) throw_srt_error(index, L"timestamp hours is negative");
    if (!read_integer(pieces[1], minutes)) throw_srt_error(index, L"timestamp minutes is not an integer");
    if (minutes < 0 || minutes > 59) throw_srt_error(index, L"timestamp minutes is out of range");
    if (!read_integer(pieces[2], seconds)) throw_srt_error(index, L"timestamp seconds is not an integer");
    if (seconds < 0 || seconds > 59) throw_srt_error(index, L"timestamp seconds is out of range");
    if (!read_integer(pieces[3], milliseconds))
        throw_srt_error(index, L"timestamp milliseconds is not an integer");
    if (milliseconds < 0 || milliseconds > 999)
        throw_srt_error(index, L"timestamp milliseconds is out of range");
    time.SetHours(hours);
    time.SetMinutes(minutes);
    time.SetSeconds(seconds);
    time.SetMilliseconds(milliseconds);
}

void WriteText(FileByteStream& stream, string text) {
    stream.Write(reinterpret_cast<const unsigned char*>(text.data()), text.size() * sizeof(wchar_t));
}

void Subtitles::LoadSRT(const string& path) {
    FileByteStream stream(path, bytestream::mode_read);
    LoadSRT(stream);
}

void Subtitles::LoadSRT(IByteStream& stream) {
    const string path = stream.GetFilename();
    string whole = load_srt_text(stream);
    // The text (twice the file) is freed elsewhere, however the reading ends: a reading told to stop
    // ends at once, and one that ends well hands its list over sooner.
    const DisposedAtEnd<string> freedElsewhere(whole);
    SrtLines lines(whole);
    enum class State { kIndex, kTimes, kText, kMoreText };
    State state = State::kIndex;
    int lastIndex = 1;
    Time start, end;
    string text;
    int entryLine = 0;  // the line of the entry's index
    // The line of each item read, by position in the items; the items held before have none.
    std::vector<int> itemLines(items.size(), 0);
    const DisposedAtEnd<std::vector<int>> lineNumbersFreedElsewhere(itemLines);
    // The list's memory counts before it is made, and each entry's text as it is read: a file of
    // many tiny entries costs what they take.
    const size_t most = most_entries(std::wstring_view(whole.data(), whole.size()));
    // Counted a few thousand entries at a time, so that no count stands for more than the chunk
    // any other step counts at once.
    for (size_t left = most; left > 0;) {
        const size_t some = std::min<size_t>(left, 4096);
        CountReaderMemory(static_cast<uint64_t>(some) * (sizeof(VideoSubtitle) + sizeof(int)));
        left -= some;
    }
    items.reserve(items.size() + most);
    itemLines.reserve(items.size() + most);
    // Items are appended as they are read, which may move them.
    current = nullptr;
    auto finish_item = [&] {
        CountReaderMemory((text.size() + 1) * sizeof(wchar_t));
        items.emplace_back(text, start, end);
        itemLines.push_back(entryLine);
    };
    // The line at hand and the one after it: an entry starts at an index line followed by a times
    // line; nothing else does.
    SrtLine at, after;
    bool have = lines.Next(at);
    bool haveAfter = have && lines.Next(after);
    auto advance = [&] {
        at = after;
        have = haveAfter;
        haveAfter = have && lines.Next(after);
    };
    auto starts_entry = [&] {
        return looks_like_index(at.text) && haveAfter && begins_with_time_stamp(after.text);
    };
    for (; have; advance()) {
        CountReaderWork(1);
        const std::wstring_view line = at.text;
        try {
            if (state == State::kMoreText) {
                // A text goes on until the next entry and may hold numbers and clock times, but no
                // times line.
                if (!starts_entry()) {
                    if (is_arrow_times(line))
                        throw_srt_error(lastIndex, L"times found without an index number");
                    text += L"\n";
                    text.append(line.data(), line.size());
                    continue;
                }
                finish_item();
                state = State::kIndex;
            }
            switch (state) {
                case State::kIndex: {
                    int value = 0;
                    if (!read_integer(line, value))
                        throw_srt_error(lastIndex, L"expected next index number, text found instead");
                    if (value < 1) throw_srt_error(lastIndex, L"index number is negative");
                    lastIndex = value;
                    entryLine = at.number;
                    state = State::kTimes;
                    break;
                }
                case State::kTimes: {
                    std::wstring_view pieces[3];
                    if (line_pieces(line, pieces, 3) != 3)
                        throw_srt_error(lastIndex, L"expected start/end times not found");
                    if (!parse_plain_time(pieces[0], start)) parse_time(lastIndex, string(std::wstring(pieces[0])), start);
                    if (!parse_plain_time(pieces[2], end)) parse_time(lastIndex, string(std::wstring(pieces[2])), end);
                    // Times out of order fail here, at their line, as the item built later would.
                    const VideoSubtitle timing(string(), start, end);
                    (void)timing;
                    state = State::kText;
                    break;
                }
                case State::kText:
                    // The next entry, or a times line, where the text belongs: this entry has none.
                    if (starts_entry() || is_arrow_times(line))
                        throw_srt_error(lastIndex, L"subtitle text missing");
                    text.assign(line.data(), line.size());
                    state = State::kMoreText;
                    break;
                case State::kMoreText:
                    break;
            }
        } catch (exception& error) {
            rethrow_at(error, path, at.number);
        }
    }
    if (state == State::kMoreText) finish_item();
    try {
        if (state == State::kTimes || state == State::kText)
            KYV_THROW(unexpected_eof_exception, L"Next subtitle expected");
    } catch (exception& error) {
        rethrow_at(error, path, entryLine);
    }
    size_t first = 0, second = 0;
    const bool overlap = find_overlap(items, first, second);
    // Sorted here, a step counted at a time; Sort then finds the items in order.
    StepCount step;
    const auto in_order = [&](const VideoSubtitle& a, const VideoSubtitle& b) {
        step();
        return a < b;
    };
    if (!std::is_sorted(items.begin(), items.end(), in_order))
        std::stable_sort(items.begin(), items.end(), in_order);
    Sort();
    if (overlap) {
        // Named at the later of the two entries in the file; items held before have no line.
        const int line = std::max(itemLines[first], itemLines[second]);
        try {
            KYV_THROW(data_exception, L"subtitle temporal overlap detected");
        } catch (exception& error) {
            if (line == 0) throw;
            rethrow_at(error, path, line);
        }
    }
    SetDirty(false);
}

void Subtitles::SaveSRT(const string& path) {
    if (!Exists()) {
        delete_existing_file(path);
        return;
    }
    // A text without a visible character would write an entry that no reader takes back.
    for (size_t i = 0; i < items.size(); ++i) {
        string text = items[i].GetText();
        if (trim(text).empty()) {
            string message;
            message.format(L"cannot save subtitle %d: its text is empty", static_cast<int>(i) + 1);
            KYV_THROW(data_exception, message);
        }
    }
    // Written whole or not at all: the file already there stays as it was until the new one is
    // complete, and a read-only one is never replaced.
    write_whole_file(path, [&](FileByteStream& stream) {
        stream.SetEndianType(g_endianness);
        stream.Write(static_cast<unsigned short>(0xFEFF));
        int number = 1;
        for (const VideoSubtitle& item : items) {
            const Time& s = item.GetStartTime();
            const Time& e = item.GetEndTime();
            string line;
            WriteText(stream, line.format(L"%d\n", number++));
            WriteText(stream, line.format(L"%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\n", s.Hours(),
                                          s.Minutes(), s.Seconds(), s.Milliseconds(), e.Hours(), e.Minutes(),
                                          e.Seconds(), e.Milliseconds()));
            WriteText(stream, line.format(L"%s\n\n", item.GetText().c_str()));
        }
    });
}

}  // namespace KYV
