/*
 * Runs the window in which the user picks statistics: it builds the buttons, the description text
 * and the grid, lays them out again on each resize, and turns clicks into changes of the shared
 * list or notifications to its listeners. Create stores its arguments and opens the window, and
 * handle_creation_event then makes the children from them. The selection buttons change the list
 * directly and then refresh the grid. In the other direction, the grid reports a changed selection
 * through OnNotify, which rewrites the description.
 */
#include "statistics/StatisticsConfigWindow.h"

#include "ui/kyv_paint_scope.h"
#include "ui/kyv_process_brush.h"

namespace KYV {

namespace {

const wchar_t* const kManagerClass = L"zunk_veloma_statslist_window";

// Makes a visible child control, or throws if Windows refuses. For a child window the menu
// argument carries the control id, which comes back in the low word of WM_COMMAND. The control
// only refers to the font, so the font must outlive it.
HWND make_control(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id, int x,
                  int y, int width, int height, HFONT font) {
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control) KYV_THROW(cant_create_window, className);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
}

}  // namespace

// The font and the brush are made here, before any window exists, because handle_creation_event
// gives the font to every control and WM_CTLCOLORSTATIC returns the brush.
StatisticsConfigWindow::StatisticsConfigWindow() {
    LOGFONTW description;
    Font(L"Microsoft Sans Serif", false, false, 8).GetWin32Font(description);
    m_buttonFont = CreateFontIndirectW(&description);
    m_background = CreateSolidBrush(kBackgroundColour);
}

StatisticsConfigWindow::~StatisticsConfigWindow() {
    // The controls go before the font they were given.
    if (exists()) DestroyWindow(m_hWnd);
    if (m_buttonFont) DeleteObject(m_buttonFont);
    if (m_background) DeleteObject(m_background);
}

