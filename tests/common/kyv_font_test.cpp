/*
 * Checks how a KYV::Font describes itself, fills a LOGFONTW and takes over the answer of a font
 * chooser. Expected heights are computed from the desktop's resolution at run time, so they follow
 * the display scaling. The chooser tests pass FakeChooser::run as the dialog function; it leaves
 * what it received in static members for the test to read. Its accept flag is static too and
 * outlives a test, so both chooser tests set it before the call.
 */
#include "common/kyv_font.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct DescribeCase {
    bool bold, italic;
    const wchar_t* expected;
};

TEST(Font, Describe)
{
    const DescribeCase cases[] = {{false, false, L"Tahoma 10pt"},
                                  {true, false, L"Tahoma bold 10pt"},
                                  {false, true, L"Tahoma italic 10pt"},
                                  {true, true, L"Tahoma bold-italic 10pt"}};
    for (const DescribeCase& c : cases)
        EXPECT_EQ(KYV::Font(L"Tahoma", c.bold, c.italic, 10).Describe(), c.expected);
}

int desktop_pixels_per_inch()
{
    HDC dc = GetDC(GetDesktopWindow());
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(GetDesktopWindow(), dc);
    return dpi;
}

TEST(Font, Win32FontFollowsTheDesktopResolution)
{
    // lfFaceName has room for 32 characters with the terminator, so of these 40 only 31 may
    // arrive.
    KYV::Font font(KYV::string(40, L'x'), true, true, 12, 3);
    LOGFONTW record;
    // A nonzero fill makes a field that GetWin32Font forgets show up, such as lfWidth, which must
    // come back as 0.
    std::memset(&record, 0x55, sizeof record);
    font.GetWin32Font(record);
    // A negative lfHeight asks for character height, not cell height. At 96 pixels per inch, 12
    // points give -16.
    EXPECT_EQ(record.lfHeight, -MulDiv(12, desktop_pixels_per_inch(), 72));
    EXPECT_EQ(record.lfWeight, FW_BOLD);
    EXPECT_EQ(record.lfItalic, TRUE);
    EXPECT_EQ(record.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(record.lfWidth, 0);
    EXPECT_EQ(std::wstring(record.lfFaceName), std::wstring(31, L'x'));
    font.bold = false;
    font.GetWin32Font(record);
    EXPECT_EQ(record.lfWeight, FW_NORMAL);
}

TEST(Font, Win32FontMakesARealFont)
{
    LOGFONTW record;
    KYV::Font(L"Arial", false, true, 9).GetWin32Font(record);
    HFONT handle = CreateFontIndirectW(&record);
    ASSERT_NE(handle, nullptr);
    LOGFONTW back;
    ASSERT_EQ(GetObjectW(handle, sizeof back, &back), int(sizeof back));
    EXPECT_STREQ(back.lfFaceName, L"Arial");
    EXPECT_EQ(back.lfHeight, record.lfHeight);
    EXPECT_EQ(back.lfItalic, TRUE);
    DeleteObject(handle);
}

// Stands in for the person at the font chooser.
struct FakeChooser {
    static inline CHOOSEFONTW seen;
    static inline LOGFONTW seenFont;
    static inline bool accept = true;

    static BOOL WINAPI run(LPCHOOSEFONTW chooser)
    {
        seen = *chooser;
        // The font is copied separately because seen holds only a pointer to it, and the lines
        // below overwrite what that points to.
        seenFont = *chooser->lpLogFont;
        if (!accept)
            return FALSE;
        wcscpy(chooser->lpLogFont->lfFaceName, L"Courier New");
        chooser->lpLogFont->lfWeight = 700;
        chooser->lpLogFont->lfItalic = TRUE;
        chooser->iPointSize = 115;  // tenths of a point
        return TRUE;
    }
};

TEST(Font, ChooserGetsTheFontAndItsAnswerComesBack)
{
    KYV::Font font(L"Tahoma", false, false, 10, 4);
    FakeChooser::accept = true;
    HWND owner = GetDesktopWindow();
    ASSERT_TRUE(KYV::ChooseFontW(font, owner, FakeChooser::run));
    // 104 is the size of CHOOSEFONTW with 8-byte pointers, so this holds in a 64-bit build only.
    EXPECT_EQ(FakeChooser::seen.lStructSize, 104u);
    EXPECT_EQ(FakeChooser::seen.hwndOwner, owner);
    EXPECT_EQ(FakeChooser::seen.Flags, DWORD(CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT));
    EXPECT_STREQ(FakeChooser::seenFont.lfFaceName, L"Tahoma");
    EXPECT_EQ(FakeChooser::seenFont.lfHeight, -MulDiv(10, desktop_pixels_per_inch(), 72));

    EXPECT_EQ(font.faceName, L"Courier New");
    EXPECT_EQ(font.size, 12);  // 11.5 rounds up
    EXPECT_TRUE(font.bold);
    EXPECT_TRUE(font.italic);
    EXPECT_EQ(font.leading, 4);
}

TEST(Font, CancelledChooserLeavesTheFont)
{
    KYV::Font font(L"Tahoma", true, false, 10, 4);
    FakeChooser::accept = false;
    EXPECT_FALSE(KYV::ChooseFontW(font, nullptr, FakeChooser::run));
    EXPECT_EQ(font.Describe(), L"Tahoma bold 10pt");
}

}  // namespace
