/*
 * Turns a font description into text and into a Win32 LOGFONTW, and runs a font chooser over it.
 * The chooser starts from the record that GetWin32Font fills, and its answer goes back into the
 * font only after the dialog returns true.
 */
#include "common/kyv_font.h"

#include <cstring>

#include "common/kyv_geometry.h"

namespace KYV {

static_assert(sizeof(CHOOSEFONTW) == 104, "the chooser record of a 64-bit process");

string Font::Describe() const
{
    string text = faceName;
    if (bold)
        text += L" bold";
    if (italic) {
        text += bold ? L"-" : L" ";
        text += L"italic";
    }
    return text + string().format(L" %dpt", size);
}

void Font::GetWin32Font(LOGFONTW& font) const
{
    std::memset(&font, 0, sizeof font);
    const size_t length = faceName.size() < LF_FACESIZE - 1 ? faceName.size() : LF_FACESIZE - 1;
    // At most LF_FACESIZE - 1 characters are copied, so the zeroing above supplies the terminator.
    std::memcpy(font.lfFaceName, faceName.c_str(), length * sizeof(wchar_t));
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    // A negative height asks for character height instead of cell height: 12 points at 96 dpi give
    // -16.
    font.lfHeight = -MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(desktop, dc);
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
}

bool ChooseFontW(Font& font, HWND owner, ChooseFontDialog dialog)
{
    LOGFONTW record;
    font.GetWin32Font(record);
    CHOOSEFONTW chooser;
    std::memset(&chooser, 0, sizeof chooser);
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.lpLogFont = &record;
    chooser.Flags = CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
    if (!dialog(&chooser))
        return false;
    record.lfFaceName[LF_FACESIZE - 1] = L'\0';
    font.faceName = record.lfFaceName;
    // iPointSize counts tenths of a point, so 105 becomes 11.
    font.size = round(chooser.iPointSize / 10.0);
    font.bold = record.lfWeight > 400;
    font.italic = record.lfItalic != 0;
    return true;
}

}  // namespace KYV
