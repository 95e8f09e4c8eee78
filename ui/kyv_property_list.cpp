/*
 * Shows a tree of properties as rows of child windows, where a group is itself a list nested in
 * its parent's. Add asks a factory for the row that suits a property, places it below the others
 * and grows the list to fit. When a group opens or closes it resizes itself and notifies its
 * parent, which shifts the rows below, refits itself and passes the notice on up. Rows are kept in
 * m_items from top to bottom, while focus and row searches mostly walk the sibling order of the
 * child windows.
 */
#include "ui/kyv_property_list.h"

#include <algorithm>
#include <memory>

#include "common/kyv_trace.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {

constexpr COLORREF kListBackground = 0xDCDCDC;
constexpr int kGroupIndent = kNormalIndent;  // rows of a titled group start here and below the title
// A closed group is just tall enough for its title.
constexpr int kClosedHeight = kPropertyListWindowTitleTop + kPropertyListWindowTitleHeight;
// The columns of a group's title where a click opens or closes the group; its triangle sits there.
constexpr int kTriangleCellLeft = 10;
constexpr int kTriangleCellRight = 25;

// The symbol font of the open/close triangles, made once and kept for the process.
HFONT triangle_font() {
    static HFONT font = [] {
        LOGFONTW record;
        Font(L"Webdings", false, false, 12, 12).GetWin32Font(record);
        // Set after GetWin32Font has filled the record; the symbol character set keeps font
        // matching from choosing an ordinary text font, which would show the digits 6 and 4.
        record.lfCharSet = SYMBOL_CHARSET;
        return CreateFontIndirectW(&record);
    }();
    return font;
}

}  // namespace

// The first matching type wins, so a property class derived from another one in this chain must be
// tested before it. The caller owns the new window; null means that no row type fits, and Add then
// skips the property.
PropertyWindow* PropertyWindowFactory::Make(const DataProperty& property) {
    if (dynamic_cast<const GroupProperty*>(&property)) return new PropertyListWindow;
    if (dynamic_cast<const BooleanProperty*>(&property)) return new BooleanPropertyWindow;
    if (dynamic_cast<const TextProperty*>(&property)) return new TextPropertyWindow;
    if (dynamic_cast<const NumberProperty*>(&property)) return new NumberPropertyWindow;
    if (dynamic_cast<const IntegerProperty*>(&property)) return new IntegerPropertyWindow;
    if (dynamic_cast<const RgbColorProperty*>(&property)) return new RgbColorPropertyWindow;
    if (dynamic_cast<const FontProperty*>(&property)) return new FontPropertyWindow;
    if (dynamic_cast<const ImageProperty*>(&property)) return new ImagePropertyWindow;
    return nullptr;
}

PropertyListWindow::PropertyListWindow()
    : m_listBrush(CreateSolidBrush(kListBackground)),
      m_framePen(CreatePen(PS_SOLID, 1, 0x808080)),
      m_highlightPen(CreatePen(PS_SOLID, 1, 0xFFFFFF)) {
    m_backgroundColor = kListBackground;
}

PropertyListWindow::~PropertyListWindow() {
    // The list owns its rows from the moment Add has put them in m_items.
    for (PropertyWindow* row : m_items) delete row;
    m_items.clear();
    DeleteObject(m_listBrush);
    DeleteObject(m_framePen);
    DeleteObject(m_highlightPen);
}

// A list made without a property is the outermost one: it has no title, triangle, frame or indent.
bool PropertyListWindow::is_titled_group() const { return m_property != nullptr; }

int PropertyListWindow::fitted_height() const {
    // Closing hides no row window. The list just becomes too short to show its rows, which is why
    // the focus methods test m_expanded themselves.
    const int content = m_expanded ? static_cast<int>(GetChildrenBounds(m_hWnd).bottom) : kClosedHeight;
    return content + (is_titled_group() && m_theme == kGroupedTheme ? kGroupboxFrameWidth : 0);
}

