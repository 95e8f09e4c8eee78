// Fixtures of the byte-stream and file tests: a memory stream and a scratch folder.
#pragma once

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_memory_bytestream.h"
#include "tests/common/support/kyv_pattern_bytes.h"

namespace kyvtest {

using Bytes = std::vector<unsigned char>;

// The in-memory stream of the common core.
using MemoryByteStream = KYV::MemoryByteStream;

// A memory stream that names itself like a file and, given a piece size, delivers at most that many
// bytes a read and allows partial reads, as a stream fed from a pipe or a network does.
class NamedMemoryStream : public MemoryByteStream {
public:
    NamedMemoryStream(Bytes bytes, std::wstring name, size_t piece = 0)
        : MemoryByteStream(std::move(bytes)), m_name(std::move(name)), m_piece(piece) {
        if (piece != 0) SetPartialReadPolicy(true);
    }

    using MemoryByteStream::Read;
    KYV::string GetFilename() override { return m_name; }
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        if (m_piece != 0 && count > m_piece) count = m_piece;
        return MemoryByteStream::Read(buffer, count);
    }

private:
    std::wstring m_name;
    size_t m_piece;
};

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        for (;;) {
            m_path = std::wstring(base) + L"kyv_io_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                     std::to_wstring(++counter);
            if (CreateDirectoryW(m_path.c_str(), nullptr)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring path(const std::wstring& name) const { return m_path + L"\\" + name; }

    std::wstring write(const std::wstring& name, const Bytes& bytes) const {
        std::wstring full = path(name);
        std::ofstream out(std::filesystem::path(full), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return full;
    }
    std::wstring write(const std::wstring& name, const std::string& text) const {
        return write(name, Bytes(text.begin(), text.end()));
    }
    std::wstring folder(const std::wstring& name) const {
        std::wstring full = path(name);
        CreateDirectoryW(full.c_str(), nullptr);
        return full;
    }

private:
    std::wstring m_path;
};

// A named pipe whose reader can be cut off: a writer's held-back bytes then never arrive.
class ReaderlessPipe {
public:
    ReaderlessPipe() {
        static int counter = 0;
        m_name = L"\\\\.\\pipe\\kyv_io_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++counter);
        m_server = CreateNamedPipeW(m_name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    }
    ~ReaderlessPipe() { cut(); }
    ReaderlessPipe(const ReaderlessPipe&) = delete;
    ReaderlessPipe& operator=(const ReaderlessPipe&) = delete;

    bool valid() const { return m_server != INVALID_HANDLE_VALUE; }
    const std::wstring& name() const { return m_name; }
    void cut() {
        if (m_server != INVALID_HANDLE_VALUE) {
            DisconnectNamedPipe(m_server);
            CloseHandle(m_server);
            m_server = INVALID_HANDLE_VALUE;
        }
    }

private:
    std::wstring m_name;
    HANDLE m_server;
};

inline Bytes read_file(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kyvtest
