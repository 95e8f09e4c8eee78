"""The main window's tool windows as the program's table lists them (app/window/ToolWindows.cpp):
each row's commands by their numbers in app/resources/resource.h, and the registry value of its
place from app/prefs/PreferenceRows.h, so that a row added there is taken by every scenario over
the tool windows. What only a person sees of a window (its class and title, the menu keys that
show it) stands in SEEN below: a row without its entry there fails the scenario, naming the row."""

import collections
import pathlib
import re

from e2e import MAGNIFIER_CLASS, ScenarioFailure

SOURCE = pathlib.Path(__file__).resolve().parents[3]

# name: what the scenario's messages call it; keys: the menu keys that show it (None: shown
# another way, as the magnifier by Shift and a click on the picture).
Seen = collections.namedtuple("Seen", "name cls title keys")
SEEN = {
    "ID_WINDOW_PLAYLISTS": Seen("playlist", "zunk_veloma_active_playlist_window", "Playlist", ("alt+w", "p")),
    "ID_STATS_MANAGER": Seen("statistics manager", "zunk_veloma_statslist_window", "Statistics Manager",
                             ("alt+v", "e")),
    "ID_WINDOW_OPTIONS": Seen("options", "zunk_veloma_player_properties_window", "VELOMA Video Player Options",
                              ("alt+w", "o")),
    "ID_TOGGLE_MAGNIFIER": Seen("magnifier", MAGNIFIER_CLASS, "Magnifier*", None),
}

# A row: its command's name and number, whether showing it takes the keys, the registry value of
# its place, and what SEEN says of it.
ToolWindow = collections.namedtuple("ToolWindow", "command_name command takes_focus place_value seen")


def _read(relative):
    return (SOURCE / relative).read_text(encoding="utf-8")


def command_numbers():
    """The resource header's command ids: name to number."""
    return {m[1]: int(m[2]) for m in re.finditer(r"^#define\s+(ID\w+)\s+(\d+)", _read("app/resources/resource.h"),
                                                re.M)}


def place_values():
    """The stored preferences' rectangles: field of PlayerWindowOptions to its registry value."""
    return {m[1]: m[2] for m in re.finditer(r'STORED\(\s*owner,\s*Rect,\s*(\w+),[^\n]*?L"(\w+)"\)',
                                            _read("app/prefs/PreferenceRows.h"))}


def rows():
    """The table's rows in its order."""
    source = _read("app/window/ToolWindows.cpp")
    table = re.search(r"kRows\[\] = \{(.*?)\n\};", source, re.S)
    if not table:
        raise ScenarioFailure("no table of tool windows (kRows) in app/window/ToolWindows.cpp")
    numbers, places, found = command_numbers(), place_values(), []
    for text in re.split(r"(?=\{\.command = )", table[1])[1:]:
        name = re.match(r"\{\.command = (\w+)", text)[1]
        place = re.search(r"\.place = &PlayerWindowOptions::(\w+)", text)
        if name not in numbers:
            raise ScenarioFailure(f"the tool window row {name} names no command of app/resources/resource.h")
        found.append(ToolWindow(name, numbers[name], ".takesFocus = true" in text,
                                places.get(place[1]) if place else None, SEEN.get(name)))
    if not found:
        raise ScenarioFailure("no rows in the table of tool windows")
    return found


def seen_rows():
    """Every row, each with what a person sees of it; a row SEEN does not name fails, naming it."""
    found = rows()
    for row in found:
        if row.seen is None:
            raise ScenarioFailure(f"the tool window row {row.command_name} ({row.command}) has no entry in "
                                  "SEEN (tests/app/e2e/tool_windows.py): its class, title and menu keys")
    return found
