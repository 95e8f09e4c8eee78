/*
 * Implements the base of the rows: a child window tied to a property, with its background, divider
 * and units text, and helpers that make and subclass controls. Create stores the property and then
 * makes the window, whose creation event is where a derived row adds its controls. Subclassed
 * input controls carry their row's address in their user data; through it Tab, Enter and Escape
 * reach the row, which turns them into notifications for its listeners. The set of live rows and
 * the kept window procedures are shared by the process without a lock, so all of this must stay on
 * one thread.
 */
#include "ui/kyv_property_window.h"

#include <algorithm>
#include <unordered_set>

#include "ui/kyv_data_property.h"
#include "ui/kyv_key_state.h"
#include "ui/kyv_paint_scope.h"
#include "ui/kyv_process_brush.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {

constexpr COLORREF kGroupedBackground = 0xDCDCDC;
constexpr COLORREF kDividedBackground = 0xC8C8C8;

// Rows alive now. A control's user data is only trusted as a row when it is in here.
std::unordered_set<const void*>& live_rows() {
    static std::unordered_set<const void*> rows;
    return rows;
}

}  // namespace

PropertyWindow::PropertyWindow()
    : m_backgroundColor(kGroupedBackground), m_backgroundBrush(CreateSolidBrush(kGroupedBackground)) {
    // Registers the address of the PropertyWindow part. Lookups must use that same address, as
    // install and FromHandle do, because another base of a derived row can lie at a different one.
    live_rows().insert(static_cast<const void*>(this));
}

PropertyWindow::~PropertyWindow() {
    // Comes first, so that from here on a message from one of the controls no longer finds this
    // row.
    live_rows().erase(static_cast<const void*>(this));
    // The weak token tells whether the property still exists without touching the pointer, which
    // may dangle by now.
    if (m_property && !m_propertyLiveness.expired()) m_property->Unsubscribe(this);
    if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
    if (m_styleBrush) DeleteObject(m_styleBrush);
}

void MoveFocusAmong(const std::vector<PropertyWindowAndFocusable>& focusables, bool forward) {
    const int n = static_cast<int>(focusables.size());
    if (n == 0) return;
    HWND current = ::GetFocus();
    HWND parent = current ? GetParent(current) : nullptr;
    // In an editable combo box the focus is on the inner edit field, while the list of focusables
    // holds the combo box itself.
    if (parent && IsWindowClass(parent, L"ComboBox")) current = parent;
    // A focus outside the list counts as one past its end.
    int index = n;
    for (int i = 0; i < n; ++i) {
        if (focusables[size_t(i)].focusable == current) index = i;
    }
    index += forward ? 1 : -1;
    // Wraps at both ends. Of four controls, forward from the last gives 4 and so 0; backward from
    // the first gives -1, whose remainder is negative in C++, and adding n turns it into 3.
    index = ((index % n) + n) % n;
    const PropertyWindowAndFocusable& next = focusables[size_t(index)];
    const_cast<PropertyWindow*>(next.window)->SetFocus(next.focusable);
}

// Only compares the address and never reads through it, so any value found in a control's user
// data may be passed in.
bool PropertyWindow::IsLiveRow(const void* row) { return row && live_rows().count(row) != 0; }

PropertyWindow* PropertyWindow::FromHandle(HWND window) {
    PropertyWindow* row = dynamic_cast<PropertyWindow*>(WindowFromHandle(window));
    return IsLiveRow(row) ? row : nullptr;
}

// A style takes precedence over the theme. fill_brush makes the same choice and must keep doing
// so, or text backgrounds would differ from the row around them.
COLORREF PropertyWindow::fill_color() const { return m_style ? m_style->background : m_backgroundColor; }

HBRUSH PropertyWindow::fill_brush() const { return m_style ? m_styleBrush : m_backgroundBrush; }

bool PropertyWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                         long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        // A static control asks its parent for colours before it draws: the text background goes
        // into the DC, the brush for the rest is returned. The brush stays the row's own.
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), fill_color());
            result = reinterpret_cast<long long>(fill_brush());
            return true;
        // Filled with the row's own brush, since the brush of the window class is shared by all
        // rows and cannot follow one row's theme or style. The result 1 says that the erasing is
        // done.
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(m_hWnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, fill_brush());
            result = 1;
            return true;
        }
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) resized(LOWORD(lParam), HIWORD(lParam));
            result = 0;
            return false;
        case WM_PAINT: {
            PaintScope paint(m_hWnd);
            draw(paint.dc());
            return false;
        }
        default:
            return false;
    }
}

