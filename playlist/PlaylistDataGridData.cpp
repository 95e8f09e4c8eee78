/*
 * Translates between playlist entries and the untyped cell pointers of the grid. Reads hand out
 * pointers into the entry or to a formatted time; writes edit the entry in place and mark the
 * playlist dirty on a real change, which makes the playlist notify its change code. Row selection
 * is written straight to the entries and announced with kRowSelected, while removing and moving
 * rows are left to the playlist.
 */
#include "playlist/PlaylistDataGridData.h"

#include "common/kyv_error.h"
#include "common/kyv_thread.h"
#include "common/kyv_time.h"

namespace KYV {

namespace {

enum Column : int { kEnabled = 0, kName = 1, kStart = 2, kEnd = 3, kReference = 4 };

// Being noreturn, it lets GetCellData end in its default case without returning a value.
[[noreturn]] void throw_unknown_column(int line, const char* function) {
    throw_traced(exception(L"unknown data grid column index", L"Unknown file", line, function));
}

}  // namespace

bool PlaylistDataGridMessageIDs::Exists() const {
    // One unset code is enough for false, even the one at kUnused.
    for (int code : codes) {
        if (code < 0) return false;
    }
    return true;
}

const void* PlaylistDataGridData::GetCellData(int column, int row) const {
    const PlaylistItem& entry = m_playlist->GetConstAt(row);
    switch (column) {
        case kEnabled:
            return BooleanToVoidPtr(entry.IsEnabled());
        case kName:
            return &entry.GetName();
        case kStart:
            m_timeText = StringFromTime(entry.GetStartTime(), false, true);
            return &m_timeText;
        case kEnd:
            m_timeText = entry.HasNoEndTime() ? string(PlaylistItem::kNoEndTimeText)
                                              : StringFromTime(entry.GetEndTime(), false, true);
            return &m_timeText;
        case kReference:
            return &entry.GetReference();
        default:
            throw_unknown_column(129, "GetCellData");
    }
}

void PlaylistDataGridData::SetCellData(int column, int row, const void* value) {
    // Checked before the entry is touched, so the last branch below can only mean the reference
    // column.
    if (column < kEnabled || column > kReference) throw_unknown_column(159, "SetCellData");
    PlaylistItem& entry = m_playlist->GetAt(row);
    // The copy is what the edited entry is compared with at the end. If SetReference throws,
    // SetDirty is not reached.
    const PlaylistItem before = entry;
    const string* text = static_cast<const string*>(value);
    // Handled before the null test, because in this column the pointer carries the flag itself and
    // does not point to a text.
    if (column == kEnabled) {
        entry.Enable(VoidPtrToBoolean(value));
    } else if (!text) {
        return;
    } else if (column == kName) {
        entry.SetName(*text);
    } else if (column == kStart) {
        entry.SetStartTime(TimeFromString(*text));
    } else if (column == kEnd) {
        if (*text == PlaylistItem::kNoEndTimeText)
            entry.SetNoEndTime();
        else
            entry.SetEndTime(TimeFromString(*text));
    } else {
        entry.SetReference(*text);
    }
    if (entry != before) m_playlist->SetDirty(true, true);
}

bool PlaylistDataGridData::IsCellSelected(int, int row) const { return IsRowSelected(row); }

bool PlaylistDataGridData::IsRowSelected(int row) const { return m_playlist->GetConstAt(row).IsSelected(); }

bool PlaylistDataGridData::IsColumnSelected(int) const { return false; }

int PlaylistDataGridData::GetNumberOfColumns() const { return kColumnCount; }

// Zero without a playlist also keeps the loops of SelectAll and SelectNone from reaching the null
// pointer.
int PlaylistDataGridData::GetNumberOfRows() const { return m_playlist ? m_playlist->Count() : 0; }

// Goes past Playlist::Select, so the playlist's own selection code is not sent; listeners of this
// view get kRowSelected instead.
void PlaylistDataGridData::SelectRow(int row, bool state) {
    m_playlist->GetAt(row).Select(state);
    NotifyListeners(m_ids[PlaylistDataGridMessageIDs::kRowSelected], nullptr);
}

// Notifies once per row, even for rows already selected: three rows give three notifications.
void PlaylistDataGridData::SelectAll() {
    for (int row = 0; row < GetNumberOfRows(); ++row) SelectRow(row, true);
}

void PlaylistDataGridData::SelectNone() {
    for (int row = 0; row < GetNumberOfRows(); ++row) {
        // Skipping unselected rows saves their notifications: with two of five rows selected, two
        // are sent.
        if (IsRowSelected(row)) SelectRow(row, false);
    }
}

int PlaylistDataGridData::GetNumberOfSelectedRows(bool state) const {
    return m_playlist ? m_playlist->CountSelected(state) : 0;
}

int PlaylistDataGridData::GetFirstSelectedRow(bool state) const {
    return m_playlist ? m_playlist->FirstSelected(state) : -1;
}

int PlaylistDataGridData::GetLastSelectedRow(bool state) const {
    return m_playlist ? m_playlist->LastSelected(state) : -1;
}

void PlaylistDataGridData::RemoveRow(int row) { m_playlist->Remove(row, true); }

void PlaylistDataGridData::RemoveSelectedRows(bool state) {
    if (m_playlist) m_playlist->RemoveSelected(state, true);
}

void PlaylistDataGridData::MoveSelectedRows(int delta, bool state) {
    if (m_playlist) m_playlist->MoveSelected(delta, state, true);
}

void PlaylistDataGridData::NotifyListeners(int code, void* data) {
    // A code the owner never chose reaches no one.
    if (code >= 0) Broadcaster::NotifyListeners(code, data);
}

}  // namespace KYV
