/*
 * Paints text windows through an off-screen bitmap that carries the window's font. The font
 * setters change m_font and then call handle_font_update, which passes it to the bitmap and asks
 * for a repaint.
 */
#include "ui/kyv_text_window.h"

#include "common/kyv_drawing.h"
#include "ui/kyv_paint_scope.h"

namespace KYV {

// The qualified call spells out that no derived override can run during construction.
TextWindow::TextWindow() : m_font(L"Tahoma", false, false, 11, 14) { TextWindow::handle_font_update(); }

void TextWindow::handle_font_update() {
    if (!m_dib.exists())
        m_dib.create(width(), height(), m_font.faceName, m_font.size, m_font.bold);
    else
        m_dib.set_font(m_font.faceName, m_font.size, m_font.bold);
    invalidate(false);
}

void TextWindow::handle_paint_event() {
    PaintScope paint(m_hWnd);
    // Requested on each paint with the current width and height, so a resize needs no bitmap
    // handling of its own.
    m_dib.create(width(), height(), m_font.faceName, m_font.size, m_font.bold);
    if (m_dib.exists()) {
        clear(m_dib.dc(), 0xFFFFFF);
        draw(m_dib.dc());
        BitBlt(paint.dc(), 0, 0, m_dib.width(), m_dib.height(), m_dib.dc(), 0, 0, SRCCOPY);
    }
}

void TextWindow::Create(int width, int height, const Font& font, bool doubleClicks, HWND parent,
                        const wchar_t* className) {
    create_child(className, doubleClicks, width, height, parent);
    SetFont(font);
}

void TextWindow::SetFontFace(const string& face) {
    m_font.faceName = face;
    handle_font_update();
}

void TextWindow::SetFontSize(int size) {
    m_font.size = size;
    // Size 11 gives 16.5 and so 17, not the 14 that the constructor sets.
    m_font.leading = round(size * 1.5);
    handle_font_update();
}

void TextWindow::SetFontBold(bool bold) {
    m_font.bold = bold;
    handle_font_update();
}

void TextWindow::SetFont(const Font& font) {
    m_font = font;
    handle_font_update();
}

void TextWindow::ResizeDecorated(int width, int height) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

// Returns 0 while there is no bitmap to measure in.
int TextWindow::TextHeight() const {
    SIZE extent{0, 0};
    if (m_dib.exists()) GetTextExtentPoint32W(m_dib.dc(), L"Xj", 2, &extent);
    return extent.cy;
}

}  // namespace KYV