void PropertyListWindow::fit_height() {
    // The position arguments are ignored because of SWP_NOMOVE. SWP_NOZORDER matters too: the
    // parent's NextChild and PreviousChild take the sibling order as the order of rows.
    SetWindowPos(m_hWnd, nullptr, 0, 0, decorated_width(), fitted_height(), SWP_NOZORDER | SWP_NOMOVE);
}

bool PropertyListWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                             long long lParam, long long& result) {
    // Static controls ask their parent for colours. The text background and the returned brush
    // must show the same colour, or the text would stand in a differently coloured box. The system
    // does not take over the brush, so it must outlive this call.
    if (message == WM_CTLCOLORSTATIC) {
        SetBkColor(reinterpret_cast<HDC>(wParam), m_style ? m_style->background : kListBackground);
        result = reinterpret_cast<long long>(m_style ? fill_brush() : m_listBrush);
        return true;
    }
    if (PropertyWindow::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_LBUTTONDOWN:
            track_mouse_down(m_hWnd, PointFromLPARAM(lParam), false);
            break;
        case WM_MOUSEMOVE:
            track_mouse_move(m_hWnd, PointFromLPARAM(lParam));
            break;
        case WM_LBUTTONUP:
            // The tracker takes the release first and ends the capture; handle_mouse_up_event then
            // works from the recorded press point.
            track_mouse_up(m_hWnd, PointFromLPARAM(lParam), false);
            handle_mouse_up_event();
            break;
        default:
            break;
    }
    return false;
}

void PropertyListWindow::handle_creation_event() {
    PropertyWindow::handle_creation_event();
    // The rows are children of this window, so they can be made only now that it exists. A nested
    // group fills itself the same way while Add creates it. Without a property the cast gives null
    // and the list waits for calls to Add.
    if (auto* group = dynamic_cast<GroupProperty*>(m_property)) {
        for (int i = 0; i < group->GetCount(); ++i) Add(*group->GetItem(i));
    }
}

void PropertyListWindow::Add(DataProperty& property) {
    static PropertyWindowFactory toolkitFactory;
    PropertyWindowFactory* factory = m_windowFactory ? m_windowFactory : &toolkitFactory;
    std::unique_ptr<PropertyWindow> row(factory->Make(property));
    if (!row) {
        trace(L"Warning: could not associate a property window with a property\n");
        return;
    }
    // Must happen before Create, because a group makes its own rows during creation and asks this
    // factory for them.
    if (auto* group = dynamic_cast<PropertyListWindow*>(row.get())) group->SetWindowFactory(m_windowFactory);
    row->Subscribe(this);
    property.Subscribe(row.get());
    // Measured before the new row exists, as its window would otherwise count among the children.
    const int bottom = GetChildrenBounds(m_hWnd).bottom;
    row->SetFonts(m_fonts);
    row->SetStyle(m_style);
    try {
        row->Create(&property, m_hWnd, false, 0);
    } catch (...) {
        // The property outlives the failed row and would go on notifying a deleted object. The
        // unique_ptr then deletes the row itself.
        property.Unsubscribe(row.get());
        throw;
    }
    PropertyWindow* added = row.release();
    m_items.push_back(added);
    // Rows of the outermost list or the divided theme start at the left edge, directly below the
    // previous row. In a titled group they are indented, and the first row is pushed down to at
    // least kGroupIndent to leave room for the title.
    if (m_theme == kDividedTheme || !is_titled_group())
        position_child_window(*added, 0, bottom);
    else
        position_child_window(*added, kGroupIndent, std::max(kGroupIndent, bottom));
    // One data indent for the whole list, so that all its values line up.
    int widestLabel = 0;
    // Worked out again for every row, since one new long label moves the values of all earlier
    // rows. Label widths of 40, 72 and 55 put all values at 77.
    for (PropertyWindow* item : m_items) widestLabel = std::max(widestLabel, item->LabelWidth());
    for (PropertyWindow* item : m_items) item->SetDataIndent(widestLabel + 5);
    // Shown only when position and indent are final, so the row does not appear in the wrong place
    // first.
    added->show(true);
    fit_height();
}