void PropertyWindow::handle_creation_event() {
    if (!m_units.empty()) m_unitsLabel = AddStaticText(99, m_units, 0, 0, 1, 1, nullptr);
}

void PropertyWindow::draw(HDC dc) {
    if (!m_dividerVisible) return;
    const int w = width();
    const int h = height();
    // The former pen goes back into the DC before the new one is deleted, because a pen must not
    // be deleted while it is selected.
    auto line = [dc](COLORREF colour, int x0, int y0, int x1, int y1) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ previous = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, previous);
        DeleteObject(pen);
    };
    // A style draws one line at the bottom. Without one, a darker line at the bottom and a lighter
    // one at the top form a two-tone divider where rows meet.
    if (m_style) {
        line(m_style->line, 0, h - 1, w - 1, h - 1);
    } else {
        line(0xBEBEBE, 0, h - 1, w - 1, h - 1);
        line(0xD2D2D2, 0, 0, w - 1, 0);
    }
}

// Gets the character codes of Tab, Enter and Escape, the three that special_key_procedure lets
// through. Tab has the same code with and without Shift, so the key state has to decide the
// direction.
void PropertyWindow::handle_special_key_event(int key) {
    switch (key) {
        case 9:
            NotifyListeners(IsToolkitKeyDown(VK_SHIFT) ? kPropertyShiftTab : kPropertyTab, nullptr);
            break;
        case 13:
            NotifyListeners(kPropertyEnter, nullptr);
            break;
        case 27:
            NotifyListeners(kPropertyEscape, nullptr);
            break;
        default:
            break;
    }
}

void PropertyWindow::handle_stat_clicked_event(HWND, bool) {}

void PropertyWindow::resized(int, int) {}

// Replaces the theme brush but repaints nothing: the new colour appears at the next erase, and
// only if no style is set.
void PropertyWindow::SetTheme(Theme theme) {
    m_theme = theme;
    // The colour follows the brush, so static texts are drawn on the background they stand on.
    m_backgroundColor = theme == kDividedTheme ? kDividedBackground : kGroupedBackground;
    if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
    m_backgroundBrush = CreateSolidBrush(m_backgroundColor);
}

// Controls get their font when they are added, so the fonts must be set before Create; controls
// already made keep the font they have.
void PropertyWindow::SetFonts(WindowFonts* fonts) { m_fonts = fonts; }

// The brush is a copy of the background made now, while fill_color and draw read the style each
// time. After changing the background inside a style, call this again, or brush and text
// background will disagree.
void PropertyWindow::SetStyle(const PropertyListStyle* style) {
    m_style = style;
    if (m_styleBrush) DeleteObject(m_styleBrush);
    m_styleBrush = style ? CreateSolidBrush(style->background) : nullptr;
}

void PropertyWindow::OnNotify(Broadcaster&, int, void*) {}

DataProperty* PropertyWindow::GetData() { return m_property; }

const DataProperty* PropertyWindow::GetConstData() const { return m_property; }

void PropertyWindow::Create(DataProperty* property, HWND parent, bool doubleClicks, unsigned int style) {
    // The property and its units are stored before the window is made, because the creation events
    // read them. A null property is allowed and gives a row without units.
    m_property = property;
    m_propertyLiveness = property ? property->Liveness() : std::weak_ptr<const void>();
    if (property) m_units = property->GetUnits();
    const wchar_t* className = L"zunk_veloma_property_container";
    // The window class stays when a row goes, so it gets a ProcessBrush and not m_backgroundBrush,
    // which the destructor deletes.
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW | (doubleClicks ? CS_DBLCLKS : 0),
                        ProcessBrush(m_backgroundColor));
    CreateWin32Window(0, className, L"", style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                      kBasicPropWindowHeight, kBasicPropWindowHeight, parent, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
}

void PropertyWindow::SetDividerVisible(bool visible) { m_dividerVisible = visible; }

void PropertyWindow::ParentWasResized(const PropertyWindow& parent, const RECT& margins) {
    RECT outer{};
    child_decorated_rect(m_hWnd, outer);
    // Keeps the row's left edge and height and fills the parent up to the right margin: a parent
    // of 300, a left edge of 10 and a margin of 5 give 285. The width never falls below 10.
    const int newWidth =
        std::max(10, parent.width() - static_cast<int>(outer.left) - static_cast<int>(margins.right));
    SetWindowPos(m_hWnd, nullptr, 0, 0, newWidth, KYV::height(outer), SWP_NOZORDER | SWP_NOMOVE);
}

