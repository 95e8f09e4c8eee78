#include "playlist/PlaylistDocument.h"

#include <climits>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_whole_file.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_textfile.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {

[[noreturn]] void fail(const wchar_t* message, int line) {
    throw_traced(data_exception(message, L"Unknown file", line, "Archive"));
}

// The file has no escapes: a tab or line break would split the line, and a zero unit ends the
// text for the reader, so these are written as blanks.
string storable(const string& text) {
    string out = text;
    for (wchar_t& c : out) {
        if (c == L'\t' || c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
    }
    return out;
}

// The reader drops empty fields, so an empty text keeps its place as one blank.
string field_text(const string& text) { return text.empty() ? string(L" ") : storable(text); }

string time_text(const Time& time) {
    string text;
    return text.format(L"%d:%02d:%02d:%02d.%03d", time.Days(), time.Hours(), time.Minutes(), time.Seconds(),
                       time.Milliseconds());
}

// One "%d" conversion of scanf: white space skipped, an optional sign, at least one digit. Values
// beyond the int range saturate.
bool scan_int(const string& text, size_t& at, int& value) {
    while (at < text.size() && is_whitespace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) negative = text[at++] == L'-';
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9') return false;
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (text[at] - L'0');
    }
    if (negative) magnitude = -magnitude;
    value = static_cast<int>(magnitude < INT_MIN ? INT_MIN : magnitude > INT_MAX ? INT_MAX : magnitude);
    return true;
}

// "%d:%d:%d:%d.%d" as days, hours, minutes, seconds and milliseconds, stored without range checks.
// A text that matches only in part gives zero for the parts it lacks.
Time entry_time(const string& text) {
    int parts[5] = {0, 0, 0, 0, 0};
    const wchar_t separators[4] = {L':', L':', L':', L'.'};
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        if (!scan_int(text, at, parts[i])) break;
        if (i == 4 || at >= text.size() || text[at] != separators[i]) break;
        ++at;
    }
    return Time(parts[0], parts[1], parts[2], parts[3], parts[4], 0);
}

// The version piece's part as an integer, or the message's failure.
int version_part(const std::vector<string>& parts, size_t index, const wchar_t* message, int line) {
    bool isInteger = false;
    if (index >= parts.size() || !is_num(parts[index], isInteger) || !isInteger) fail(message, line);
    return to_int(parts[index]);
}

void read_version_line(const string& line) {
    if (line.find(L'\t') != string::npos) fail(L"first line of file is not header", 127);
    if (line.compare(0, 8, L"Playlist") != 0) fail(L"first line of file is not header", 130);
    std::vector<string> pieces, parts;
    explode(line, L" ", pieces);
    if (pieces.size() > 1) explode(pieces[1], L".", parts);
    const long long major =
        version_part(parts, 0, L"can't parse major part of playlist document version number", 139);
    const long long minor =
        version_part(parts, 1, L"can't parse minor part of playlist document version number", 142);
    if (major * 1000 + minor > PlaylistDocument::kMajorDocVer * 1000 + PlaylistDocument::kMinorDocVer)
        fail(L"playlist file version is too new", 146);
}

PlaylistItem read_entry(const string& line) {
    if (line.find(L'\t') == string::npos) fail(L"body line expected", 185);
    std::vector<string> fields;
    explode(line, L"\t", fields);
    if (fields.size() < 3) fail(L"body line has insufficient data", 189);
    PlaylistItem item;
    item.SetName(trim(fields[0]));
    item.SetReference(fields[1]);
    item.Enable(strequal_ci(fields[2], string(L"Y")));
    if (fields.size() > 3) item.SetStartTime(entry_time(fields[3]));
    if (fields.size() > 4 && fields[4] != PlaylistItem::kNoEndTimeText)
        item.SetEndTime(entry_time(fields[4]));
    return item;
}

}  // namespace

void PlaylistDocument::Archive(bool direction) {
    if (direction == kWrite)
        Write();
    else
        Read();
}

void PlaylistDocument::Write() {
    // UTF-16 with a byte-order mark, written whole or not at all.
    write_whole_file(m_filespec, [&](FileByteStream& out) {
        out.SetEndianType(g_endianness);
        out.Write(static_cast<unsigned short>(0xFEFF));
        auto put = [&out](const string& text) {
            out.Write(reinterpret_cast<const unsigned char*>(text.data()), text.size() * sizeof(wchar_t));
        };
        string line;
        put(line.format(L"Playlist %d.%d\r\n\r\n", kMajorDocVer, kMinorDocVer));
        if (!m_basedOn.empty()) put(L"BasedOn:" + storable(m_basedOn) + L"\r\n\r\n");
        put(string(L"Name\tReference\tEnabled\tStart\tEnd\r\n"));
        for (int i = 0; i < Count(); ++i) {
            const PlaylistItem& item = GetConstAt(i);
            line = field_text(item.GetName());
            line += L"\t" + field_text(item.GetReference());
            line += item.IsEnabled() ? L"\tY\t" : L"\tN\t";
            line += time_text(item.GetStartTime());
            line += L"\t";
            line += item.HasNoEndTime() ? string(PlaylistItem::kNoEndTimeText) : time_text(item.GetEndTime());
            line += L"\r\n";
            put(line);
        }
    });
}

void PlaylistDocument::Read() {
    std::vector<string> lines;
    load_text_file(m_filespec, nullptr, &lines, kTextEncodingDetect);
    Clear(false);
    enum class State { kVersion, kHeaderItems, kBody };
    State state = State::kVersion;
    for (const string& line : lines) {
        CountReaderWork(kLineUnits);
        if (line.empty()) continue;
        switch (state) {
            case State::kVersion:
                read_version_line(line);
                state = State::kHeaderItems;
                break;
            case State::kHeaderItems: {
                if (line.find(L'\t') != string::npos) {
                    state = State::kBody;  // the column row; its content is not examined
                    break;
                }
                const size_t colon = line.find(L':');
                if (colon == string::npos) fail(L"header item expected", 163);
                if (line.compare(0, colon, L"BasedOn") != 0) break;
                string value = line.substr(colon + 1);
                trim(value);
                // The path is handed to the playlist editor: only a playlist path of harmless
                // characters is kept.
                if (check_reference(value, L"playlist") == ReferenceFault::kNone)
                    m_basedOn = value;
                else
                    trace(L"playlist %s: based-on path ignored\n", m_filespec.c_str());
                break;
            }
            case State::kBody:
                Add(read_entry(line), false);
                break;
        }
    }
    SetDirty(false, true);
}

bool playlist_filesystem_item_list::filter(const filesystem_item& item) const {
    return item.kind == filesystem_item::kFile && filename_extension_is(item.name, string(L"kyv|playlist"));
}

}  // namespace KYV
