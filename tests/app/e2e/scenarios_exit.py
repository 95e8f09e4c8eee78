"""Scenarios of the program's end: File > Exit chosen by keys while a full-HD video plays."""

import time

import e2e
from e2e import check, windows_path
from pictures import Counter, player_child
from scenarios_playback import crash_debuggers, missing_settings, unix_path
from steps import caption_for, menu_keys

FULL_HD = (1920, 1080)
# A bound that only a hang (or a wait for something that never answers) passes.
EXIT_BOUND_S = 5.0


def exit_while_playing_full_hd(h):
    """A 1920x1080 video plays (in a loop: two seconds of it are enough); Alt+F and X choose
    File > Exit: the program ends with exit code 0, leaves no entry in the crash log and has written
    every preference, among them the window's rectangle of the moment. The time from the keys'
    delivery to the program's end must stay under EXIT_BOUND_S, which only a hang passes; it is
    printed and kept in the scenario's folder (exit_seconds.txt), where the goal of about a second
    is read, not asserted."""
    h.reset_prefix()
    sample = h.sample("full_hd.mkv", "--size", f"{FULL_HD[0]}x{FULL_HD[1]}", "--frames", "60")
    log = unix_path(h, h.driver("temp-path")["temp"] + "veloma_crash_diag.log")
    crash_log_before = log.read_bytes() if log.exists() else b""
    # The program's trace of its start and end: a slow exit names the step that waited.
    player = h.start_player(windows_path(sample), environment={"KYV_STARTUP_TRACE": "1"})
    player.wait_main_window(caption_for(sample))
    # The window, cut to the screen, takes its scroll bars after it shows and the picture then
    # goes to their middle: each look reads the counter where the player is at the time.
    counter = Counter(h, player_child(h, player.main), *FULL_HD, main=player.main)
    first = counter.wait("playing", lambda value: True, "showed a frame number")
    counter.wait("playing", lambda value: value != first, f"moved on from frame {first}")
    window = h.driver("info", player.main).rect("window")
    menu_keys(h, player.main, "alt+f", "x")
    # From the moment the driver has delivered the keys: its own start under Wine is not the
    # program's exit.
    delivered = time.monotonic()
    code = player.wait_exit()
    seconds = time.monotonic() - delivered
    print(f"exit: {seconds:.2f} s from the keys' delivery to the program's end")
    exit_steps = [line for line in player.output().splitlines() if line.startswith("exit ")]
    # The trace counts from the process's creation, a little after the start here.
    print(f"the keys were delivered {(delivered - player.started) * 1000:.0f} ms after the program's start")
    print("\n".join(["the program's steps of its end:"] + exit_steps))
    (h.work / "exit_seconds.txt").write_text(f"{seconds:.3f}\n")
    check(seconds < EXIT_BOUND_S, f"the program took {seconds:.2f} s to end, more than {EXIT_BOUND_S} s")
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
