// The pictures of the current subtitle: wrapping at blanks and line breaks into centred lines
// narrower than the limit, the mask and colour pictures of each protection style with their
// protection colour, the blocked box, when the pictures are made again, and the list walking
// forward with the time.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/VisualSubtitles.h"
#include "tests/media/support/SubtitleTestSupport.h"

using namespace KYV;
using kyvtest::item;
using kyvtest::ms;

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);

COLORREF pixel(const dibsection& d, int x, int y) {
    const uint8_t* p = d.pixel_addr() + y * d.rowbytes() + int64_t(x) * d.colbytes();
    return RGB(p[2], p[1], p[0]);
}

int count(const dibsection& d, COLORREF colour) {
    GdiFlush();
    int n = 0;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x) n += pixel(d, x, y) == colour ? 1 : 0;
    return n;
}

// The height of a line of the default subtitle font, as GDI measures it.
int LineHeight(const string& face = L"Arial", int size = 16) {
    textual_dibsection probe;
    probe.create(10, 10, face, size, false);
    SIZE extent{};
    GetTextExtentPoint32W(probe.dc(), L"Xj", 2, &extent);
    return extent.cy;
}

// Columns of the first and last pixel that is not white in the rows [top, bottom) of the mask.
std::pair<int, int> Ink(const dibsection& mask, int top, int bottom) {
    GdiFlush();
    int left = mask.width(), right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (pixel(mask, x, y) != RGB(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

struct Fixture {
    explicit Fixture(const std::wstring& text, long long startMs = 0, long long endMs = 2000) {
        list.Add(item(text, startMs, endMs));
        list.Seek(ms(0));
    }
    VisualSubtitles list;
};

}  // namespace

TEST(SubtitleRender, TextWiderThanTheLimitWrapsAtBlanksIntoCentredLinesBelowIt) {
    Fixture f(L"one two three four five six seven eight nine ten eleven twelve");
    const int limit = 120, h = LineHeight();
    ASSERT_TRUE(f.list.Render(nullptr, 0.5, limit));
    const dibsection& mask = f.list.text_bitmap;
    ASSERT_TRUE(f.list.HasPicture());
    // (widest line + line height) x (lines x line height + 4)
    ASSERT_EQ((mask.height() - 4) % h, 0) << mask.height();
    const int lines = (mask.height() - 4) / h;
    EXPECT_GE(lines, 3);
    const int widest = mask.width() - h;
    EXPECT_LT(widest, limit);
    for (int j = 0; j < lines; ++j) {
        SCOPED_TRACE(j);
        auto [left, right] = Ink(mask, j * h + 2, (j + 1) * h + 2);
        ASSERT_GE(right, left);
        EXPECT_LE(right - left + 1, limit + 2);                     // the outline adds a pixel on each side
        EXPECT_LE(std::abs(left - (mask.width() - 1 - right)), 2);  // centred
    }
    // Every line holds text: no empty line was made.
    EXPECT_GT(Ink(mask, (lines - 1) * h + 2, lines * h + 2).second, 0);
}

TEST(SubtitleRender, AWordWiderThanTheLimitIsNotBroken) {
    Fixture f(L"Pneumonoultramicroscopic");
    const int h = LineHeight();
    ASSERT_TRUE(f.list.Render(nullptr, 0.5, 30));
    EXPECT_EQ(f.list.text_bitmap.height(), h + 4);
    EXPECT_GT(f.list.text_bitmap.width() - h, 30);
}

TEST(SubtitleRender, LineBreaksOfTheItemStayAndEachLineWrapsOnItsOwn) {
    const int h = LineHeight();
    Fixture two(L"first\nsecond");
    ASSERT_TRUE(two.list.Render(nullptr, 0.5, 1000));
    EXPECT_EQ(two.list.text_bitmap.height(), 2 * h + 4);
    Fixture crlf(L"first\r\nsecond line of it");
    ASSERT_TRUE(crlf.list.Render(nullptr, 0.5, 1000));
    EXPECT_EQ(crlf.list.text_bitmap.height(), 2 * h + 4);
    // No carriage return is drawn as a glyph: the second line is as wide as drawn alone.
    Fixture alone(L"second line of it");
    ASSERT_TRUE(alone.list.Render(nullptr, 0.5, 1000));
    EXPECT_EQ(crlf.list.text_bitmap.width(), alone.list.text_bitmap.width());
}

TEST(SubtitleRender, BlanksOnlyGiveNoPicture) {
    Fixture f(L"   ");
    EXPECT_TRUE(f.list.Render(nullptr, 0.5, 200));
    EXPECT_FALSE(f.list.HasPicture());
    EXPECT_FALSE(f.list.Render(nullptr, 0.6, 200));  // and are not made again every frame
}

// The mask holds the text with its protection in black; the colour picture the text in its colour
// and the protection in the protection colour on black.
TEST(SubtitleRender, MaskAndColourPicturesFollowTheStyleAndTheTextColour) {
    struct Case {
        TextProtectionMode mode;
        COLORREF colour;
        COLORREF protection;
    };
    const Case cases[] = {
        {TextProtectionNone, kYellow, RGB(0, 0, 0)},
        {TextProtectionShadowed, kYellow, RGB(0, 0, 0)},
        {TextProtectionOutlined, kYellow, RGB(0, 0, 0)},
        {TextProtectionOutlined, RGB(0, 0, 0), RGB(255, 255, 255)},
        {TextProtectionShadowed, RGB(0, 0, 0), RGB(255, 255, 255)},
        {TextProtectionNone, RGB(10, 200, 30), RGB(0, 0, 0)},
    };
    int maskInk[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " colour " << std::hex << c.colour);
        Fixture f(L"Hello subtitles");
        f.list.SetProtection(c.mode);
        f.list.SetColor(c.colour);
        ASSERT_TRUE(f.list.Render(nullptr, 0.5, 1000));
        const dibsection& mask = f.list.text_bitmap;
        const dibsection& colour = f.list.color_bitmap;
        ASSERT_TRUE(colour.exists());
        EXPECT_EQ(colour.width(), mask.width());
        EXPECT_EQ(colour.height(), mask.height());
        const int black = count(mask, RGB(0, 0, 0));
        EXPECT_GT(black, 50);
        // The mask is black and white: where it is white the picture shows through.
        EXPECT_GT(count(mask, RGB(255, 255, 255)), black);
        if (c.colour == kYellow) maskInk[c.mode] = black;
        EXPECT_GT(count(colour, c.colour), 30);
        if (c.colour == RGB(0, 0, 0)) {
            EXPECT_GT(count(colour, c.protection), 30);  // a white outline or shadow
        }
        // Nothing of the colour picture lies outside the mask's black.
        GdiFlush();
        int outside = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if (pixel(mask, x, y) == RGB(255, 255, 255) && pixel(colour, x, y) != RGB(0, 0, 0)) ++outside;
        EXPECT_EQ(outside, 0);
    }
    // The protection widens the letters: outline more than shadow more than none.
    EXPECT_GT(maskInk[TextProtectionOutlined], maskInk[TextProtectionShadowed]);
    EXPECT_GT(maskInk[TextProtectionShadowed], maskInk[TextProtectionNone]);
}

TEST(SubtitleRender, TheBlockedStyleIsAnOpaqueBoxInTheProtectionColour) {
    for (COLORREF colour : {kYellow, RGB(0, 0, 0)}) {
        SCOPED_TRACE(colour);
        const COLORREF box = colour == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        Fixture f(L"Boxed text");
        f.list.SetProtection(TextProtectionBlocked);
        f.list.SetColor(colour);
        ASSERT_TRUE(f.list.Render(nullptr, 0.5, 1000));
        const dibsection& picture = f.list.text_bitmap;
        const int all = picture.width() * picture.height();
        const int boxPixels = count(picture, box), text = count(picture, colour);
        EXPECT_GT(text, 30);
        EXPECT_GT(boxPixels, all / 2);
        for (auto [x, y] : {std::pair{0, 0}, {picture.width() - 1, picture.height() - 1}})
            EXPECT_EQ(pixel(picture, x, y), box);
    }
}

TEST(SubtitleRender, PicturesAreMadeAgainOnlyWhenTheItemOrADisplaySettingChanges) {
    Fixture f(L"Some words");
    ASSERT_TRUE(f.list.Render(nullptr, 0.1, 500));
    EXPECT_FALSE(f.list.Render(nullptr, 0.2, 500));
    f.list.SetColor(f.list.GetColor());  // the same value
    f.list.SetFontSize(16);
    EXPECT_FALSE(f.list.Render(nullptr, 0.3, 500));
    f.list.SetSpeaking(true);
    EXPECT_FALSE(f.list.Render(nullptr, 0.3, 500));

    // Only the colour changes, the size stays: the next frame shows the new colour.
    f.list.SetColor(RGB(0, 255, 255));
    ASSERT_TRUE(f.list.Render(nullptr, 0.4, 500));
    EXPECT_GT(count(f.list.color_bitmap, RGB(0, 255, 255)), 30);
    EXPECT_EQ(count(f.list.color_bitmap, kYellow), 0);

    // A bigger font: both pictures are made in it.
    const int small = f.list.text_bitmap.height();
    f.list.SetFontSize(30);
    ASSERT_TRUE(f.list.Render(nullptr, 0.5, 500));
    EXPECT_EQ(f.list.text_bitmap.height(), LineHeight(L"Arial", 30) + 4);
    EXPECT_GT(f.list.text_bitmap.height(), small);
    string face;
    int size = 0;
    bool bold = true;
    f.list.color_bitmap.get_font(face, size, bold);
    EXPECT_EQ(size, 30);
    // A new visible width (the window marks the list) wraps again.
    f.list.SetDirty(true);
    EXPECT_TRUE(f.list.Render(nullptr, 0.6, 500));
}

TEST(SubtitleRender, DrawingLeavesTheEditorsChangedFlagAlone) {
    Fixture f(L"Edited");
    EXPECT_TRUE(f.list.IsDirty());  // added: not saved yet
    ASSERT_TRUE(f.list.Render(nullptr, 0.5, 500));
    EXPECT_TRUE(f.list.IsDirty());
    f.list.SetDirty(false);  // saved
    f.list.SetColor(RGB(1, 2, 3));
    ASSERT_TRUE(f.list.Render(nullptr, 0.5, 500));
    EXPECT_TRUE(f.list.IsDirty());  // a setting marks the list as its setters always did
}

TEST(SubtitleRender, TheListWalksForwardWithTheTimeAndRunsOut) {
    VisualSubtitles list;
    list.Add(item(L"first", 0, 1000));
    list.Add(item(L"second", 2000, 3000));
    list.Seek(ms(0));
    ASSERT_TRUE(list.Render(nullptr, 0.5, 500));
    EXPECT_EQ(list.current->GetText(), L"first");
    EXPECT_FALSE(list.Render(nullptr, 1.0, 500));  // the end itself still belongs to the item
    // Past the first item the second is prepared before its start.
    EXPECT_TRUE(list.Render(nullptr, 1.5, 500));
    EXPECT_EQ(list.current->GetText(), L"second");
    EXPECT_FALSE(list.Render(nullptr, 2.5, 500));
    EXPECT_FALSE(list.Render(nullptr, 3.5, 500));
    EXPECT_EQ(list.current, nullptr);
    EXPECT_FALSE(list.Render(nullptr, 0.5, 500));  // until the next seek
    list.Seek(ms(500));
    EXPECT_TRUE(list.Render(nullptr, 0.5, 500));
    EXPECT_EQ(list.current->GetText(), L"first");
}
