// The ordered playlist entries with their selection, a dirty flag and change notifications.
#pragma once

#include <vector>

#include "common/kyv_notify.h"
#include "playlist/PlaylistItem.h"

namespace KYV {

// The codes a playlist notifies with; -1 means none (nothing is sent).
struct PlaylistMessageIDs {
    PlaylistMessageIDs() = default;
    PlaylistMessageIDs(int changeCode, int selectionCode, int cleanCode)
        : change(changeCode), selection(selectionCode), clean(cleanCode) {}

    int change = -1;     // the contents changed
    int selection = -1;  // the selection changed
    int clean = -1;      // the list was marked clean
};

// UI thread only. Indexes must lie inside the list (Insert also takes the count); they are not
// checked. Notifications carry no data. Content changes never notify the selection code and
// selection changes never touch the dirty flag.
class Playlist : public Broadcaster {
public:
    Playlist() = default;
    ~Playlist() override = default;

    void NotifyListeners(int code, void* data) override;

    void SetMessageIDs(const PlaylistMessageIDs& ids) { m_ids = ids; }
    const PlaylistMessageIDs& GetMessageIDs() const { return m_ids; }
    bool HasMessageIDs() const;

    // Notifies the change code.
    void EndChanges();
    // With notify, then notifies the change code when dirty, else the clean code, changed or not.
    void SetDirty(bool dirty, bool notify);
    bool IsDirty() const { return m_dirty; }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    PlaylistItem& GetAt(int index) { return m_items[static_cast<size_t>(index)]; }
    const PlaylistItem& GetConstAt(int index) const { return m_items[static_cast<size_t>(index)]; }
    PlaylistItem& operator[](int index) { return GetAt(index); }
    const PlaylistItem& operator[](int index) const { return GetConstAt(index); }
    // Index of the first equal entry, else -1.
    int Find(const PlaylistItem& item) const;
    // Index of the first entry of exactly that name, else -1.
    int FindByName(const string& name) const;

    // Each marks the list dirty (SetDirty with notify); Clear of an empty list does nothing.
    void Clear(bool notify);
    void Add(const PlaylistItem& item, bool notify);
    void Insert(const PlaylistItem& item, int index, bool notify);
    void Remove(int index, bool notify);
    // Stores the entry whatever it is, but marks the stored entry and the list dirty only when it
    // differed from the entry there before.
    void Replace(const PlaylistItem& item, int index, bool notify);

    int CountSelected(bool state) const;
    int FirstSelected(bool state) const;
    int LastSelected(bool state) const;
    // Notifies the selection code only when the flag changed.
    void Select(int index, bool state, bool notify);
    // Notifies the selection code once when any flag changed.
    void SelectAll(bool state, bool notify);
    void SelectNone(bool notify);
    // Notifies the selection code always, also for an empty list.
    void SelectInverse(bool notify);
    // Removes the entries whose selected flag equals the state.
    void RemoveSelected(bool state, bool notify);
    // Moves the entries whose selected flag equals the state by delta places, one place per pass.
    // Runs move whole and stop at the end of the list; matching entries keep their order.
    void MoveSelected(int delta, bool state, bool notify);

private:
    void Notify(int code);

    PlaylistMessageIDs m_ids;
    std::vector<PlaylistItem> m_items;
    bool m_dirty = false;
};

}  // namespace KYV
