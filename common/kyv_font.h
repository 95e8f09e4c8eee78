#pragma once
// A font description that the font chooser edits and the registry keeps.

#include <windows.h>

#include <commdlg.h>

#include "common/kyv_string.h"

namespace KYV {

class Font {
public:
    Font() = default;
    Font(const string& faceName, bool bold, bool italic, int size, int leading = 0)
        : faceName(faceName), bold(bold), italic(italic), size(size), leading(leading)
    {
    }

    // "Arial bold-italic 12pt", "Tahoma 10pt".
    string Describe() const;
    // The font at this size on the desktop's vertical resolution.
    void GetWin32Font(LOGFONTW& font) const;

    string faceName;
    bool bold = false;
    bool italic = false;
    int size = 0;     // points
    int leading = 0;  // carried with the font; nothing here reads it
};

using ChooseFontDialog = BOOL(WINAPI*)(LPCHOOSEFONTW);

// Shows the system font chooser for font. False when the user cancels, leaving font as it was.
// The dialog is replaceable so that callers without a person at the screen can drive it.
bool ChooseFontW(Font& font, HWND owner, ChooseFontDialog dialog = ::ChooseFontW);

}  // namespace KYV
