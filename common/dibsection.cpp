/*
 * Builds a GDI bitmap whose pixels are directly addressable, selects it into its own memory DC,
 * and lets a derived class keep a font selected there too. Creation works on local handles and
 * fills the members only once everything has succeeded, so a throw leaves an empty object.
 * Teardown runs in reverse: whatever was selected goes back into the DC before the object it
 * displaced is deleted. A generation counter, raised by each new section and by swap, tells the
 * text class whether its font must be selected again.
 */
#include "common/dibsection.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace KYV {

namespace {
constexpr size_t kHeaderBlockSize = 56;  // a BITMAPINFOHEADER and room for three masks
}

dibsection::dibsection() : m_alloc(std::malloc), m_release(std::free) {}

dibsection::~dibsection()
{
    // The call is qualified because a derived override is no longer reachable here; after the text
    // class's destructor the header is already null and nothing is left to do.
    if (m_header)
        dibsection::destroy();
}

int dibsection::width() const
{
    return m_header ? m_header->biWidth : 0;
}

int dibsection::height() const
{
    // The stored height is negative for top-down rows, so callers get its absolute value.
    return m_header ? std::abs(m_header->biHeight) : 0;
}

int dibsection::colbytes() const
{
    return m_header ? m_header->biBitCount / 8 : 0;
}

void dibsection::create(HDC dc, int bitCount, int width, int height, alloc_hook alloc, release_hook release)
{
    if (m_header) {
        if (this->width() == width && this->height() == height && m_header->biBitCount == bitCount)
            return;
        // Virtual, so a text section drops its font along with the old DC. It runs before the
        // hooks are replaced below, so the old header goes back through the release hook stored
        // with it.
        destroy();
    }
    if (width < 1 || height < 1)
        return;
    // Rows are sized, and pixels addressed, for 3 or 4 bytes per pixel only.
    if (bitCount != 24 && bitCount != 32)
        throw "can't create dibsection (bit count must be 24 or 32)";
    if (alloc)
        m_alloc = alloc;
    if (release)
        m_release = release;

    auto* block = static_cast<BITMAPINFOHEADER*>(m_alloc(kHeaderBlockSize));
    if (!block)
        throw "can't create dibsection";
    std::memset(block, 0, kHeaderBlockSize);
    block->biSize = sizeof(BITMAPINFOHEADER);
    block->biWidth = width;
    block->biHeight = -height;  // top-down rows
    block->biPlanes = 1;
    block->biBitCount = WORD(bitCount);
    block->biCompression = BI_RGB;

    HDC memoryDc = CreateCompatibleDC(dc);
    void* pixels = nullptr;
    HBITMAP bitmap = memoryDc ? CreateDIBSection(dc ? dc : memoryDc, reinterpret_cast<BITMAPINFO*>(block),
                                                 DIB_RGB_COLORS, &pixels, nullptr, 0)
                              : nullptr;
    if (!bitmap || !pixels) {
        if (bitmap)
            DeleteObject(bitmap);
        m_release(block);
        if (memoryDc)
            DeleteDC(memoryDc);
        throw "can't create dibsection (CreateDIBSection failed -- likely out of memory)";
    }
    m_header = block;
    m_dc = memoryDc;
    m_bitmap = bitmap;
    m_pixels = static_cast<uint8_t*>(pixels);
    // The displaced bitmap is kept because destroy must put it back before deleting ours.
    m_previousBitmap = SelectObject(m_dc, m_bitmap);
    // DIB rows are padded to a multiple of 4 bytes: at 24 bits a width of 5 needs 15 bytes, and
    // (15 + 3) & ~3 gives 16. At 32 bits rows are aligned already.
    m_rowbytes = bitCount == 24 ? (int64_t(width) * 3 + 3) & ~int64_t(3) : int64_t(width) * 4;
    ++m_generation;
}

void dibsection::create(int width, int height, alloc_hook alloc, release_hook release)
{
    create(nullptr, 24, width, height, alloc, release);
}

