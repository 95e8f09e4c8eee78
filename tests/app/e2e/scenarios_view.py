"""Scenarios of the view: the stream's zoom (F3), full screen over the configured rectangle (F5)
and Escape leaving it."""

import time

import e2e
import tool_windows
from e2e import check
from pictures import Counter, player_child
from steps import caption_for, open_sample, pause, press_keys

# The full-screen rectangle kept in the preferences: not the screen, so that the window's
# rectangle shows it was taken.
FULL_SCREEN = e2e.Rect("64,32,1088,800")
WM_HSCROLL, WM_VSCROLL, SB_LEFT, SB_TOP = 0x114, 0x115, 6, 6


def wait_window(h, hwnd, what, condition):
    """The window's state (the driver's info) once the condition holds for it; when it never does,
    the failure says where the window was last."""
    found = []

    def holds():
        info = h.driver("info", hwnd)
        found[:] = [info]
        return condition(info)

    try:
        h.wait_until(what, holds)
    except e2e.ScenarioFailure as failure:
        last = found[0] if found else None
        where = (f": the window at {last.rect('window')}, its client area at {last.rect('client')}, menu "
                 f"{last['menu']}" if last else "")
        raise e2e.ScenarioFailure(f"{failure}{where}") from None
    return found[0]


def zoom_and_full_screen(h):
    rect = [("FullScreenRect", side, value)
            for side, value in (("Left", FULL_SCREEN.left), ("Top", FULL_SCREEN.top),
                                ("Right", FULL_SCREEN.right), ("Bottom", FULL_SCREEN.bottom))]
    # A background colour of its own shows where the full-screen window is.
    background = [("BackgroundColor", name, value)
                  for name, value in (("Red", 200), ("Green", 40), ("Blue", 40), ("Alpha", 255))]
    sample, player = open_sample(h, *rect, *background)
    child = player_child(h, player.main)
    pause(h, player, child)
    frame = Counter(h, child, 640, 360).resting("paused")

    # F3: the stream's next zoom level draws the picture twice as large; the counter's cells too.
    press_keys(h, player.main, "f3")
    h.wait_until("the zoomed player", lambda: player_child(h, player.main).rect.width == 1280)
    zoomed = player_child(h, player.main)
    check(zoomed.rect.height == 720, f"zoomed player {zoomed.rect}")
    # The scroll bars to their starts bring the picture's top left corner, with the counter, in.
    client = h.driver("info", player.main).rect("client")
    h.driver("post", player.main, str(WM_HSCROLL), str(SB_LEFT), "0", "+",
             "post", player.main, str(WM_VSCROLL), str(SB_TOP), "0")
    h.wait_until("the picture's corner in the window",
                 lambda: (player_child(h, player.main).rect.left, player_child(h, player.main).rect.top) ==
                 (client.left, client.top))
    zoomed = player_child(h, player.main)
    check(Counter(h, zoomed, 1280, 720).resting("zoomed") == frame, "the zoomed picture shows another frame")
    press_keys(h, player.main, "f3")  # the levels wrap round to 100%
    h.wait_until("the player at 100%", lambda: player_child(h, player.main).rect.width == 640)

    # F5: full screen over the configured rectangle, without the menu; Escape restores the window.
    before = h.driver("info", player.main)
    press_keys(h, player.main, "f5")
    # The menu goes first, then the window takes the rectangle and lays out its client area again
    # (the scroll bars go): the state to look at is the last.
    wait_window(h, player.main, "full screen over the configured rectangle, all of it client area",
                lambda info: info["menu"] == "0" and info.rect("window") == FULL_SCREEN and
                info.rect("client") == FULL_SCREEN)
    inside = player_child(h, player.main)
    check(Counter(h, inside, 640, 360, main=player.main).resting("full_screen") == frame,
          "full screen shows another frame")
    inside = player_child(h, player.main)
    png = h.screenshot("full_screen")
    r = FULL_SCREEN
    for x, y, colour in ((r.left, r.top, (200, 40, 40)), (r.right - 1, r.bottom - 1, (200, 40, 40)),
                         (r.left - 1, r.top, (0, 0, 0)), (r.right, r.bottom - 1, (0, 0, 0))):
        pixel = h.region(png, e2e.Rect(f"{x},{y},{x + 1},{y + 1}")).pixel(0, 0)
        check(pixel == colour, f"the screen at {x},{y} is {pixel}, not {colour}")
    h.driver("focus", inside.hwnd)
    press_keys(h, player.main, "escape")
    wait_window(h, player.main, f"Escape to restore the window with its menu at {before.rect('window')}",
                lambda info: info["menu"] == "1" and info.rect("window") == before.rect("window"))
    h.screenshot("restored")
    check(player.close() == 0, "exit code after closing")
    # The rectangle is kept as it was configured.
    kept = h.reg_query(e2e.SETTINGS_KEY + "\\FullScreenRect")
    values = next(iter(kept.values()))
    check([int(values[side][1], 0) for side in ("Left", "Top", "Right", "Bottom")] ==
          [FULL_SCREEN.left, FULL_SCREEN.top, FULL_SCREEN.right, FULL_SCREEN.bottom],
          f"FullScreenRect written back as {values}")