void PropertyListWindow::resized(int, int) {
    // Only the right margin can differ from 0. An outermost list has 5 taken off, which gives -5
    // in the divided theme.
    RECT margins{0, 0, (m_theme == kGroupedTheme ? kGroupboxFrameWidth : 0) - (is_titled_group() ? 0 : 5), 0};
    for (PropertyWindow* item : m_items) item->ParentWasResized(*this, margins);
}

void PropertyListWindow::handle_stat_clicked_event(HWND, bool) {}

void PropertyListWindow::handle_mouse_up_event() {
    // The open/close triangle; only a group has one.
    const POINT press = m_pressPoint;
    // The place of the press decides, not that of the release. The right and lower limits are
    // exclusive: columns 10 to 24 and rows 7 to 18 count.
    if (is_titled_group() && press.x >= kTriangleCellLeft && press.x < kTriangleCellRight && press.y >= 7 &&
        press.y < 19)
        expand(!m_expanded);
}

void PropertyListWindow::expand(bool open) {
    // The order matters: fit_height reads the new state, and the parent measures the new height
    // when it is notified. Repeating the current state is harmless, as the parent then finds no
    // gap to close.
    m_expanded = open;
    trace(open ? L"propwnd opening\n" : L"propwnd closing\n");
    fit_height();
    NotifyListeners(kPropertyGroupResized, nullptr);
}

// Only stores the theme. Rows already added keep their places, so it belongs before the first Add.
void PropertyListWindow::SetTheme(Theme theme) { m_theme = theme; }

void PropertyListWindow::OnNotify(Broadcaster& broadcaster, int code, void*) {
    // Compared as Broadcaster pointers, because the base part of a row may lie at another address
    // than the row. Notices from anything that is not a row of this list are ignored.
    const auto from = std::find_if(m_items.begin(), m_items.end(), [&broadcaster](PropertyWindow* item) {
        return static_cast<Broadcaster*>(item) == &broadcaster;
    });
    if (from == m_items.end()) return;
    switch (code) {
        case kPropertyGroupResized: {
            if (from + 1 != m_items.end()) {
                RECT child{}, next{};
                child_decorated_rect(**from, child);
                child_decorated_rect(**(from + 1), next);
                // Rows normally touch, so the gap is the change in height. If a row's bottom grows
                // from 60 to 140 while the next row starts at 60, the gap is -80 and all later
                // rows move down 80; on closing it is positive and they move up.
                const int gap = next.top - child.bottom;
                for (auto later = from + 1; later != m_items.end(); ++later)
                    move_child_window(**later, 0, -gap);
            }
            fit_height();
            // Sent after this list has its new height, so that each enclosing list measures
            // correctly in turn.
            NotifyListeners(kPropertyGroupResized, nullptr);
            break;
        }
        case kPropertyTab:
        case kPropertyShiftTab:
        case kPropertyEnter:
        case kPropertyEscape:
        case kPropertyControlFocused:
            // Passed up one level at a time, so a listener of the outermost list hears of keys and
            // focus in nested groups. The sender it sees is the list it subscribed to, not the
            // row.
            NotifyListeners(code, nullptr);
            break;
        default:
            break;
    }
}

void PropertyListWindow::UpdateData() {
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Child windows that are not property windows give null here and are passed over.
        if (PropertyWindow* row = FromHandle(child)) row->UpdateData();
    }
}

// Painting.

void PropertyListWindow::draw(HDC dc) {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, m_style ? fill_brush() : m_listBrush);
    // Drawn before the title and the triangle, whose opaque backgrounds cover the line wherever
    // they cross it.
    draw_frame(dc);
    RECT title{};
    draw_name(dc, title);
    draw_open_close_button(dc);
}

