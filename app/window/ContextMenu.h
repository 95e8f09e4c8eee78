// The player's context menu: Go to Frame, the frame rates, Show Statistics and their font sizes,
// Properties; greyed as the menu bar is, and modeless, so that it delivers its choice to its owner
// even when showing it returns before the choice is made. The menu shown is kept until the next
// one replaces it or the part goes.
#pragma once

#include <windows.h>

#include "app/window/CommandStates.h"
#include "app/window/OwnedMenu.h"

namespace KYV::shell {

class ContextMenu {
public:
    // What the menu shows checked: the player's frame rate and statistics, as they are now.
    struct Player {
        double frameRate = 0.0;
        bool statisticsVisible = false;
        double statisticsFontSize = 0.0;
    };

    // A new modeless popup, owned by the caller, its items greyed by facts as the menu bar's.
    static HMENU Make(const Player& player, const CommandFacts& facts);

    // Shows menu (taken over; null: nothing) at screen for owner, which receives its choice; a menu
    // still shown is closed first.
    void Show(HWND owner, POINT screen, HMENU menu);
    // Where the keys that open it (Shift+F10, the context-menu key) show it, having no pointer
    // position to give: the centre of the picture's part within owner's client area (of the whole
    // client area when none of the picture is in it), in screen coordinates.
    static POINT PictureCentre(HWND owner, HWND picture);

private:
    OwnedMenu m_menu;
};

}  // namespace KYV::shell
