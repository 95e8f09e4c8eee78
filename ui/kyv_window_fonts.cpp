/*
 * Owns three GDI fonts for the lifetime of an object, hands them to a window's controls, and swaps
 * the cursor for the length of a scope.
 */
#include "ui/kyv_window_fonts.h"

#include "common/kyv_font.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {
HFONT make_font(const Font& description) {
    LOGFONTW record;
    description.GetWin32Font(record);
    return CreateFontIndirectW(&record);
}
}  // namespace

WindowFonts::WindowFonts()
    : m_headingFont(make_font(Font(L"Segoe UI", true, false, 10, 10))),
      m_emphasisFont(make_font(Font(L"Segoe UI", false, true, 9, 9))),
      m_normalFont(make_font(Font(L"Segoe UI", false, false, 9, 9))) {}

WindowFonts::~WindowFonts() {
    for (HFONT font : {m_headingFont, m_emphasisFont, m_normalFont}) {
        if (font) DeleteObject(font);
    }
}

void WindowFonts::Apply(HWND window) const {
    // This has to come first: it reaches the group boxes too and would overwrite their heading
    // font. The controls only borrow the handles, so this object must outlive them.
    SendMessageToDescendants(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), TRUE);
    WidgetHelper::SetFontForGroupBoxes(window, m_headingFont);
}

WaitCursor::WaitCursor() : m_previous(GetCursor()) { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }

WaitCursor::~WaitCursor() { SetCursor(m_previous); }

}  // namespace KYV
