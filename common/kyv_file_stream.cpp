/*
 * Moves raw bytes between memory and one run-time file and reports failures as exceptions. open
 * looks the mode up in kModeTexts, hands the FILE to m_file and records in m_writing whether the
 * mode can write. close uses that flag to decide if a failed flush is thrown. Between the two,
 * read, write, seek, tell and size need an open file and throw without one.
 */
#include "common/kyv_file_stream.h"

#include <cstdio>

#include "common/kyv_error.h"
#include "common/kyv_file_errors.h"

namespace KYV {

namespace {

// Each opening mode as the messages describe it and as the C runtime spells it, in mode order.
struct ModeText {
    const wchar_t* description;
    const wchar_t* runtime;
};

constexpr ModeText kModeTexts[] = {
    {L"reading", L"rb"},
    {L"writing", L"wb"},
    {L"reading and writing", L"r+b"},
    {L"reading and writing after creating", L"w+b"},
};

const ModeText* mode_text(bytestream::io_mode mode) {
    const int index = static_cast<int>(mode);
    const int count = static_cast<int>(sizeof kModeTexts / sizeof kModeTexts[0]);
    return index >= 0 && index < count ? &kModeTexts[index] : nullptr;
}

}  // namespace

const wchar_t* bytestream::describe(io_mode mode) {
    const ModeText* text = mode_text(mode);
    return text != nullptr ? text->description : L"unknown";
}

const wchar_t* bytestream::runtime_mode(io_mode mode) {
    const ModeText* text = mode_text(mode);
    return text != nullptr ? text->runtime : nullptr;
}

file_bytestream::~file_bytestream() {
    // A destructor can't report; callers that care about the flush call close first.
    if (m_file.exists()) m_file.close();
}

void file_bytestream::open(const string& path, io_mode mode) {
    const wchar_t* runtimeMode = runtime_mode(mode);
    if (runtimeMode == nullptr)
        throw cant_open_file(L"unrecognized file opening mode", L"Unknown file", 736, "open");
    // The mode is checked before this, so an unknown one leaves the current file open. If closing
    // throws here, the new file is not opened.
    close();
    if (mode != mode_read) refuse_read_only(L"can't write to the file", path);
    FILE* file = _wfopen(path.c_str(), runtimeMode);
    if (file == nullptr) {
        string message;
        message.format(L"for %s", describe(mode));
        throw cant_open_file(message.c_str(), L"Unknown file", 744, "open");
    }
    m_file.init(file);
    m_writing = mode != mode_read;
}

void file_bytestream::close() {
    if (!m_file.exists()) return;
    // The flag is cleared and m_file emptied before the throw, so a second close returns quietly.
    // After mere reading a failure is ignored, since no written bytes can be lost.
    bool writing = m_writing;
    m_writing = false;
    if (m_file.close() != 0 && writing) throw cant_write_file(L"", L"Unknown file", __LINE__, "close");
}

void file_bytestream::read(void* buffer, unsigned long long length) {
    // fread returns 0 for a length of 0, which the test below would take for a failure. A closed
    // file still throws.
    if (length == 0 && m_file.exists()) return;
    if (!m_file.exists() || fread(buffer, length, 1, m_file) != 1)
        throw cant_read_file(L"", L"Unknown file", 760, "read");
}

void file_bytestream::write(const void* data, unsigned long long length) {
    if (length == 0 && m_file.exists()) return;
    if (!m_file.exists() || fwrite(data, length, 1, m_file) != 1)
        throw cant_write_file(L"", L"Unknown file", 768, "write");
}

void file_bytestream::seek(long long offset, int origin) {
    if (!m_file.exists() || _fseeki64(m_file, offset, origin) != 0)
        throw cant_seek_file(L"", L"Unknown file", 775, "seek");
}

long long file_bytestream::tell() {
    // A closed file gets the -1 that _ftelli64 returns on failure, so both cases share one throw.
    long long position = m_file.exists() ? _ftelli64(m_file) : -1;
    if (position == -1) throw cant_get_file_mark(L"", L"Unknown file", 783, "tell");
    return position;
}

long long file_bytestream::size() {
    if (!m_file.exists()) throw cant_determine_file_size(L"", L"Unknown file", 426, "file_size");
    return file_size(m_file);
}

}  // namespace KYV
