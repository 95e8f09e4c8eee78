"""Scenarios of the program's end: File > Exit chosen by keys while a full-HD video plays."""

import time

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child
from scenarios_playback import crash_debuggers, missing_settings, unix_path
from steps import caption_for

FULL_HD = (1920, 1080)


def exit_while_playing_full_hd(h):
    """A 1920x1080 video plays (in a loop: two seconds of it are enough); Alt+F and X choose
    File > Exit: the program ends with exit code 0, leaves no entry in the crash log and has written
    every preference, among them the window's rectangle of the moment. The time from the keys to
    the program's end is printed, not judged."""
    h.reset_prefix()
    sample = h.sample("full_hd.mkv", "--size", f"{FULL_HD[0]}x{FULL_HD[1]}", "--frames", "60")
    log = unix_path(h, h.driver("temp-path")["temp"] + "veloma_crash_diag.log")
    crash_log_before = log.read_bytes() if log.exists() else b""
    player = h.start_player(windows_path(sample))
    player.wait_main_window(caption_for(sample))
    counter = Counter(h, player_child(h, player.main), *FULL_HD)
    first = counter.wait("playing", lambda value: True, "showed a frame number")
    counter.wait("playing", lambda value: value != first, f"moved on from frame {first}")
    window = h.driver("info", player.main).rect("window")
    keys = time.monotonic()
    h.driver("keys", player.main, "alt+f", "x")
    code = player.wait_exit()
    print(f"exit: {time.monotonic() - keys:.2f} s from the keys (the driver's own run included)")
    check(code == 0, f"exit code {code}")
    crash_log_after = log.read_bytes() if log.exists() else b""
    check(crash_log_after == crash_log_before,
          f"the crash log gained {crash_log_after[len(crash_log_before):].decode('utf-8', 'replace')!r}")
    check(not crash_debuggers(h), "Wine started its crash debugger")
    missing = missing_settings(h)
    check(not missing, f"preferences not written: {missing}")
    saved = h.reg_query(e2e.SETTINGS_KEY + "\\Windows\\AppWindowRect")
    values = next(iter(saved.values())) if saved else {}
    rect = tuple(int(values.get(n, ("", "-1"))[1], 0) for n in ("Left", "Top", "Right", "Bottom"))
    check(rect == (window.left, window.top, window.right, window.bottom),
          f"the window's rectangle written is {rect}, the window stood at {window}")


SCENARIOS = {
    "ExitWhilePlayingFullHd": exit_while_playing_full_hd,
}
