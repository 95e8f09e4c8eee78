/*
 * Checks text, wrapping, clearing, bars, brush choice and key state by the results they leave
 * behind. The drawing tests paint through GDI into a Canvas, a memory picture with a known
 * background, and read back exact colours as single pixels, bounding boxes or counts. Protected
 * text is measured against plain text drawn at the same place, so no glyph shape is assumed.
 * Wrapping is tried first with a made-up width function and then with real GDI extents. Brush maps
 * give no brush until a library is set, which the bar fixture does before it draws with one.
 */
#include "common/kyv_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/dibsection.h"
#include "common/kyv_drawing_brushes.h"

namespace {

// A 32-bit memory picture cleared to one colour, read back as RGB. Text is drawn
// without antialiasing so that every text pixel has the exact colour asked for.
class Canvas {
public:
    Canvas(int width, int height)
    {
        m_section.create32(width, height);
        // Filling every byte with 0x40 makes each pixel kBackground, as the colour bytes are then
        // equal in whatever order they lie.
        std::memset(m_section.pixel_addr(), 0x40, size_t(m_section.rowbytes()) * height);
        // A negative height asks for the height of the characters, not of the cell: 16 pixels in
        // the default mapping mode.
        m_font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
        m_previousFont = SelectObject(m_section.dc(), m_font);
    }
    ~Canvas()
    {
        // A font must not be deleted while it is selected, so the previous one goes back first.
        // m_section is destroyed after this body, so its device context is still there.
        SelectObject(m_section.dc(), m_previousFont);
        DeleteObject(m_font);
    }
    // A copy would delete the same font a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_section.dc(); }
    COLORREF at(int x, int y) const
    {
        // GDI may still hold drawing calls in a batch, and the memory would then show old pixels.
        GdiFlush();
        const uint8_t* p = m_section.pixel_addr() + y * m_section.rowbytes() + x * 4;
        return RGB(p[2], p[1], p[0]);
    }
    // Bounding box of pixels of the given colour; right and bottom exclusive, empty when none.
    RECT box_of(COLORREF colour) const
    {
        // Starts inside out, so that the first hit sets all four sides. With no hit left stays
        // greater than right, which is how a test can tell that nothing was drawn.
        RECT box{m_section.width(), m_section.height(), 0, 0};
        for (int y = 0; y < m_section.height(); ++y)
            for (int x = 0; x < m_section.width(); ++x)
                if (at(x, y) == colour) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    int count_of(COLORREF colour) const
    {
        int n = 0;
        for (int y = 0; y < m_section.height(); ++y)
            for (int x = 0; x < m_section.width(); ++x)
                n += at(x, y) == colour;
        return n;
    }

private:
    KYV::dibsection m_section;
    HFONT m_font;
    HGDIOBJ m_previousFont;
};

const COLORREF kBackground = RGB(0x40, 0x40, 0x40);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

TEST(ProtectedText, OutlinedTextReachesOnePixelBeyondThePlainText)
{
    // The plain canvas gives the extent of the glyphs themselves, whatever font the system picks
    // for Arial.
    Canvas plain(200, 60), outlined(200, 60);
    KYV::draw_text(plain.dc(), L"Hello", 20, 10, RGB(255, 0, 0), kBlack, KYV::TextProtectionNone);
    KYV::draw_text(outlined.dc(), L"Hello", 20, 10, RGB(255, 0, 0), RGB(0, 0, 255), KYV::TextProtectionOutlined);
    const RECT text = plain.box_of(RGB(255, 0, 0));
    ASSERT_LT(text.left, text.right) << "no text pixels drawn";
    RECT outline = outlined.box_of(RGB(0, 0, 255));
    EXPECT_EQ(outline.left, text.left - 1);
    EXPECT_EQ(outline.top, text.top - 1);
    EXPECT_EQ(outline.right, text.right + 1);
    EXPECT_EQ(outline.bottom, text.bottom + 1);
    // The text itself lies on top of the outline.
    EXPECT_EQ(outlined.box_of(RGB(255, 0, 0)).left, text.left);
}

TEST(ProtectedText, ShadowsAreOffsetByOnePixel)
{
    Canvas plain(200, 60), shadowed(200, 60), old(200, 60);
    KYV::draw_text(plain.dc(), L"Wave", 30, 10, RGB(255, 0, 0), kBlack, KYV::TextProtectionNone);
    KYV::draw_text(shadowed.dc(), L"Wave", 30, 10, RGB(255, 0, 0), RGB(0, 255, 0), KYV::TextProtectionShadowed);
    const RECT text = plain.box_of(RGB(255, 0, 0));
    const RECT shadow = shadowed.box_of(RGB(0, 255, 0));
    // The text covers much of its shadow, so the sides compared are those where the shadow sticks
    // out, right and bottom.
    EXPECT_EQ(shadow.right, text.right + 1);
    EXPECT_EQ(shadow.bottom, text.bottom + 1);

    // The older helper draws black at (x, y) and the colour one pixel up and left.
    SetTextColor(old.dc(), RGB(1, 2, 3));
    SetBkMode(old.dc(), TRANSPARENT);  // the helper leaves the mode to the caller
    KYV::draw_shadowed_text(old.dc(), KYV::Point(30, 10), L"Wave", RGB(255, 0, 0));
    EXPECT_EQ(GetTextColor(old.dc()), RGB(1, 2, 3));
    // Black at x 30 has the plain text's right edge; the red text starts at x 29, so its left edge
    // is one less.
    EXPECT_EQ(old.box_of(RGB(255, 0, 0)).left, text.left - 1);
    EXPECT_EQ(old.box_of(kBlack).right, text.right);
}

TEST(ProtectedText, EmptyTextOnlyTheOutlinedModeTouchesTheBackgroundMode)
{
    Canvas c(20, 20);
    SetBkMode(c.dc(), OPAQUE);
    KYV::draw_text_shadowed(c.dc(), L"", 0, 0, kWhite, kBlack);
    EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);
    // The outlined call sets the mode even with nothing to draw and leaves it changed.
    KYV::draw_text_outlined(c.dc(), L"", 0, 0, kWhite, kBlack);
    EXPECT_EQ(GetBkMode(c.dc()), TRANSPARENT);
    // 400 is every pixel of the 20 by 20 canvas, so neither call painted anything.
    EXPECT_EQ(c.count_of(kBackground), 400);
}

TEST(ProtectedText, ExtentsMatchTheDeviceContext)
{
    Canvas c(10, 10);
    SIZE size;
    GetTextExtentPoint32W(c.dc(), L"measure me", 10, &size);
    EXPECT_EQ(KYV::GdiTextWidth(L"measure me", c.dc()), size.cx);
    EXPECT_EQ(KYV::GdiTextHeight(L"measure me", c.dc()), size.cy);
    EXPECT_GT(size.cx, KYV::GdiTextWidth(L"measure", c.dc()));
}

// A text measure with known widths: 10 for each character, but 5 for a lone blank. Measured whole,
// "a bb" would be 40; summed as 10 + 5 + 20 it is 35. The first case below keeps it on one line
// under a limit of 40, so the wrapper must add up words and blanks.
int ten_per_letter(const KYV::string& text, void*)
{
    return text == L" " ? 5 : int(text.size()) * 10;
}

struct WrapCase {
    const wchar_t* text;
    int limit;
    std::vector<KYV::string> lines;
};

TEST(Wrapping, LinesStayBelowTheLimit)
{
    // The last two cases fix the limit as exclusive: a text 65 wide is split when the limit is 65
    // itself. Leading, trailing and repeated blanks are dropped, and an empty text gives no line.
    const WrapCase cases[] = {
        {L"a bb ccc", 40, {L"a bb", L"ccc"}},
        {L"abcdefgh", 40, {L"abcdefgh"}},  // one word wider than the limit, no empty line
        {L"  a   b  ", 100, {L"a b"}},
        {L"", 40, {}},
        {L"aaa bbb", 75, {L"aaa bbb"}},  // 30 + 5 + 30 = 65 is below 75
        {L"aaa bbb", 65, {L"aaa", L"bbb"}},
    };
    for (const WrapCase& c : cases) {
        // The stale entry shows that the result vector is emptied first, even when the text is
        // empty.
        std::vector<KYV::string> lines{L"stale"};
        KYV::SingleLineToMultiple(c.text, c.limit, lines, ten_per_letter, nullptr);
        EXPECT_EQ(lines, c.lines) << std::wstring(c.text);
    }
}

TEST(Wrapping, MeasuresWithGdiExtents)
{
    Canvas c(10, 10);
    const int word = KYV::GdiTextWidth(L"word", c.dc()), blank = KYV::GdiTextWidth(L" ", c.dc());
    ASSERT_GT(word, 0);
    ASSERT_GT(blank, 0);
    // Room for two words and a blank, not for three.
    std::vector<KYV::string> lines;
    // The + 1 is needed because a line must stay below the limit; without it two words would no
    // longer share a line.
    KYV::SingleLineToMultiple(L"word word word word word", 2 * word + blank + 1, lines, KYV::GdiTextWidth, c.dc());
    EXPECT_EQ(lines, (std::vector<KYV::string>{L"word word", L"word word", L"word"}));
}

TEST(Clear, BlackWhiteAndBrushColours)
{
    // The colour 254, 255, 255 lies just beside white, so taking it for white would fail. Each
    // must cover all 16 x 8 = 128 pixels.
    for (COLORREF colour : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(254, 255, 255), RGB(10, 200, 30)}) {
        Canvas c(16, 8);
        KYV::clear(c.dc(), colour);
        EXPECT_EQ(c.count_of(colour), 128) << std::hex << colour;
    }
}

