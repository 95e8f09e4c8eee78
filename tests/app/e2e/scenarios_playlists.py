"""Scenarios of playlists: two items in a row, a file cut short, a circular playlist, the playlist
editor's argument."""

import json
import subprocess

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child
from steps import caption_for, check_still_open, go_to, pause

PLAYLIST_CLASS = "zunk_veloma_active_playlist_window"
ID_ACCESS_PLAYLIST_FILE = 32941
IDM_ABOUT = 104
IDOK = 1


def write_playlist(path, entries, based_on=None):
    """A playlist file: UTF-16 with a byte-order mark, CR LF lines."""
    lines = ["Playlist 0.3", ""]
    if based_on is not None:
        lines += ["BasedOn:" + based_on, ""]
    lines.append("Name\tReference\tEnabled\tStart\tEnd")
    for name, reference in entries:
        lines.append(f"{name}\t{reference}\tY\t0:00:00:00.000\tTIL_END")
    path.write_bytes("\r\n".join(lines + [""]).encode("utf-16"))


def play_playlist(h, name, entries, caption):
    """Writes the playlist name of entries (item name, path), starts the player on it, waits for
    the main window titled caption and for the playlist window, and moves that beside the main
    window: it opens over the picture. Returns the player and the playlist window's handle."""
    playlist = h.work / name
    write_playlist(playlist, [(item, windows_path(path)) for item, path in entries])
    player = h.start_player(windows_path(playlist))
    player.wait_main_window(caption)
    listing = h.driver("wait", PLAYLIST_CLASS, "*", str(e2e.WAIT_LIMIT_MS))
    h.driver("move", listing["hwnd"], "700", "0")
    return player, listing["hwnd"]


def playlist_of_two(h):
    """Two items with looping off: the playlist window shows, the second item follows the first
    and nothing follows the second."""
    h.reset_prefix([("PlaylistHandling", "Loop", 0)])
    first = h.sample("first.mkv", "--size", "320x240", "--frames", "15", "--seed", "3")
    second = h.sample("second.mkv", "--size", "352x288", "--frames", "15", "--seed", "5")
    player, listing = play_playlist(h, "two.playlist", [("first", first), ("second", second)], caption_for(first))
    h.driver("wait-title", player.main, caption_for(second), str(e2e.WAIT_LIMIT_MS))
    child = player_child(h, player.main)
    check((child.rect.width, child.rect.height) == (352, 288), f"second item's size {child.rect}")
    check(h.driver("info", listing)["visible"] == "1", "the playlist window is hidden")
    # The second item plays to its last frame and stays there: nothing follows it.
    last = Counter(h, child, 352, 288).resting("second_item")
    check(last == 14, f"the second item came to rest at frame {last}")
    check(h.driver("info", player.main)["title"] == caption_for(second), "another item followed the last one")
    check(player.close() == 0, "exit code after closing")


def short_clip_playlist(h):
    """A clip of two frames as the first of two items with looping off plays to its end, and the
    second item follows it."""
    h.reset_prefix([("PlaylistHandling", "Loop", 0)])
    first = h.sample("two_frames.mkv", "--size", "320x240", "--frames", "2", "--seed", "7")
    second = h.sample("second.mkv", "--size", "352x288", "--frames", "15", "--seed", "5")
    # The first item takes a tenth of a second: the window may carry the second's title already.
    player, _ = play_playlist(h, "short.playlist", [("first", first), ("second", second)], caption_for(second))
    child = player_child(h, player.main)
    last = Counter(h, child, 352, 288).resting("second_item")
    check(last == 14, f"the second item came to rest at frame {last}")
    check(player.close() == 0, "exit code after closing")


def paused_at_the_end(h):
    """Ctrl+G to the last frame of the first of two items while paused: the player stays paused
    on that frame and the playlist does not move on."""
    h.reset_prefix([("PlaylistHandling", "Loop", 0)])
    first = h.sample("long.mkv", "--size", "320x240", "--frames", "300", "--seed", "3")
    second = h.sample("second.mkv", "--size", "352x288", "--frames", "15", "--seed", "5")
    player, _ = play_playlist(h, "end.playlist", [("first", first), ("second", second)], caption_for(first))
    child = player_child(h, player.main)
    counter = Counter(h, child, 320, 240)
    pause(h, player, child)
    h.driver("focus", child.hwnd)
    go_to(h, player, "300")
    counter.wait("go_to", 299, "showed the last frame after Ctrl+G")
    check(counter.resting("last", span_s=3.0) == 299, "the player left the last frame while paused")
    check(h.driver("info", player.main)["title"] != caption_for(second), "the playlist moved on while paused")
    check(player.close() == 0, "exit code after closing")