bool PropertyWindow::HasLabel() const { return false; }

int PropertyWindow::LabelWidth() const { return 0; }

void PropertyWindow::SetDataIndent(int) {}

HWND PropertyWindow::GetFirstFocusableElement() const { return nullptr; }

HWND PropertyWindow::GetLastFocusableElement() const { return nullptr; }

// The focus moves before the listeners hear of it: the scroller answers the notification by asking
// the list which row has the focus, and then scrolls to that row.
void PropertyWindow::SetFocus(HWND control) {
    ::SetFocus(control);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    NotifyListeners(kPropertyControlFocused, nullptr);
}

bool PropertyWindow::HasFocus() const {
    HWND focus = ::GetFocus();
    return focus && WindowFromHandle(GetParent(focus)) == this;
}

void PropertyWindow::GetFocusables(std::vector<PropertyWindowAndFocusable>&) const {}

// A maximum of 0 characters means that none is set, and the property's default count is used
// instead. The label is measured in real pixels, so only the character part is scaled for the DPI.
// Without a property the width is the label plus 5.
int PropertyWindow::GetDefaultWidth() const {
    int chars = 0;
    if (m_property)
        chars = m_property->GetMaxChars() != 0 ? m_property->GetMaxChars() : m_property->GetDefaultChars();
    return LabelWidth() + 5 + DpiScaled(kPixelsPerChar * chars);
}

// Controls.

void PropertyWindow::apply_font(HWND control) const {
    if (control && m_fonts)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts->m_normalFont), TRUE);
}

void PropertyWindow::place_after(HWND control, HWND after) const {
    if (control && after) SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The control becomes a child of the row, so the row's window must exist. A height of 0 stands for
// the standard one, as in AddButton and AddEditBox. No procedure is installed here: a caller that
// wants clicks has to call SubclassStaticText.
HWND PropertyWindow::AddStaticText(unsigned int id, const string& text, int x, int y, int w, int h,
                                   HWND after) {
    HWND control = WidgetHelper::CreateLabel(text.c_str(), x, y, w, h ? h : kLabelHeight, m_hWnd, int(id));
    place_after(control, after);
    apply_font(control);
    return control;
}

HWND PropertyWindow::AddCheckBox(unsigned int id, const string& text, int x, int y, int w, HWND after) {
    HWND control = WidgetHelper::CreateChildWindow(L"Button", text.c_str(), BS_AUTOCHECKBOX, x, y, w,
                                                   kCheckboxHeight, m_hWnd, int(id));
    SubclassCheckBox(control);
    place_after(control, after);
    apply_font(control);
    return control;
}

HWND PropertyWindow::AddButton(unsigned int id, const string& text, int x, int y, int w, int h, HWND after) {
    HWND control = WidgetHelper::CreateChildWindow(L"Button", text.c_str(), BS_PUSHBUTTON, x, y, w,
                                                   h ? h : kButtonHeight, m_hWnd, int(id));
    SubclassButton(control);
    place_after(control, after);
    apply_font(control);
    return control;
}

HWND PropertyWindow::AddEditBox(unsigned int id, const string& text, int x, int y, int w, int h, HWND after) {
    HWND control = WidgetHelper::CreateEditField(x, y, w, h ? h : kEditBoxHeight, m_hWnd, int(id));
    if (control && !text.empty()) SetWindowTextW(control, text.c_str());
    SubclassEditBox(control);
    place_after(control, after);
    apply_font(control);
    return control;
}

HWND PropertyWindow::AddComboBox(unsigned int id, int x, int y, int w, bool fixed, HWND after) {
    // The height of a drop-down at creation includes its opened list, not just the closed field. A
    // fixed one lets the user choose but not type.
    HWND control = WidgetHelper::CreateChildWindow(L"Combobox", L"", fixed ? CBS_DROPDOWNLIST : CBS_DROPDOWN,
                                                   x, y, w, kComboBoxHeight, m_hWnd, int(id));
    SubclassComboBox(control);
    place_after(control, after);
    apply_font(control);
    return control;
}

// Subclassing. The previous procedure of each kind of control is kept once for the process,
// from the first control of that kind: every control of one class shares it.

namespace {

enum ControlKind {
    kButtonKind,
    kCheckBoxKind,
    kEditKind,
    kComboKind,
    kComboEditKind,
    kGroupKind,
    kStaticKind,
    kKinds
};

WNDPROC g_previous[kKinds] = {};

// The cast back is valid because install stored a PropertyWindow pointer, the very address kept in
// the live set.
PropertyWindow* tagged_row(HWND control) {
    void* tag = reinterpret_cast<void*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    return PropertyWindow::IsLiveRow(tag) ? static_cast<PropertyWindow*>(tag) : nullptr;
}

// CallWindowProcW is needed instead of a direct call, since the value the system returned may be a
// handle and not a real function address.
LRESULT pass_on(int kind, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_previous[kind]) return DefWindowProcW(control, message, wParam, lParam);
    return CallWindowProcW(g_previous[kind], control, message, wParam, lParam);
}

// The kind is a template argument because a window procedure has no parameter to spare for it;
// each kind thus gets its own function and its own entry in g_previous.
template <int Kind>
LRESULT CALLBACK special_key_procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // The wheel scrolls the list the row is in: a one-line field, a button or a closed drop-down
    // has nothing to scroll, and a drop-down would take it for a new choice. An open drop-down's
    // own list takes it.
    if (message == WM_MOUSEWHEEL && !(Kind == kComboKind && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0)))
        return SendMessageW(GetParent(control), message, wParam, lParam);
    if (message == WM_CHAR && (wParam == 9 || wParam == 13 || wParam == 27)) {
        HWND tagged = control;
        // The inner edit field carries no row of its own, so the row is looked up on the combo box
        // around it. When none is found, the character goes on to the control.
        if (Kind == kComboEditKind) {
            HWND parent = GetParent(control);
            tagged = parent && IsWindow(parent) && IsWindowClass(parent, L"ComboBox") ? parent : nullptr;
        }
        if (PropertyWindow* row = tagged ? tagged_row(tagged) : nullptr) {
            // No exception may cross the system's frames: the message loop throws it again.
            CallKeepingWindowError([&] { row->handle_special_key_event(int(wParam)); });
            return 0;
        }
    }
    return pass_on(Kind, control, message, wParam, lParam);
}

