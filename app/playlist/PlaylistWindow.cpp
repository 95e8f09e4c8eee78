#include "app/playlist/PlaylistWindow.h"

#include "common/kyv_error.h"

namespace KYV::shell {

namespace {

void register_playlist_window_class() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW existing;
    if (GetClassInfoW(instance, PlaylistWindow::kClassName, &existing)) return;
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = KYV::Window_procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(PlaylistWindow::kIconResource));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = PlaylistWindow::kClassName;
    if (!RegisterClassW(&wc))
        KYV::throw_traced(
            KYV::cant_register_window_class(PlaylistWindow::kClassName, L"Unknown file", 57, "Create"));
}

}  // namespace

PlaylistWindow::PlaylistWindow() = default;

PlaylistWindow::~PlaylistWindow() {
    if (exists()) DestroyWindow(m_hWnd);
}

void PlaylistWindow::Create(HWND owner, const KYV::Font& font, const KYV::PlaylistDataGridMessageIDs& ids,
                            KYV::Playlist* playlist) {
    m_playlist = playlist;
    m_font = font;
    m_ids = ids;
    register_playlist_window_class();
    CreateWin32Window(0, kClassName, L"Playlist", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                      0, kInitialWidth, kInitialHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    AppendMenuW(GetSystemMenu(m_hWnd, FALSE), MF_STRING, kKeepOnTopCommand, L"Keep on Top");
}

void PlaylistWindow::handle_creation_event() {
    m_grid.SetMessageIDs(m_ids);
    m_grid.Create(width(), height(), m_hWnd, m_playlist);
    m_grid.OnNotify(*this, m_ids[KYV::PlaylistDataGridMessageIDs::kNewFont], &m_font);
    m_grid.Subscribe(this);
    m_grid.show(true);
}

void PlaylistWindow::SetFont(const KYV::Font& font) {
    m_font = font;
    m_grid.OnNotify(*this, m_ids[KYV::PlaylistDataGridMessageIDs::kNewFont], &m_font);
}

void PlaylistWindow::resized(int width, int height) { m_grid.resize(width, height); }

void PlaylistWindow::OnNotify(KYV::Broadcaster&, int code, void* data) { NotifyListeners(code, data); }

void PlaylistWindow::notify(int position) {
    const int code = m_ids[position];
    if (code >= 0) NotifyListeners(code, nullptr);
}

bool PlaylistWindow::handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                         long long& result) {
    if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
    switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && m_grid.exists()) resized(LOWORD(lParam), HIWORD(lParam));
            result = 0;
            return false;
        case WM_CLOSE:
            show(false);
            notify(KYV::PlaylistDataGridMessageIDs::kWindowClosed);
            result = 0;
            return true;
        case WM_COMMAND:
            // The owner is the main window; GetParent would give null for an owned overlapped window.
            PostMessageW(GetWindow(m_hWnd, GW_OWNER), message, wParam, lParam);
            result = 0;
            return true;
        case WM_SYSCOMMAND:
            if (wParam != kKeepOnTopCommand) return false;
            notify(KYV::PlaylistDataGridMessageIDs::kKeepOnTop);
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
