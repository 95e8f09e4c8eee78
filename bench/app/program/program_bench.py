#!/usr/bin/env python3
"""The real player program timed as a person meets it, on the X display of the run (tools/bench
gives one of 1920x1200) and in the build's Wine prefix:

- launch to window: from starting the program under Wine to its main window shown and painted,
  beside Wine's own notepad started the same way;
- the open command: the program started with the default preferences (the product key deleted:
  the frame cache it sizes for this machine's memory, its own decoding threads), Ctrl+O, the path of
  a 1920x1088 60 fps sample put into the open dialog's field, Enter; from Enter to the sample's first
  frame on screen and to the start of motion (the frame counter drawn into the sample's picture
  shows another frame); beside it, in the same run, the playback benchmark's own first frame of the
  same sample opened with the program's defaults (player_bench's BM_Playback1088p60OpeningDefaults,
  told the sample's path by KYV_BENCH_1088P60_FILE), and the ratio of the two, which is to stay within
  FIRST_FRAME_RATIO_LIMIT (past it the row says MISS and the exit code is 1); and the steps of the
  program's opening from the file chosen to its first frame drawn (its trace, "open" lines);
- the command line: from starting the program with the sample's path to its window, the first
  frame and motion;
- the processor time of a program at rest, over 30 s: the sample paused with Space after motion
  ("paused: CPU"), and no file open ("no file: CPU"), each once the program has settled (the paused
  cache filled): the program's process and the prefix's Wine server together, in percent of one
  core; and the same beside tool windows shown by their commands, kept on top as by default (paused
  with the playlist shown, "paused, playlist: CPU"; no file with the playlist and the statistics
  manager, "no file, two tool windows: CPU"), which should cost no more than none.

- the exit during a reading: Alt+F4 pressed as soon as the window shows, while the program still
  reads what its command line named; from the key to the program's end, which is to stay within
  EXIT_LIMIT_S (past it the row says MISS and the exit code is 1). Four readings: the sample with a
  subtitle file and a narration file of about 45 MB each beside it ("exit during side files"); a
  playlist of PLAYLIST_ROWS rows (the sample, then files that are not there) with a narration file
  of about 45 MB beside it ("exit during playlist reading": the key lands among the rows); a
  playlist of the sample alone with such a narration ("exit during playlist narration": the key
  lands in the narration's reading); and a Matroska file of MATROSKA_COPIES copies of a clip of key
  frames only, joined by mkvmerge with a cue for every frame (about 230 MB, half a million cues,
  read as it opens: "exit during Matroska opening"). Their fixtures are made once a run, in the
  run's work folder. A playlist's run whose first entry's first frame was drawn before the key (its
  reading had ended) is missing, not timed.
- the exit after the open dialog: the sample opened from the command line, Ctrl+O, the open dialog
  closed with Escape, and Alt+F4 pressed as soon as the dialog is hidden; from the key to
  the program's end, within EXIT_LIMIT_S as the others ("exit after the open dialog"). The dialog
  leaves the shell's parts in the process (its COM objects, its threads), and its closing may hold
  the program's thread; either would show here. (Where Wine manages its windows, its default, on
  a display with no window manager, the dialog's hiding waits 2 s for a manager's word that never
  comes; every run here has Wine manage none, as the tests do, and a window manager answers at
  once.)
- beside every exit, the program's own part of it, from its trace (KYV_STARTUP_TRACE): from its
  first exit step (the quit it was asked, or the exit chosen) to its last, and the rest of the
  exit outside those steps: the key's way to the program, a wait of its thread before it took the
  quit, the process's end after its last step and wine-run's last look at its output (every
  0.1 s).

Beside them stands what memory written for the first time costs on this machine (a block of 64 MiB
mapped and written page by page, less a second writing of it; the median of three), so that figures
of two machines can be compared.

Every time is read from the screen: top-level windows by their X title, pictures by the frame
counter of the generator's test pattern (tests/app/e2e/pictures.py). The keys go through the X
server (XTest) as a keyboard's do. Each measurement is taken RUNS times (five unless --runs says);
the median and the range are printed with the machine's load, and every figure is written as JSON
(--json FILE).

    python3 program_bench.py BUILD_DIR [--runs N] [--json FILE]
                             [--only window,open,command-line,cpu,exit] [--program EXE]
"""

import argparse
import json
import mmap
import os
import pathlib
import re
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parents[2] / "tests" / "app" / "e2e"))
import e2e  # noqa: E402
import pictures  # noqa: E402
import xscreen  # noqa: E402
from steps import caption_for  # noqa: E402

FRAME = (1920, 1088)
RATE = 60
# Two seconds, looped; a key frame every 8 frames, as the playback benchmark's clip.
SAMPLE_OPTIONS = ("--size", f"{FRAME[0]}x{FRAME[1]}", "--rate", str(RATE), "--frames", "120",
                  "--key-interval", "8")
