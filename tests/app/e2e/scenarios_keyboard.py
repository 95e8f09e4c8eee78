"""Scenarios of the keyboard, as a person who does not reach for the mouse uses the program: Tab
through the full-screen rectangle's fields of a dialog opened by the menu's underlined letters, and
a greyed item's accelerator without a file."""

import e2e
from e2e import check, windows_path
from steps import GO_TO_TITLE, caption_for

# The program's parameter dialog: its first four fields in their tab order.
RECTANGLE_FIELDS = [1033, 1034, 1035, 1007]
RECTANGLE_TITLE = "Set Full Screen Rectangle"
SAVE_TITLE = "Save Current Veloma Player Video Frame"
PLAYLIST_CLASS = "zunk_veloma_active_playlist_window"


def focused_id(h, hwnd):
    return int(h.driver("focused", hwnd)["id"])


def wait_focused(h, hwnd, control_id):
    h.wait_until(f"control {control_id} to have the focus", lambda: focused_id(h, hwnd) == control_id)


def dismiss(h, dialog, key):
    """The key pressed in the dialog closes it."""
    h.driver("keys", dialog, key)
    h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))


def start_with(h, path=None, *settings):
    h.reset_prefix(settings)
    player = h.start_player(windows_path(path)) if path else h.start_player()
    player.wait_main_window(caption_for(path) if path else e2e.TITLE)
    return player


def rectangle_tab_order(h):
    """View > Multi-Monitor Size: Manual (Alt+V, N): Tab walks left, top, right and bottom, Shift+Tab
    goes back; Escape closes the box and the rectangle stays as it was."""
    player = start_with(h)
    before = h.reg_query(e2e.SETTINGS_KEY)
    h.driver("keys", player.main, "alt+v", "n")
    dialog, _, _ = h.box(RECTANGLE_TITLE)
    wait_focused(h, dialog, RECTANGLE_FIELDS[0])
    for field in RECTANGLE_FIELDS[1:]:
        h.driver("keys", dialog, "tab")
        wait_focused(h, dialog, field)
    h.driver("keys", dialog, "shift+tab")
    wait_focused(h, dialog, RECTANGLE_FIELDS[2])
    h.driver("type", dialog, "5")
    h.screenshot("third_field")
    dismiss(h, dialog, "escape")
    check(player.close() == 0, "exit code after closing")
    after = h.reg_query(e2e.SETTINGS_KEY)
    rect = lambda keys: (keys or {}).get(e2e.SETTINGS_KEY, {}).get("FullScreenRect")  # noqa: E731
    check(before is None or rect(before) is None or rect(before) == rect(after),
          f"the rectangle changed: {rect(before)} -> {rect(after)}")


def greyed_accelerator(h):
    """Without a file, Save Current Frame is greyed: neither Ctrl+S nor F8 opens its dialog, nor does
    Ctrl+G the go-to dialog. F6 pressed after them shows the playlist window, so all three were
    handled before it."""
    player = start_with(h)
    h.driver("keys", player.main, "ctrl+s", "f8", "ctrl+g", "f6")
    h.driver("wait", PLAYLIST_CLASS, "*", str(e2e.WAIT_LIMIT_MS))
    check(h.driver("count", e2e.DIALOG_CLASS, SAVE_TITLE)["count"] == "0", "the save dialog opened")
    check(h.driver("count", e2e.DIALOG_CLASS, GO_TO_TITLE)["count"] == "0", "the go-to dialog opened")
    h.screenshot("no_dialog")
    check(player.close() == 0, "exit code after closing")


SCENARIOS = {
    "RectangleTabOrder": rectangle_tab_order,
    "GreyedAccelerator": greyed_accelerator,
}
