/*
 * Grows and shrinks a column of file boxes inside a single property row. Create moves the
 * template's controls into id ranges from which a row number can be computed, and
 * handle_window_event turns a clicked id back into an add or a remove. Either change shifts the
 * controls further down by one row height, resizes the group box and the window, then notifies the
 * listeners. Controls are looked up by id, so the ids must stay consecutive from row 0 to
 * m_file_count - 1.
 */
#include "app/dialogs/TestPropertiesRow.h"

#include "ui/kyv_property_window.h"

namespace KYV::shell {

namespace {

// True for 9500 to 9999 (file boxes) and 10000 to 10499 ("-" buttons). The "+" at 10500 is
// outside, so it keeps its id when rows are renumbered.
bool is_file_row_id(int id) {
    using Row = OurRezBasedPropertyWindow;
    return (id >= int(Row::kFileBaseCtlID) && id < int(Row::kRemoveFileBtnBaseCtlID)) ||
           (id >= int(Row::kRemoveFileBtnBaseCtlID) && id < int(Row::kAddFileBtnBaseCtlID));
}

}  // namespace

bool WindowEnumeratorByVerticalPosition::Filter(HWND child) {
    RECT r{};
    KYV::child_decorated_rect(child, r);
    // Both tests are strict: a child that touches or crosses the line is not taken.
    if (m_direction < 0) return r.bottom < m_y;
    if (m_direction > 0) return r.top > m_y;
    return false;
}

OurRezBasedPropertyWindow::OurRezBasedPropertyWindow(HINSTANCE module, const wchar_t* templateName)
    : KYV::ResourceBasedPropertyWindow(module, templateName) {}

void OurRezBasedPropertyWindow::Create(KYV::DataProperty* property, HWND parent, bool doubleClicks,
                                       unsigned int style) {
    KYV::ResourceBasedPropertyWindow::Create(property, parent, doubleClicks, style);
    SetWindowLongPtrW(control(kTemplateFileBox), GWLP_ID, kFileBaseCtlID);
    SetWindowLongPtrW(control(kTemplateRemoveButton), GWLP_ID, kRemoveFileBtnBaseCtlID);
    SetWindowLongPtrW(control(kTemplateAddButton), GWLP_ID, kAddFileBtnBaseCtlID);
    RECT file{};
    KYV::child_decorated_rect(file_control(0), file);
    // The step from one row to the next, so a box 20 pixels high gives 23.
    m_row_height = KYV::height(file) + kGap;
}

HWND OurRezBasedPropertyWindow::file_control(int row) const { return control(kFileBaseCtlID + row); }

bool OurRezBasedPropertyWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                                    long long lParam, long long& result) {
    if (KYV::ResourceBasedPropertyWindow::handle_window_event(message, wParam, lParam, result)) return true;
    if (message != WM_COMMAND) return false;
    const int id = LOWORD(wParam);
    // The upper bound follows the row count: with three rows, 10000 to 10002 are accepted, and
    // 10002 removes row 2.
    if (id == int(kAddFileBtnBaseCtlID)) {
        add_file_control();
    } else if (id >= int(kRemoveFileBtnBaseCtlID) && id <= int(kRemoveFileBtnBaseCtlID) - 1 + m_file_count) {
        remove_file_control(id - int(kRemoveFileBtnBaseCtlID));
    } else {
        return false;
    }
    result = 0;
    return true;
}

void OurRezBasedPropertyWindow::add_file_control() {
    const int h = m_row_height;
    const int n = m_file_count;
    RECT last{};
    KYV::child_decorated_rect(last_file_control(), last);
    WindowEnumeratorByVerticalPosition below(last.bottom, 1);
    below.Perform(m_hWnd);
    // Done before the new box and button are created, so that these are not shifted themselves.
    for (HWND child : below.m_windows) KYV::move_child_window(child, 0, h);

    HWND file = AddEditBox(kFileBaseCtlID + n, KYV::string(), last.left, last.top + h, KYV::width(last),
                           KYV::height(last), control(kRemoveFileBtnBaseCtlID + n - 1));
    RECT firstRemove{};
    KYV::child_decorated_rect(control(kRemoveFileBtnBaseCtlID), firstRemove);
    // n is still the old count and thus the new row's index: with the first button at 10 and rows
    // 23 apart, row 2 lands at 10 + 2 * 23 = 56.
    HWND remove = AddButton(kRemoveFileBtnBaseCtlID + n, L"-", firstRemove.left, firstRemove.top + n * h,
                            KYV::width(firstRemove), KYV::height(firstRemove), file);
    ++m_file_count;

    HWND add = control(kAddFileBtnBaseCtlID);
    // The "+" stands beside the last row, not below it, so the enumeration above doesn't take it.
    KYV::move_child_window(add, 0, h);
    KYV::reorder_child_window(add, remove);
    KYV::expand_child_window(control(kGroupBox), 0, h);
    KYV::expand_child_window(m_hWnd, 0, h);
    NotifyListeners(KYV::kPropertyGroupResized, nullptr);
}

void OurRezBasedPropertyWindow::remove_file_control(int row) {
    if (m_file_count <= 1 || row < 0 || row >= m_file_count) return;
    const int h = m_row_height;
    RECT removed{};
    KYV::child_decorated_rect(file_control(row), removed);
    DestroyWindow(file_control(row));
    DestroyWindow(control(kRemoveFileBtnBaseCtlID + row));

    WindowEnumeratorByVerticalPosition below(removed.bottom, 1);
    below.Perform(m_hWnd);
    for (HWND child : below.m_windows) {
        KYV::move_child_window(child, 0, -h);
        const int id = GetDlgCtrlID(child);
        // Closes the gap in the ids: after row 1 of four goes, 9502 becomes 9501 and 9503 becomes
        // 9502. The loop works on window handles, so the order of the children doesn't matter.
        if (is_file_row_id(id)) SetWindowLongPtrW(child, GWLP_ID, id - 1);
    }

    const bool wasLast = row == m_file_count - 1;
    --m_file_count;
    // When an upper row goes, the "+" has moved up with the rows below. Beside a removed last row
    // it was not below the line, so it is set level with the new last row, found with the lowered
    // count.
    if (wasLast) {
        HWND add = control(kAddFileBtnBaseCtlID);
        RECT file{}, button{};
        KYV::child_decorated_rect(last_file_control(), file);
        KYV::child_decorated_rect(add, button);
        KYV::position_child_window(add, button.left, file.top);
    }
    KYV::expand_child_window(control(kGroupBox), 0, -h);
    KYV::expand_child_window(m_hWnd, 0, -h);
    NotifyListeners(KYV::kPropertyGroupResized, nullptr);
}

KYV::PropertyWindow* OurWindowFactory::Make(const KYV::DataProperty& property) {
    if (dynamic_cast<const OurRezBasedProperty*>(&property))
        return new OurRezBasedPropertyWindow(m_module, MAKEINTRESOURCEW(kTemplate));
    return KYV::PropertyWindowFactory::Make(property);
}

}  // namespace KYV::shell