// Bars of 102 x 10 on a line of 20 at (10, 5): the bar's top is 10 and its inner part 100 wide.
class Bar : public testing::Test {
protected:
    Canvas canvas{140, 40};
    KYV::BrushMapLibrary library;
    // The bar is centred in its line: 5 + (20 - 10) / 2 = 10. A border column on either side
    // leaves 102 - 2 = 100 inside, so one column stands for 0.01.
    static constexpr int kLeft = 10, kTop = 10, kWidth = 102, kHeight = 10;

    void draw(double value, bool aboveOne, KYV::BrushMap* map)
    {
        if (map)
            map->SetLibrary(&library);
        KYV::draw_bar(canvas.dc(), kLeft, 5, value, aboveOne, map ? KYV::brush_map_callback : nullptr, map,
                      kWidth, kHeight, 20);
    }
    // Column 0 is the first pixel inside the border. Row 3 of the bar lies above the ticks, which
    // are checked in rows 7 to 9.
    COLORREF inner(int column) const { return canvas.at(kLeft + 1 + column, kTop + 3); }
};

TEST_F(Bar, FrameAndWhiteFillWithoutBrushes)
{
    draw(0.5, false, nullptr);
    EXPECT_EQ(canvas.at(kLeft - 1, kTop - 1), kWhite);                     // white frame
    EXPECT_EQ(canvas.at(kLeft + kWidth, kTop + kHeight), kWhite);
    EXPECT_EQ(canvas.at(kLeft, kTop + 5), kBlack);                         // black border
    EXPECT_EQ(inner(0), kWhite);
    // A value of 0.5 fills columns 0 to 49, so column 50 is the first one left black.
    EXPECT_EQ(inner(49), kWhite);
    EXPECT_EQ(inner(50), kBlack);
    // Ticks at a quarter, a half and three quarters on the bottom row; the half tick is taller.
    EXPECT_EQ(canvas.at(kLeft + 1 + 25, kTop + kHeight - 1), kWhite);
    EXPECT_EQ(canvas.at(kLeft + 1 + 75, kTop + kHeight - 1), kWhite);
    EXPECT_EQ(canvas.at(kLeft + 1 + 75, kTop + kHeight - 2), kBlack);
    EXPECT_EQ(canvas.at(kLeft + 1 + 50, kTop + kHeight - 3), kWhite);
    EXPECT_EQ(canvas.at(kLeft - 2, kTop + 5), kBackground);
}

