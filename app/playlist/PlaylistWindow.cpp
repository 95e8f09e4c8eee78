/*
 * Hosts one playlist grid in a tool window and relays between the grid, this window's listeners
 * and the owner. Create stores the playlist, font and ids before it makes the window, because
 * handle_creation_event builds the grid from those members. Grid notifications leave through
 * OnNotify, while command messages are posted to the owner window.
 */
#include "app/playlist/PlaylistWindow.h"

#include "app/dialogs/ToolWindowClass.h"

namespace KYV::shell {

PlaylistWindow::PlaylistWindow() = default;

PlaylistWindow::~PlaylistWindow() {
    if (exists()) DestroyWindow(m_hWnd);
}

void PlaylistWindow::Create(HWND owner, const KYV::Font& font, const KYV::PlaylistDataGridMessageIDs& ids,
                            KYV::Playlist* playlist) {
    m_playlist = playlist;
    m_font = font;
    m_ids = ids;
    SetNotificationCodes(ids[KYV::PlaylistDataGridMessageIDs::kWindowClosed],
                         ids[KYV::PlaylistDataGridMessageIDs::kKeepOnTop]);
    RegisterToolWindowClass(kClassName, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    CreateWin32Window(0, kClassName, L"Playlist", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                      0, kInitialWidth, kInitialHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Comes after the creation because the system menu it extends belongs to the window.
    AddKeepOnTopItem(kKeepOnTopCommand);
}

void PlaylistWindow::handle_creation_event() {
    m_grid.SetMessageIDs(m_ids);
    m_grid.Create(width(), height(), m_hWnd, m_playlist);
    // The font travels as a kNewFont notification, the same way SetFont delivers a later one. The
    // pointer is to the member copy, so it does not depend on the caller's font staying alive.
    m_grid.OnNotify(*this, m_ids[KYV::PlaylistDataGridMessageIDs::kNewFont], &m_font);
    m_grid.Subscribe(this);
    m_grid.show(true);
}

void PlaylistWindow::SetFont(const KYV::Font& font) {
    m_font = font;
    m_grid.OnNotify(*this, m_ids[KYV::PlaylistDataGridMessageIDs::kNewFont], &m_font);
}

void PlaylistWindow::resized(int width, int height) {
    // The first size change comes while the window is made, before its grid.
    if (m_grid.exists()) m_grid.resize(width, height);
}

void PlaylistWindow::OnNotify(KYV::Broadcaster&, int code, void* data) { NotifyListeners(code, data); }

bool PlaylistWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                         long long& result) {
    // The tool window goes first: a message it handles never reaches the switch, so only the
    // commands it left alone are posted to the owner.
    if (KYV::ToolWindow::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_COMMAND:
            // The owner is the main window; GetParent would give null for an owned overlapped window.
            PostMessageW(GetWindow(m_hWnd, GW_OWNER), message, wParam, lParam);
            result = 0;
            return true;
        case WM_SETFOCUS:
            // Keys go to the grid.
            if (m_grid.exists()) m_grid.focus();
            return false;
        default:
            return false;
    }
}

}  // namespace KYV::shell
