#include "ui/kyv_modal_property_dialog.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/kyv_trace.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_process_brush.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {

// Keyboard and mouse input: what the dialog keeps away from the thread's other windows.
bool is_input(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_INPUT ||
           message == WM_NCMOUSEHOVER || message == WM_MOUSEHOVER;
}

HWND make_button(HWND parent, const wchar_t* text, unsigned int id, HFONT font) {
    HWND button = CreateWindowExW(0, L"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                  0, 75, 26, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (button) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return button;
}

// A property's value before OK wrote the rows back, put back when a later row does not read back,
// so that OK writes every row or none. Typed where the property's kind is known, so nothing is
// lost to a text form; other kinds go through their text.
class SavedValue {
public:
    explicit SavedValue(DataProperty& property) : m_property(&property) {
        if (auto* p = dynamic_cast<TextProperty*>(&property))
            p->GetValue(m_text);
        else if (auto* p = dynamic_cast<NumberProperty*>(&property))
            m_number = p->GetValue();
        else if (auto* p = dynamic_cast<IntegerProperty*>(&property))
            m_integer = p->GetValue();
        else if (auto* p = dynamic_cast<BooleanProperty*>(&property))
            m_flag = p->GetValue();
        else if (auto* p = dynamic_cast<RgbColorProperty*>(&property))
            m_colour = p->GetValue();
        else if (auto* p = dynamic_cast<FontProperty*>(&property))
            m_font = p->GetValue();
        else
            property.GetValueAsText(m_text);
    }
    void Restore() const {
        if (auto* p = dynamic_cast<TextProperty*>(m_property))
            p->SetValue(m_text);
        else if (auto* p = dynamic_cast<NumberProperty*>(m_property))
            p->SetValue(m_number);
        else if (auto* p = dynamic_cast<IntegerProperty*>(m_property))
            p->SetValue(m_integer);
        else if (auto* p = dynamic_cast<BooleanProperty*>(m_property))
            p->SetValue(m_flag);
        else if (auto* p = dynamic_cast<RgbColorProperty*>(m_property))
            p->SetValue(m_colour);
        else if (auto* p = dynamic_cast<FontProperty*>(m_property))
            p->SetValue(m_font);
        else
            m_property->SetValueFromText(m_text);
    }

private:
    DataProperty* m_property;
    string m_text;
    double m_number = 0.0;
    int m_integer = 0;
    bool m_flag = false;
    unsigned long m_colour = 0;
    Font m_font;
};

// A row written back, with what its property held before.
struct WrittenRow {
    PropertyWindow* row;
    SavedValue before;
};

// Writes every row of list and of the lists inside it back, noting each row's value before; when
// a row's value does not read back, failed is that row and its error goes on.
void update_rows(PropertyListWindow& list, PropertyWindow*& failed, std::vector<WrittenRow>& written) {
    for (PropertyWindow* row = list.NextChild(nullptr, false); row; row = list.NextChild(row, false)) {
        failed = row;
        if (auto* inner = dynamic_cast<PropertyListWindow*>(row)) {
            update_rows(*inner, failed, written);
        } else {
            DataProperty* property = row->GetData();
            if (property) written.push_back({row, SavedValue(*property)});
            row->UpdateData();
        }
    }
}

// The values of the rows written before one failed go back into their properties. The rows
// themselves are not told: their controls keep what the person typed, to correct the bad value
// and press OK again.
void restore_rows(const std::vector<WrittenRow>& written) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        DataProperty* property = it->row->GetData();
        property->Unsubscribe(it->row);
        try {
            it->before.Restore();
        } catch (...) {
            // A value that read back as text before does so again; nothing else can fail here.
        }
        property->Subscribe(it->row);
    }
}

}  // namespace

ModalPropertyDialog::ModalPropertyDialog() = default;

ModalPropertyDialog::~ModalPropertyDialog() {
    // The windows go first, while the list and its rows can still answer their messages.
    if (exists()) DestroyWindow(m_hWnd);
}

