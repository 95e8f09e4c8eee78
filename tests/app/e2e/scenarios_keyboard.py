"""Scenarios of the keyboard, as a person who does not reach for the mouse uses the program: Tab
through the full-screen rectangle's fields of a dialog opened by the menu's underlined letters,
greyed items' accelerators without a file and while a file plays (windowed and full screen),
going to a frame by keys, Enter and Escape in the About box and the properties dialog, the menu
bar's Alt letters, the context menu by Shift+F10 and the context-menu key, and a whole session by
keys: a file opened through the open dialog, a setting changed, every dialog and tool window opened
through the menus and the magnifier by Shift and a click, File > Exit."""

import e2e
import tool_windows
from e2e import check, windows_path
from pictures import Counter, player_child
from scenarios_playback import crash_debuggers, missing_settings, unix_path
from steps import (GO_TO_TITLE, PARAMETER_FIELD, active_in_front, caption_for, menu_keys, open_sample,
                   press_keys, type_into, type_keys)

# The program's parameter dialog: its first four fields in their tab order.
RECTANGLE_FIELDS = [1033, 1034, 1035, 1007]
RECTANGLE_TITLE = "Set Full Screen Rectangle"
SAVE_TITLE = "Save Current Veloma Player Video Frame"
PLAYLIST_CLASS = tool_windows.SEEN["ID_WINDOW_PLAYLISTS"].cls
ABOUT_TITLE = "About*"
PROPERTIES_TITLE = "Properties of VELOMA Video"
CROP_TITLE = "Crop Bottom Edge"
OPEN_TITLE = "Open Media File for Playing"
FILE_NAME = 1148  # the file name field of the system's open and save dialogs
# The menu bar's titles in their order, by the letters they underline.
MENU_LETTERS = "fvowh"


def focused_id(h, hwnd):
    return int(h.driver("focused", hwnd)["id"])


def wait_focused(h, hwnd, control_id):
    h.wait_until(f"control {control_id} to have the focus", lambda: focused_id(h, hwnd) == control_id)


def dismiss(h, dialog, key):
    """The key pressed in the dialog closes it."""
    press_keys(h, dialog, key)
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
    menu_keys(h, player.main, "alt+v", "n")
    dialog, _, _ = h.box(RECTANGLE_TITLE)
    wait_focused(h, dialog, RECTANGLE_FIELDS[0])
    for field in RECTANGLE_FIELDS[1:]:
        press_keys(h, dialog, "tab")
        wait_focused(h, dialog, field)
    press_keys(h, dialog, "shift+tab")
    wait_focused(h, dialog, RECTANGLE_FIELDS[2])
    type_keys(h, dialog, "5")
    h.screenshot("third_field")
    dismiss(h, dialog, "escape")
    check(player.close() == 0, "exit code after closing")
    after = h.reg_query(e2e.SETTINGS_KEY)
    rect = lambda keys: (keys or {}).get(e2e.SETTINGS_KEY, {}).get("FullScreenRect")  # noqa: E731
    check(before is None or rect(before) is None or rect(before) == rect(after),
          f"the rectangle changed: {rect(before)} -> {rect(after)}")


def dialogs_open(h):
    return {title: int(h.driver("count", e2e.DIALOG_CLASS, title)["count"]) for title in (SAVE_TITLE, GO_TO_TITLE)}


def greyed_keys_then_f6(h, player, label, keys, playlist_shown):
    """The greyed items' keys, then F6: once the playlist window has changed to shown (or hidden),
    the keys before it were handled; none of them may have opened the save or the go-to dialog."""
    press_keys(h, player.main, *keys, "f6")
    playlist = lambda: h.driver("count", PLAYLIST_CLASS, "*")["count"] != "0"  # noqa: E731
    h.wait_until(f"{label}: F6's playlist window, or a dialog",
                 lambda: playlist() == playlist_shown or any(dialogs_open(h).values()))
    h.screenshot(label)
    opened = dialogs_open(h)
    check(not any(opened.values()), f"{label}: {' '.join(keys)} opened {opened}")


