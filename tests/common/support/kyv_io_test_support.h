// Fixtures of the byte-stream and file tests: a memory stream and a scratch folder.
#pragma once

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"

namespace kyvtest {

using Bytes = std::vector<unsigned char>;

// A ByteStream over bytes in memory, with the block contract of the file stream.
class MemoryByteStream : public KYV::ByteStream {
public:
    explicit MemoryByteStream(Bytes data = {}, KYV::EndianType endian = KYV::kEndianNone)
        : ByteStream(endian), m_data(std::move(data)) {}

    using ByteStream::Read;
    using ByteStream::Write;

    KYV::string GetFilename() override { return L"memory"; }
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        unsigned long long left = m_position < m_data.size() ? m_data.size() - m_position : 0;
        unsigned long long got = count < left ? count : left;
        if (got != 0) std::memcpy(buffer, m_data.data() + m_position, got);
        m_position += got;
        if (got != count && !m_partialReadsAllowed) KYV_THROW_NOTRACE(KYV::partial_read_exception, L"short");
        return got;
    }
    unsigned long long Write(unsigned char const* buffer, unsigned long long count) override {
        if (m_position + count > m_data.size()) m_data.resize(m_position + count);
        if (count != 0) std::memcpy(m_data.data() + m_position, buffer, count);
        m_position += count;
        return count;
    }
    void SetPosition(unsigned long long position) override { m_position = position; }
    void SetPosition(long long offset, KYV::SeekOrigin origin) override {
        long long base = origin == KYV::kSeekBegin ? 0
                         : origin == KYV::kSeekEnd ? static_cast<long long>(m_data.size())
                                                   : static_cast<long long>(m_position);
        m_position = static_cast<unsigned long long>(base + offset);
    }
    unsigned long long GetPosition() override { return m_position; }
    bool IsEndOfFile() override { return m_position >= m_data.size(); }
    bool AreWeDirectReading() const override { return true; }
    KYV::IByteStreamPerformanceStats* GetPerformanceStats() const override { return nullptr; }
    void SetPerformanceStats(KYV::IByteStreamPerformanceStats*) override {}
    void SetDirectReads(bool) override {}

    const Bytes& data() const { return m_data; }

private:
    Bytes m_data;
    unsigned long long m_position = 0;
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

// Deterministic pseudo-random content: byte i differs from its neighbours.
inline Bytes pattern_bytes(size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

}  // namespace kyvtest