TEST_F(Bar, RainbowSegmentsStopAtTheValue)
{
    KYV::RainbowBrushMap map;
    // A value of 0.4 fills columns 0 to 39 and passes through three colours. The red segment
    // starts at 0.5, so not one red pixel may appear.
    draw(0.4, false, &map);
    EXPECT_EQ(inner(0), RGB(50, 200, 0));
    EXPECT_EQ(inner(24), RGB(50, 200, 0));
    EXPECT_EQ(inner(25), RGB(153, 227, 0));
    EXPECT_EQ(inner(37), RGB(255, 255, 0));
    EXPECT_EQ(inner(39), RGB(255, 255, 0));
    EXPECT_EQ(inner(40), kBlack);
    EXPECT_EQ(canvas.count_of(RGB(255, 0, 0)), 0);
}

TEST_F(Bar, ValuesAboveOneAreCutUnlessAllowed)
{
    KYV::TemperateBrushMap map;
    draw(1.3, false, &map);
    EXPECT_EQ(inner(99), RGB(255, 0, 0));  // drawn as 1: red, full width
    EXPECT_EQ(canvas.at(kLeft + kWidth + 1, kTop + 3), kBackground);

    // The fixture's canvas is 140 wide, and column 129 would lie at x = 10 + 1 + 129 = 140, just
    // outside it.
    Canvas wide(200, 40);
    map.SetLibrary(&library);
    KYV::draw_bar(wide.dc(), kLeft, 5, 1.3, true, KYV::brush_map_callback, &map, kWidth, kHeight, 20);
    // The red segment runs on to 1.3 x 100 past the right edge.
    EXPECT_EQ(wide.at(kLeft + 1 + 129, kTop + 3), RGB(255, 0, 0));
    EXPECT_EQ(wide.at(kLeft + 1 + 131, kTop + 3), kBackground);
}

