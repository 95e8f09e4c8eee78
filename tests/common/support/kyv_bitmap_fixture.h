#pragma once
// Builds BMP files byte by byte for the bitmap tests, and scratch files that
// remove themselves.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kyvtest {

struct BmpLayout {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t colorsUsed = 0;
    std::vector<uint8_t> palette;  // blue, green, red, alpha per entry
    std::vector<uint32_t> masks;   // red, green, blue[, alpha]
    std::vector<uint8_t> pixels;   // the pixel data as the file holds it
};

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline uint32_t get32(const std::vector<uint8_t>& in, size_t at)
{
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

// Masks of a 40-byte header follow it; larger headers carry them inside.
inline std::vector<uint8_t> make_bmp(const BmpLayout& s)
{
    std::vector<uint8_t> info;
    put32(info, s.headerSize);
    put32(info, uint32_t(s.width));
    put32(info, uint32_t(s.height));
    put16(info, 1);
    put16(info, s.bitsPerPixel);
    put32(info, s.compression);
    put32(info, uint32_t(s.pixels.size()));
    put32(info, 2835);
    put32(info, 2835);
    put32(info, s.colorsUsed);
    put32(info, 0);
    if (s.headerSize == 40) {
        for (uint32_t m : s.masks)
            put32(info, m);
    } else {
        for (size_t i = 0; i < 4; ++i)
            put32(info, i < s.masks.size() ? s.masks[i] : 0);
        info.resize(s.headerSize, 0);
    }

    const uint32_t offset = uint32_t(14 + info.size() + s.palette.size());
    std::vector<uint8_t> out = {'B', 'M'};
    put32(out, uint32_t(offset + s.pixels.size()));
    put32(out, 0);
    put32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.palette.begin(), s.palette.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// A scratch file in the temporary folder, removed when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::wstring& name)
        : m_path(std::filesystem::temp_directory_path() / (L"kyv_gfx_" + name))
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    ~ScratchFile()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const wchar_t* wide() const { return m_path.c_str(); }
    std::string narrow() const { return m_path.string(); }
    // The narrow path without its extension, for writers that add their own.
    std::string narrow_stem() const
    {
        const std::string name = narrow();
        return name.substr(0, name.find_last_of('.'));
    }
    const std::filesystem::path& path() const { return m_path; }

    void write(const std::vector<uint8_t>& bytes) const
    {
        FILE* f = _wfopen(wide(), L"wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }

    std::vector<uint8_t> read() const
    {
        std::vector<uint8_t> bytes;
        FILE* f = _wfopen(wide(), L"rb");
        if (!f)
            return bytes;
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
        return bytes;
    }

    std::string text() const
    {
        const std::vector<uint8_t> bytes = read();
        return std::string(bytes.begin(), bytes.end());
    }

    bool exists() const { return std::filesystem::exists(m_path); }

private:
    std::filesystem::path m_path;
};

}  // namespace kyvtest