NOTEPAD_TITLE = "Untitled - Notepad"
OPEN_TITLE = "Open Media File for Playing"
# A line of the program's start-up trace: since the process began, the step's own time, its name.
TRACE_LINE = re.compile(r"start-up +([0-9.]+) ms +\+ +([0-9.]+) ms +(.+)$")
# A line of its trace of an opening, of the same form.
OPEN_LINE = re.compile(r"open +([0-9.]+) ms +\+ +([0-9.]+) ms +(.+)$")
OPEN_FIRST_STEP = "file chosen"  # its own time is the dialog's, from the last line before it
OPEN_TOTAL = "file chosen to first frame drawn"
# The program's first frame after the open command, at most this many times the playback
# benchmark's first frame of the same run.
FIRST_FRAME_RATIO_LIMIT = 3.0
BENCH_FIRST_FRAME = "BM_Playback1088p60OpeningDefaults"
FIRST_FRAME_RATIO = "open command: first frame / benchmark's"
BENCH_FIRST_FRAME_NAME = "benchmark: first frame"

# A close during a reading of any size ends the program within this.
EXIT_LIMIT_S = 1.0
EXIT_DURING_SIDE_FILES = "exit during side files"
# Entries of each side file beside the sample of the exit: about 45 MB of cues, each file.
SIDE_FILE_ENTRIES = 625000
EXIT_DURING_PLAYLIST = "exit during playlist reading"
# Rows of the playlist of the exit: under the bound of entries an open looks at (100,000), each
# but the first naming a file of its own that is not there (looked for once each).
PLAYLIST_ROWS = 99000
EXIT_DURING_NARRATION = "exit during playlist narration"
EXIT_DURING_MATROSKA = "exit during Matroska opening"
# The clip of the Matroska opening: 10,000 key frames of 16x16 (about 4 MB), joined this many times.
MATROSKA_CLIP = ("--size", "16x16", "--frames", "10000", "--key-interval", "1")
MATROSKA_COPIES = 50
EXIT_AFTER_OPEN_DIALOG = "exit after the open dialog"
EXITS = (EXIT_DURING_SIDE_FILES, EXIT_DURING_PLAYLIST, EXIT_DURING_NARRATION, EXIT_DURING_MATROSKA,
         EXIT_AFTER_OPEN_DIALOG)
# A line of the program's trace of its end, of the same form as the start's.
EXIT_LINE = re.compile(r"exit +([0-9.]+) ms +\+ +([0-9.]+) ms +(.+)$")
EXIT_LAST_STEP = "program end"

# Limits that only end a failing run; a figure that reaches one is reported as missing.
LIMIT_S = 120.0
POLL_S = 0.002  # between two looks at the screen; each look itself takes about a millisecond
CPU_SECONDS = 30.0  # the measurement of a program at rest
# A program has settled when over SETTLE_WINDOW_S it used less than SETTLE_PERCENT of a core, or at
# the latest after SETTLE_LIMIT_S (the measurement then tells what it kept doing).
SETTLE_WINDOW_S = 2.0
SETTLE_PERCENT = 3.0
SETTLE_LIMIT_S = 90.0
FRESH_BLOCK = 64 << 20
PAGE = 4096


# Tool windows by their command (the main window's menu ids) and their title.
PLAYLIST = (32928, "Playlist")
STATISTICS_MANAGER = (32949, "Statistics Manager")


class Missing(Exception):
    pass


def painted(display, geometry):
    """The window's caption and menu are drawn: its top rows hold more than a background."""
    top = display.grab(geometry.x, geometry.y, geometry.width, min(geometry.height, 48))
    return top is not None and top.distinct_colours(step=5) >= 3


def wait_window(display, accept, start, before, limit=LIMIT_S):
    """Seconds from start to the first look that finds a new (not among before), viewable, painted
    window whose title satisfies accept; (seconds, window, geometry)."""
    while True:
        window, geometry = display.find(lambda w, t: w not in before and accept(t))
        now = time.monotonic()
        if window is not None and painted(display, geometry):
            return now - start, window, geometry
        if now - start > limit:
            raise Missing("no window")
        time.sleep(POLL_S)


