#pragma once
// The main window's two scroll bars over a player larger than its client area: which are shown,
// their page and thumb, and the player moved by a scroll. The bars' range is 0 .. kScrollRange.

#include <windows.h>

#include "ui/kyv_window.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

class ScrollBars {
public:
    static constexpr int kScrollRange = 100;

    // The bars of owner's client area; owner outlives them.
    explicit ScrollBars(KYV::Window& owner) : m_owner(owner) {}

    // While update runs: a resize the bars cause does not update them again.
    bool updating() const { return m_updating_scrollbars; }
    // The client area as it is without the bars shown now: what a layout decides from.
    SIZE bare_client_size() const;
    // The bars a player of its size needs, decided from the bare client area, with their pages and
    // thumbs; none without a player or when its size does not keep (fitted or stretched). hideIdle:
    // full screen with the controls hidden, where needed bars hide too.
    void update(KYV::DovivozEravereWindow* player, bool keepsSize, bool hideIdle);
    // The thumb placed where the player's edge is within what can be scrolled.
    void place_thumb(KYV::DovivozEravereWindow& player, bool horizontal);
    void show(bool horizontal, bool vertical);
    // A scroll code (SB_LINEUP .. SB_ENDSCROLL) of one bar: its thumb and the player moved.
    void scroll(KYV::DovivozEravereWindow& player, bool horizontal, int code, int position);
    // The player is wider (horizontal) or taller than the client area.
    bool can_scroll(const KYV::DovivozEravereWindow* player, bool horizontal) const;

private:
    KYV::Window& m_owner;
    bool m_updating_scrollbars = false;
};

}  // namespace KYV::shell