def greyed_accelerator(h):
    """A greyed item's accelerator does nothing. Without a file: Ctrl+S and F8 (Save Current Frame)
    and Ctrl+G (Go to Frame). With a file playing, Save Current Frame is greyed (a playing video
    keeps no frame on the screen to save): neither Ctrl+S nor F8 opens the save dialog, windowed
    or in full screen (F5), where no menu bar is there for the system to look at. F6 after each
    round shows or hides the playlist window, so the keys before it were handled."""
    player = start_with(h)
    greyed_keys_then_f6(h, player, "no_file", ("ctrl+s", "f8", "ctrl+g"), True)
    check(player.close() == 0, "exit code after closing")

    sample, player = open_sample(h)
    greyed_keys_then_f6(h, player, "playing", ("ctrl+s", "f8"), True)
    press_keys(h, player.main, "f5")
    h.wait_until("full screen", lambda: h.driver("info", player.main)["menu"] == "0")
    greyed_keys_then_f6(h, player, "playing_full_screen", ("f8", "ctrl+s"), False)
    press_keys(h, player.main, "escape")
    h.wait_until("the window back", lambda: h.driver("info", player.main)["menu"] == "1")
    check(player.close() == 0, "exit code after closing")


def go_to_by_keys(h, player, number, key):
    """Ctrl+G, the number typed into the field that has the focus, and key to close the box. Ctrl+G
    goes on the display through press_keys: pressed right after the box before it closed, a key of
    SendInput could come before the display's word of the focus change and reach the player as G."""
    press_keys(h, player.main, "ctrl+g")
    dialog, children, _ = h.box(GO_TO_TITLE)
    wait_focused(h, dialog, PARAMETER_FIELD)
    type_into(h, dialog, next(c.hwnd for c in children if c.id == PARAMETER_FIELD), number)
    dismiss(h, dialog, key)


def go_to_frame_by_keys(h):
    """Ctrl+G, a number typed and Enter: the picture shows that frame. Ctrl+G, another number and
    Escape: the box closes and the picture stays where it was."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    go_to_by_keys(h, player, "30", "enter")
    # The counter counts from 0, the player's frame numbers from 1.
    check(counter.wait("enter", 29, "showed frame 30 after Enter") == 29, "the frame after Enter")
    check(counter.resting("rest") == 29, "the picture moved on after going to a frame")

    go_to_by_keys(h, player, "70", "escape")
    check(counter.resting("escape") == 29, "Escape in the go-to box moved the picture")
    check(player.close() == 0, "exit code after closing")


def about_and_properties_keys(h):
    """Help > About (Alt+H, A) and File > Properties (Alt+F, P): each box closes with Enter (its
    default button) and, opened again, with Escape; the program goes on."""
    sample, player = open_sample(h)
    for title, letters in ((ABOUT_TITLE, ("alt+h", "a")), (PROPERTIES_TITLE, ("alt+f", "p"))):
        for key in ("enter", "escape"):
            menu_keys(h, player.main, *letters)
            box, _, _ = h.box(title)
            h.screenshot(f"{letters[1]}_{key}")
            dismiss(h, box, key)
            check(player.running(), f"the program ended after {key} in {title}")
    check(player.close() == 0, "exit code after closing")


def menu_popup(h, main, opener):
    """The menu the key opens: its popup's handle and rectangle."""
    popup = menu_keys(h, main, opener)
    return popup, h.driver("info", popup).rect("window")


def close_menus(h, main, popup):
    """Escape twice: the popup closes, then the menu bar leaves its keyboard mode."""
    press_keys(h, main, "escape", "escape", in_menu=True)
    h.driver("wait-gone", popup, str(e2e.WAIT_LIMIT_MS))
    h.wait_until("the menu bar to leave its keyboard mode", lambda: h.driver("focused", main)["menu"] == "0")


def menu_letters(h):
    """Alt with each menu title's underlined letter opens that menu: the popups open under their
    titles, left to right in the menu bar's order, inside the main window's width."""
    player = start_with(h)
    window = h.driver("info", player.main).rect("window")
    lefts = []
    for letter in MENU_LETTERS:
        popup, rect = menu_popup(h, player.main, "alt+" + letter)
        h.screenshot(f"menu_{letter}")
        lefts.append(rect.left)
        close_menus(h, player.main, popup)
    check(lefts == sorted(set(lefts)), f"the menus opened at {lefts}, not one under each title in order")
    check(window.left <= lefts[0] and lefts[-1] < window.right, f"the menus opened at {lefts}, outside {window}")
    # The letter of an item in the opened menu chooses it: Help > About.
    menu_keys(h, player.main, "alt+h", "a")
    box, _, _ = h.box(ABOUT_TITLE)
    dismiss(h, box, "escape")
    check(player.close() == 0, "exit code after closing")


