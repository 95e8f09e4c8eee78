#pragma once
// The three fonts of the dialogs and option windows, and the scoped wait cursor.

#include <windows.h>

namespace KYV {

class WindowFonts {
public:
    // Heading "Segoe UI" 10 bold, emphasis "Segoe UI" 9 italic, normal "Segoe UI" 9.
    WindowFonts();
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;
    virtual ~WindowFonts();
    // The normal font to every descendant, then the heading font to the direct children
    // that are group boxes.
    virtual void Apply(HWND window) const;

    HFONT m_headingFont = nullptr;
    HFONT m_emphasisFont = nullptr;
    HFONT m_normalFont = nullptr;
};

// Shows the wait cursor for its lifetime; nested ones restore in reverse order.
class WaitCursor {
public:
    WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    virtual ~WaitCursor();

private:
    HCURSOR m_previous;
};

}  // namespace KYV
