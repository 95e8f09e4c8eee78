"""Scenarios of playing the sample: opening it from the command line, single steps and seeks,
the magnifier, a crash, the preferences kept at exit, tools/run."""

import os
import pathlib
import re
import subprocess
import time

import e2e
from e2e import check
from pictures import Counter, halved, picture_rect, player_child, read_counter, wait_picture
from steps import caption_for, open_sample, pause, press_keys, step

# The magnifier window's own command: 200%.
MAGNIFIER_200 = 102


def play_sample(h):
    """The sample opened from the command line plays: caption, progress line, moving pictures."""
    sample, player = open_sample(h)
    info = h.driver("info", player.main)
    check(info["title"] == caption_for(sample), f"caption {info['title']!r}")
    check(info["menu"] == "1", "the main window has no menu")
    h.wait_until("the line 'GUI window opened.'", lambda: "GUI window opened." in player.output())
    child = player_child(h, player.main)
    check((child.rect.width, child.rect.height) == (640, 360), f"player size {child.rect}")
    rect = picture_rect(child)
    first = wait_picture(h, "first", rect, lambda image: image.distinct_colours() > 50, "showed the pattern")
    wait_picture(h, "later", rect, lambda image: image.mean_difference(first) > 1.0, "changed")
    check(player.close() == 0, "exit code after closing")


def step_and_seek(h):
    """Right and Left step one frame, each key pressed and released once right after the pause,
    Home, End and the digits seek: the frame counter of the picture follows. A repeated frame shows
    the picture of the frame before it, counter and all, so the clip has none: each frame's counter
    is its own number."""
    sample, player = open_sample(h, sample=h.sample("distinct.mkv", "--kinds", "PNF"))
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    pause(h, player, child)
    paused = counter.resting("paused")
    # A step beyond the last frame or before the first is refused, also in a looping clip.
    forward = min(paused + 1, 89)
    step(h, player, "right", counter, "step", forward)
    check(counter.resting("step") == forward, "the picture went on after a single step")
    back = max(forward - 1, 0)
    step(h, player, "left", counter, "back", back)
    check(counter.resting("back") == back, "the picture went on after a step back")
    # Seeks: End to 9/10 of the clip, Home to its start, a digit N to (N-1)/9 of it (of the 89 frame
    # steps from the first frame to the last, rounded).
    for key, expected in (("end", 80), ("home", 0), ("5", 40)):
        press_keys(h, player.main, key)
        counter.wait(key, expected, f"showed frame {expected} after {key}")
        check(counter.resting(key) == expected, f"the player went on after {key} while paused")
    check(player.close() == 0, "exit code after closing")


def magnifier(h):
    """A Shift-click on the picture opens the magnifier on that point; at 200% with cubic sampling
    it shows the picture's corner enlarged twice: the frame counter reads at double cell size."""
    sample, player = open_sample(h)
    child = player_child(h, player.main)
    counter = Counter(h, child, 640, 360)
    pause(h, player, child)  # a still picture for the comparison
    frame = counter.resting("paused")
    h.driver("mouse-move", child.hwnd, str(7 * counter.unit), str(4 * counter.unit))  # the counter's middle
    with e2e.XModifier(h, player.main):
        h.driver("click")
        window = h.driver("wait", e2e.MAGNIFIER_CLASS, "Magnifier*", str(e2e.WAIT_LIMIT_MS))["hwnd"]
    h.driver("command", window, str(MAGNIFIER_200))
    h.driver("wait-title", window, "Magnifier 200% (cubic)", str(e2e.WAIT_LIMIT_MS))
    # Beside the main window, so that neither covers the other in the screenshot.
    main_rect = h.driver("info", player.main).rect("window")
    h.driver("move", window, str(main_rect.right + 10), "0", "400", "400")
    client = h.driver("info", window).rect("client")
    # The region shown is kept inside the frame: near the top left corner it starts at the corner.
    deadline = time.monotonic() + 30
    while True:
        png = h.screenshot("magnified")
        shown = h.region(png, client)
        if read_counter(shown, 0, 0, 2 * counter.unit) == frame:
            break
        check(time.monotonic() < deadline, f"the magnifier never showed frame {frame} enlarged (see {png})")
    w, hgt = client.width // 2, client.height // 2
    corner = h.region(png, e2e.Rect(f"{child.rect.left},{child.rect.top},{child.rect.left + w},{child.rect.top + hgt}"))
    not_enlarged = h.region(png, e2e.Rect(f"{child.rect.left},{child.rect.top},"
                                          f"{child.rect.left + 2 * w},{child.rect.top + 2 * hgt}"))
    difference = halved(shown).mean_difference(corner)
    check(difference < 4.0, f"the halved magnifier picture differs from the player's corner by {difference:.1f}")
    check(halved(shown).mean_difference(halved(not_enlarged)) > 2 * difference,
          "the magnifier shows the picture at its own size")
    check(player.close() == 0, "exit code after closing")


