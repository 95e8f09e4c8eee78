// The playlist as a five-column table (enabled check box, name, start, end, reference): a child
// window holding the toolkit's grid header above its grid body, both over one data view of the
// playlist. It relays the playlist's changes, the body's presses and the data view's selection
// changes to its own listeners with the codes its owner chose.
#pragma once

#include <vector>

#include "common/kyv_font.h"
#include "common/kyv_notify.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistDataGridData.h"
#include "ui/kyv_grid.h"
#include "ui/kyv_window.h"

namespace KYV {

// UI thread only. Every relay is synchronous, inside the notification that caused it.
class PlaylistDataGrid : public Window, public Broadcaster, public Listener {
public:
    static constexpr const wchar_t* kClassName = L"zunk_veloma_playlist_datagrid";

    PlaylistDataGrid();
    // Unsubscribes from the playlist it was created over, which must still exist.
    ~PlaylistDataGrid() override;

    // The grid, then the header across the full width at its own height, then the body below it.
    void resize(int width, int height) override;
    // Key-down and character messages (the body forwards its own here) go to
    // handle_keydown_event and handle_keychar_event; the focus goes on to the body.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;

    // Sends nothing for a code below 0.
    void NotifyListeners(int code, void* data) override;
    // Stores the codes in the grid and in its data view.
    virtual void SetMessageIDs(const PlaylistDataGridMessageIDs& ids);
    // From the data view: kRowSelected refreshes and becomes kSelectionChanged. From the body:
    // kGridLeftPress becomes kMousePressed (the body also takes the focus). From anyone else:
    // kPlaylistChanged refreshes and is forwarded, kNewFont applies the KYV::Font given as data.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    // Both set the result to 0 and return whether the body handled the key.
    virtual bool handle_keydown_event(int key, long long& result);
    virtual bool handle_keychar_event(int character, long long& result);
    // The body's scroll bars recomputed and repainted.
    virtual void Update();
    // Header, then body, repainted at once.
    virtual void DrawNow();

    // A hidden child of parent at 0, 0 over the playlist (not owned). Throws
    // cant_register_window_class or cant_create_window.
    void Create(int width, int height, HWND parent, Playlist* playlist);
    bool HasMessageIDs() const { return m_ids.Exists(); }
    const PlaylistDataGridMessageIDs& GetMessageIDs() const { return m_ids; }
    void SetBodyColor(GridBody::Element element, COLORREF colour) { m_body.SetColor(element, colour); }
    void SetHeaderColor(GridHeader::Element element, COLORREF colour) { m_header.SetColor(element, colour); }

    const std::vector<GridColumnInfo>& Columns() const { return m_columns; }
    PlaylistDataGridData& Data() { return m_data; }
    GridHeader& Header() { return m_header; }
    GridBody& Body() { return m_body; }

private:
    void apply_font(const Font& font);

    std::vector<GridColumnInfo> m_columns;
    PlaylistDataGridData m_data;
    GridHeader m_header;
    GridBody m_body;
    PlaylistDataGridMessageIDs m_ids;
    // Hands the body's key messages to this window's object.
    SimpleWindowEventFilter m_keyFilter{{WM_KEYDOWN, WM_CHAR}};
};

}  // namespace KYV
