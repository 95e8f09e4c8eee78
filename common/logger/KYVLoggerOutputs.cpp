/*
 * Implements what the log files share and the tab-delimited format. A derived constructor sets the
 * title, opens the file and writes the header in that order, since the header prints the title
 * into the open file. Text reaches the file through print and put, which throw when no file is
 * open or the write fails. Closing writes the footer through a virtual call, so derived
 * destructors close first and the base destructor then finds no open file.
 */
#include "common/logger/KYVLoggerOutputs.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "common/kyv_file_errors.h"

namespace KYV {

namespace {

constexpr size_t kMaxNameLength = 1023;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Creates every folder of the chain; existing folders and errors are ignored.
void create_folder_chain(const std::string& folder)
{
    for (size_t i = 0; i < folder.size(); ++i) {
        // Starting at index 2 skips the leading separators of a share path. For "C:\logs\app" the
        // calls are made for "C:", "C:\logs" and, after the loop, the whole folder.
        if (is_separator(folder[i]) && i >= 2)
            CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(folder.c_str(), nullptr);
}

// Text between the program's wide strings and the narrow names of log files.
std::string narrow(const std::wstring& text)
{
    // The first call only measures. The explicit size keeps a terminator out of the count, and a
    // result of 0, as for empty text, gives an empty string.
    const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), length);
    return out;
}

// The refusal names the file and the cause. Its bare text is thrown, as the log's failures are: the
// thread keeps the characters until its next refusal.
[[noreturn]] void refuse_open(const std::string& name, const std::string& cause)
{
    thread_local std::string text;
    text = "can't open log file for writing (\"" + name + "\": " + cause + ")";
    throw static_cast<const char*>(text.c_str());
}

}  // namespace

CLogFile::~CLogFile()
{
    close_quietly();
}

void CLogFile::set_name(const char* title)
{
    m_title = title ? title : "";
}

void CLogFile::open(const char* baseName, const char* extension)
{
    const std::string name = std::string(baseName ? baseName : "") + "." + extension;
    if (name.size() > kMaxNameLength)
        refuse_open(name.substr(0, 40) + "...", "the name is longer than 1023 characters");
    const size_t last = name.find_last_of("\\/");
    if (last != std::string::npos)
        create_folder_chain(name.substr(0, last));
    // A log the user marked read-only is never written over.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the read-only bit
    // is tested; a file that does not exist yet passes.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        refuse_open(name, narrow(file_error_cause(ERROR_ACCESS_DENIED, wide(name))));
    // Cleared so that a code found after a failed fopen comes from that call and not from an
    // earlier one.
    _doserrno = 0;
    errno = 0;
    // Binary mode keeps the "\r\n" of the formats as written; text mode would turn it into
    // "\r\r\n".
    m_file = std::fopen(name.c_str(), "wb");
    if (!m_file) {
        const unsigned long code = runtime_error_code();
        refuse_open(name, code != 0 ? narrow(file_error_cause(code, wide(name))) : std::string(std::strerror(errno)));
    }
}

void CLogFile::close()
{
    if (!m_file)
        return;
    bool written = true;
    try {
        write_footer();
    } catch (...) {
        written = false;  // the file is still closed
    }
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    // Cleared before any throw, so a later close, such as the destructor's, returns at once and
    // does not close the file twice.
    m_file = nullptr;
    // A failed flush or close is reported ahead of a failed footer.
    if (!flushed || !closed)
        throw "can't close log file";
    if (!written)
        throw "can't write to log file";
}

void CLogFile::close_quietly() noexcept
{
    try {
        close();
    } catch (...) {
        // A destructor cannot report.
    }
}

void CLogFile::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A missing file becomes -1 here so that va_end runs before the throw.
    const int written = m_file ? std::vfprintf(m_file, format, args) : -1;
    va_end(args);
    if (written < 0)
        throw "can't write to log file";
}

void CLogFile::put(const std::string& text)
{
    // The text is written by its size and not as a format, so percent signs in it pass unchanged.
    if (!m_file || std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        throw "can't write to log file";
}

CLogFileTabDelimited::CLogFileTabDelimited(const char* baseName, const char* title, bool flushEachEvent)
    : m_flushEachEvent(flushEachEvent)
{
    set_name(title);
    m_timePrecision = 2;
    open(baseName, "txt");
    write_header();
}

CLogFileTabDelimited::~CLogFileTabDelimited()
{
    close_quietly();
}

void CLogFileTabDelimited::write_header()
{
    print("%s\r\n\r\n", m_title.c_str());
    // The two tabs after Severity leave a column for the readable name that follows the number in
    // each row.
    print("Time\tLevel\tSeverity\t\tProcess\tThread\tModule\tFunction\tContext\tMessage\r\n");
    std::fflush(m_file);
}

void CLogFileTabDelimited::write(const loggerHost_logevent& e)
{
    // The host's sub-second parts run from 0 to 999, so four digits show 5 milliseconds as 0005.
    print("%02d:%02d:%02d:%04d:%04d:%04d\t%d\t%d\t%s\t%d\t%d\t%s(%d)\t%s()\t%s\t%s\r\n", int(e.time.hours),
          int(e.time.minutes), int(e.time.seconds), int(e.time.milliseconds), int(e.time.microseconds),
          int(e.time.nanoseconds), e.level, e.severity, KYV_logger_readable_severity(e.severity), int(e.process_id),
          int(e.thread_id), e.file.c_str(), e.line, e.function.c_str(), e.context.c_str(), e.message.c_str());
    if (m_flushEachEvent)
        std::fflush(m_file);
}

}  // namespace KYV