def crash_log(h):
    """A thread started at an address without code: the crash log gains the first-chance entry
    with "executing" and the unhandled entry, and the program ends."""
    sample, player = open_sample(h)
    temp = h.driver("temp-path")["temp"]
    log = unix_path(h, temp + "veloma_crash_diag.log")
    before = log.read_bytes() if log.exists() else b""
    h.screenshot("before")
    h.driver("crash-thread", player.main)
    code = player.wait_exit()
    check(code != 0, "the program ended with exit code 0 after the crash")
    text = log.read_bytes()[len(before):].decode("utf-8", "replace")
    vectored = text.find("VECTORED (first-chance) EXCEPTION")
    unhandled = text.find("UNHANDLED EXCEPTION")
    check(vectored >= 0, f"no first-chance entry in {text!r}")
    check(unhandled > vectored, f"no unhandled entry after the first-chance one in {text!r}")
    check("executing" in text[vectored:unhandled], f"the first-chance entry names no execute access: {text!r}")
    (h.work / "crash_entries.txt").write_text(text)
    check(not crash_debuggers(h), "Wine started its crash debugger")


def crash_debuggers(h):
    """Wine's crash debuggers running in the scenario's prefix (pids)."""
    return h.processes("winedbg")


def unix_path(h, windows):
    code, out, err = e2e.run_wine_program(h.wine_run, ["winepath", "-u", windows], 60)
    check(code == 0, f"winepath: {err}")
    return pathlib.Path(out.strip())


def split_arguments(text, start):
    """The arguments of the macro call whose opening parenthesis ends just before start."""
    args, depth, begin = [], 0, start
    for at in range(start, len(text)):
        c = text[at]
        if c in "([":
            depth += 1
        elif c in ")]" and depth > 0:
            depth -= 1
        elif c == ")" or (c == "," and depth == 0):
            args.append(" ".join(text[begin:at].replace("\\\n", " ").split()))
            begin = at + 1
            if c == ")":
                return args
    return args


def wide_literal(argument):
    """The text of a C wide string literal, without the leading backslash of a sub-key."""
    return argument[2:-1].replace("\\\\", "\\").lstrip("\\")


def stored_settings():
    """Every persistent preference, (sub-key, name), a value or (colours, rectangles, the
    statistics manager's list) a sub-key, read from the preferences' rows."""
    source = pathlib.Path(__file__).resolve().parents[3]
    text = (source / "app" / "prefs" / "PreferenceRows.h").read_text()
    settings = []
    for call in re.finditer(r"\b(?:EDITED|STORED)\(", text):
        args = split_arguments(text, call.end())
        # The notes and the macros' own definitions name their parameters, not a registry place.
        if len(args) >= 6 and args[4].startswith('L"') and args[5].startswith('L"'):
            settings.append((wide_literal(args[4]), wide_literal(args[5])))
    for call in re.finditer(r'\bSTATISTICS_LIST\((L"[^"]*")\)', text):
        settings.append((wide_literal(call.group(1)), "ItemConfigs"))
    return settings


SETTINGS = stored_settings()


def missing_settings(h):
    """The preferences of the table that the registry does not hold (`wine reg query`)."""
    keys = h.reg_query(e2e.SETTINGS_KEY, recursive=True)
    check(keys is not None, "the settings key is missing")
    lower = {k.lower(): v for k, v in keys.items()}
    missing = []
    for sub, name in SETTINGS:
        path = (e2e.SETTINGS_KEY + ("\\" + sub if sub else "")).lower()
        if name not in lower.get(path, {}) and (path + "\\" + name.lower()) not in lower:
            missing.append(f"{sub}\\{name}")
    return missing


