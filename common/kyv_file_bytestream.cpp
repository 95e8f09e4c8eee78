#include "common/kyv_file_bytestream.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <io.h>

#include "common/kyv_error.h"
#include "common/kyv_file_errors.h"
#include "common/kyv_file_faults.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_time.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {
constexpr double kBytesPerMiB = 1048576.0;

// Non-zero when the file could not be flushed or closed. The flush is its own step: this run
// time's fclose can drop the failure of the bytes it still held.
int close_file(FILE* file) {
    int flushed = fflush(file);
    int closed = fclose(file);
    return flushed != 0 ? flushed : closed;
}

// The run time keeps the system's code of its last failure; cleared before each step so that an
// old one is never reported.
void clear_runtime_error() {
    _doserrno = 0;
    errno = 0;
}
}  // namespace

void FileByteStream::Fail(const wchar_t* what, unsigned long code) {
    if (m_writing && m_failure == 0) m_failure = code != 0 ? code : ERROR_GEN_FAILURE;
    throw_traced(io_exception(file_error_text(what, GetFilename(), code).c_str(), L"Unknown file", __LINE__,
                              "FileByteStream"));
}

unsigned long FileByteStream::Fault(FileStep step) { return m_writing ? file_fault(step, m_filename) : 0; }

FileByteStream::FileByteStream(string path, bytestream::io_mode mode)
    : ByteStream(kEndianNone), m_filename(std::move(path)) {
    Initialize(mode);
    RegisterReadRate();
}

FileByteStream::FileByteStream(string path, FILE* file)
    : ByteStream(kEndianNone), m_filename(std::move(path)) {
    TakeFileForReading(file);
    RegisterReadRate();
}

std::unique_ptr<FileByteStream> FileByteStream::OpenForReadingIfPresent(const string& path) {
    FILE* file = nullptr;
    const errno_t result = _wfopen_s(&file, path.c_str(), bytestream::runtime_mode(bytestream::mode_read));
    if (file == nullptr) return nullptr;
    if (result != 0) {
        fclose(file);
        KYV_THROW(io_exception, L"File open operation returned an error");
    }
    return std::unique_ptr<FileByteStream>(new FileByteStream(path, file));
}

void FileByteStream::RegisterReadRate() {
    try {
        m_readRate = RegisterStreamStatistic(StreamStatistic::kPhysicalReadRate);
    } catch (...) {
        // No destructor runs for a half-made stream.
        fclose(m_file);
        m_file = nullptr;
        throw;
    }
}

FileByteStream::~FileByteStream() {
    if (m_file != nullptr && close_file(m_file) != 0) {
        io_exception failure(L"can't close file", L"Unknown file", __LINE__, "~FileByteStream");
        trace_exception(failure);
    }
    m_file = nullptr;
    m_readRate.reset();
}

void FileByteStream::Initialize(bytestream::io_mode mode) {
    if (m_file != nullptr)
        KYV_THROW(variable_already_initialized_exception, L"File Stream already initialized");
    const wchar_t* runtimeMode = bytestream::runtime_mode(mode);
    if (runtimeMode == nullptr) KYV_THROW(cant_open_file, L"unrecognized file opening mode");
    if (mode != bytestream::mode_read) refuse_read_only(L"can't write to the file", m_filename);
    FILE* file = nullptr;
    errno_t result = _wfopen_s(&file, m_filename.c_str(), runtimeMode);
    if (file == nullptr) {
        // A folder of that name exists too, and can't be opened as a file.
        if (file_exists(m_filename) || folder_exists(m_filename)) KYV_THROW(cant_open_file, m_filename);
        KYV_THROW(file_not_found, m_filename);
    }
    if (result != 0) {
        fclose(file);
        KYV_THROW(io_exception, L"File open operation returned an error");
    }
    if (mode == bytestream::mode_read) {
        TakeFileForReading(file);
        return;
    }
    m_file = file;
    m_writing = true;
    m_performanceStats = nullptr;
}

void FileByteStream::TakeFileForReading(FILE* file) {
    m_file = file;
    m_writing = false;
    m_performanceStats = nullptr;
    const long long size = _filelengthi64(_fileno(file));
    if (size > 0) AllowReaderWorkForFile(static_cast<uint64_t>(size));
}

void FileByteStream::Close() {
    if (m_file == nullptr) return;
    clear_runtime_error();
    int result = close_file(m_file);
    unsigned long code = result != 0 ? runtime_error_code() : 0;
    m_file = nullptr;
    if (result == 0) {
        code = Fault(FileStep::kClose);
        result = code != 0 ? -1 : 0;
    }
    // A failure met before, even one that its caller swallowed, means the file is not whole; its
    // cause is the one to tell (the run time may have dropped the bytes it could not write).
    if (m_failure != 0) {
        result = -1;
        code = m_failure;
    }
    if (result != 0) Fail(L"can't close file", code);
}

