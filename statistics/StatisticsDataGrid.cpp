/*
 * Joins a column header and a scrolling list body into one child window and carries out the
 * commands of its right-click menus. The body reports clicks and selection changes to OnNotify,
 * which opens a menu or passes the selection code on to the grid's own listeners. A chosen menu
 * item comes back to this window as WM_COMMAND, and handle_command_event applies it to the
 * selected rows of the list. Header and body share one column vector, which Create must fill
 * before the window is made.
 */
#include "statistics/StatisticsDataGrid.h"

#include "common/kyv_font.h"
#include "common/kyv_trace.h"

namespace KYV {

namespace {

const wchar_t* const kGridClass = L"zunk_veloma_statlist_datagrid";

// A pop-up menu and the pictures of its items, both gone when the menu closes.
class PopupMenu {
public:
    PopupMenu() : m_menu(CreatePopupMenu()) {}
    // The menu does not own the bitmaps set on its items, so they are deleted here, after the menu
    // that shows them.
    ~PopupMenu() {
        if (m_menu) DestroyMenu(m_menu);
        for (HBITMAP picture : m_pictures) DeleteObject(picture);
    }
    // A copy would destroy the same menu and bitmaps a second time.
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Takes over the picture and deletes it with the menu. The same bitmap serves for the checked
    // and the unchecked state, so it shows either way.
    void Add(unsigned int command, const string& text, HBITMAP picture = nullptr) {
        AppendMenuW(m_menu, MF_STRING, command, text.c_str());
        if (!picture) return;
        m_pictures.push_back(picture);
        SetMenuItemBitmaps(m_menu, command, MF_BYCOMMAND, picture, picture);
    }
    // Tracks the left button at the screen point; the chosen command goes to owner as WM_COMMAND.
    void Track(POINT screen, HWND owner) {
        TrackPopupMenu(m_menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, screen.x, screen.y, 0, owner,
                       nullptr);
    }

private:
    HMENU m_menu;
    std::vector<HBITMAP> m_pictures;
};

}  // namespace

StatisticsDataGrid::StatisticsDataGrid() = default;

StatisticsDataGrid::~StatisticsDataGrid() = default;

void StatisticsDataGrid::Create(int width, int height, HWND parent, StatisticList* list) {
    // The list and the columns are stored first, because handle_creation_event passes them to the
    // header and the body. The column order is fixed: show_menu identifies the check box as column
    // 0 and the location as column 2.
    m_list = list;
    m_columns = {GridColumnInfo(GridColumnInfo::kCheckBox, L"", 20, 20, 20, GridColumnInfo::kCentre),
                 GridColumnInfo(GridColumnInfo::kText, L"Name", 200, 50, 400, GridColumnInfo::kLeft),
                 GridColumnInfo(GridColumnInfo::kText, L"Location", 100, 50, 120, GridColumnInfo::kLeft)};
    RegisterWindowClass(kGridClass, CS_HREDRAW | CS_VREDRAW, nullptr);
    CreateWin32Window(0, kGridClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height,
                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void StatisticsDataGrid::handle_creation_event() {
    Window::handle_creation_event();
    const int gridWidth = width(), gridHeight = height();
    // The header comes first, since its height decides how much is left for the body.
    m_header.Create(gridWidth, m_hWnd, &m_columns);
    m_body.Create(gridWidth, gridHeight - m_header.height(), m_hWnd, &m_columns, m_list);
    layout_children(gridWidth, gridHeight);
    m_header.show(true);
    m_body.show(true);
    // Notifications run from the header to the body and from the body to this grid.
    m_header.Subscribe(&m_body);
    m_body.Subscribe(this);
}

// Puts the body directly under the header: a grid 288 high with a 20 pixel header leaves 268 for
// the body. The body's height stops at 0 when the grid is lower than its header. Does nothing
// until both children exist.
void StatisticsDataGrid::layout_children(int gridWidth, int gridHeight) {
    if (!m_header.exists() || !m_body.exists()) return;
    m_header.resize(gridWidth, m_header.height());
    const int bodyHeight = gridHeight - m_header.height();
    SetWindowPos(m_body, nullptr, 0, m_header.height(), gridWidth, bodyHeight > 0 ? bodyHeight : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void StatisticsDataGrid::resize(int gridWidth, int gridHeight) {
    Window::resize(gridWidth, gridHeight);
    layout_children(gridWidth, gridHeight);
}

bool StatisticsDataGrid::handle_window_event(unsigned int message, unsigned long long wParam,
                                             long long lParam, long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            layout_children(LOWORD(lParam), HIWORD(lParam));
            // Reported as unhandled, so the usual processing of WM_SIZE still takes place.
            return false;
        case WM_COMMAND:
            trace(L"StatisticsDataGrid received WM_COMMAND event\n");
            // The menus are tracked with this window as owner, so their commands arrive here.
            if (!handle_command_event(LOWORD(wParam))) return false;
            result = 0;
            return true;
        default:
            return false;
    }
}

void StatisticsDataGrid::NotifyListeners(int code, void* data) { Broadcaster::NotifyListeners(code, data); }

void StatisticsDataGrid::SetMessageIDs(const StatisticsDataGridMessageIDs& ids) { m_ids = ids; }

void StatisticsDataGrid::OnNotify(Broadcaster& broadcaster, int code, void* data) {
    // Everything from the body ends in this branch, so a body code that happens to equal the font
    // code is never read as a Font.
    if (&broadcaster == &m_body) {
        if (code == kGridRightClick && data)
            show_menu(*static_cast<const GridRightClick*>(data));
        else if (code == kGridSelectionChanged && m_ids.selection != -1)
            NotifyListeners(m_ids.selection, nullptr);
        return;
    }
    if (m_ids.font == -1 || code != m_ids.font || !data) return;
    const Font& font = *static_cast<const Font*>(data);
    // The header gets a bold copy, while the sender's font stays unchanged and goes to the body as
    // it is.
    Font bold = font;
    bold.bold = true;
    m_header.SetFont(bold);
    m_body.SetFont(font);
    // The header's height is read again after the font change, and the body is moved to fit.
    layout_children(width(), height());
    DrawNow();
}

void StatisticsDataGrid::show_menu(const GridRightClick& click) {
    // The commands act on selected rows only, so without a selection there is nothing to offer.
    if (!m_list || m_list->GetNumberOfSelectedRows(true) == 0) return;
    PopupMenu menu;
    // The clicked column picks the menu; the name column has none.
    switch (click.second.x) {
        case 0:
            menu.Add(kShow, L"Show");
            menu.Add(kHide, L"Hide");
            menu.Add(kToggle, L"Toggle");
            break;
        case 2:
            // Command ids run in step with the locations: location 2 becomes command 102, and
            // handle_command_event subtracts 100 again.
            for (int location = StatisticsDisplay::UpperLeft; location <= StatisticsDisplay::LowerRight;
                 ++location)
                menu.Add(kSetUpperLeft + location,
                         m_list->LocationName(StatisticsDisplay::Location(location)),
                         CreateLocationPicture(location));
            break;
        default:
            return;
    }
    POINT screen{click.first.x, click.first.y};
    // The click is in the body's client coordinates, but TrackPopupMenu expects screen
    // coordinates.
    ClientToScreen(m_body, &screen);
    menu.Track(screen, m_hWnd);
}

bool StatisticsDataGrid::handle_command_event(unsigned int command) {
    // Relies on the command values being contiguous from kSetUpperLeft to kToggle, with the four
    // locations first. Any other command is left to the caller.
    if (command < kSetUpperLeft || command > kToggle || !m_list) return false;
    for (StatisticOption& row : *m_list) {
        if (!row.selected) continue;
        if (command <= kSetLowerRight)
            row.location = int(command - kSetUpperLeft);
        else if (command == kShow)
            row.visible = true;
        else if (command == kHide)
            row.visible = false;
        else
            row.visible = !row.visible;
    }
    Update();
    return true;
}

// Keys that reach the grid are handed to the body, which holds the rows; characters go the same
// way below.
long long StatisticsDataGrid::handle_keydown_event(int key) {
    m_body.HandleKeyboardEvent(KeyboardEvent(KeyboardEvent::KeyDown, key));
    return 0;
}

long long StatisticsDataGrid::handle_keychar_event(int character) {
    m_body.HandleKeyboardEvent(KeyboardEvent(KeyboardEvent::Character, character));
    return 0;
}

void StatisticsDataGrid::Update() { m_body.Update(); }

void StatisticsDataGrid::DrawNow() {
    m_header.DrawNow();
    m_body.DrawNow();
}

}  // namespace KYV