LRESULT CALLBACK group_box_procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // Painting nothing still has to validate, or WM_PAINT would come back for ever.
        ValidateRect(control, nullptr);
        return 0;
    }
    return pass_on(kGroupKind, control, message, wParam, lParam);
}

// Finds the row through the parent window, since SubclassStaticText stores no address in the
// control. A click given to a row is not passed on.
LRESULT CALLBACK static_text_procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONUP) {
        if (PropertyWindow* row = PropertyWindow::FromHandle(GetParent(control))) {
            CallKeepingWindowError(
                [&] { row->handle_stat_clicked_event(control, IsToolkitKeyDown(VK_SHIFT)); });
            return 0;
        }
    }
    return pass_on(kStaticKind, control, message, wParam, lParam);
}

// The row is stored before the procedure is switched, so the first message through the new
// procedure already finds it. A null row leaves the user data untouched.
void install(HWND control, int kind, WNDPROC procedure, PropertyWindow* row) {
    if (!control) return;
    if (row) SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(row));
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    // A control subclassed twice reports our own procedure as its previous one; keeping that would
    // make pass_on call itself without end.
    if (!g_previous[kind] && previous != procedure) g_previous[kind] = previous;
}

}  // namespace

void PropertyWindow::SubclassButton(HWND control) {
    install(control, kButtonKind, special_key_procedure<kButtonKind>, this);
}

void PropertyWindow::SubclassCheckBox(HWND control) {
    install(control, kCheckBoxKind, special_key_procedure<kCheckBoxKind>, this);
}

void PropertyWindow::SubclassEditBox(HWND control) {
    install(control, kEditKind, special_key_procedure<kEditKind>, this);
}

void PropertyWindow::SubclassComboBox(HWND control) {
    if (!control) return;
    install(control, kComboKind, special_key_procedure<kComboKind>, this);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    // The inner edit field is a separate window and receives the typed characters, so it needs its
    // own procedure. The comparison with control keeps a combo box without such a field from being
    // subclassed a second time under the wrong kind.
    if (GetComboBoxInfo(control, &info) && info.hwndItem && info.hwndItem != control)
        install(info.hwndItem, kComboEditKind, special_key_procedure<kComboEditKind>, nullptr);
}

void PropertyWindow::SubclassGroupBox(HWND control) {
    install(control, kGroupKind, group_box_procedure, nullptr);
}

void PropertyWindow::SubclassStaticText(HWND control) {
    install(control, kStaticKind, static_text_procedure, nullptr);
}

}  // namespace KYV
