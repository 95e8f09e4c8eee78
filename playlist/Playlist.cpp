/*
 * Keeps an ordered list of items with their selection, and reports changes to listeners by message
 * codes. Edits to the list go through SetDirty, which sets the flag whether or not a message is
 * wanted. A caller can therefore make several edits with notify off and then send one change
 * message through EndChanges. Selection changes have their own message and leave the list's dirty
 * flag alone.
 */
#include "playlist/Playlist.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace KYV {

void Playlist::NotifyListeners(int code, void* data) { Broadcaster::NotifyListeners(code, data); }

void Playlist::Notify(int code) {
    // A negative code stands for a message that is not set up, and nothing is sent for it.
    if (code >= 0) NotifyListeners(code, nullptr);
}

bool Playlist::HasMessageIDs() const { return m_ids.change >= 0 && m_ids.selection >= 0 && m_ids.clean >= 0; }

void Playlist::EndChanges() { Notify(m_ids.change); }

void Playlist::SetDirty(bool dirty, bool notify) {
    m_dirty = dirty;
    if (notify) Notify(dirty ? m_ids.change : m_ids.clean);
}

int Playlist::Find(const PlaylistItem& item) const { return collection_element_index(m_items, item); }

int Playlist::FindByName(const string& name) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].GetName() == name) return static_cast<int>(i);
    }
    return -1;
}

void Playlist::Clear(bool notify) {
    if (m_items.empty()) return;
    m_items.clear();
    SetDirty(true, notify);
}

void Playlist::Add(const PlaylistItem& item, bool notify) {
    m_items.push_back(item);
    SetDirty(true, notify);
}

// The index runs from 0 to the item count; the count itself appends.
void Playlist::Insert(const PlaylistItem& item, int index, bool notify) {
    m_items.insert(m_items.begin() + index, item);
    SetDirty(true, notify);
}

void Playlist::Remove(int index, bool notify) {
    m_items.erase(m_items.begin() + index);
    SetDirty(true, notify);
}

void Playlist::Replace(const PlaylistItem& item, int index, bool notify) {
    PlaylistItem& stored = GetAt(index);
    // Compared before the assignment overwrites the old item. The stored item is marked dirty only
    // after it, so the copy cannot undo the mark.
    const bool differs = item != stored;
    stored = item;
    if (!differs) return;
    stored.SetDirty(true);
    SetDirty(true, notify);
}

int Playlist::CountSelected(bool state) const {
    int count = 0;
    for (const PlaylistItem& item : m_items) count += item.IsSelected() == state ? 1 : 0;
    return count;
}

int Playlist::FirstSelected(bool state) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].IsSelected() == state) return static_cast<int>(i);
    }
    return -1;
}

int Playlist::LastSelected(bool state) const {
    // The test comes before the decrement, so the body sees size - 1 down to 0 and an empty list
    // ends at once without the unsigned index wrapping.
    for (size_t i = m_items.size(); i-- > 0;) {
        if (m_items[i].IsSelected() == state) return static_cast<int>(i);
    }
    return -1;
}

void Playlist::Select(int index, bool state, bool notify) {
    PlaylistItem& item = GetAt(index);
    const bool changed = item.IsSelected() != state;
    item.Select(state);
    if (changed && notify) Notify(m_ids.selection);
}

void Playlist::SelectAll(bool state, bool notify) {
    bool changed = false;
    for (PlaylistItem& item : m_items) {
        changed = changed || item.IsSelected() != state;
        item.Select(state);
    }
    if (changed && notify) Notify(m_ids.selection);
}

void Playlist::SelectNone(bool notify) { SelectAll(false, notify); }

void Playlist::SelectInverse(bool notify) {
    for (PlaylistItem& item : m_items) item.Select(!item.IsSelected());
    if (notify) Notify(m_ids.selection);
}

void Playlist::RemoveSelected(bool state, bool notify) {
    const size_t before = m_items.size();
    std::erase_if(m_items, [state](const PlaylistItem& item) { return item.IsSelected() == state; });
    if (m_items.size() != before) SetDirty(true, notify);
}

// Shifts the items whose selection equals state by up to delta places, one place per pass, keeping
// their order. With A B C D, B and C selected and delta 1, C swaps with D, then B with D, giving A
// D B C. A second pass would change nothing, as C is at the end and blocks B.
void Playlist::MoveSelected(int delta, bool state, bool notify) {
    if (delta == 0 || CountSelected(state) == 0) return;
    const int direction = delta > 0 ? 1 : -1;
    const int count = Count();
    // Passes beyond the list's length move nothing more.
    const long long passes = std::min<long long>(delta > 0 ? delta : -static_cast<long long>(delta), count);
    bool moved = false;
    for (long long pass = 0; pass < passes; ++pass) {
        for (int step = 0; step < count; ++step) {
            // Scans from the end the items move towards, so an item just moved lands on a place
            // already visited and moves once per pass.
            const int p = direction > 0 ? count - 1 - step : step;
            const int q = p + direction;
            if (m_items[static_cast<size_t>(p)].IsSelected() != state || q < 0 || q >= count) continue;
            // A neighbour in the same state is itself stuck at the edge, so the items close up
            // there instead of trading places.
            if (m_items[static_cast<size_t>(q)].IsSelected() == state) continue;
            std::swap(m_items[static_cast<size_t>(p)], m_items[static_cast<size_t>(q)]);
            moved = true;
        }
    }
    if (moved) SetDirty(true, notify);
}

}  // namespace KYV
