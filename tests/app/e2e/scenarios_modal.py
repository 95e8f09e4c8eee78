"""Scenarios of playing while the system holds the program in a modal loop of its own: a menu of the
menu bar opened by its keys, the context menu by Shift+F10, the window's border dragged with the
mouse. The sample plays on meanwhile: the frame counter of the picture moves."""

import time

from e2e import check
from pictures import Counter, player_child
from scenarios_keyboard import close_menus, menu_popup
from steps import open_sample, press_keys

# Looks at the picture inside each modal loop: at least this many, over at least this many seconds
# (the sample runs 30 frames a second), a pause between two (which only spaces them).
WATCH_LOOKS = 5
WATCH_S = 2.5
WATCH_PAUSE_S = 0.1
# Distinct frames those looks must show: a picture that stood still shows one.
FRAMES_SEEN = 3


def frames_shown(h, main, label, between=None):
    """The distinct frames that WATCH_LOOKS looks or more over WATCH_S seconds or more show, each
    read where the player window is then; between() runs after each. A screenshot keeps the last."""
    seen = set()
    deadline = time.monotonic() + WATCH_S
    step = 0
    while step < WATCH_LOOKS or time.monotonic() < deadline:
        value = Counter(h, player_child(h, main), 640, 360).read()
        if value is not None:
            seen.add(value)
        if between:
            between(step)
        step += 1
        time.sleep(WATCH_PAUSE_S)
    return seen, h.screenshot(label)


def playing_in_modal_loops(h):
    """The Help menu (Alt+H), the context menu (Shift+F10) and a drag of the window's right border
    each leave the sample playing: screenshots taken while each lasts show the frame counter on
    several frames."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    Counter(h, child, 640, 360).wait("playing", lambda value: value is not None, "showed a frame")

    popup, _ = menu_popup(h, player.main, "alt+h")
    seen, png = frames_shown(h, player.main, "menu_bar")
    check(len(seen) >= FRAMES_SEEN, f"with the Help menu open the picture showed frames {sorted(seen)} (see {png})")
    close_menus(h, player.main, popup)

    h.driver("focus", child.hwnd)
    popup, _ = menu_popup(h, player.main, "shift+f10")
    seen, png = frames_shown(h, player.main, "context_menu")
    check(len(seen) >= FRAMES_SEEN, f"with the context menu open the picture showed frames {sorted(seen)} (see {png})")
    press_keys(h, player.main, "escape", in_menu=True)
    h.driver("wait-gone", popup, "30000")
    # The popup goes before the menu's loop ends; a press meanwhile would only end the loop.
    h.wait_until("the context menu's loop to end", lambda: h.driver("focused", player.main)["menu"] == "0")

    # The right border, half way down: pressed, then moved right a few pixels at a time.
    info = h.driver("info", player.main)
    window, client = info.rect("window"), info.rect("client")
    x, y = window.right - 2 - client.left, (client.top + client.bottom) // 2 - client.top
    h.driver("mouse-move", player.main, str(x), str(y))
    h.driver("button", "down")
    try:
        h.wait_until("the border press to start the window's sizing loop",
                     lambda: h.driver("focused", player.main)["movesize"] == "1")
        seen, png = frames_shown(
            h, player.main, "border_drag",
            lambda step: h.driver("mouse-move", player.main, str(x + 6 * (step + 1)), str(y), "nowait"))
    finally:
        h.driver("button", "up")
    wider = h.driver("info", player.main).rect("window")
    check(wider.width > window.width, f"the border drag did not size the window: {window} then {wider}")
    check(len(seen) >= FRAMES_SEEN, f"while the border was dragged the picture showed frames {sorted(seen)} (see {png})")
    check(player.close() == 0, "exit code after closing")


SCENARIOS = {
    "PlayingInModalLoops": playing_in_modal_loops,
}