void PropertyListWindow::draw_frame(HDC dc) {
    if (!is_titled_group() || m_theme != kGroupedTheme) return;
    RECT outer{};
    child_decorated_rect(m_hWnd, outer);
    // The first group of a list has no separator above it.
    if (outer.top < 20) return;
    const int right = outer.right;
    if (m_style) {
        // Made for each drawing because the colour comes from the current style. It must be
        // deselected before it is deleted, as GDI does not delete a selected pen.
        HPEN pen = CreatePen(PS_SOLID, 1, m_style->line);
        HGDIOBJ previous = SelectObject(dc, pen);
        MoveToEx(dc, 10, 22, nullptr);
        LineTo(dc, right - 10, 22);
        SelectObject(dc, previous);
        DeleteObject(pen);
        return;
    }
    // A grey line with a white one a pixel lower and further right looks like an engraved groove.
    // LineTo leaves out its end point: with right at 200, the grey line covers 10 to 189 and the
    // white one 11 to 190.
    HGDIOBJ previous = SelectObject(dc, m_framePen);
    MoveToEx(dc, 10, 13, nullptr);
    LineTo(dc, right - 10, 13);
    SelectObject(dc, m_highlightPen);
    MoveToEx(dc, 11, 14, nullptr);
    LineTo(dc, right - 9, 14);
    SelectObject(dc, previous);
}

void PropertyListWindow::draw_name(HDC dc, RECT& textRect) {
    textRect = RECT{};
    if (!m_property || m_property->GetName().empty()) return;
    // In the grouped theme the title starts where the triangle's cell ends, at 25.
    const int x = m_theme == kDividedTheme ? 10 : 25;
    const int y = kPropertyListWindowTitleTop;
    // The blanks keep the separator line from touching the name.
    const string text = L" " + m_property->GetName() + L" ";
    HGDIOBJ previousFont = m_fonts ? SelectObject(dc, m_fonts->m_headingFont) : nullptr;
    const int previousMode = SetBkMode(dc, OPAQUE);
    const COLORREF previousBk = SetBkColor(dc, m_style ? m_style->background : m_backgroundColor);
    const COLORREF previousText = SetTextColor(dc, 0);
    TextOutW(dc, x, y, text.c_str(), int(text.size()));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    textRect = RECT{x, y, x + extent.cx, y + extent.cy};
    // The device context belongs to the caller, so every setting changed here is put back.
    SetTextColor(dc, previousText);
    SetBkColor(dc, previousBk);
    SetBkMode(dc, previousMode);
    if (previousFont) SelectObject(dc, previousFont);
}

void PropertyListWindow::draw_open_close_button(HDC dc) {
    if (!is_titled_group() || m_theme != kGroupedTheme) return;
    // In the symbol font "6" is the down-pointing triangle and "4" the right-pointing one. It is
    // drawn alone, centred over the cell that a click opens or closes: a symbol font need not have
    // a blank (Wine's shows a box for it).
    const wchar_t* glyph = m_expanded ? L"6" : L"4";
    HGDIOBJ previousFont = SelectObject(dc, triangle_font());
    SIZE extent{};
    GetTextExtentPoint32W(dc, glyph, 1, &extent);
    const RECT cell{2, 2, kTriangleCellRight, 2 + extent.cy};
    // A glyph 9 wide starts at 10 + (15 - 9) / 2 = 13.
    const int x = kTriangleCellLeft + (kTriangleCellRight - kTriangleCellLeft - extent.cx) / 2;
    const COLORREF previousBk = SetBkColor(dc, m_style ? m_style->background : m_backgroundColor);
    const COLORREF previousText = SetTextColor(dc, m_style ? m_style->accent : 0);
    // ETO_OPAQUE fills the whole cell first, so nothing of the previous triangle remains when the
    // group changes state.
    ExtTextOutW(dc, x, 2, ETO_OPAQUE, &cell, glyph, 1, nullptr);
    SetTextColor(dc, previousText);
    SetBkColor(dc, previousBk);
    SelectObject(dc, previousFont);
}

// Rows and focus.

void PropertyListWindow::SetWindowFactory(PropertyWindowFactory* factory) { m_windowFactory = factory; }

