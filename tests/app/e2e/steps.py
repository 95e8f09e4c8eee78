"""Steps the scenarios share: opening the sample, the player's keys."""

import re

import e2e
from e2e import check, windows_path


GO_TO_TITLE = "Go to Specific Frame"
MENU_CLASS = "#32768"
PARAMETER_FIELD = 1033  # the first field of the program's parameter dialog
IDOK = 1


def caption_for(path):
    return f"{e2e.TITLE} - {windows_path(path)}"


def caption_problem(caption, path):
    """What is wrong with the main window's caption while the file at path should be open; None
    when nothing is."""
    expected = caption_for(path)
    if caption == expected:
        return None
    if caption == e2e.TITLE:
        return f"the file was closed: the caption reads {caption!r}"
    return f"the caption reads {caption!r}, not {expected!r}"


def check_still_open(h, player, path):
    """The file at path is still the open one, as the main window's caption says."""
    problem = caption_problem(h.driver("info", player.main)["title"], path)
    check(problem is None, problem)


def open_sample(h, *settings, sample=None):
    """The player started on the sample (the shared one unless a path is given), with the settings
    in the registry; returns the sample's path and the player."""
    h.reset_prefix(settings)
    check(h.driver("count", e2e.MAIN_CLASS, "*")["count"] == "0", "a player from before is still open")
    sample = sample or h.sample()
    player = h.start_player(windows_path(sample))
    player.wait_main_window(caption_for(sample))
    return sample, player


def pause(h, player, child):
    """Space on the focused player pauses it."""
    h.driver("focus", child.hwnd)
    press_keys(h, player.main, "space")


def active_in_front(state, window):
    """Whether the driver's "focused" answer of the window's thread has the window active and in
    front."""
    return state["active"] == window and state["foreground"] == window


# The scenarios' names of keys, as the X server names them; function keys are "f1" to "f12", and
# a letter or digit is its own name.
X_KEYS = {"alt": "Alt_L", "shift": "Shift_L", "ctrl": "Control_L", "apps": "Menu", "down": "Down", "up": "Up",
          "left": "Left", "right": "Right", "enter": "Return", "escape": "Escape", "tab": "Tab",
          "space": "space", "delete": "Delete", "home": "Home", "end": "End"}


def x_keys(chord):
    """The X server's names of a chord's keys ("ctrl+g" -> Control_L, g)."""
    return [X_KEYS.get(key, key.upper() if re.fullmatch(r"f[0-9]{1,2}", key) else key) for key in chord.split("+")]


def read_up_to_now(h):
    """Waits until the program has read every event that the display sent it before now: Shift,
    pressed and released on the display, is seen held and then free by the system, which learns of
    a display's key only when the program with the display's focus reads it, after the events sent
    before it. (Shift alone does nothing in the program.)"""
    for down in (True, False):
        h.display().hold(X_KEYS["shift"], down)
        expected = "1" if down else "0"
        h.wait_until("the program to read the display's events",
                     lambda: h.driver("key-state", "shift")["down"] == expected)


# How often the window is brought to the front again when a focus change read late took it away.
FRONT_ATTEMPTS = 5


def to_front(h, window):
    """The window brought to the front until its thread holds it as the active window, in no menu,
    and the display's input focus is on it, with every event the display sent before read: keys
    pressed on the display then reach it as a person's do (see menu_keys). Every scenario waits
    for a window to come back after a dialog or a menu closes through this step.

    A person's next key goes where the display's input focus is, which is not always where Wine
    says the activation is. When a dialog closes, its X window goes first and the display's focus
    falls back to the root window; Wine then makes the window it activated the foreground and asks
    the display to move the focus there, with a time of its own reckoning. On a busy machine that
    time can be earlier than the fall-back, and the display ignores the request: Wine holds the
    window active, in front and drawn so, and asks nothing more, while the keys go to the root. The
    displays of the scenarios have no window manager, whose part giving the focus to the window
    activated is; so once Wine holds the window active and in front, the step gives the display's
    focus to it when it is elsewhere, at the server's own time, which never loses to a change
    before it."""

    def wine_holds(state):
        return active_in_front(state, window) and state["menu"] == "0"

    def ready():
        state = h.driver("focused", window)
        return wine_holds(state) and h.display().focus() == int(state["xwindow"])

    for _ in range(FRONT_ATTEMPTS):
        h.driver("activate", window)
        state = h.wait_until(f"window {window} to be active and in no menu",
                             lambda: (lambda s: s if wine_holds(s) else None)(h.driver("focused", window)))
        xwindow = int(state["xwindow"])
        if h.display().focus() != xwindow:
            h.display().give_focus(xwindow)
        h.wait_until(f"the display's focus on window {window} (X window {xwindow})", ready)
        read_up_to_now(h)
        if ready():
            return
    check(False, f"window {window} does not stay in front: {h.driver('focused', window)}, the display's focus "
                 f"on X window {h.display().focus()}")


