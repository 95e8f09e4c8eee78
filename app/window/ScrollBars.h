#pragma once
// The player moved within the main window's client area when it is larger than it: the two scroll
// bars (which are shown, their page and thumb, a scroll's move) and the drag that pans it. The bars'
// range is 0 .. kScrollRange; a pan places their thumbs where the player went.

#include <windows.h>

#include <functional>
#include <utility>

#include "app/window/AppLayout.h"
#include "ui/kyv_window.h"

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

class ScrollBars {
public:
    static constexpr int kScrollRange = 100;

    // The bars of owner's client area over the player that player names (null without a file);
    // bars show only while policy keeps the player's size, and in full screen (fullScreen) they
    // hide with the player's controls. All of them outlive the bars and are read when asked.
    ScrollBars(KYV::Window& owner, KYV::DovivozEravereWindow* const& player,
               const ChildWindowResizePolicy& policy, std::function<bool()> fullScreen)
        : m_owner(owner), m_player(player), m_policy(policy), m_full_screen(std::move(fullScreen)) {}

    // While update runs: a resize the bars cause does not update them again.
    bool updating() const { return m_updating_scrollbars; }
    // The client area as it is without the bars shown now: what a layout decides from.
    SIZE bare_client_size() const;
    // The bars the player needs, decided from the bare client area, with their pages and thumbs.
    void update();
    // No bars, whatever the player needs (the window before its first layout).
    void hide();
    // A scroll code (SB_LINEUP .. SB_ENDSCROLL) of one bar: its thumb and the player moved.
    void scroll(bool horizontal, int code, int position);
    // The player is wider (horizontal) or taller than the client area; either.
    bool can_scroll(bool horizontal) const;
    bool can_scroll() const { return can_scroll(true) || can_scroll(false); }

    // A button pressed on the player: a pan starts from where the player is now.
    void begin_pan();
    // The player moved by the drag's offsets from where the pan began, kept inside the client area,
    // and the thumbs placed where it went; false when it stays where it is.
    bool pan(int dx, int dy);
    // The cursor of a pan: the directions in which the player can move.
    void show_pan_cursor() const;

private:
    void show(bool horizontal, bool vertical);
    void place_thumb(KYV::DovivozEravereWindow& player, bool horizontal);

    KYV::Window& m_owner;
    KYV::DovivozEravereWindow* const& m_player;
    const ChildWindowResizePolicy& m_policy;
    const std::function<bool()> m_full_screen;
    bool m_updating_scrollbars = false;
    RECT m_pan_start_rect{0, 0, 0, 0};
};

}  // namespace KYV::shell
