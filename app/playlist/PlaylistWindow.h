// The "Playlist" tool window: a top-level window whose client area is one playlist grid over the
// shell's active playlist. Closing it only hides it (the toolkit's tool window), with the codes
// its owner gave it for closing and "Keep on Top". It passes on to its listeners everything its
// grid reports, and sends the command messages that reach it on to its owner, the main window.
#pragma once

#include "common/kyv_font.h"
#include "common/kyv_notify.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistDataGrid.h"
#include "ui/kyv_tool_window.h"

namespace KYV::shell {

// UI thread only; no locks.
class PlaylistWindow : public KYV::ToolWindow, public KYV::Listener {
public:
    static constexpr const wchar_t* kClassName = L"zunk_veloma_active_playlist_window";
    // The system menu's "Keep on Top" item.
    static constexpr unsigned int kKeepOnTopCommand = 100;
    static constexpr int kInitialWidth = 800;
    static constexpr int kInitialHeight = 200;

    PlaylistWindow();
    // Destroys the window (and with it the grid's windows) while the object is still whole.
    ~PlaylistWindow() override;

    // The tool window's handling, with the codes kWindowClosed and kKeepOnTop of the ids; command
    // messages are posted on to the owner (to the thread's queue when there is none). The focus
    // goes on to the grid.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;
    // Everything the grid reports goes to this window's listeners unchanged.
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;

    // A hidden 800 x 200 window titled "Playlist" at 0, 0, owned by owner (may be null), over the
    // playlist (not owned, which must outlive the window). Throws cant_register_window_class or
    // cant_create_window.
    void Create(HWND owner, const KYV::Font& font, const KYV::PlaylistDataGridMessageIDs& ids,
                KYV::Playlist* playlist);
    // Keeps a copy and hands it to the grid.
    void SetFont(const KYV::Font& font);
    void SetListColor(KYV::GridBody::Element element, COLORREF colour) {
        m_grid.SetBodyColor(element, colour);
    }
    void SetHeaderColor(KYV::GridHeader::Element element, COLORREF colour) {
        m_grid.SetHeaderColor(element, colour);
    }
    void Update() { m_grid.Update(); }
    void DrawNow() { m_grid.DrawNow(); }
    // The grid takes the whole client area.
    void resized(int width, int height) override;

    KYV::PlaylistDataGrid& Grid() { return m_grid; }
    const KYV::Font& GetFont() const { return m_font; }
    KYV::Playlist* GetPlaylist() const { return m_playlist; }
    const KYV::PlaylistDataGridMessageIDs& GetMessageIDs() const { return m_ids; }

private:
    KYV::Playlist* m_playlist = nullptr;
    KYV::PlaylistDataGrid m_grid;
    KYV::Font m_font;
    KYV::PlaylistDataGridMessageIDs m_ids;
};

}  // namespace KYV::shell
