/*
 * Builds a child window with a header above a body and turns events from several senders into the
 * owner's codes. Create connects the playlist and the data view first, then makes the window,
 * whose creation event builds both parts over shared columns. Afterwards OnNotify tells senders
 * apart by address and refreshes the body or relays a code. Key messages go the other way, from
 * this window down to the body.
 */
#include "playlist/PlaylistDataGrid.h"

#include <algorithm>

#include "common/kyv_error.h"
#include "ui/kyv_window_utils.h"

namespace KYV {

namespace {

// The order must match the column numbers that PlaylistDataGridData switches on: index 0 is
// delivered as a flag, 1 to 4 as texts.
std::vector<GridColumnInfo> playlist_columns() {
    return {
        GridColumnInfo(GridColumnInfo::kCheckBox, L"", 20, 20, 20, GridColumnInfo::kCentre),
        GridColumnInfo(GridColumnInfo::kText, L"Name", 180, 50, 400, GridColumnInfo::kLeft),
        GridColumnInfo(GridColumnInfo::kText, L"Start", 100, 50, 200, GridColumnInfo::kRight),
        GridColumnInfo(GridColumnInfo::kText, L"End", 100, 50, 200, GridColumnInfo::kRight),
        GridColumnInfo(GridColumnInfo::kText, L"Reference", 500, 50, 65000, GridColumnInfo::kLeft),
    };
}

void register_grid_class() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW existing;
    // A second grid finds the class registered and leaves here; registering the same name again in
    // one module would fail and throw.
    if (GetClassInfoW(instance, PlaylistDataGrid::kClassName, &existing)) return;
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Window_procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = PlaylistDataGrid::kClassName;
    if (!RegisterClassW(&wc))
        throw_traced(
            cant_register_window_class(PlaylistDataGrid::kClassName, L"Unknown file", 365, "Create"));
}

}  // namespace

PlaylistDataGrid::PlaylistDataGrid() = default;

PlaylistDataGrid::~PlaylistDataGrid() {
    // The pointer is null when Create was never called or was given no playlist.
    if (Playlist* playlist = m_data.GetPlaylist()) playlist->Unsubscribe(this);
    // Header and body go with their parent while this object is still whole.
    if (exists()) DestroyWindow(m_hWnd);
}

void PlaylistDataGrid::Create(int width, int height, HWND parent, Playlist* playlist) {
    m_data.SetPlaylist(playlist);
    m_data.Subscribe(this);
    if (playlist) playlist->Subscribe(this);
    // Filled before the window is made, because handle_creation_event hands the address of
    // m_columns to the header and the body.
    m_columns = playlist_columns();
    register_grid_class();
    CreateWin32Window(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height,
                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    position_child_window(m_body, 0, m_header.height());
    m_header.show(true);
    m_body.show(true);
    m_header.Subscribe(&m_body);
    m_body.Subscribe(this);
}

void PlaylistDataGrid::handle_creation_event() {
    m_header.Create(width(), m_hWnd, &m_columns);
    m_body.Create(width(), std::max(height() - m_header.height(), 0), m_hWnd, &m_columns, &m_data);
    m_body.SetEventFilter(&m_keyFilter);
}

void PlaylistDataGrid::resize(int width, int height) {
    Window::resize(width, height);
    m_header.resize(width, m_header.height());
    // A height of 300 under a header of 24 leaves 276 for the body; a height of 10 leaves 0
    // instead of a negative number.
    m_body.ResizeDecorated(width, std::max(height - m_header.height(), 0));
}

bool PlaylistDataGrid::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                           long long& result) {
    if (Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_KEYDOWN:
            return handle_keydown_event(static_cast<int>(wParam), result);
        case WM_CHAR:
            return handle_keychar_event(static_cast<int>(wParam), result);
        case WM_SETFOCUS:
            if (m_body.exists()) m_body.focus();
            return false;
        default:
            return false;
    }
}

void PlaylistDataGrid::NotifyListeners(int code, void* data) {
    if (code >= 0) Broadcaster::NotifyListeners(code, data);
}

void PlaylistDataGrid::SetMessageIDs(const PlaylistDataGridMessageIDs& ids) {
    m_ids = ids;
    // The data view must send the same kRowSelected number that OnNotify compares with, so both
    // copies are set together.
    m_data.SetMessageIDs(ids);
}

void PlaylistDataGrid::OnNotify(Broadcaster& broadcaster, int code, void* data) {
    using Ids = PlaylistDataGridMessageIDs;
    if (&broadcaster == static_cast<Broadcaster*>(&m_data)) {
        if (code == m_ids[Ids::kRowSelected]) {
            Update();
            NotifyListeners(m_ids[Ids::kSelectionChanged], nullptr);
        }
        return;
    }
    if (&broadcaster == static_cast<Broadcaster*>(&m_body)) {
        if (code == kGridLeftPress) {
            // Keys follow the mouse into the grid.
            if (GetFocus() != m_body.GetConstHwnd()) m_body.focus();
            NotifyListeners(m_ids[Ids::kMousePressed], nullptr);
        }
        return;
    }
    // Unset ids are -1, so a sender's -1 would match an unset kPlaylistChanged below if it got
    // past this test.
    if (code < 0) return;
    // The playlist sends the change code of its own PlaylistMessageIDs, so the owner has to put
    // the same number in both: with 10 in each, a change refreshes the grid and goes out again as
    // 10.
    if (code == m_ids[Ids::kPlaylistChanged]) {
        Update();
        NotifyListeners(code, nullptr);
    } else if (code == m_ids[Ids::kNewFont] && data) {
        apply_font(*static_cast<const Font*>(data));
    }
}

// The header's font is set first, since the body's position and height are then computed from the
// header's height. The header gets a bold copy, the body the font as given.
void PlaylistDataGrid::apply_font(const Font& font) {
    Font bold = font;
    bold.bold = true;
    m_header.SetFont(bold);
    position_child_window(m_body, 0, m_header.height());
    m_body.ResizeDecorated(m_body.decorated_width(), std::max(height() - m_header.height(), 0));
    Update();
    m_body.SetFont(font);
}

bool PlaylistDataGrid::handle_keydown_event(int key, long long& result) {
    result = 0;
    return m_body.HandleKeyboardEvent(KeyboardEvent(KeyboardEvent::KeyDown, key));
}

bool PlaylistDataGrid::handle_keychar_event(int character, long long& result) {
    result = 0;
    return m_body.HandleKeyboardEvent(KeyboardEvent(KeyboardEvent::Character, character));
}

void PlaylistDataGrid::Update() { m_body.Update(); }

void PlaylistDataGrid::DrawNow() {
    m_header.DrawNow();
    m_body.DrawNow();
}

}  // namespace KYV