def whole_frames(path, cut):
    """The video packets that ffprobe finds in the whole file and that end before byte cut."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                            "-of", "json", str(path)], check=True, capture_output=True, text=True, timeout=120)
    packets = json.loads(probe.stdout)["packets"]
    return sum(1 for p in packets if int(p["pos"]) + int(p["size"]) <= cut), len(packets)


def cut_sample(h):
    """The sample cut at half its bytes, alone in a playlist with looping off, plays to its last
    whole frame and stays there without an error box."""
    h.reset_prefix([("PlaylistHandling", "Loop", 0)])
    full = h.sample()
    data = full.read_bytes()
    cut = len(data) // 2
    whole, frames = whole_frames(full, cut)
    check(0 < whole < frames, f"{whole} whole frames of {frames} before byte {cut}")
    sample = h.work / "cut.mkv"
    sample.write_bytes(data[:cut])
    player, _ = play_playlist(h, "cut.playlist", [("cut", sample)], caption_for(sample))
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    # The counter counts from 0.
    counter.wait("end", whole - 1, f"showed the last whole frame, {whole - 1}")
    check(counter.resting("end", span_s=3.0) == whole - 1, "the player left the last whole frame")
    check(h.driver("count", e2e.DIALOG_CLASS, "Error")["count"] == "0", "an error box opened")
    check_still_open(h, player, sample)
    check(player.close() == 0, "exit code after closing")


def circular_playlist(h):
    """A playlist that names itself through another gives its error box at start."""
    h.reset_prefix()
    sample = h.sample()
    a, b = h.work / "a.playlist", h.work / "b.playlist"
    write_playlist(a, [("clip", windows_path(sample)), ("b", windows_path(b))])
    write_playlist(b, [("a", windows_path(a))])
    player = h.start_player(windows_path(a))
    box, children, info = h.box("Error")
    texts = e2e.statics(children)
    check(any("circular playlist reference detected" in t for t in texts), f"box texts {texts}")
    h.screenshot("error")
    h.driver("press", box, str(e2e.buttons(children).get("OK", 1)))
    check(player.wait_exit() == 1, "exit code after the error")


def playlist_editor_argument(h):
    """The playlist editor (the recorder) gets the based-on playlist as exactly one argument; a
    based-on path with quotes is not kept, so the command is greyed and starts no editor."""
    sample = h.sample()
    cases = [
        ("spaces", windows_path(h.work / "base list.playlist"), [windows_path(h.work / "base list.playlist")]),
        ("quotes", 'C:\\x.playlist" --flag "C:\\y.playlist', None),
    ]
    for label, based_on, expected in cases:
        h.reset_prefix([("PlaylistHandling", "EditorApp", windows_path(h.recorder_exe))])
        if h.record_path.exists():
            h.record_path.unlink()
        playlist = h.work / f"{label}.playlist"
        write_playlist(playlist, [("clip", windows_path(sample))], based_on=based_on)
        player = h.start_player(windows_path(playlist))
        player.wait_main_window(caption_for(sample))
        h.driver("command", player.main, str(ID_ACCESS_PLAYLIST_FILE))
        if expected is not None:
            calls = h.wait_until("the recorder's call", h.recorder_calls)
            h.screenshot(label)
            check(len(calls) == 1, f"{label}: recorder calls {calls}")
            check(calls[0] == expected, f"{label}: arguments {calls[0]}")
        else:
            # The path with quotes is not kept: with no playlist file the command is greyed, and
            # sent all the same it does nothing (no box, no editor). The About box asked for after
            # it shows once the command has been handled: by then a box or an editor it started
            # would be there, and an editor started would be running or have written its record.
            h.driver("command", player.main, str(IDM_ABOUT))
            about, _, _ = h.box("About*")
            boxes = h.driver("count", e2e.DIALOG_CLASS, "Playlist editor")["count"]
            editors = h.processes("kyv_e2e_recorder.exe")
            h.screenshot(label)
            check(boxes == "0", f"{label}: a box came up for a greyed command")
            check(not editors and not h.recorder_calls(),
                  f"{label}: the editor was started: {editors or h.recorder_calls()}")
            h.driver("press", about, str(IDOK))
            h.driver("wait-gone", about, str(e2e.WAIT_LIMIT_MS))
        check(player.close() == 0, "exit code after closing")




SCENARIOS = {
    "PlaylistOfTwo": playlist_of_two,
    "ShortClipPlaylist": short_clip_playlist,
    "PausedAtTheEnd": paused_at_the_end,
    "CutSample": cut_sample,
    "CircularPlaylist": circular_playlist,
    "PlaylistEditorArgument": playlist_editor_argument,
}