void dibsection::create32(int width, int height, alloc_hook alloc, release_hook release)
{
    create(nullptr, 32, width, height, alloc, release);
}

void dibsection::swap(dibsection& other) noexcept
{
    std::swap(m_header, other.m_header);
    std::swap(m_dc, other.m_dc);
    std::swap(m_bitmap, other.m_bitmap);
    std::swap(m_previousBitmap, other.m_previousBitmap);
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_rowbytes, other.m_rowbytes);
    // The hooks travel with the header block, so each block is still released by the partner of
    // its allocator.
    std::swap(m_alloc, other.m_alloc);
    std::swap(m_release, other.m_release);
    ++m_generation;
    ++other.m_generation;
}

void dibsection::destroy()
{
    // GDI does not delete a bitmap properly while it is selected into a DC, so the old one goes
    // back first.
    if (m_dc && m_previousBitmap)
        SelectObject(m_dc, m_previousBitmap);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_previousBitmap = nullptr;
    m_pixels = nullptr;
    m_rowbytes = 0;
    if (m_header) {
        m_release(m_header);
        m_header = nullptr;
    }
}

textual_dibsection::~textual_dibsection()
{
    // The font is deselected while the DC still exists; the base destroy deletes that DC.
    release_font();
    dibsection::destroy();
}

void textual_dibsection::release_font()
{
    if (exists() && m_previousFont)
        SelectObject(dc(), m_previousFont);
    m_previousFont = nullptr;
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}

void textual_dibsection::destroy()
{
    release_font();
    dibsection::destroy();
}

void textual_dibsection::create(int width, int height, const string& face, int size, bool bold,
                                alloc_hook alloc, release_hook release)
{
    create_text_section(24, width, height, face, size, bold, alloc, release);
}

void textual_dibsection::create32(int width, int height, const string& face, int size, bool bold,
                                  alloc_hook alloc, release_hook release)
{
    create_text_section(32, width, height, face, size, bold, alloc, release);
}

void textual_dibsection::create_text_section(int bitCount, int width, int height, const string& face, int size,
                                             bool bold, alloc_hook alloc, release_hook release)
{
    // A changed count after the base create means a new DC, which has no font of ours selected
    // yet.
    const unsigned generation = m_generation;
    dibsection::create(nullptr, bitCount, width, height, alloc, release);
    if (!exists() || generation == m_generation)
        return;  // no section, or the old one was kept with its font
    // Replacing a section has already deleted the font through the virtual destroy, so the
    // arguments apply. A font survives to this point when set_font ran on an empty object, and
    // then it wins over the arguments.
    if (!m_font) {
        m_face = face;
        m_size = size;
        m_bold = bold;
        make_font();
    }
    if (m_font)
        m_previousFont = SelectObject(dc(), m_font);
    SetBkMode(dc(), TRANSPARENT);
}

void textual_dibsection::make_font()
{
    LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    font.lfCharSet = ANSI_CHARSET;
    // At most 31 characters are copied; the zeroed structure supplies the terminator.
    const size_t length = m_face.size() < LF_FACESIZE - 1 ? m_face.size() : LF_FACESIZE - 1;
    std::memcpy(font.lfFaceName, m_face.c_str(), length * sizeof(wchar_t));
    // A negative height asks for character height rather than cell height: size 12 gives -13.
    font.lfHeight = -(m_size + 1);
    if (m_bold)
        font.lfWeight = FW_BOLD;
    m_font = CreateFontIndirectW(&font);
}

void textual_dibsection::get_font(string& face, int& size, bool& bold) const
{
    // These are the requested values, not the face GDI actually matched.
    face = m_face;
    size = m_size;
    bold = m_bold;
}

void textual_dibsection::set_font(const string& face, int size, bool bold)
{
    // Works without a section as well: the font then waits for the next text create to select it.
    release_font();
    m_face = face;
    m_size = size;
    m_bold = bold;
    make_font();
    if (!m_font)
        throw "cannot set font";
    if (exists())
        m_previousFont = SelectObject(dc(), m_font);
}

}  // namespace KYV