void StatisticsConfigWindow::Create(HWND parent, const Font& gridFont,
                                    const StatisticsDataGridMessageIDs& ids, StatisticList* list) {
    // Set before the window is created, because handle_creation_event reads the list, the font and
    // the ids.
    m_list = list;
    m_gridFont = gridFont;
    m_ids = ids;
    RegisterWindowClass(kManagerClass, CS_HREDRAW | CS_VREDRAW, ProcessBrush(kBackgroundColour));
    CreateWin32Window(0, kManagerClass, L"Statistics Manager",
                      WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 450, 400, parent,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
    AddKeepOnTopItem(kKeepOnTopCommand);
}

// Order matters here: the Revert button is made before GridHeight is called, since GridHeight
// measures it, and the grid gets its message ids before the font is sent, since it recognises the
// font by its code.
void StatisticsConfigWindow::handle_creation_event() {
    Window::handle_creation_event();
    const int w = width(), h = height();
    const int buttonY = h - kButtonHeight;
    m_revert = make_control(m_hWnd, L"Button", L"Revert", WS_TABSTOP, kRevert, w - 2 * kButtonWidth, buttonY,
                            kButtonWidth, kButtonHeight, m_buttonFont);
    m_apply = make_control(m_hWnd, L"Button", L"Apply", WS_TABSTOP, kApply, w - kButtonWidth, buttonY,
                           kButtonWidth, kButtonHeight, m_buttonFont);
    m_selectAll = make_control(m_hWnd, L"Button", L"Select All", WS_TABSTOP, kSelectAll, 0, buttonY,
                               kButtonWidth, kButtonHeight, m_buttonFont);
    m_selectNone = make_control(m_hWnd, L"Button", L"Select None", WS_TABSTOP, kSelectNone, kButtonWidth,
                                buttonY, kButtonWidth, kButtonHeight, m_buttonFont);
    m_invert = make_control(m_hWnd, L"Button", L"Invert", WS_TABSTOP, kInvert, 2 * kButtonWidth, buttonY,
                            kButtonWidth, kButtonHeight, m_buttonFont);
    const int gridHeight = GridHeight(h);
    m_description =
        make_control(m_hWnd, L"Static", L"", 0, kDescription, 0, gridHeight + 5, w, 40, m_buttonFont);

    m_grid.SetMessageIDs(m_ids);
    m_grid.Create(w, gridHeight, m_hWnd, m_list);
    m_grid.SetAllowItemDragging(true);
    // Calls the grid's listener method directly instead of broadcasting. With the font code unset
    // (-1) the grid ignores the call.
    m_grid.OnNotify(*this, m_ids.font, &m_gridFont);  // also makes the header bold
    m_grid.Subscribe(this);
    m_grid.show(true);
    // The creation's own WM_SIZE came before the controls existed.
    resized(w, h);
}

HWND StatisticsConfigWindow::Control(ControlID id) const {
    switch (id) {
        case kRevert:
            return m_revert;
        case kApply:
            return m_apply;
        case kSelectAll:
            return m_selectAll;
        case kSelectNone:
            return m_selectNone;
        case kInvert:
            return m_invert;
        case kDescription:
            return m_description;
    }
    return nullptr;
}

// Takes the button height and 51 more pixels off the client height, and never goes below 0. A
// client height of 360 with 21 pixel buttons gives 360 - 21 - 51 = 288. The description then
// covers 293 to 334 and the buttons start at 339, so changing the 51 means checking the offsets in
// resized as well.
int StatisticsConfigWindow::GridHeight(int clientHeight) const {
    RECT button{};
    if (m_revert) GetWindowRect(m_revert, &button);
    const int gridHeight = clientHeight - (button.bottom - button.top) - 51;
    return gridHeight > 0 ? gridHeight : 0;
}

void StatisticsConfigWindow::resized(int w, int h) {
    // Sizes can arrive while the window is still being built; handle_creation_event calls this
    // again once the children exist.
    if (!m_revert || !m_grid.exists()) return;
    const int gridHeight = GridHeight(h);
    m_grid.resize(w, gridHeight);
    const int buttonY = h - kButtonHeight;
    // SWP_NOSIZE makes Windows ignore the zero sizes passed for the buttons; the description is
    // given a new width, so its call leaves that flag out.
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(m_selectAll, nullptr, 0, buttonY, 0, 0, flags);
    SetWindowPos(m_selectNone, nullptr, kButtonWidth, buttonY, 0, 0, flags);
    SetWindowPos(m_invert, nullptr, 2 * kButtonWidth, buttonY, 0, 0, flags);
    SetWindowPos(m_revert, nullptr, w - 2 * kButtonWidth, buttonY, 0, 0, flags);
    SetWindowPos(m_apply, nullptr, w - kButtonWidth, buttonY, 0, 0, flags);
    SetWindowPos(m_description, nullptr, 3, gridHeight + 5, w - 6, 41, SWP_NOZORDER | SWP_NOACTIVATE);
    invalidate(true);  // the separator lines move with the grid
}

void StatisticsConfigWindow::handle_paint_event() {
    PaintScope paint(m_hWnd);
    const HDC dc = paint.dc();
    const int gridHeight = GridHeight(height());
    // A black line directly under the grid and a white one below it, each one pixel high, since
    // FillRect leaves out the bottom edge.
    RECT line{0, gridHeight, width(), gridHeight + 1};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    line = RECT{0, gridHeight + 1, width(), gridHeight + 2};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void StatisticsConfigWindow::handle_button_click(unsigned int id) {
    switch (id) {
        case kSelectAll:
            if (m_list) m_list->SelectAll();
            break;
        case kSelectNone:
            if (m_list) m_list->SelectNone();
            break;
        case kInvert:
            // Flips each row on its own, so a mixed selection becomes its exact complement.
            if (m_list)
                for (int row = 0; row < m_list->GetNumberOfRows(); ++row)
                    m_list->SelectRow(row, !m_list->IsRowSelected(row));
            break;
        default:
            // Revert (10) is sent as 0 and Apply (11) as 1. The return skips the grid refresh,
            // because nothing in the list was changed here; an owner that changes it calls Update.
            NotifyListeners(int(id) - kRevert, nullptr);
            return;
    }
    // The list was changed without going through the grid, so the grid has to be told.
    m_grid.Update();
}

bool StatisticsConfigWindow::handle_window_event(unsigned int message, unsigned long long wParam,
                                                 long long lParam, long long& result) {
    // The base class goes first, and a message it has handled does not reach the cases below.
    if (ToolWindow::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_COMMAND:
            // A button click has notification code 0 in the high word; other notifications are
            // left unhandled.
            if (HIWORD(wParam) != 0) return false;
            handle_button_click(LOWORD(wParam));
            result = 0;
            return true;
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), kBackgroundColour);
            // Windows paints the control's background with the returned brush but does not take it
            // over, so it stays a member until the destructor deletes it.
            result = reinterpret_cast<long long>(m_background);
            return true;
        case WM_PAINT:
            handle_paint_event();
            result = 0;
            return true;
        default:
            return false;
    }
}

void StatisticsConfigWindow::OnNotify(Broadcaster& broadcaster, int code, void* data) {
    (void)data;
    // Reacts only to the grid's selection code; -1 means that no code was set.
    if (&broadcaster != &m_grid || m_ids.selection == -1 || code != m_ids.selection || !m_list) return;
    string text;
    // With exactly one row selected, the first selected row is that row. With none or several,
    // text stays empty and the old description is cleared.
    if (m_list->GetNumberOfSelectedRows(true) == 1)
        text = (*m_list)[size_t(m_list->GetFirstSelectedRow(true))].description;
    SetWindowTextW(m_description, text.c_str());
}

}  // namespace KYV
