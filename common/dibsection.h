#pragma once
// Off-screen pictures that GDI draws into and the code addresses byte by byte:
// a top-down 24- or 32-bit DIB section selected into a memory DC of its own.
// Creation failures throw bare narrow texts.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/kyv_string.h"

namespace KYV {

class dibsection {
public:
    using alloc_hook = void* (*)(size_t);
    using release_hook = void (*)(void*);

    dibsection();
    // One owner per section: a copy would release it twice.
    dibsection(const dibsection&) = delete;
    dibsection& operator=(const dibsection&) = delete;
    virtual ~dibsection();

    // Keeps the section when it already has this size and bit count; a width or height
    // below 1 leaves the object empty. Null hooks keep the stored ones. A bit count other
    // than 24 or 32 throws "can't create dibsection (bit count must be 24 or 32)" and leaves
    // the object empty.
    virtual void create(HDC dc, int bitCount, int width, int height, alloc_hook alloc = nullptr,
                        release_hook release = nullptr);
    virtual void create(int width, int height, alloc_hook alloc = nullptr, release_hook release = nullptr);
    virtual void destroy();
    void create32(int width, int height, alloc_hook alloc = nullptr, release_hook release = nullptr);
    // Exchanges the sections (pixels, device contexts and hooks) of two plain pictures, so a
    // picture can change hands without copying its pixels. Both count as new sections.
    void swap(dibsection& other) noexcept;

    HDC dc() const { return m_dc; }
    int width() const;
    int height() const;
    bool exists() const { return m_header && m_dc; }
    int colbytes() const;
    int64_t rowbytes() const { return m_rowbytes; }
    uint8_t* pixel_addr() const { return m_pixels; }
    operator BITMAPINFO*() const { return reinterpret_cast<BITMAPINFO*>(m_header); }
    const BITMAPINFOHEADER* header() const { return m_header; }

    // Unchecked: the caller keeps x and y inside the picture.
    void set_pixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    {
        uint8_t* p = m_pixels + y * m_rowbytes + int64_t(x) * colbytes();
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        if (m_header->biBitCount == 32)
            p[3] = alpha;
    }

protected:
    // Counts the sections made, so a derived class can tell a kept section from a new one.
    unsigned m_generation = 0;

private:
    BITMAPINFOHEADER* m_header = nullptr;  // 56 bytes from the allocation hook
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    uint8_t* m_pixels = nullptr;  // the top row
    int64_t m_rowbytes = 0;
    alloc_hook m_alloc;
    release_hook m_release;
};

// A DIB section with a selected font and a transparent background, for pictures with text.
class textual_dibsection : public dibsection {
public:
    textual_dibsection() = default;
    ~textual_dibsection() override;

    using dibsection::create;
    using dibsection::create32;
    void destroy() override;
    // A new section gets a font from these arguments unless a font already exists.
    virtual void create(int width, int height, const string& face, int size, bool bold,
                        alloc_hook alloc = nullptr, release_hook release = nullptr);
    virtual void create32(int width, int height, const string& face, int size, bool bold,
                          alloc_hook alloc = nullptr, release_hook release = nullptr);
    virtual void get_font(string& face, int& size, bool& bold) const;
    // Throws the narrow text "cannot set font" when the font cannot be made.
    virtual void set_font(const string& face, int size, bool bold);

    HFONT font() const { return m_font; }

private:
    void create_text_section(int bitCount, int width, int height, const string& face, int size, bool bold,
                             alloc_hook alloc, release_hook release);
    void make_font();
    void release_font();

    HFONT m_font = nullptr;
    HGDIOBJ m_previousFont = nullptr;
    string m_face;
    int m_size = 0;
    bool m_bold = false;
};

}  // namespace KYV
