// SRT files: time stamps, the reader and the writer of KYV::Subtitles.
#include <windows.h>

#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"
#include "common/kyv_textfile.h"
#include "player/SrtText.h"
#include "player/VideoSubtitle.h"

namespace KYV {

namespace {

[[noreturn]] void throw_srt_error(int index, const wchar_t* what) {
    string message;
    message.format(L"Subtitle file error near subtitle %d: %s", index, what);
    KYV_THROW(data_exception, message);
}

// The plain "%d" form of an integer; any other text (leading zeros, a plus sign) is not.
bool read_integer(const string& text, int& value) {
    bool isInteger = false;
    if (text.empty() || !is_num(text, isInteger) || !isInteger) return false;
    // The integer test also passes a run of zeros, which does not print back as itself.
    if (text.size() > 1 && text.find_first_not_of(L'0') == string::npos) return false;
    value = to_int(text);
    return true;
}

// What the index state would try to read: digits, perhaps after a minus sign.
bool looks_like_index(const string& line) {
    size_t first = !line.empty() && line[0] == L'-' ? 1 : 0;
    if (first >= line.size()) return false;
    return line.find_first_not_of(L"0123456789", first) == string::npos;
}

void split_times_line(const string& line, std::vector<string>& pieces) { explode(line, L" ", pieces); }

// Digits in three or more fields separated by ":", "," or ".": a time stamp such as "00:01:05,040",
// or a damaged one that the times state then reports, but no clock time of a text ("10:30").
bool looks_like_time_stamp(const string& piece) {
    if (piece.find_first_not_of(L"0123456789:,.-") != string::npos) return false;
    std::vector<string> fields;
    explode(piece, L":,.", fields);
    return fields.size() >= 3;
}

// Three pieces whose first and last are time stamps. A line of a text that merely has three words
// is not taken for the times of a next entry.
bool looks_like_times(const string& line) {
    std::vector<string> pieces;
    split_times_line(line, pieces);
    return pieces.size() == 3 && looks_like_time_stamp(pieces[0]) && looks_like_time_stamp(pieces[2]);
}

// Non-empty lines, each trimmed.
std::vector<string> srt_lines(const string& text) {
    std::vector<string> raw, lines;
    explode(text, L"\r\n", raw);
    for (string& line : raw) {
        if (!trim(line).empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// Fails like the first pair of intersecting items would; the items are sorted by start, so an item
// can only reach the later items that start before it ends.
bool has_overlap(const std::vector<VideoSubtitle>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size() && items[j].GetStartTime() < items[i].GetEndTime(); ++j) {
            if (items[i].Intersects(items[j])) return true;
        }
    }
    return false;
}

// A name for the temporary file in the target's own folder, so that the rename stays on one volume.
string temporary_file_beside(const string& path) {
    wchar_t full[MAX_PATH];
    wchar_t* namePart = nullptr;
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, &namePart);
    if (length == 0 || length >= MAX_PATH || namePart == nullptr) KYV_THROW(bad_filename, path);
    *namePart = L'\0';
    wchar_t temporary[MAX_PATH];
    if (GetTempFileNameW(full, L"srt", 0, temporary) == 0) KYV_THROW(cant_open_file, path);
    return temporary;
}

void delete_existing_file(const string& path) {
    if (DeleteFileW(path.c_str())) return;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        KYV_THROW(io_exception, string(L"can't delete file ") + path);
}

}  // namespace

void parse_time(int index, const string& text, Time& time) {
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
    const std::vector<string> lines = srt_lines(load_srt_text(path));
    enum class State { kIndex, kTimes, kText, kMoreText };
    State state = State::kIndex;
    int lastIndex = 1;
    Time start, end;
    string text;
    // Items are appended as they are read, which may move them.
    current = nullptr;
    auto finish_item = [&] { items.emplace_back(text, start, end); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const string& line = lines[i];
        if (state == State::kMoreText) {
            // A text goes on until a line that starts the next entry: an index line followed by
            // something shaped like a times line.
            if (!(looks_like_index(line) && i + 1 < lines.size() && looks_like_times(lines[i + 1]))) {
                text += L"\n";
                text += line;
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
                state = State::kTimes;
                break;
            }
            case State::kTimes: {
                std::vector<string> pieces;
                split_times_line(line, pieces);
                if (pieces.size() != 3) throw_srt_error(lastIndex, L"expected start/end times not found");
                parse_time(lastIndex, pieces[0], start);
                parse_time(lastIndex, pieces[2], end);
                state = State::kText;
                break;
            }
            case State::kText:
                text = line;
                state = State::kMoreText;
                break;
            case State::kMoreText:
                break;
        }
    }
    if (state == State::kMoreText) finish_item();
    if (state == State::kTimes || state == State::kText)
        KYV_THROW(unexpected_eof_exception, L"Next subtitle expected");
    Sort();
    if (has_overlap(items)) KYV_THROW(data_exception, L"subtitle temporal overlap detected");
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
    // A read-only file is not replaced, as it would not be overwritten in place.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        KYV_THROW(cant_open_file, path);
    const string temporary = temporary_file_beside(path);
    try {
        FileByteStream stream(temporary, bytestream::mode_write);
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
        stream.Close();
        rename_file(temporary, path, true);
    } catch (...) {
        DeleteFileW(temporary.c_str());
        throw;
    }
}

}  // namespace KYV
