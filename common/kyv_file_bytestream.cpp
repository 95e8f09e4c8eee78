#include "common/kyv_file_bytestream.h"

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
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
}  // namespace

FileByteStream::FileByteStream(string path, bytestream::io_mode mode)
    : ByteStream(kEndianNone), m_filename(std::move(path)) {
    Initialize(mode);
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
    m_file = file;
    m_performanceStats = nullptr;
}

void FileByteStream::Close() {
    if (m_file == nullptr) return;
    int result = close_file(m_file);
    m_file = nullptr;
    if (result != 0) KYV_THROW(io_exception, L"can't close file");
}

void FileByteStream::Flush() {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    if (fflush(m_file) != 0) KYV_THROW(io_exception, L"can't flush file");
}

string FileByteStream::GetFilename() { return m_filename; }

unsigned long long FileByteStream::Read(unsigned char* buffer, unsigned long long count) {
    if (m_file == nullptr) KYV_THROW(null_pointer_exception, L"File stream is null");
    stopwatch watch;
    unsigned long long got = fread(buffer, 1, count, m_file);
    record_read_rate(got, watch.elapsed(), m_performanceStats, m_readRate.get());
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
    stopwatch watch;
    unsigned long long written = fwrite(buffer, 1, count, m_file);
    double seconds = watch.elapsed();
    if (m_performanceStats != nullptr && seconds > 0)
        m_performanceStats->SetWriteRate(static_cast<double>(written) / seconds / kBytesPerMiB);
    if (ferror(m_file)) {
        clearerr(m_file);
        KYV_THROW(io_exception, L"Write operation returned an error");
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
    if (_fseeki64(m_file, offset, runtimeOrigin) != 0)
        KYV_THROW(io_exception, L"Seek operation returned an error");
    // A seek ends any end-of-file state, but this run time's seek can leave the indicator set,
    // and IsEndOfFile trusts it. Errors were cleared when they were reported.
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