void ModalPropertyDialog::Create(HWND owner, const string& title) {
    m_owner = owner;
    m_title = title;
    const wchar_t* className = L"zunk_veloma_modal_property_dialog";
    RegisterWindowClass(className, CS_HREDRAW | CS_VREDRAW, ProcessBrush(0xDCDCDC));
    CreateWin32Window(0, className, title.c_str(),
                      WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 50,
                      40, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void ModalPropertyDialog::handle_creation_event() {
    m_list.Subscribe(this);
    m_list.SetFonts(&m_fonts);
    m_list.Create(nullptr, m_hWnd, false, 0);
    m_okButton = make_button(m_hWnd, L"OK", kOkId, m_fonts.m_normalFont);
    m_cancelButton = make_button(m_hWnd, L"Cancel", kCancelId, m_fonts.m_normalFont);
}

void ModalPropertyDialog::AddItem(DataProperty& property) { m_list.Add(property); }

void ModalPropertyDialog::layout(int width, int height) {
    // The list keeps the same margin on the right as on the left, so its rows stay inside.
    if (m_list.exists()) {
        RECT place{};
        child_decorated_rect(m_list, place);
        SetWindowPos(m_list, nullptr, 0, 0, std::max(0, width - 2 * static_cast<int>(place.left)),
                     m_list.decorated_height(), SWP_NOZORDER | SWP_NOMOVE);
    }
    if (m_cancelButton) position_child_window(m_cancelButton, width - 85, height - 36);
    if (m_okButton) position_child_window(m_okButton, width - 164, height - 36);
}

bool ModalPropertyDialog::handle_window_event(unsigned int message, unsigned long long wParam,
                                              long long lParam, long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) layout(LOWORD(lParam), HIWORD(lParam));
            return false;
        case WM_CHAR:
            if (wParam == 13 || wParam == 27) {
                handle_button_click(wParam == 13 ? kOkId : kCancelId);
                result = 0;
                return true;
            }
            return false;
        case WM_CLOSE:
            // Cancel, and the default processing destroys the window; the loop ends with it.
            m_closing = true;
            handle_button_click(kCancelId);
            return false;
        case WM_COMMAND:
            if (HIWORD(wParam) == 0 && handle_button_click(LOWORD(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_GETMINMAXINFO:
            if (m_minTrackWidth > 0) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = POINT{m_minTrackWidth, m_minTrackHeight};
                info->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), m_minTrackHeight};
                result = 0;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool ModalPropertyDialog::handle_button_click(unsigned int id) {
    if (id == kOkId) {
        trace(L"ModalPropertyDialog's Okay button clicked\n");
        PropertyWindow* failed = nullptr;
        std::vector<WrittenRow> written;
        try {
            update_rows(m_list, failed, written);
        } catch (...) {
            restore_rows(written);
            // The person corrects the value: the dialog stays, the error box is its own and
            // the focus goes back to the row that did not read back.
            ShowCurrentErrorMessage(m_hWnd);
            HWND control = failed ? failed->GetFirstFocusableElement() : nullptr;
            if (control) failed->SetFocus(control);
            return true;
        }
        m_result = true;
        end_loop();
        return true;
    }
    if (id == kCancelId) {
        trace(L"ModalPropertyDialog's Cancel button clicked\n");
        end_loop();
        return true;
    }
    return false;
}

void ModalPropertyDialog::OnNotify(Broadcaster& broadcaster, int code, void*) {
    if (!dynamic_cast<PropertyListWindow*>(&broadcaster)) return;
    switch (code) {
        case kPropertyTab:
        case kPropertyShiftTab: {
            std::vector<PropertyWindowAndFocusable> focusables;
            m_list.GetFocusables(focusables);
            MoveFocusAmong(focusables, code == kPropertyTab);
            break;
        }
        case kPropertyEnter:
            handle_button_click(kOkId);
            break;
        case kPropertyEscape:
            handle_button_click(kCancelId);
            break;
        default:
            break;
    }
}

void ModalPropertyDialog::end_loop() {
    // A quit posted with no loop of ours to take it, or to a window about to go (its posted
    // messages stay queued), would end the application's own loop.
    if (m_inLoop && !m_closing) PostMessageW(m_hWnd, WM_QUIT, 0, 0);
}

bool ModalPropertyDialog::belongs_to_dialog(HWND window) const {
    for (; window; window = GetParent(window)) {
        if (window == m_hWnd) return true;
    }
    return false;
}

bool ModalPropertyDialog::DoModal(void (*idle)(void*), void* data) {
    SetWindowPos(m_list, nullptr, 0, 0, m_list.GetDefaultWidth(), m_list.decorated_height(),
                 SWP_NOZORDER | SWP_NOMOVE);
    int right = 0;
    for (PropertyWindow* row = m_list.NextChild(nullptr, false); row; row = m_list.NextChild(row, false))
        right = std::max(right, static_cast<int>(GetChildrenBounds(*row).right));
    position_child_window(m_list, 10, 10);
    resize(right + 20, m_list.decorated_height() + 70);

    RECT area{};
    if (m_owner)
        GetWindowRect(m_owner, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(m_hWnd, &outer);
    SetWindowPos(m_hWnd, nullptr, area.left + (KYV::width(area) - KYV::width(outer)) / 2,
                 area.top + (KYV::height(area) - KYV::height(outer)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_minTrackWidth = decorated_width();
    m_minTrackHeight = decorated_height();

    m_list.show(true);
    ShowWindow(m_hWnd, SW_SHOW);
    PropertyWindow* first = m_list.NextChild(nullptr, false);
    HWND focusable = first ? first->GetFirstFocusableElement() : nullptr;
    if (focusable)
        first->SetFocus(focusable);
    else
        ::SetFocus(m_hWnd);

    m_result = false;
    // The loop is the program's own: the owner is disabled with the other windows.
    std::optional<ModalScope> modal;
    modal.emplace(nullptr, m_hWnd);
    // Set while the loop runs, also when an error leaves it.
    struct LoopFlag {
        explicit LoopFlag(bool& flag) : flag(flag) { flag = true; }
        ~LoopFlag() { flag = false; }
        bool& flag;
    } running(m_inLoop);
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // A quit for the whole thread still reaches the loop outside this one.
                if (msg.hwnd != m_hWnd) PostQuitMessage(int(msg.wParam));
                break;
            }
            if (belongs_to_dialog(msg.hwnd)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                RethrowWindowError();
            } else if (!is_input(msg.message)) {
                // Other windows keep painting and their timers keep running, but stay inert.
                DispatchMessageW(&msg);
                RethrowWindowError();
            }
        } else if (idle) {
            idle(data);
        } else {
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        // Closed with its window (WM_CLOSE): the quit posted to it went with it.
        if (!exists()) break;
    }
    // Done: the window stays until its object goes, but out of the way.
    if (exists()) ShowWindow(m_hWnd, SW_HIDE);
    modal.reset();
    if (m_owner) SetForegroundWindow(m_owner);
    return m_result;
}

}  // namespace KYV