def toggle_tools(h, player, shown=None):
    """Every tool window's command (each row of the program's table, kept on top of the main window
    by default) sent to the main window at once, then each window awaited: shown, or hidden when
    the handles of the shown ones are given. One driver run; returns the handles of the windows
    shown, by their names."""
    tools = tool_windows.seen_rows()
    args = []
    for tool in tools:
        args += ["command", player.main, str(tool.command), "+"]
    for tool in tools:
        wait = ["wait", tool.seen.cls, tool.seen.title] if shown is None else ["wait-gone", shown[tool.seen.name]]
        args += wait + [str(e2e.WAIT_LIMIT_MS), "+"]
    handles = h.driver(*args[:-1]).all("hwnd")
    return dict(zip((tool.seen.name for tool in tools), handles)) if shown is None else {}


def x_window(h, hwnd):
    """The X window that Wine shows the window's top-level window in."""
    return int(h.driver("focused", hwnd)["xwindow"])


# How long the display may take to show the tool windows above the main window after a show or a
# click before they count as left under it. A bound that only windows left there pass: on a quiet
# machine they are above in well under half a second, on a loaded one the program's turns come
# late. The time taken is printed beside the scenario's output, to be read, not asserted.
IN_SIGHT_S = 10.0


def await_in_sight(h, what, condition):
    """Waits until the condition about the windows' order holds, within IN_SIGHT_S; prints how long
    it took, and returns whether it came."""
    start = time.monotonic()
    try:
        h.wait_until(what, condition, limit_s=IN_SIGHT_S)
    except e2e.ScenarioFailure:
        return False
    print(f"{what}: {time.monotonic() - start:.2f} s")
    return True


def check_tools_above(h, player, shown, label):
    """Each tool window shown lies above the main window in the display's stacking order (the X
    server's, which is what the screen shows, whatever the program's own order says) without a
    person's help, also once the person came back to the main window with a click on it, where no tool
    window covers it."""
    main = x_window(h, player.main)
    tools = {name: x_window(h, hwnd) for name, hwnd in shown.items()}

    def below():
        order = {window: place for place, window in enumerate(h.display().stacking())}
        return [name for name, window in tools.items() if order.get(window, -1) < order.get(main, -1)]

    def system_order():
        """Where the program's own order has each tool window: the display's order is the one
        checked, and a difference between the two tells whether the program left a window under its
        owner or the display was left behind."""
        return {name: "above" if h.driver("above", hwnd, player.main)["above"] == "1" else "below"
                for name, hwnd in shown.items()}

    def focus_on_main():
        state = h.driver("focused", player.main)
        return state["active"] == player.main and h.display().focus() == main

    def awaited(when):
        # The program hands the display's focus to the main window once it is active again, and Wine,
        # with no window manager, raises the main window on the display as it does: the order is
        # looked at after that, or a look between the two would pass on windows left under it.
        h.wait_until(f"{label}, {when}: the display's focus on the main window", focus_on_main)
        check(await_in_sight(h, f"{label}, {when}: the tool windows above the main window", lambda: not below()),
              f"{label}, {when}: under the main window on the display: {below()}; in the system's own order: "
              f"{system_order()}")

    awaited("shown")
    client = h.driver("info", player.main).rect("client")
    h.driver("mouse-move", player.main, str(client.width - 12), str(client.height - 12), "+", "click")
    awaited("after a click on the main window")
    h.screenshot(label)