def exit_keeps_settings(h):
    """Closing the program writes every preference; the next start takes them."""
    # A reading of the rows that went wrong would check little: rows of the first and last lists,
    # a place and the statistics manager's list are among them.
    for setting in (("", "KeepWindowSize"), ("Streams\\LocalNarration", "Enabled"), ("Windows", "AppWindowRect"),
                    ("Statistics", "ItemConfigs")):
        check(setting in SETTINGS, f"the preferences read from their rows lack {setting}")
    sample, player = open_sample(h)
    h.screenshot("first_run")
    check(player.close() == 0, "exit code after closing")
    missing = missing_settings(h)
    check(not missing, f"preferences not written: {missing}")
    # The next start takes a changed window rectangle and a changed font size from the registry.
    rect = e2e.SETTINGS_KEY + "\\Windows\\AppWindowRect"
    h.driver("set-dword", rect, "Left", "40", "+", "set-dword", rect, "Top", "30", "+",
             "set-dword", rect, "Right", "760", "+", "set-dword", rect, "Bottom", "590")
    h.driver("set-dword", e2e.SETTINGS_KEY + "\\Statistics", "FontSize", "24")
    player = h.start_player()
    player.wait_main_window(e2e.TITLE)
    window = h.driver("info", player.main).rect("window")
    check(window == e2e.Rect("40,30,760,590"), f"the restarted window is at {window}")
    h.screenshot("second_run")
    check(player.close() == 0, "exit code after closing")
    after = h.reg_query(e2e.SETTINGS_KEY + "\\Statistics")
    font = next(iter(after.values())).get("FontSize")
    check(font is not None and int(font[1], 0) == 24, f"the font size written back is {font}")


def tools_run(h):
    """tools/run without a file opens the sample that tools/sample writes; with a file (here a
    relative one), that file."""
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    env = dict(os.environ, KYV_BUILD_DIR=str(h.build))
    clip = h.work / "clip.mkv"
    clip.write_bytes(h.sample().read_bytes())
    cases = [("no_file", [], h.build / "samples" / "sample.mkv"), ("file", ["clip.mkv"], clip)]
    steps = ("First run", "Installing", "Enabling", "Building", "Configuring", "Preparing", "Writing")
    try:
        tools_run_cases(h, source, env, cases, steps)
    finally:
        # tools/run on a display takes the prefix's "Managed" value away, for a person's desktop and
        # its window manager; the tests after this one share the run's display, which has none.
        h.driver("set-string", e2e.X11_KEY, "Managed", "N")


def tools_run_cases(h, source, env, cases, steps):
    for label, args, expected in cases:
        h.reset_prefix()
        # After tools/test's build nothing is left to set up: only a sample that is missing or older
        # than the generator is written.
        generator = h.build / "devkit" / "samplegen" / "kyv_samplegen.exe"
        stale = not expected.exists() or expected.stat().st_mtime < generator.stat().st_mtime
        allowed = ("Writing the sample video",) if stale else ()
        log = open(h.work / f"run_{label}.log", "wb")
        run = subprocess.Popen([os.path.join(source, "tools", "run"), *args], cwd=h.work, env=env, stdout=log,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            # The limit covers a build that tools/run finds to do (none after tools/test's build).
            main = h.driver("wait", e2e.MAIN_CLASS, caption_for(expected), "200000", timeout=230)["hwnd"]
            h.screenshot(label)
            check(expected.exists(), f"{expected} was not written")
            h.driver("post", main, "0x0010", "0", "0")  # WM_CLOSE
            check(run.wait(timeout=e2e.EXIT_LIMIT_S) == 0, f"tools/run {label}: exit code")
        finally:
            if run.poll() is None:
                os.killpg(run.pid, 9)  # the script's own group: the build steps and the player
                run.wait()
            log.close()
        said = [line for line in (h.work / f"run_{label}.log").read_text(errors="replace").splitlines()
                if line.startswith(steps) and not line.startswith(allowed)]
        check(not said, f"tools/run {label} said set-up steps although all was set up: {said}")




SCENARIOS = {
    "PlaySample": play_sample,
    "StepAndSeek": step_and_seek,
    "Magnifier": magnifier,
    "CrashLog": crash_log,
    "ExitKeepsSettings": exit_keeps_settings,
    "ToolsRun": tools_run,
}