PropertyWindow* PropertyListWindow::NextChild(const PropertyWindow* row, bool wrap) {
    const HWND start = row ? row->GetConstHwnd() : nullptr;
    HWND window = start ? GetWindow(start, GW_HWNDNEXT) : GetWindow(m_hWnd, GW_CHILD);
    bool wrapped = false;
    for (;;) {
        if (!window) {
            // Without a starting row the walk has already covered every child, so wrapping has no
            // purpose. The wrapped flag limits the search to one extra round, even if it never
            // meets the starting window again.
            if (!wrap || wrapped || !start) return nullptr;
            wrapped = true;
            window = GetWindow(m_hWnd, GW_CHILD);
            continue;
        }
        // A full round ends here, so the starting row is never returned. Among A, B and C, the row
        // after C is A with wrapping and null without; a single row has no next one either way.
        if (window == start) return nullptr;
        if (PropertyWindow* found = FromHandle(window)) return found;
        window = GetWindow(window, GW_HWNDNEXT);
    }
}

PropertyWindow* PropertyListWindow::PreviousChild(const PropertyWindow* row, bool wrap) {
    const HWND first = GetWindow(m_hWnd, GW_CHILD);
    // GetWindow has no direct way to ask a parent for its last child, so the first child is asked
    // for its last sibling.
    const HWND last = first ? GetWindow(first, GW_HWNDLAST) : nullptr;
    const HWND start = row ? row->GetConstHwnd() : nullptr;
    HWND window = start ? GetWindow(start, GW_HWNDPREV) : last;
    bool wrapped = false;
    for (;;) {
        if (!window) {
            if (!wrap || wrapped || !start) return nullptr;
            wrapped = true;
            window = last;
            continue;
        }
        if (window == start) return nullptr;
        if (PropertyWindow* found = FromHandle(window)) return found;
        window = GetWindow(window, GW_HWNDPREV);
    }
}

bool PropertyListWindow::HasChildren() const { return !m_items.empty(); }

void PropertyListWindow::ExpandAllChildren(bool open) {
    // Reaches only the groups directly in this list; groups inside those keep their state. Each
    // expand call notifies this list, which moves the later rows before the next group is handled.
    for (PropertyWindow* row = NextChild(nullptr, false); row; row = NextChild(row, false)) {
        if (auto* group = dynamic_cast<PropertyListWindow*>(row)) group->expand(open);
    }
}

PropertyWindow* PropertyListWindow::GetFocus() const {
    HWND focus = ::GetFocus();
    if (!focus) return nullptr;
    // A control with the focus is a child of its row's window, so the row is found through the
    // parent. It may lie in a nested group.
    HWND parent = GetParent(focus);
    // The edit field of an editable combo box belongs to the combo box's row.
    if (parent && IsWindowClass(parent, L"ComboBox")) parent = GetParent(parent);
    return FromHandle(parent);
}

void PropertyListWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const {
    // The controls of a closed group still exist but are cut off from view, so the focus must not
    // be sent to them.
    if (!m_expanded) return;
    for (const PropertyWindow* item : m_items) item->GetFocusables(focusables);
}

HWND PropertyListWindow::GetFirstFocusableElement() const {
    if (!m_expanded) return nullptr;
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const PropertyWindow* row = FromHandle(child);
        // A row with nothing to focus gives null, and the walk goes on to the next one.
        if (HWND focusable = row ? row->GetFirstFocusableElement() : nullptr) return focusable;
    }
    return nullptr;
}

HWND PropertyListWindow::GetLastFocusableElement() const {
    const HWND first = GetWindow(m_hWnd, GW_CHILD);
    for (HWND child = first ? GetWindow(first, GW_HWNDLAST) : nullptr; child;
         child = GetWindow(child, GW_HWNDPREV)) {
        const PropertyWindow* row = FromHandle(child);
        if (HWND focusable = row ? row->GetLastFocusableElement() : nullptr) return focusable;
    }
    return nullptr;
}

int PropertyListWindow::GetDefaultWidth() const {
    // Stays 0 for a list without rows.
    int widest = 0;
    for (const PropertyWindow* item : m_items) widest = std::max(widest, item->GetDefaultWidth());
    return widest;
}

}  // namespace KYV
