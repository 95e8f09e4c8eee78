/*
 * Exercises a GDI bitmap section and its text-drawing variant against exact numbers. A create call
 * builds the section, then pixel_addr and dc reach the same picture, one as raw bytes and the
 * other through GDI, and destroy or the destructor releases it. The tests compare header fields,
 * row strides, bytes and GDI's own answers about selected objects. Allocation counters are globals
 * shared between tests, so a test that reads them sets them to zero first. Failures arrive as
 * thrown narrow string pointers, not as exception objects.
 */
#include "common/dibsection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "support/kyv_counting_heap.h"

namespace {

// A copy would release the same section twice.
static_assert(!std::is_copy_constructible_v<KYV::dibsection>);
static_assert(!std::is_copy_assignable_v<KYV::dibsection>);
static_assert(!std::is_copy_constructible_v<KYV::textual_dibsection>);

using kyvtest::counting_alloc;
using kyvtest::counting_release;
using kyvtest::g_heapAllocations;
using kyvtest::g_heapReleases;

// Returning null drives create into its failure path without a real memory shortage.
void* failing_alloc(size_t) { return nullptr; }

TEST(Dibsection, CreateKeepsASectionOfTheSameSizeAndDepth)
{
    KYV::dibsection d;
    d.create(640, 480);
    ASSERT_TRUE(d.exists());
    // The address is taken before the second create, because an unchanged address is the sign that
    // the section was kept and not rebuilt.
    uint8_t* pixels = d.pixel_addr();
    d.create(640, 480);
    EXPECT_EQ(d.pixel_addr(), pixels);
    EXPECT_EQ(d.width(), 640);
    EXPECT_EQ(d.height(), 480);  // the header holds -480 for top-down rows
    EXPECT_EQ(d.header()->biHeight, -480);
    EXPECT_EQ(d.header()->biSize, 40u);
    EXPECT_EQ(d.header()->biPlanes, 1);
    EXPECT_EQ(d.header()->biCompression, DWORD(BI_RGB));
    // 640 * 3 = 1920 is already a multiple of four, so this row has no padding.
    EXPECT_EQ(d.rowbytes(), 1920);

    // Another depth at the same size makes a new section.
    d.create32(640, 480);
    EXPECT_EQ(d.colbytes(), 4);
    EXPECT_EQ(d.rowbytes(), 2560);
}

TEST(Dibsection, RowBytesArePaddedAtTwentyFourBits)
{
    KYV::dibsection d;
    // This leaves a stride of 1920 behind, so the next create has to work it out again: 641 * 3 =
    // 1923, rounded up to a multiple of four, is 1924.
    d.create(640, 480);
    d.create(641, 480);
    EXPECT_EQ(d.rowbytes(), 1924);
    EXPECT_EQ(d.colbytes(), 3);
    KYV::dibsection e;
    e.create32(641, 480);
    EXPECT_EQ(e.rowbytes(), 2564);
}

TEST(Dibsection, ZeroSizeLeavesTheObjectEmpty)
{
    KYV::dibsection d;
    d.create(10, 10);
    // A zero or negative size is not an error: the call returns without throwing, and the earlier
    // 10 x 10 section is gone.
    d.create(0, 10);
    EXPECT_FALSE(d.exists());
    EXPECT_EQ(d.width(), 0);
    EXPECT_EQ(d.dc(), nullptr);
    d.create(10, -1);
    EXPECT_FALSE(d.exists());
}

TEST(Dibsection, SetPixelWritesBlueGreenRedThenAlpha)
{
    KYV::dibsection d24, d32;
    d24.create(4, 3);
    d32.create32(4, 3);
    // The filler differs from every value written below, so an untouched byte can be told from a
    // written zero. The fill covers whole rows: 12 * 3 bytes here, 16 * 3 in the other section.
    std::memset(d24.pixel_addr(), 0x77, size_t(d24.rowbytes()) * 3);
    std::memset(d32.pixel_addr(), 0x77, size_t(d32.rowbytes()) * 3);
    // The arguments are x, y, red, green, blue, alpha. Red comes first in the call but lands in
    // byte 2 of the pixel.
    d24.set_pixel(0, 0, 255, 0, 0, 128);
    d32.set_pixel(0, 0, 255, 0, 0, 128);
    const uint8_t* p = d24.pixel_addr();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 0x77);  // 24 bits: no fourth byte
    const uint8_t* q = d32.pixel_addr();
    EXPECT_EQ(q[2], 255);
    EXPECT_EQ(q[3], 128);
    d32.set_pixel(3, 2, 1, 2, 3, 4);
    // Row 2 starts at 2 * 16 = 32 and column 3 adds 12, so this is offset 44, the last pixel of 48
    // bytes.
    const uint8_t* last = d32.pixel_addr() + 2 * d32.rowbytes() + 12;
    EXPECT_EQ(last[0], 3);
    EXPECT_EQ(last[3], 4);
}