TEST(BrushMaps, SegmentsAndColours)
{
    KYV::BrushMapLibrary library;
    KYV::TemperateBrushMap temperate;
    KYV::ReverseTemperateBrushMap reverse;
    KYV::RainbowBrushMap rainbow;
    EXPECT_EQ(temperate.GetBrush(0.5, 0, nullptr, nullptr), nullptr);  // no library yet
    for (KYV::BrushMap* map : {static_cast<KYV::BrushMap*>(&temperate), static_cast<KYV::BrushMap*>(&reverse),
                               static_cast<KYV::BrushMap*>(&rainbow)})
        map->SetLibrary(&library);

    // No segment starts or ends at -1, so the checks prove that both values are written. Calls
    // further down pass null for either one when it is not wanted.
    double start = -1, end = -1;
    EXPECT_EQ(temperate.GetBrush(0.74, 0, &start, &end), library.green);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 9999.0);
    // A threshold belongs to the colour above it: 0.74 is green, 0.75 already yellow. One colour
    // serves the whole bar, so index 1 has no brush.
    EXPECT_EQ(temperate.GetBrush(0.75, 0, nullptr, nullptr), library.yellow);
    EXPECT_EQ(temperate.GetBrush(1.0, 0, nullptr, nullptr), library.red);
    EXPECT_EQ(temperate.GetBrush(0.5, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(reverse.GetBrush(0.5, 0, nullptr, nullptr), library.green);
    // In reverse, low values are the bad ones; 0.25 is still yellow and red begins below it.
    EXPECT_EQ(reverse.GetBrush(0.25, 0, nullptr, nullptr), library.yellow);
    EXPECT_EQ(reverse.GetBrush(0.24, 0, nullptr, nullptr), library.red);
    // The index picks the segment here: a value of 0.0 still gets red for index 3. Index 4 lies
    // past the last segment, which ends a caller's loop.
    EXPECT_EQ(rainbow.GetBrush(0.0, 3, &start, &end), library.red);
    EXPECT_EQ(start, 0.5);
    EXPECT_EQ(end, 99999.0);
    EXPECT_EQ(rainbow.GetBrush(0.0, 4, nullptr, nullptr), nullptr);

    LOGBRUSH brush;
    // Reads the colour back from the brush handle, so the check covers what GDI really created.
    ASSERT_NE(GetObjectW(library.green204, sizeof brush, &brush), 0);
    EXPECT_EQ(brush.lbColor, RGB(204, 241, 0));
    ASSERT_NE(GetObjectW(library.redOrange, sizeof brush, &brush), 0);
    EXPECT_EQ(brush.lbColor, RGB(255, 64, 0));
}

}  // namespace

namespace {

void send_key(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

TEST(Keys, IsKeyDownFollowsTheKeyboard)
{
    send_key(VK_F13, false);
    // EXPECT and not ASSERT, so that the release below runs even if this fails; a key left down
    // would outlast the test.
    EXPECT_TRUE(KYV::IsKeyDown(VK_F13));
    send_key(VK_F13, true);
    EXPECT_FALSE(KYV::IsKeyDown(VK_F13));
}

}  // namespace