void FileByteStream::Flush(bool toDisk) {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    if (unsigned long code = Fault(FileStep::kFlush)) Fail(L"can't flush file", code);
    clear_runtime_error();
    if (fflush(m_file) != 0) Fail(L"can't flush file", runtime_error_code());
    if (toDisk && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_file)))))
        Fail(L"can't flush file", GetLastError());
}

string FileByteStream::GetFilename() { return m_filename; }

unsigned long long FileByteStream::Read(unsigned char* buffer, unsigned long long count) {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    stopwatch watch;
    unsigned long long got = fread(buffer, 1, count, m_file);
    record_read_rate(got, watch.elapsed(), m_performanceStats, m_readRate.get());
    CountReaderWork(got);
    if (int error = ferror(m_file)) {
        clearerr(m_file);  // the stream stays usable after a failed read
        string message;
        message.format(
            L"Read operation returned an error (trying to read %llu[bytes], read %llu[bytes], error code is "
            L"%d)",
            count, got, error);
        KYV_THROW(cant_read_stream_exception, message);
    }
    if (got != count && !m_partialReadsAllowed)
        KYV_THROW(partial_read_exception, L"Number of bytes read different than requested");
    return got;
}

unsigned long long FileByteStream::Write(unsigned char const* buffer, unsigned long long count) {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    if (unsigned long code = Fault(FileStep::kWrite)) Fail(L"Write operation returned an error", code);
    clear_runtime_error();
    stopwatch watch;
    unsigned long long written = fwrite(buffer, 1, count, m_file);
    double seconds = watch.elapsed();
    if (m_performanceStats != nullptr && seconds > 0)
        m_performanceStats->SetWriteRate(static_cast<double>(written) / seconds / kBytesPerMiB);
    if (ferror(m_file)) {
        const unsigned long code = runtime_error_code();
        clearerr(m_file);
        Fail(L"Write operation returned an error", code);
    }
    return written;
}

void FileByteStream::SetPosition(unsigned long long position) {
    if (static_cast<long long>(position) < 0) KYV_THROW(null_pointer_exception, L"Not supported");
    SetPosition(static_cast<long long>(position), kSeekBegin);
}

void FileByteStream::SetPosition(long long offset, SeekOrigin origin) {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    int runtimeOrigin;
    switch (origin) {
        case kSeekBegin:
            runtimeOrigin = SEEK_SET;
            break;
        case kSeekEnd:
            runtimeOrigin = SEEK_END;
            break;
        case kSeekCurrent:
            runtimeOrigin = SEEK_CUR;
            break;
        default:
            KYV_THROW(io_exception, L"Seek operation returned an error");
    }
    if (unsigned long code = Fault(FileStep::kSeek)) Fail(L"Seek operation returned an error", code);
    clear_runtime_error();
    // A seek first writes out what the run time holds; when that fails, this run time's seek may
    // still answer 0 and leave only the error indicator set. Read errors were cleared when they were
    // reported, so an indicator set now is this seek's.
    const bool failed = _fseeki64(m_file, offset, runtimeOrigin) != 0 || ferror(m_file) != 0;
    if (failed) {
        const unsigned long code = runtime_error_code();
        clearerr(m_file);
        Fail(L"Seek operation returned an error", code);
    }
    // A seek ends any end-of-file state, but this run time's seek can leave the indicator set,
    // and IsEndOfFile trusts it.
    clearerr(m_file);
}

unsigned long long FileByteStream::GetPosition() {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    return static_cast<unsigned long long>(_ftelli64(m_file));
}

bool FileByteStream::IsEndOfFile() {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    int atEnd = feof(m_file);
    if (ferror(m_file)) KYV_THROW(io_exception, L"Checking for eof returned an error");
    if (atEnd != 0) return true;
    // Probe with a real one-byte read: the run time learns the end only by reading past it.
    unsigned long long position = GetPosition();
    unsigned char probe = 0;
    try {
        Read(&probe, 1);
    } catch (partial_read_exception&) {
        atEnd = 1;
    }
    if (atEnd == 0) {
        atEnd = feof(m_file);
        if (ferror(m_file)) KYV_THROW(io_exception, L"Checking for eof returned an error");
    }
    SetPosition(position);
    return atEnd != 0;
}

Utf16OutputFileByteStream::Utf16OutputFileByteStream(const string& path)
    : FileByteStream(path, bytestream::mode_write) {
    SetEndianType(g_endianness);
    ByteStream::Write(static_cast<unsigned short>(0xFEFF));
}

unsigned long long Utf16OutputFileByteStream::Write(string const& text) {
    return FileByteStream::Write(reinterpret_cast<unsigned char const*>(text.data()),
                                 text.size() * sizeof(wchar_t));
}

}  // namespace KYV