def context_menu_keys(h):
    """Shift+F10 and the context-menu key on the picture open the context menu at the centre of
    the video area; Down and Enter choose its first item, Go to Frame."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    client = h.driver("info", player.main).rect("client")
    visible = e2e.Rect(f"{max(child.rect.left, client.left)},{max(child.rect.top, client.top)},"
                       f"{min(child.rect.right, client.right)},{min(child.rect.bottom, client.bottom)}")
    centre = ((visible.left + visible.right) // 2, (visible.top + visible.bottom) // 2)
    for key in ("shift+f10", "apps"):
        h.driver("focus", child.hwnd)
        popup, rect = menu_popup(h, player.main, key)
        h.screenshot(key.replace("+", "_"))
        check((rect.left, rect.top) == centre, f"{key}: the menu opened at {rect}, not at the centre {centre}")
        press_keys(h, player.main, "escape", in_menu=True)
        h.driver("wait-gone", popup, str(e2e.WAIT_LIMIT_MS))
    h.driver("focus", child.hwnd)
    menu_keys(h, player.main, "apps", "down", "enter")
    dialog, _, _ = h.box(GO_TO_TITLE)
    dismiss(h, dialog, "escape")
    check(player.close() == 0, "exit code after closing")


# Where the main window and the tool windows are moved before the exit (screen of 1920x1200): the
# main window's first, then one a window, in the rows' order.
PLACES = [(120, 90), (1000, 40), (1060, 420), (1120, 760), (40, 700)]


def places_for(count):
    """count places: PLACES, then a new one for each window more, down a column of the screen's
    middle that none of PLACES takes."""
    return (PLACES + [(560, 60 + 110 * i) for i in range(count)])[:count]
# The registry value of the main window's place (a tool window's is its row's).
MAIN_PLACE = "AppWindowRect"


def stored_rect(h, name):
    """A rectangle of the preferences' Windows key as the registry holds it."""
    saved = h.reg_query(e2e.SETTINGS_KEY + "\\Windows\\" + name) or {}
    values = next(iter(saved.values()), {})
    sides = [int(values.get(side, ("", "-1"))[1], 0) for side in ("Left", "Top", "Right", "Bottom")]
    # DWORDs as the registry shows them: a side left of or above the screen is negative.
    return e2e.Rect(",".join(str(side - (1 << 32) if side >= 1 << 31 else side) for side in sides))


def open_by_menu(h, player, sample):
    """File > Open (Alt+F, O): the file's path typed into the open dialog and Enter."""
    menu_keys(h, player.main, "alt+f", "o")
    dialog, children, _ = h.box(OPEN_TITLE)
    fields = [c for c in children if c.cls == "Edit" and c.id == FILE_NAME]
    check(fields, f"no file name field in the open dialog: {children}")
    h.driver("focus", fields[0].hwnd)
    h.driver("select-all", fields[0].hwnd)
    type_keys(h, dialog, windows_path(sample))
    h.wait_until("the file name to be typed",
                 lambda: h.driver("get-text", fields[0].hwnd, "0")["text"] == windows_path(sample))
    dismiss(h, dialog, "enter")
    h.driver("wait-title", player.main, caption_for(sample), str(e2e.START_LIMIT_MS))