TEST(Dibsection, GdiDrawsIntoTheSectionsTopRowFirst)
{
    KYV::dibsection d;
    d.create32(8, 4);
    std::memset(d.pixel_addr(), 0, size_t(d.rowbytes()) * 4);
    PatBlt(d.dc(), 0, 0, 8, 1, WHITENESS);  // the top row only
    // GDI may hold drawing calls back in a batch, so they must be flushed before the memory is
    // read directly.
    GdiFlush();
    EXPECT_EQ(d.pixel_addr()[0], 255);
    // One stride further on is the second row. It is still zero, so row 0 in GDI's coordinates is
    // also the first row in memory.
    EXPECT_EQ(d.pixel_addr()[d.rowbytes()], 0);
}

TEST(Dibsection, HooksAreUsedAndFailuresThrowNarrowTexts)
{
    g_heapAllocations = g_heapReleases = 0;
    {
        KYV::dibsection d;
        // The enclosing block makes the destructor run before the counters are read.
        d.create(5, 5, counting_alloc, counting_release);
        // The new width forces a second section. The first is released and the new one allocated
        // through the hooks, and the destructor adds the last release: two of each.
        d.create(6, 5);  // keeps the hooks it was given
    }
    EXPECT_EQ(g_heapAllocations, 2);
    EXPECT_EQ(g_heapReleases, 2);

    KYV::dibsection failing;
    try {
        failing.create(5, 5, failing_alloc, nullptr);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "can't create dibsection");
    }
    EXPECT_FALSE(failing.exists());
}

TEST(TextualDibsection, SelectsItsFontAndATransparentBackground)
{
    KYV::textual_dibsection t;
    t.create(100, 30, L"Arial", 12, true);
    ASSERT_TRUE(t.exists());
    ASSERT_NE(t.font(), nullptr);
    // A font that exists but is not selected would have no effect on text output, so the device
    // context is asked which one it holds.
    EXPECT_EQ(GetCurrentObject(t.dc(), OBJ_FONT), t.font());
    EXPECT_EQ(GetBkMode(t.dc()), TRANSPARENT);
    LOGFONTW font;
    ASSERT_EQ(GetObjectW(t.font(), sizeof font, &font), int(sizeof font));
    // A negative height asks GDI for character height instead of cell height. Size 12 becomes -13
    // and size 9 becomes -10 further down, so the value is more than the argument with its sign
    // changed.
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
}

TEST(TextualDibsection, FontComesFromTheArgumentsOfEachNewSection)
{
    KYV::textual_dibsection t;
    t.create(100, 30, L"Arial", 12, false);
    // Size and depth match the existing section, so create keeps it and ignores the new face, size
    // and weight. Changing the font of a kept section takes set_font.
    t.create(100, 30, L"Tahoma", 20, true);  // kept section: nothing changes
    KYV::string face;
    int size = 0;
    // The starting values differ from the expected ones, which shows that get_font writes its
    // outputs.
    bool bold = true;
    t.get_font(face, size, bold);
    EXPECT_EQ(face, L"Arial");
    EXPECT_EQ(size, 12);
    EXPECT_FALSE(bold);

    t.destroy();
    EXPECT_EQ(t.font(), nullptr);
    t.get_font(face, size, bold);
    EXPECT_EQ(face, L"Arial");  // the description outlives destroy
    t.create32(50, 20, L"Tahoma", 20, true);
    t.get_font(face, size, bold);
    EXPECT_EQ(face, L"Tahoma");
    EXPECT_EQ(size, 20);
    EXPECT_EQ(GetCurrentObject(t.dc(), OBJ_FONT), t.font());
}

