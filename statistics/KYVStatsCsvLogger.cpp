/*
 * Logs a list of statistics as CSV text, narrowing and quoting every field on the way out. Open
 * makes the folders, creates the file and sends the names down the same path that WriteRow later
 * uses for the values: WriteLine joins the fields, csv_field encodes each one, and the finished
 * line is written and flushed as one block. The open file handle is the state that matters:
 * WriteRow does nothing without it, and Close clears it. Columns stay aligned only through list
 * position, so the caller has to pass equally ordered lists to Open and WriteRow.
 */
#include "statistics/KYVStatsCsvLogger.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "common/kyv_file_errors.h"
#include "common/kyv_trace.h"
#include "statistics/Statistic.h"

namespace KYV {

namespace {

// Counted in characters of the source text, before quoting. A field of 255 double quotes therefore
// comes out as 512 characters: 510 for the doubled quotes and 2 around them.
constexpr size_t kFieldLength = 255;

}  // namespace

// CreateDirectoryW makes only the last folder of a path, so the parents have to be made first,
// from left to right. For "C:\logs\run" the calls are "C:", "C:\logs" and, after the loop,
// "C:\logs\run". Results are not looked at; a folder that is really missing shows up later, when
// the file in it cannot be created.
void make_directory_chain(const string& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        // The minimum of 2 skips the two leading separators of a network path such as
        // "\\host\share", which would otherwise yield an empty name and a lone "\".
        if ((folder[i] == L'\\' || folder[i] == L'/') && i >= 2)
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
    // The loop acts only on separators, so the last folder, which has none after it, is made here.
    CreateDirectoryW(folder.c_str(), nullptr);
}

// Cuts and narrows first and looks for special characters afterwards, so a comma beyond the 255th
// character does not cause quoting.
std::string csv_field(const string& text) {
    const size_t length = text.size() < kFieldLength ? text.size() : kFieldLength;
    // One character more than the length handed to get is allocated, and the resize below drops it
    // again, so it never reaches the file.
    std::string narrow(length + 1, '\0');
    text.get(narrow.data(), length);
    narrow.resize(length);
    // These are the characters that would otherwise end a field or a line early, or be read as an
    // opening quote. An empty field has none of them and is returned as nothing at all between its
    // commas.
    if (narrow.find_first_of(",\"\r\n") == std::string::npos) return narrow;
    std::string quoted = "\"";
    for (char c : narrow) {
        // The quote is added once here and once by the next statement, which doubles it: 5" wide
        // becomes "5"" wide".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The logger cannot be copied, so the handle has one owner and is closed once.
StatsCsvLogger::~StatsCsvLogger() { Close(); }

// May be called repeatedly or without an open file. The handle is set to null because IsOpen and
// WriteRow test it, and fclose must not see the same handle twice.
void StatsCsvLogger::Close() {
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    // Resetting this lets the next file report its own first write failure; otherwise one full
    // disk would silence the trace for later files too.
    m_writeFailed = false;
}

// Each early return comes after Close and before a new handle is stored, so a failed Open leaves
// no file open, not even the previous one. True means that the file was created; a header line
// that could not be written shows only in the trace.
bool StatsCsvLogger::Open(const string& basePath, const std::vector<Statistic*>& statistics) {
    Close();
    const string path = basePath + L".csv";
    // Either kind of slash counts. With the base path "C:\logs\run" the file is "C:\logs\run.csv"
    // and the chain is made for "C:\logs". A bare file name has no separator, and no folder is
    // made for it.
    const size_t separator = path.find_last_of(L"\\/");
    if (separator != string::npos) make_directory_chain(path.substr(0, separator));

    // Kept for WriteLine, which names the file in its trace long after the local path is gone.
    m_path = path;
    if (is_read_only_file(path)) {
        trace(L"Statistics log \"%ls\" is read-only and is not written\n", path.c_str());
        return false;
    }
    // Binary mode matters: in text mode the runtime would turn the "\n" of each "\r\n" into
    // another "\r\n", giving "\r\r\n". The "w" empties an existing file.
    m_file = _wfopen(path.c_str(), L"wb");
    if (!m_file) {
        // Copied at once, because later library calls may change errno before the message is put
        // together.
        const int error = errno;
        trace(L"Statistics log \"%ls\" cannot be created: %hs (errno %d)\n", path.c_str(), strerror(error),
              error);
        return false;
    }
    // A null statistic gets an empty name instead of being left out, so the names after it stay
    // above their values.
    std::vector<string> names;
    names.reserve(statistics.size());
    for (const Statistic* statistic : statistics)
        names.push_back(statistic ? statistic->GetName() : string());
    WriteLine(names);
    return true;
}

void StatsCsvLogger::WriteRow(const std::vector<Statistic*>& statistics) {
    if (!m_file) return;
    // Every text first: a statistic that throws must not leave half a line in the file.
    std::vector<string> texts(statistics.size());
    // A null entry leaves its text empty and so keeps its column: values 1, null, 3 become "1,,3".
    for (size_t i = 0; i < statistics.size(); ++i)
        if (statistics[i]) statistics[i]->Text(texts[i]);
    WriteLine(texts);
}

// Needs an open file and does not check for one: Open calls it after storing the handle, and
// WriteRow returns early without one. An empty list still gives a line with only the line end.
void StatsCsvLogger::WriteLine(const std::vector<string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += csv_field(fields[i]);
    }
    line += "\r\n";
    // Cleared so that a failure which sets no error number is not reported with one left over from
    // an earlier call.
    errno = 0;
    // Flushing after each line makes a full disk show at the line that hit it, instead of at some
    // later write or at fclose. It also hands the line to the system, so the rows so far survive
    // if the program ends abruptly. A short write skips the flush and already counts as a failure.
    const bool written = fwrite(line.data(), 1, line.size(), m_file) == line.size() && fflush(m_file) == 0;
    // The flag silences only the trace. Later lines are still attempted, so logging resumes by
    // itself once there is space again.
    if (written || m_writeFailed) return;
    // A full disk fails every line from then on: once in the trace is enough.
    m_writeFailed = true;
    // Taken before trace and strerror run, since either may change errno.
    const int error = errno;
    trace(L"Statistics log \"%ls\" cannot be written: %hs (errno %d)\n", m_path.c_str(), strerror(error),
          error);
}

}  // namespace KYV
