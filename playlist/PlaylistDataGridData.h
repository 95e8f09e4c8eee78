// The playlist as the data grid sees it: one row per entry, five columns (enabled flag, name,
// start, end, reference), and the eight notification codes that the playlist grid and the
// playlist window share.
#pragma once

#include "common/kyv_notify.h"
#include "common/kyv_string.h"
#include "playlist/Playlist.h"
#include "ui/kyv_grid.h"

namespace KYV {

// Eight codes chosen by the owner, by position; -1 means none (nothing is sent).
struct PlaylistDataGridMessageIDs {
    enum Position : int {
        kPlaylistChanged = 0,   // playlist to grid, then grid to its listeners
        kSelectionChanged = 1,  // grid to its listeners, after the data view's kRowSelected
        kMousePressed = 2,      // grid to its listeners: a button went down in the body
        kUnused = 3,
        kRowSelected = 4,   // data view to grid
        kWindowClosed = 5,  // playlist window to its listeners
        kNewFont = 6,       // owner to grid, the KYV::Font as data
        kKeepOnTop = 7,     // playlist window to its listeners
        kCount = 8
    };

    PlaylistDataGridMessageIDs() = default;
    PlaylistDataGridMessageIDs(int c0, int c1, int c2, int c3, int c4, int c5, int c6, int c7)
        : codes{c0, c1, c2, c3, c4, c5, c6, c7} {}

    // True when all eight codes are 0 or more.
    bool Exists() const;
    int operator[](int position) const { return codes[position]; }
    int& operator[](int position) { return codes[position]; }

    int codes[kCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// UI thread only. Rows must lie inside the playlist (the grid body asks for no other); without
// a playlist there are no rows.
class PlaylistDataGridData : public IGridData, public Broadcaster {
public:
    static constexpr int kColumnCount = 5;

    PlaylistDataGridData() = default;
    ~PlaylistDataGridData() override = default;

    // Column 0 a pointer-sized boolean, the others a const KYV::string*. The time texts of
    // columns 2 and 3 live in one buffer of this object that every call overwrites: use the
    // text before asking for the next one. Throws "unknown data grid column index".
    const void* GetCellData(int column, int row) const override;
    // Applies the value to a copy of the entry's fields in place; marks the playlist dirty with
    // notification only when the entry really changed. Column 3 takes "TIL_END" for no end
    // time; times are parsed by TimeFromString; SetReference's refusals propagate and leave the
    // entry as it was. A null text changes nothing.
    void SetCellData(int column, int row, const void* value) override;
    bool IsCellSelected(int column, int row) const override;
    bool IsRowSelected(int row) const override;
    bool IsColumnSelected(int column) const override;
    int GetNumberOfColumns() const override;
    int GetNumberOfRows() const override;
    // Sets the entry's flag and notifies kRowSelected, changed or not.
    void SelectRow(int row, bool state) override;
    void SelectAll() override;
    void SelectNone() override;
    int GetNumberOfSelectedRows(bool state) const override;
    int GetFirstSelectedRow(bool state) const override;
    int GetLastSelectedRow(bool state) const override;
    // These three change the playlist with notification.
    void RemoveRow(int row) override;
    void RemoveSelectedRows(bool state) override;
    void MoveSelectedRows(int delta, bool state) override;

    void NotifyListeners(int code, void* data) override;
    virtual void SetMessageIDs(const PlaylistDataGridMessageIDs& ids) { m_ids = ids; }
    bool HasMessageIDs() const { return m_ids.Exists(); }
    const PlaylistDataGridMessageIDs& GetMessageIDs() const { return m_ids; }

    // Not owned.
    void SetPlaylist(Playlist* playlist) { m_playlist = playlist; }
    Playlist* GetPlaylist() const { return m_playlist; }

private:
    PlaylistDataGridMessageIDs m_ids;
    Playlist* m_playlist = nullptr;
    mutable string m_timeText;
};

}  // namespace KYV