def menu_keys(h, window, opener, *items):
    """A menu opened by keys as a person opens one: the window brought to the front, and once its
    thread holds it as the active window and is in no menu (after a box closes, the activation
    comes back later than the box goes) and the display's input focus is on it, the key that opens
    the menu (Alt with a title's letter, Shift+F10, the context-menu key), pressed on the display
    as a keyboard's keys are; once its popup shows, the keys that choose in it, on the display too.
    Returns the popup's handle.

    Wine reads the display's word of each change of focus late, when the program next reads its
    events, and acts on it then: a window's loss of the focus cancels a menu open on the foreground
    window, and a window's gain of it puts Alt, Ctrl and Shift back as the display holds them. Keys
    sent by SendInput bypass the display and could come before that word, and the menu they opened
    was closed or their Alt released. The display's own keys come after it, as a person's do.

    The window is brought to the front by the system (the driver), not through the display, so the
    display's word of an earlier change of focus (another window of the program that took the
    activation as it opened) may still wait to be read; read then, it makes that window the
    foreground again, and Wine, giving it the display's focus, cancels the menu opened meanwhile.
    So the program is made to read the display's events up to now, and the window is brought to
    the front again until it stays there."""

    to_front(h, window)
    # A person opening a menu by its keys: the mouse rests where the menu does not drop down. The
    # keys that choose in it go through the display too, after the opener's: keys of SendInput
    # could come before the opener's releases, and the driver brings the window to the front
    # first, which would cancel a menu in silence.
    h.driver("mouse-away")
    h.display().press(*x_keys(opener))
    popup = h.driver("wait", MENU_CLASS, "*", str(e2e.WAIT_LIMIT_MS))["hwnd"]
    for item in items:
        h.display().press(*x_keys(item))
    return popup


def in_its_menu(h, window):
    """Waits until the window's thread is in a menu of the window and the display's input focus is on
    it, with every event the display sent before read: the next key then reaches the menu. (A menu
    open is never brought to the front: activating its window would close it.)"""

    def ready():
        state = h.driver("focused", window)
        return state["menu"] == "1" and h.display().focus() == int(state["xwindow"])

    h.wait_until(f"window {window} in its menu with the display's focus", ready)
    read_up_to_now(h)


def press_keys(h, window, *chords, in_menu=False):
    """Chords ("ctrl+g", "f5", "shift+tab") pressed on the display as a person's keys, once the
    window is in front with the display's focus on it (to_front), or, with in_menu, once it is in
    its open menu (in_its_menu). Every key a scenario presses goes this way. Keys of SendInput sent
    right after a window came up or a dialog closed could come before the display's word of that
    change of focus, which puts Ctrl back up as the display holds it: Ctrl+G then reached the player
    as a plain G."""
    if in_menu:
        in_its_menu(h, window)
    else:
        to_front(h, window)
    for chord in chords:
        h.display().press(*x_keys(chord))


def type_keys(h, window, text):
    """Printable text typed on the display into the window's focused control, as press_keys."""
    to_front(h, window)
    h.display().type(text)


def step(h, player, key, counter, label, expected):
    """One single step as a person makes it: the key pressed and released once on the display, then
    the picture awaited. The window is brought to the front first, and the display's word of a
    dialog closed before is read by then: a key of SendInput could come before that word, which
    takes the focus from the window, and be lost."""
    press_keys(h, player.main, key)
    return counter.wait(label, expected, f"showed frame {expected} after {key}")


def type_into(h, dialog, field, text):
    """The text typed into the field (a control's handle) of the dialog, replacing what it held;
    returns once the field holds it (the keys are handled after messages posted later). The field
    is emptied by Delete first: a dialog may open holding the very text (the go-to box holds the
    frame asked last), and a field that holds it before the keys are handled would let a button
    pressed next take the text half typed."""
    h.driver("focus", field)
    h.driver("select-all", field)
    press_keys(h, dialog, "delete")
    h.wait_until("the field to be emptied", lambda: h.driver("get-text", field, "0")["text"] == "")
    type_keys(h, dialog, text)
    h.wait_until(f"the field to hold {text!r}", lambda: h.driver("get-text", field, "0")["text"] == text)


def go_to(h, player, text):
    """Ctrl+G, the number typed into the dialog's field and OK; returns the dialog."""
    press_keys(h, player.main, "ctrl+g")
    dialog, children, _ = h.box(GO_TO_TITLE)
    type_into(h, dialog, next(c.hwnd for c in children if c.id == PARAMETER_FIELD), text)
    h.driver("press", dialog, str(IDOK))
    return dialog