def every_window_then_exit(h):
    """Start without a file, open one through File > Open, open every dialog through the menus and
    close it by Escape, open the tool windows through the menus and the magnifier by a Shift-click
    on the picture, and leave them open; move the main window and every tool window to places of
    their own, then File > Exit by keys: exit code 0, no crash log entry, no crash debugger, every
    preference written, among them the places of the moment of the main window and of each tool
    window (which only the exit writes), the file in the recent list."""
    temp = h.driver("temp-path")["temp"]
    crash_log = unix_path(h, temp + "veloma_crash_diag.log")
    crash_before = crash_log.read_bytes() if crash_log.exists() else b""
    player = start_with(h)
    sample = h.sample()
    open_by_menu(h, player, sample)
    # View > Go to Frame by keys pauses on the frame: saving a frame wants a paused picture.
    counter = Counter(h, player_child(h, player.main), 640, 360)
    menu_keys(h, player.main, "alt+v", "g")
    dialog, children, _ = h.box(GO_TO_TITLE)
    wait_focused(h, dialog, PARAMETER_FIELD)
    type_into(h, dialog, next(c.hwnd for c in children if c.id == PARAMETER_FIELD), "31")
    dismiss(h, dialog, "enter")
    counter.wait("paused", 30, "showed frame 31 after going to it")
    dialogs = [
        (("alt+f", "p"), PROPERTIES_TITLE),
        (("alt+f", "s"), SAVE_TITLE),
        (("alt+v", "n"), RECTANGLE_TITLE),
        (("alt+v", "g"), GO_TO_TITLE),
        (("alt+v", "c"), CROP_TITLE),
        (("alt+h", "a"), ABOUT_TITLE),
    ]
    for keys, title in dialogs:
        menu_keys(h, player.main, *keys)
        box, _, _ = h.box(title)
        h.screenshot("dialog_" + keys[1])
        dismiss(h, box, "escape")
    # Every tool window of the program's table: shown by its menu keys, the magnifier by a
    # Shift-click on the picture. The options window takes the activation as it opens; the others
    # leave it to the main window.
    tools = tool_windows.seen_rows()
    windows = {}
    for tool in tools:
        if tool.seen.keys is None:
            continue
        menu_keys(h, player.main, *tool.seen.keys)
        hwnd = h.driver("wait", tool.seen.cls, tool.seen.title, str(e2e.WAIT_LIMIT_MS))["hwnd"]
        if tool.takes_focus:
            # The window shows before it is activated: a person sees it come up active before
            # clicking the main window again, so the next menu waits for that.
            h.wait_until(f"the {tool.seen.name} window to be active",
                         lambda: active_in_front(h.driver("focused", hwnd), hwnd))
        windows[tool.command_name] = hwnd
    magnifier = next(tool for tool in tools if tool.seen.keys is None)
    child = player_child(h, player.main)
    h.driver("mouse-move", child.hwnd, str(child.rect.width // 2), str(child.rect.height // 3))
    with e2e.XModifier(h, player.main):
        h.driver("click")
        windows[magnifier.command_name] = h.driver("wait", magnifier.seen.cls, magnifier.seen.title,
                                                   str(e2e.WAIT_LIMIT_MS))["hwnd"]
    # New places, as a person drags the windows: written only when the program ends.
    places = {}
    moved = [("main", player.main), *windows.items()]
    for (name, hwnd), (x, y) in zip(moved, places_for(len(moved)), strict=True):
        h.driver("move", hwnd, str(x), str(y))
        places[name] = h.driver("info", hwnd).rect("window")
        check((places[name].left, places[name].top) == (x, y), f"{name} not moved to {x},{y}: {places[name]}")
    h.screenshot("tool_windows")
    menu_keys(h, player.main, "alt+f", "x")
    check(player.wait_exit() == 0, "exit code after File > Exit")
    for name, value in [("main", MAIN_PLACE), *((tool.command_name, tool.place_value) for tool in tools)]:
        check(value is not None, f"the tool window row {name} has no place in the preferences")
        stored = stored_rect(h, value)
        check(stored == places[name], f"{value} written as {stored}, the window stood at {places[name]}")
    check(not crash_debuggers(h), "Wine started its crash debugger")
    crash_after = crash_log.read_bytes() if crash_log.exists() else b""
    check(crash_after == crash_before, f"the crash log grew: {crash_after[len(crash_before):]!r}")
    missing = missing_settings(h)
    check(not missing, f"preferences not written: {missing}")
    recent = h.reg_query(e2e.PRODUCT_KEY + "\\Recent File List") or {}
    values = [data for names in recent.values() for _, data in names.values()]
    check(windows_path(sample) in values, f"the opened file is not in the recent list: {values}")


SCENARIOS = {
    "RectangleTabOrder": rectangle_tab_order,
    "GreyedAccelerator": greyed_accelerator,
    "GoToFrameByKeys": go_to_frame_by_keys,
    "AboutAndPropertiesKeys": about_and_properties_keys,
    "MenuLetters": menu_letters,
    "ContextMenuKeys": context_menu_keys,
    "EveryWindowThenExit": every_window_then_exit,
}