WM_SYSCOMMAND, SC_MINIMIZE, SC_RESTORE = 0x0112, 0xF020, 0xF120
# Longer than the program restacks its owned windows after a move of their owner (1 s).
RESTACKS_AFTER_A_MOVE_S = 1.5
# How long the order shown stays the same before it counts as at rest: far longer than a restack
# takes, each window going on top in turn (a few ms).
ORDER_AT_REST_S = 0.5


def check_order_kept_over_minimise(h, player, shown):
    """The main window minimised and restored as its buttons do: the tool windows go and come back
    above it, on the display in the order they had among themselves."""
    main = x_window(h, player.main)
    tools = {name: x_window(h, hwnd) for name, hwnd in shown.items()}

    def order():
        place = {window: i for i, window in enumerate(h.display().stacking())}
        return sorted(tools, key=lambda name: place.get(tools[name], -1)), place.get(main, -1), place

    def mapped(expected):
        return all((h.display().geometry(window) is not None) == expected for window in tools.values())

    # The order shown once the restacks after the click on the main window are over: read while one
    # goes on, as each window goes on top in turn, it would be a passing rotation of it.
    time.sleep(RESTACKS_AFTER_A_MOVE_S)
    seen = {}

    def settled():
        now, shown_order = time.monotonic(), order()[0]
        if seen.get("order") != shown_order:
            seen.update(order=shown_order, since=now)
        return now - seen["since"] >= ORDER_AT_REST_S

    h.wait_until("the tool windows' order at rest", settled)
    before = seen["order"]
    h.driver("post", player.main, str(WM_SYSCOMMAND), str(SC_MINIMIZE), "0")
    h.wait_until("the tool windows gone with the main window", lambda: mapped(False))
    h.driver("post", player.main, str(WM_SYSCOMMAND), str(SC_RESTORE), "0")
    h.wait_until("the tool windows back with the main window", lambda: mapped(True))

    def kept():
        now, main_at, place = order()
        return now == before and all(place.get(window, -1) > main_at for window in tools.values())

    check(await_in_sight(h, "after a minimise and restore: the tool windows in their order above the main window",
                         kept),
          f"after a minimise and restore, lowest first: {order()[0]}, before: {before}")
    # The program restacks them again over the next second, and Wine's own order among them may have
    # changed meanwhile without the display's (an exposure read late): the order shown stays, or
    # comes back after a passing raise of the main window.
    time.sleep(RESTACKS_AFTER_A_MOVE_S)
    check(await_in_sight(h, "after a minimise and restore and the restacks after it: the same order", kept),
          f"after a minimise and restore and the restacks after it, lowest first: {order()[0]}, before: {before}")
    h.screenshot("restored")


def tool_windows_in_sight(h):
    """A first session shows no tool window; on the second start every tool window opens above the
    main window and stays above it, also over a minimise and restore of the main window, in their
    order; windowed and in full screen, each shown again there."""
    sample, player = open_sample(h)
    check(player.close() == 0, "exit code of the first session")
    # The tool windows never shown keep the mark of a place never given (-1 on every side), not
    # the corner they were made at.
    stored = h.reg_query(e2e.SETTINGS_KEY + "\\Windows", recursive=True) or {}
    for name in ("PlaylistWindowRect", "StatsConfigWindowRect", "PropertiesWindowRect", "MagnifierWindowRect"):
        values = next((v for k, v in stored.items() if k.endswith(name)), {})
        sides = [int(values[side][1], 0) if side in values else 0xFFFFFFFF for side in ("Left", "Top", "Right", "Bottom")]
        check(sides == [0xFFFFFFFF] * 4, f"{name} stored as {sides} for a window never shown")
    second = h.start_player(e2e.windows_path(sample))
    second.wait_main_window(caption_for(sample))
    shown = toggle_tools(h, second)
    check_tools_above(h, second, shown, "second_start")
    check_order_kept_over_minimise(h, second, shown)
    press_keys(h, second.main, "f5")
    wait_window(h, second.main, "full screen", lambda info: info["menu"] == "0")
    # Hidden and shown again over the full-screen window.
    toggle_tools(h, second, shown)
    shown = toggle_tools(h, second)
    check_tools_above(h, second, shown, "full_screen")
    check(second.close() == 0, "exit code of the second session")


SCENARIOS = {
    "ZoomAndFullScreen": zoom_and_full_screen,
    "ToolWindowsInSight": tool_windows_in_sight,
}
