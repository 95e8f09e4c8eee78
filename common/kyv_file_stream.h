// The older stream family: opening modes and a positionable stream over a run-time file.
#pragma once

#include "common/kyv_filelib.h"
#include "common/kyv_string.h"

namespace KYV {

class bytestream {
public:
    // Also the opening mode of FileByteStream and load_text_file.
    enum io_mode : int {
        mode_read = 0,               // an existing file, "rb"
        mode_write = 1,              // created or truncated, "wb"
        mode_read_write = 2,         // an existing file, "r+b"
        mode_create_read_write = 3,  // created or truncated, "w+b"
    };

    virtual ~bytestream() = default;
    virtual void open(const string& path, io_mode mode) = 0;
    virtual void close() = 0;
    virtual void read(void*, unsigned long long) {}
    virtual void write(const void*, unsigned long long) {}
    // origin is the run time's code: 0 start, 1 current, 2 end.
    virtual void seek(long long offset, int origin) = 0;
    virtual long long tell() = 0;
    virtual bool can_seek() const = 0;
    virtual long long size() = 0;

    static const wchar_t* describe(io_mode mode);
    // The run-time mode string, or null for a mode outside the table.
    static const wchar_t* runtime_mode(io_mode mode);
};

// Every read and write is all or nothing. Failures are thrown without trace.
class file_bytestream : public bytestream {
public:
    file_bytestream() = default;
    ~file_bytestream() override;
    file_bytestream(const file_bytestream&) = delete;
    file_bytestream& operator=(const file_bytestream&) = delete;

    // An open file is closed first.
    void open(const string& path, io_mode mode) override;
    // A file opened for writing whose last bytes can't be flushed throws cant_write_file.
    void close() override;
    void read(void* buffer, unsigned long long length) override;
    void write(const void* data, unsigned long long length) override;
    void seek(long long offset, int origin) override;
    long long tell() override;
    bool can_seek() const override { return true; }
    long long size() override;

    bool is_open() const { return m_file.exists(); }

private:
    file_handle m_file;
    bool m_writing = false;
};

}  // namespace KYV