TEST(TextualDibsection, FaceNamesAreCutToThirtyOneCharacters)
{
    // LOGFONTW has room for 32 characters including the terminator. The first name just fits, and
    // the second loses its last nine.
    const KYV::string fits(31, L'F');
    const KYV::string tooLong(40, L'G');
    for (const KYV::string& face : {fits, tooLong}) {
        KYV::textual_dibsection t;
        t.create(10, 10, face, 8, false);
        LOGFONTW font;
        ASSERT_EQ(GetObjectW(t.font(), sizeof font, &font), int(sizeof font));
        EXPECT_EQ(std::wstring(font.lfFaceName), face.substr(0, 31));
    }
}

TEST(TextualDibsection, SetFontReplacesTheSelectedFont)
{
    KYV::textual_dibsection t;
    t.create(100, 30, L"Arial", 12, false);
    // This handle is not used for drawing afterwards. It is only asked for its type, and
    // GetObjectType returns 0 for a handle that is no longer valid.
    HFONT before = t.font();
    t.set_font(L"Courier New", 9, true);
    EXPECT_NE(t.font(), nullptr);
    EXPECT_EQ(GetCurrentObject(t.dc(), OBJ_FONT), t.font());
    LOGFONTW font;
    GetObjectW(t.font(), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -10);
    EXPECT_NE(GetObjectType(before), DWORD(OBJ_FONT));  // the old font was deleted
}

}  // namespace

namespace {

// Rows are sized for 3 or 4 bytes per pixel: other depths would let set_pixel and the copies
// write past the section.
TEST(Dibsection, DepthsOtherThanTwentyFourAndThirtyTwoAreRefused)
{
    for (const int bits : {0, 1, 4, 8, 15, 16, 48}) {
        KYV::dibsection d;
        // A good section exists first, so the refused call must also clear it. The width changes
        // from 20 to 21 below, so the request cannot be met by keeping the old section.
        d.create(20, 10);
        try {
            d.create(nullptr, bits, 21, 10);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const char* text) {
            EXPECT_STREQ(text, "can't create dibsection (bit count must be 24 or 32)");
        }
        EXPECT_FALSE(d.exists()) << bits;
        EXPECT_EQ(d.rowbytes(), 0) << bits;
    }
}

}  // namespace

namespace {

// Pixel address and device context are noted before the swap and compared after it, which proves
// that ownership moved and no pixels were copied.
TEST(Dibsection, SwapExchangesPicturesWithTheirDevicesAndHooks)
{
    KYV::dibsection a, b, empty;
    g_heapAllocations = g_heapReleases = 0;
    a.create32(8, 4, counting_alloc, counting_release);
    // This section is made without hooks, so the counters below cover just the 8 x 4 one.
    b.create(3, 2);
    a.set_pixel(1, 1, 10, 20, 30, 40);
    uint8_t* aPixels = a.pixel_addr();
    HDC aDc = a.dc();
    a.swap(b);
    EXPECT_EQ(b.pixel_addr(), aPixels);
    EXPECT_EQ(b.dc(), aDc);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.colbytes(), 4);
    EXPECT_EQ(b.rowbytes(), 32);
    EXPECT_EQ(a.width(), 3);
    EXPECT_EQ(a.colbytes(), 3);
    // The picture drawn through its device context is the one that moved.
    EXPECT_EQ(GetPixel(b.dc(), 1, 1), RGB(10, 20, 30));
    // An empty one takes the section; the hooks travel with it and release it once.
    b.swap(empty);
    EXPECT_FALSE(b.exists());
    ASSERT_TRUE(empty.exists());
    empty.destroy();
    EXPECT_EQ(g_heapAllocations, 1);
    EXPECT_EQ(g_heapReleases, 1);
}

}  // namespace