class PictureClock:
    """Reads the frame counter of the sample's picture near the main window's client origin: the
    player sits there once the main window is fitted to it. The client origin's offset inside the
    X window (frame, caption, menu) is measured once by the harness's driver.

    The picture may stand a little off the client origin: a picture a little larger than the
    screen's room is shown centred and scrolled (a 1920-pixel picture in a window as wide as the
    screen), and a window a little larger than its picture shows it with a margin. The counter is
    found where it stands within two counter units of the origin: its dark box, then in the box its
    first digit, whose top row and left column always hold a lit cell."""

    REACH = 2  # counter units the picture may stand off the client origin, each way
    LIT = re.compile(rb"[\xc9-\xff]")  # a byte of a digit's white cell

    def __init__(self, display, window, offset):
        self.display, self.window, self.offset = display, window, offset
        self.unit = pictures.counter_unit(*FRAME)
        self.dark = re.compile(rb"(?:[\x00-\x40]{3}){%d,}" % (10 * self.unit))  # a run of the box

    def read(self):
        g = self.display.geometry(self.window)
        if g is None:
            return None
        u, reach = self.unit, self.REACH * self.unit
        width, height = 16 * u + reach, 9 * u + reach
        region = self.display.grab(g.x + self.offset[0], g.y + self.offset[1], width, height)
        if region is None or region.width < width or region.height < height:
            return None
        origin = self.counter_origin(region)
        return None if origin is None else pictures.read_counter(region, *origin, u)

    def counter_origin(self, region):
        """The picture's origin in the region, told by the counter's box and its first digit; None
        when no box is there."""
        u, row_bytes = self.unit, 3 * region.width
        # The box, at least 10 units wide where it is seen (15, less a scroll of up to two).
        dark, lit = self.dark, self.LIT
        box = None
        for y in range(self.REACH * u + 1):
            found = dark.search(region.data, y * row_bytes, (y + 1) * row_bytes)
            if found:
                box = y, (found.start() - y * row_bytes + 2) // 3
                break
        if box is None:
            return None
        box_top, box_left = box
        # Within the box only: its first 13 units across and 7 down, whatever the scrolling.
        lines = [region.data[y * row_bytes + 3 * box_left:y * row_bytes + 3 * (box_left + 13 * u)]
                 for y in range(box_top, min(region.height, box_top + 7 * u))]
        top = next((y for y, line in enumerate(lines) if lit.search(line)), None)
        if top is None:
            return None
        left = min(m.start() // 3 for m in (lit.search(line) for line in lines[top:top + 5 * u]) if m)
        return box_left + left - 2 * u, box_top + top - 2 * u

    def first_frame_and_motion(self, start):
        """Seconds from start to the first frame read and to the first other frame read."""
        first = first_at = None
        while True:
            value = self.read()
            now = time.monotonic()
            if value is not None:
                if first is None:
                    first, first_at = value, now - start
                elif value != first:
                    return first_at, now - start
            if now - start > LIMIT_S:
                raise Missing("no frame" if first is None else f"no motion from frame {first}")
            time.sleep(POLL_S)


def fresh_memory_cost():
    """Milliseconds a MiB written for the first time costs, less a second writing of it: the median
    of three blocks of FRESH_BLOCK bytes, each mapped anew; with the first and second writing's
    milliseconds of the block."""
    firsts, agains = [], []
    for _ in range(3):
        block = mmap.mmap(-1, FRESH_BLOCK)
        times = []
        for value in (1, 2):
            began = time.perf_counter()
            for at in range(0, FRESH_BLOCK, PAGE):
                block[at] = value
            times.append(time.perf_counter() - began)
        block.close()
        firsts.append(times[0] * 1000.0)
        agains.append(times[1] * 1000.0)
    first, again = statistics.median(firsts), statistics.median(agains)
    mb = FRESH_BLOCK / 1048576
    return {"ms_per_mb": max(0.0, first - again) / mb, "first_ms": first, "again_ms": again, "mb": mb}


def cpu_seconds(pids):
    """The processor seconds (user and system) the processes have used so far."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0.0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / tick  # utime and stime
    return total


class Bench:
    def __init__(self, build, runs, program=None):
        self.h = e2e.Harness(build, "bench_program")
        self.build = pathlib.Path(build)
        self.program = str(pathlib.Path(program).resolve()) if program else self.h.player_exe
        self.runs = runs
        self.display = xscreen.Display()
        self.sample = self.h.sample("bench1088p60.mkv", *SAMPLE_OPTIONS)
        self.client_offset = None
        self.results = {}
        self.trace = {}  # the start-up trace's steps in order of first appearance: seconds per run
        self.open_trace = {}  # the same of the open command's opening, from the file chosen on
        self.exit_trace = {}  # each exit's name: [(seconds of the exit, seconds of the program's own)]
        self.notes = []
        os.environ["KYV_STARTUP_TRACE"] = "1"  # the players inherit it

    def record(self, name, value):
        self.results.setdefault(name, []).append(value)

    def close_player(self, player):
        """Closes the program as a person would (killed when it does not end)."""
        if player.main is None and player.running():
            player.main = self.h.driver("wait", e2e.MAIN_CLASS, "*", "1000", check_result=False).get("hwnd")
        try:
            player.close()
        except e2e.ScenarioFailure:
            pass
        player.finish()

    # Launch to window.

    def notepad_window(self):
        before = self.display.windows()
        start = time.monotonic()
        process = subprocess.Popen([self.h.wine_run, "notepad"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, cwd=self.h.work,
                                   start_new_session=True)
        try:
            seconds, _, _ = wait_window(self.display, lambda t: t == NOTEPAD_TITLE, start, before)
            return seconds
        finally:
            found = self.h.driver("wait", "*", NOTEPAD_TITLE, "1000", check_result=False)
            if found.returncode == 0:
                self.h.driver("post", found["hwnd"], "0x0010", "0", "0", check_result=False)  # WM_CLOSE
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, 9)
                process.wait()

    def player_window(self):
        self.h.reset_prefix()
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program)
        try:
            seconds, _, _ = wait_window(self.display, lambda t: t == e2e.TITLE, start, before)
            return seconds
        finally:
            self.close_player(player)
            self.keep_trace(pathlib.Path(player.log_path).read_text(encoding="utf-8", errors="replace"))

    def keep_trace(self, output):
        """The program's start-up trace (KYV_STARTUP_TRACE): each step's milliseconds by name."""
        steps = {}
        for line in output.splitlines():
            match = TRACE_LINE.match(line.strip())
            if match:
                name = match.group(3)
                steps[name] = steps.get(name, 0.0) + float(match.group(2))
        for name, ms in steps.items():
            self.trace.setdefault(name, []).append(ms / 1000.0)

    def keep_open_trace(self, output):
        """The program's trace of the opening: each step's seconds by name, after the file was chosen,
        and from the file chosen to the first frame drawn."""
        steps, chosen, drawn = {}, None, None
        for line in output.splitlines():
            match = OPEN_LINE.match(line.strip())
            if not match:
                continue
            name, end = match.group(3), float(match.group(1))
            if name == OPEN_FIRST_STEP:
                chosen = end
            elif chosen is not None and drawn is None:
                steps[name] = steps.get(name, 0.0) + float(match.group(2))
                if name == "first frame drawn":
                    drawn = end
        if chosen is not None and drawn is not None:
            steps[OPEN_TOTAL] = drawn - chosen
        for name, ms in steps.items():
            self.open_trace.setdefault(name, []).append(ms / 1000.0)

    def bench_first_frame(self):
        """The playback benchmark's own first frame (seconds, the mean of its openings) of the sample
        the open command opens, opened with the program's defaults, on this display and prefix."""
        exe = self.build / "bench" / "player" / "player_bench.exe"
        if not exe.exists():
            raise Missing(f"no {exe}")
        # The program's own sample: the two first frames are first frames of one file.
        environment = dict(os.environ, KYV_BENCH_1088P60_FILE=e2e.windows_path(self.sample))
        done = subprocess.run([self.h.wine_run, str(exe), f"--benchmark_filter={BENCH_FIRST_FRAME}",
                               "--benchmark_format=json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, cwd=self.h.work, timeout=600, check=False,
                              env=environment)
        text = done.stdout.decode("utf-8", "replace")
        try:
            rows = json.loads(text[text.index("{"):])["benchmarks"]
        except (ValueError, KeyError) as failure:
            raise Missing(f"{BENCH_FIRST_FRAME} gave no figures ({failure})")
        row = rows[0] if rows else {}
        if row.get("error_occurred") or "first_frame_ms" not in row:
            raise Missing(f"{BENCH_FIRST_FRAME}: {row.get('error_message', 'no first frame')}")
        return row["first_frame_ms"] / 1000.0

    # Opening the sample.

    def measure_client_offset(self, player, window, geometry):
        info = self.h.driver("info", player.main)
        client = info.rect("client")
        self.client_offset = (client.left - geometry.x, client.top - geometry.y)

    def check_picture_place(self, player):
        """The measurement reads the picture within two counter units of the client origin; a frame
        counter read elsewhere would not be the player's. Says so when the player sat elsewhere."""
        try:
            child = pictures.player_child(self.h, player.main)
            client = self.h.driver("info", player.main).rect("client")
        except e2e.ScenarioFailure as failure:
            self.notes.append(f"the player's place not read: {failure}")
            return
        reach = PictureClock.REACH * pictures.counter_unit(*FRAME)
        if not all(abs(c - p) <= reach for p, c in ((child.rect.left, client.left), (child.rect.top, client.top))):
            self.notes.append(f"the player sat at {child.rect}, the client area at {client}")

    def open_command(self):
        self.h.reset_prefix()
        before = self.display.windows()
        player = self.h.start_player_program(self.program)
        try:
            _, window, geometry = wait_window(self.display, lambda t: t == e2e.TITLE, time.monotonic(), before)
            player.wait_main_window(e2e.TITLE)
            self.measure_client_offset(player, window, geometry)
            # The pointer over the window: the display has no window manager, and keys go to the
            # window under the pointer.
            self.display.move_pointer(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            self.display.press("Control_L", "o")
            dialog = self.h.driver("wait", e2e.DIALOG_CLASS, OPEN_TITLE, str(e2e.WAIT_LIMIT_MS))["hwnd"]
            fields = [e2e.Child(c) for c in self.h.driver("children", dialog).all("child")]
            field = next(c.hwnd for c in fields if c.cls == "Edit")
            # The path is put into the field, not typed: what is timed starts at Enter, and keys
            # typed into the dialog went astray now and then (the field stopped answering while
            # the typing went on, and the sample opened without an Enter).
            self.h.driver("focus", field)
            path = e2e.windows_path(self.sample)
            self.h.driver("set-text", field, "0", path)
            held = self.h.driver("get-text", field, "0")["text"]
            if held != path:
                raise Missing(f"the open dialog's field holds {held!r}, not the path")
            clock = PictureClock(self.display, window, self.client_offset)
            start = time.monotonic()
            self.display.press("Return")
            first, motion = clock.first_frame_and_motion(start)
            self.check_picture_place(player)
            return first, motion
        finally:
            self.close_player(player)
            self.keep_open_trace(pathlib.Path(player.log_path).read_text(encoding="utf-8", errors="replace"))

    def command_line(self):
        if self.client_offset is None:
            raise Missing("no client offset: the open command was not measured")
        self.h.reset_prefix()
        caption = caption_for(self.sample)
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program, e2e.windows_path(self.sample))
        try:
            shown, window, _ = wait_window(self.display, lambda t: t.startswith(e2e.TITLE), start, before)
            first, motion = PictureClock(self.display, window, self.client_offset).first_frame_and_motion(start)
            player.wait_main_window(caption)
            self.check_picture_place(player)
            return shown, first, motion
        finally:
            self.close_player(player)

    # A close during a reading.

    def side_files_clip(self):
        """The sample in a folder of its own with a subtitle file and a narration file of
        SIDE_FILE_ENTRIES cues each beside it, written once a run; cues two seconds apart, each
        lasting one, as many as a day holds."""
        folder = self.h.work / "side_files"
        clip = folder / "clip.mkv"
        if clip.exists():
            return clip
        folder.mkdir(parents=True, exist_ok=True)
        text = side_file_text(SIDE_FILE_ENTRIES)
        for name in ("clip.srt", "clip.narration"):
            (folder / name).write_bytes(text)
        clip.write_bytes(pathlib.Path(self.sample).read_bytes())
        return clip

    def playlist_reading(self, name, rows):
        """A playlist name.playlist in a folder of its own, the sample its first entry and the other
        rows (rows in all) files that are not there, with a narration file of SIDE_FILE_ENTRIES cues
        beside it; written once a run."""
        folder = self.h.work / "playlist_reading"
        playlist = folder / f"{name}.playlist"
        if playlist.exists():
            return playlist
        folder.mkdir(parents=True, exist_ok=True)
        clip = folder / "clip.mkv"
        if not clip.exists():
            clip.write_bytes(pathlib.Path(self.sample).read_bytes())
        (folder / f"{name}.narration").write_bytes(side_file_text(SIDE_FILE_ENTRIES))
        # The product's playlist file: UTF-16 with a byte-order mark, CR LF lines.
        lines = ["Playlist 0.3", "", "Name\tReference\tEnabled\tStart\tEnd",
                 "clip\tclip.mkv\tY\t0:00:00:00.000\tTIL_END"]
        lines += [f"gone {i}\tgone{i}.mkv\tY\t0:00:00:00.000\tTIL_END" for i in range(1, rows)]
        temporary = folder / "writing.playlist"
        temporary.write_bytes("\r\n".join(lines + [""]).encode("utf-16"))
        os.replace(temporary, playlist)
        return playlist

    def matroska_opening(self):
        """MATROSKA_COPIES copies of a clip of key frames joined by mkvmerge with a cue for every
        frame; written once a run."""
        folder = self.h.work / "matroska_opening"
        joined = folder / "joined.mkv"
        if joined.exists():
            return joined
        folder.mkdir(parents=True, exist_ok=True)
        clip = self.h.sample("keys16.mkv", *MATROSKA_CLIP)
        args = [str(clip)]
        for _ in range(MATROSKA_COPIES - 1):
            args += ["+", str(clip)]
        temporary = folder / "writing.mkv"
        done = subprocess.run(["mkvmerge", "-q", "-o", str(temporary), "--cues", "0:all", *args],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              timeout=600, check=False)
        # mkvmerge's 1 is a warning: the file is written.
        if done.returncode not in (0, 1) or not temporary.exists():
            raise Missing(f"mkvmerge did not join the clip: {done.stdout.decode('utf-8', 'replace')[-300:]}")
        os.replace(temporary, joined)
        return joined

    def exit_during(self, name, path, reading=False):
        """Seconds from Alt+F4, pressed as the window shows, to the program's end, with path on its
        command line. reading: path is a playlist, and a run whose first entry's first frame was
        drawn before the key (the reading had ended) times no reading and is missing."""
        self.h.reset_prefix()
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program, e2e.windows_path(path))
        try:
            _, _, geometry = wait_window(self.display, lambda t: t.startswith(e2e.TITLE), start, before)
            self.display.move_pointer(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            pressed, seconds = self.alt_f4_to_end(player)
        finally:
            self.close_player(player)
        if reading:
            # The trace counts from the process's start, a little after start: a frame it puts
            # before the key was drawn before it.
            output = pathlib.Path(player.log_path).read_text(encoding="utf-8", errors="replace")
            for line in output.splitlines():
                match = OPEN_LINE.match(line.strip())
                if not match or match.group(3) != "first frame drawn":
                    continue
                if float(match.group(1)) / 1000.0 < pressed - start:
                    raise Missing("the reading had ended before Alt+F4: nothing of it was timed")
        return self.keep_exit(name, seconds, player)

    def alt_f4_to_end(self, player):
        """Presses Alt+F4 (into the window under the pointer) and waits for the program's end: the
        key's time and the seconds from it to the end."""
        pressed = time.monotonic()
        self.display.press("Alt_L", "F4")
        while player.running():
            if time.monotonic() - pressed > LIMIT_S:
                raise Missing("the program did not end after Alt+F4")
            time.sleep(POLL_S)
        return pressed, time.monotonic() - pressed

    def program_own_exit(self, player):
        """Seconds of the program's own end in its trace: from its first exit step to its last (the
        line of each says when its step ended, since the process began); None without both."""
        output = pathlib.Path(player.log_path).read_text(encoding="utf-8", errors="replace")
        first = last = None
        for line in output.splitlines():
            match = EXIT_LINE.match(line.strip())
            if not match:
                continue
            end = float(match.group(1))
            if first is None:
                first = end
            if match.group(3) == EXIT_LAST_STEP:
                last = end
        return None if first is None or last is None else (last - first) / 1000.0

    def exit_after_open_dialog(self):
        """Seconds from Alt+F4 to the program's end, the key pressed as soon as the open dialog,
        shown with Ctrl+O over the sample opened from the command line and closed with Escape, is
        hidden."""
        self.h.reset_prefix()
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program, e2e.windows_path(self.sample))
        try:
            _, _, geometry = wait_window(self.display, lambda t: t.startswith(e2e.TITLE), start, before)
            # The sample's opening over (its caption shown), so that Ctrl+O finds no reading.
            player.wait_main_window(caption_for(self.sample))
            # The pointer over the window: keys go to the window under it (no window manager), and
            # the dialog shows centred over its owner.
            self.display.move_pointer(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            self.display.press("Control_L", "o")
            dialog = self.h.driver("wait", e2e.DIALOG_CLASS, OPEN_TITLE, str(e2e.WAIT_LIMIT_MS))["hwnd"]
            self.display.press("Escape")
            # Gone as the program's windows say, not as the X screen does: the dialog's X window may
            # stay mapped a while after (Wine waits for a window manager's word when it manages
            # its windows), and a wait of the program's thread there belongs in the figure.
            self.h.driver("wait-gone", dialog, str(e2e.WAIT_LIMIT_MS))
            _, seconds = self.alt_f4_to_end(player)
        finally:
            self.close_player(player)
        return self.keep_exit(EXIT_AFTER_OPEN_DIALOG, seconds, player)

    def keep_exit(self, name, seconds, player):
        """Keeps the exit's seconds beside the program's own part of it (its trace); the seconds."""
        self.exit_trace.setdefault(name, []).append((seconds, self.program_own_exit(player)))
        return seconds

    def exit_during_side_files(self):
        return self.exit_during(EXIT_DURING_SIDE_FILES, self.side_files_clip())

    def exit_during_playlist(self):
        return self.exit_during(EXIT_DURING_PLAYLIST, self.playlist_reading("many", PLAYLIST_ROWS),
                                reading=True)

    def exit_during_narration(self):
        return self.exit_during(EXIT_DURING_NARRATION, self.playlist_reading("one", 1), reading=True)

    def exit_during_matroska(self):
        return self.exit_during(EXIT_DURING_MATROSKA, self.matroska_opening())

    # A program at rest.

    def rest_processes(self):
        """The program's processes and the prefix's Wine server."""
        return (self.h.processes(pathlib.Path(self.program).name), self.h.processes("wineserver"))

    def percent_of_core(self, seconds):
        """The program's and the Wine server's processor time over the next seconds, in percent of
        one core: (both, program, server)."""
        program, server = self.rest_processes()
        before = (cpu_seconds(program), cpu_seconds(server))
        began = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - began
        used = (cpu_seconds(program) - before[0], cpu_seconds(server) - before[1])
        return tuple(100.0 * u / wall for u in (used[0] + used[1], used[0], used[1]))

    def settled_cpu(self, what):
        """The measurement of a program at rest, once it has settled."""
        began = time.monotonic()
        while time.monotonic() - began < SETTLE_LIMIT_S:
            if self.percent_of_core(SETTLE_WINDOW_S)[0] < SETTLE_PERCENT:
                break
        else:
            self.notes.append(f"{what}: still above {SETTLE_PERCENT}% of a core after {SETTLE_LIMIT_S:.0f} s")
        both, program, server = self.percent_of_core(CPU_SECONDS)
        self.record(f"{what}: program", program)
        self.record(f"{what}: Wine server", server)
        return both

    def show_tools(self, player, tools):
        """Shows each tool window by its command to the main window, and waits for it."""
        if not tools:
            return
        if player.main is None:
            player.wait_main_window()
        for ident, title in tools:
            self.h.driver("command", player.main, str(ident))
            self.h.driver("wait", "*", title, str(e2e.WAIT_LIMIT_MS))

    def cpu_paused(self, what="paused", tools=()):
        """The sample playing, paused with Space, then at rest, beside the tool windows shown."""
        if self.client_offset is None:
            raise Missing("no client offset: the open command was not measured")
        self.h.reset_prefix()
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program, e2e.windows_path(self.sample))
        try:
            _, window, geometry = wait_window(self.display, lambda t: t.startswith(e2e.TITLE), start, before)
            clock = PictureClock(self.display, window, self.client_offset)
            clock.first_frame_and_motion(start)
            self.display.move_pointer(geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            self.display.press("space")
            # Paused: the frame counter stands still.
            shown, since = clock.read(), time.monotonic()
            while time.monotonic() - since < 1.0:
                now = clock.read()
                if now != shown:
                    shown, since = now, time.monotonic()
                if time.monotonic() - start > LIMIT_S:
                    raise Missing("the sample did not pause")
                time.sleep(0.05)
            self.show_tools(player, tools)
            return self.settled_cpu(what)
        finally:
            self.close_player(player)

    def cpu_no_file(self, what="no file", tools=()):
        """The program started without a file, then at rest, beside the tool windows shown."""
        self.h.reset_prefix()
        before = self.display.windows()
        start = time.monotonic()
        player = self.h.start_player_program(self.program)
        try:
            wait_window(self.display, lambda t: t == e2e.TITLE, start, before)
            self.show_tools(player, tools)
            return self.settled_cpu(what)
        finally:
            self.close_player(player)

    def run(self, parts):
        load_before = os.getloadavg()
        self.fresh = fresh_memory_cost()
        # Once untimed: Wine's desktop process starts with the first window of the prefix.
        self.notepad_window()
        self.player_window()
        self.trace.clear()
        if "window" in parts:
            for _ in range(self.runs):
                self.measure("notepad: launch to window", self.notepad_window)
                self.measure("player: launch to window", self.player_window)
        if "open" in parts or "command-line" in parts:
            for _ in range(self.runs):
                self.measure(("open command: first frame", "open command: motion"), self.open_command)
        if "open" in parts:
            self.measure(BENCH_FIRST_FRAME_NAME, self.bench_first_frame)
        if "command-line" in parts:
            for _ in range(self.runs):
                self.measure(("command line: window", "command line: first frame", "command line: motion"),
                             self.command_line)
        if "cpu" in parts:
            if self.client_offset is None:
                self.measure(("open command: first frame", "open command: motion"), self.open_command)
            self.measure("paused: CPU", self.cpu_paused)
            self.measure("paused, playlist: CPU", lambda: self.cpu_paused("paused, playlist", (PLAYLIST,)))
            self.measure("no file: CPU", self.cpu_no_file)
            self.measure("no file, two tool windows: CPU",
                         lambda: self.cpu_no_file("no file, two tool windows", (PLAYLIST, STATISTICS_MANAGER)))
        if "exit" in parts:
            for _ in range(self.runs):
                self.measure(EXIT_DURING_SIDE_FILES, self.exit_during_side_files)
                self.measure(EXIT_DURING_PLAYLIST, self.exit_during_playlist)
                self.measure(EXIT_DURING_NARRATION, self.exit_during_narration)
                self.measure(EXIT_DURING_MATROSKA, self.exit_during_matroska)
                self.measure(EXIT_AFTER_OPEN_DIALOG, self.exit_after_open_dialog)
        return load_before, os.getloadavg()

    def measure(self, names, step):
        names = (names,) if isinstance(names, str) else names
        try:
            values = step()
            values = values if isinstance(values, tuple) else (values,)
        except (Missing, e2e.ScenarioFailure) as missing:
            shot = self.h.screenshot(f"missing{len(self.notes) + 1}")
            self.notes.append(f"{names[0]}: {missing} (screen: {shot})")
            values = (None,) * len(names)
        for name, value in zip(names, values):
            self.record(name, value)


def side_file_text(entries):
    """An SRT text of entries cues two seconds apart, each lasting one, as many as a day holds
    (closer when more would reach past a day); ASCII bytes."""
    spacing = min(2000, (24 * 3600 * 1000 - 1) // entries)

    def stamp(ms):
        return f"{ms // 3600000:02}:{ms // 60000 % 60:02}:{ms // 1000 % 60:02},{ms % 1000:03}"

    return "".join(f"{i + 1}\r\n{stamp(spacing * i)} --> {stamp(spacing * i + spacing // 2)}\r\n"
                   f"entry {i + 1} of the side file\r\n\r\n" for i in range(entries)).encode("ascii")


def summary(values):
    got = sorted(v for v in values if v is not None)
    if not got:
        return None
    return {"median": statistics.median(got), "min": got[0], "max": got[-1], "runs": len(got),
            "missing": len(values) - len(got)}


def exit_own_parts(exit_trace):
    """Each exit's name: (summary of the program's own part, summary of the rest of the exit), over
    the runs whose trace named both ends (None, None when no run's did)."""
    parts = {}
    for name, runs in exit_trace.items():
        known = [(total, own) for total, own in runs if own is not None]
        if not known:
            parts[name] = (None, None)
            continue
        parts[name] = (summary([own for _, own in known]), summary([total - own for total, own in known]))
    return parts


def first_frame_ratio(rows):
    """The median first frame after the open command over the benchmark's first frame of the run."""
    program = rows.get("open command: first frame", {}).get("summary")
    own = rows.get(BENCH_FIRST_FRAME_NAME, {}).get("summary")
    if program is None or own is None or own["median"] <= 0:
        return None
    return program["median"] / own["median"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--json")
    parser.add_argument("--program", help="another build of the player program to time (default: the build's)")
    parser.add_argument("--only", default="window,open,command-line,cpu,exit",
                        help="the parts to take, of window, open, command-line, cpu and exit (command-line "
                             "and cpu need the open command's measure of the window's frame, so they take "
                             "open too)")
    args = parser.parse_args()
    parts = set(args.only.split(","))
    if not parts or not parts <= {"window", "open", "command-line", "cpu", "exit"}:
        parser.error(f"--only: {args.only!r}")
    bench = Bench(args.build, args.runs, args.program)
    try:
        load_before, load_after = bench.run(parts)
    finally:
        bench.h.finish()
        bench.display.close()
    print(f"{bench.program} on the display (seconds; median and range of {args.runs}; "
          f"load {load_before[0]:.1f} before, {load_after[0]:.1f} after, {os.cpu_count()} processors)")
    fresh = bench.fresh
    print(f"  fresh memory: {fresh['ms_per_mb']:.2f} ms per MiB written for the first time "
          f"({fresh['mb']:.0f} MiB: {fresh['first_ms']:.0f} ms, again {fresh['again_ms']:.0f} ms)")
    rows = {}
    for name, values in bench.results.items():
        s = summary(values)
        rows[name] = {"values": values, "summary": s}
        unit = " % of a core" if name.endswith("CPU") or ": program" in name or "Wine server" in name else ""
        if s is None:
            print(f"  {name:32} missing")
        else:
            extra = f"  ({s['missing']} missing)" if s["missing"] else ""
            print(f"  {name:32} {s['median']:6.2f}   {s['min']:.2f} - {s['max']:.2f}{unit}{extra}")
    ratio = first_frame_ratio(rows)
    if ratio is not None:
        past = ratio > FIRST_FRAME_RATIO_LIMIT
        print(f"  {FIRST_FRAME_RATIO:32} {ratio:6.2f}   limit {FIRST_FRAME_RATIO_LIMIT:.0f}{'   MISS' if past else ''}")
        rows[FIRST_FRAME_RATIO] = {"value": ratio, "limit": FIRST_FRAME_RATIO_LIMIT, "past": past}
    exit_past = False
    for name in EXITS:
        exits = rows.get(name, {}).get("summary")
        if exits is None:
            continue
        past = exits["max"] > EXIT_LIMIT_S
        exit_past = exit_past or past
        print(f"  {name + ': longest':40} {exits['max']:6.2f}   limit {EXIT_LIMIT_S:.0f}{'   MISS' if past else ''}")
    if bench.open_trace:
        print("The program's opening steps, file chosen to first frame drawn (median and range of seconds; "
              "KYV_STARTUP_TRACE)")
        for name, values in bench.open_trace.items():
            s = summary(values)
            print(f"  {name:40} {s['median']:6.3f}   {s['min']:.3f} - {s['max']:.3f}")
    exit_parts = exit_own_parts(bench.exit_trace)
    if exit_parts:
        print("The program's own part of each exit, from its first exit step to its last, and the rest of the "
              "exit (median and range of seconds; KYV_STARTUP_TRACE)")
        for name, (own, rest) in exit_parts.items():
            if own is None:
                print(f"  {name:40} the trace named no exit steps")
                continue
            print(f"  {name + ': own':40} {own['median']:6.2f}   {own['min']:.2f} - {own['max']:.2f}")
            print(f"  {name + ': rest':40} {rest['median']:6.2f}   {rest['min']:.2f} - {rest['max']:.2f}")
    if bench.trace:
        print("The program's start-up steps, launch to window (median and range of seconds; KYV_STARTUP_TRACE)")
        for name, values in bench.trace.items():
            s = summary(values)
            print(f"  {name:40} {s['median']:6.3f}   {s['min']:.3f} - {s['max']:.3f}")
    for note in bench.notes:
        print(f"  note: {note}")
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump({"runs": args.runs, "load_before": load_before, "load_after": load_after,
                       "processors": os.cpu_count(), "fresh memory": fresh, "measurements": rows,
                       "start-up steps": bench.trace, "opening steps": bench.open_trace,
                       "exit steps": {name: {"exit and own": runs} for name, runs in bench.exit_trace.items()},
                       "notes": bench.notes},
                      out, indent=1)
    missing = any(r.get("summary", True) is None for r in rows.values())
    past = rows.get(FIRST_FRAME_RATIO, {}).get("past", False)
    return 1 if missing or past or exit_past else 0


if __name__ == "__main__":
    sys.exit(main())
