// The byte stream over one file on disk, and its UTF-16 text-writing variant.
#pragma once

#include <cstdio>
#include <memory>

#include "common/kyv_bytestream.h"
#include "common/kyv_file_faults.h"
#include "common/kyv_file_stream.h"
#include "common/kyv_stream_statistics.h"

namespace KYV {

// The file is open from the end of construction on. Typed values are big-endian on x86-64 until
// SetEndianType is called (a new stream has byte order 0). Every read feeds "Physical read rate".
class FileByteStream : public ByteStream {
public:
    FileByteStream(string path, bytestream::io_mode mode);
    // The file opened for reading, or null when it does not open (missing, a folder, no access),
    // without an exception: for a reader that passes over missing files and would otherwise ask
    // for each file twice, once to learn whether it opens and once to read it.
    static std::unique_ptr<FileByteStream> OpenForReadingIfPresent(const string& path);
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    using ByteStream::Read;
    using ByteStream::Write;

    string GetFilename() override;
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override;
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override;
    void SetPosition(unsigned long long position) override;
    void SetPosition(long long offset, SeekOrigin origin) override;
    unsigned long long GetPosition() override;
    bool IsEndOfFile() override;
    bool AreWeDirectReading() const override { return true; }
    IByteStreamPerformanceStats* GetPerformanceStats() const override { return m_performanceStats; }
    void SetPerformanceStats(IByteStreamPerformanceStats* stats) override { m_performanceStats = stats; }
    void SetDirectReads(bool) override {}

    void Initialize(bytestream::io_mode mode);
    // Hands the bytes written so far to the system, and with toDisk has the system write them to
    // the disk; io_exception "can't flush file" when that fails.
    void Flush(bool toDisk = false);
    // Closes the file now and reports a failed flush (a saved file that did not reach the disk)
    // as io_exception "can't close file", as it does after any earlier failed write, flush or seek,
    // even one whose exception was caught. Afterwards every operation throws "File stream is null".
    void Close();

private:
    // Takes the file, open for reading.
    FileByteStream(string path, FILE* file);
    void TakeFileForReading(FILE* file);
    void RegisterReadRate();
    // Write, flush, seek and close failures name the file (GetFilename) and the cause in words.
    [[noreturn]] void Fail(const wchar_t* what, unsigned long code);
    unsigned long Fault(FileStep step);

    string m_filename;
    FILE* m_file = nullptr;
    bool m_writing = false;                        // opened in a mode that writes
    unsigned long m_failure = 0;                   // the system code of the first failure met, 0 for none
    std::unique_ptr<IStreamStatistic> m_readRate;  // registered while the stream lives
    IByteStreamPerformanceStats* m_performanceStats = nullptr;  // not owned
};

// Writes a byte-order mark (FF FE) on creation, then little-endian UTF-16 text without terminator.
class Utf16OutputFileByteStream : public FileByteStream {
public:
    explicit Utf16OutputFileByteStream(const string& path);

    using FileByteStream::Write;
    // Returns the number of bytes written.
    virtual unsigned long long Write(string const& text);
};

}  // namespace KYV
