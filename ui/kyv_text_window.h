#pragma once
// A child window with a font of its own that paints through its off-screen
// bitmap: cleared to white, filled by the virtual draw, copied to the screen in
// one BitBlt. The base of the text list and of the grid's header and body.

#include "common/kyv_font.h"
#include "ui/kyv_painted_window.h"

namespace KYV {

class TextWindow : public PaintedWindow {
public:
    // Tahoma 11, leading 14, neither bold nor italic.
    TextWindow();

    virtual void handle_font_update();
    void handle_paint_event() override;
    // A child of parent at 0, 0 of class className (registered on first use), not yet shown.
    virtual void Create(int width, int height, const Font& font, bool doubleClicks, HWND parent,
                        const wchar_t* className);
    virtual void SetFontFace(const string& face);
    // The leading becomes size x 1.5, rounded half up.
    virtual void SetFontSize(int size);
    virtual void SetFontBold(bool bold);
    virtual void SetFont(const Font& font);
    virtual void ResizeDecorated(int width, int height);
    // Height of "Xj" in the off-screen bitmap with its current font.
    virtual int TextHeight() const;

    const Font& GetFont() const { return m_font; }

protected:
    Font m_font;
};

}  // namespace KYV
