"""The harness of the end-to-end scenarios: the real player program under Wine on the run's X
display, in the build's Wine prefix, driven by our driver program (kyv_e2e_driver.exe) in the same
prefix. Results are read from window state, the registry, files written and screenshots.

Every scenario starts from a prefix without the product key and with Wine's crash debugger off,
and ends with every program it started closed (killed when one outlives its limit)."""

import ctypes
import ctypes.util
import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile
import time

import xscreen

PRODUCT_KEY = r"Software\ZUNK\VELOMA Zuzidiv Udizev\1.1"
SETTINGS_KEY = PRODUCT_KEY + r"\Settings"
# Wine starts the debugger named under this key after an unhandled exception; with the value
# missing it starts winedbg, so the value is set to an empty string. Wine reads the machine's key
# (which a new prefix fills with winedbg); the user's is set too.
AEDEBUG_KEY = r"Software\Microsoft\Windows NT\CurrentVersion\AeDebug"
# The scenarios' displays have no window manager: Wine is told to manage its windows itself, or
# it waits up to 2 s for a manager at every hidden or destroyed window (tools/common.sh says the
# same for the test run's display; tools/run on a person's desktop takes the value away again).
X11_KEY = r"Software\Wine\X11 Driver"
MAIN_CLASS = "ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV"
TITLE = "VELOMA WQN 3.1 Video Player"
PLAYER_CLASS = "zunk_veloma_zuzidiv_udizev_child"
MAGNIFIER_CLASS = "zunk_veloma_magnifier_window"
DIALOG_CLASS = "#32770"

# Limits of waits that only guard a failing program; a passing scenario never reaches them.
START_LIMIT_MS = 60000
WAIT_LIMIT_MS = 30000
EXIT_LIMIT_S = 60


class ScenarioFailure(AssertionError):
    pass


def run_wine_program(wine_run, args, timeout):
    """Runs a program under Wine to its end: (exit code, output, error output). The outputs go
    through files, not pipes: a Wine program can start the prefix's lasting helpers (the desktop
    process), which inherit its output handles and would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([wine_run, *args], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                              timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")


def check(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def windows_path(path):
    """Wine sees the build machine's root as drive Z:."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


class Rect:
    def __init__(self, text):
        self.left, self.top, self.right, self.bottom = (int(v) for v in text.split(","))

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def __eq__(self, other):
        return (self.left, self.top, self.right, self.bottom) == (other.left, other.top, other.right, other.bottom)

    def __repr__(self):
        return f"Rect({self.left},{self.top},{self.right},{self.bottom})"


def unescaped(text):
    """The driver writes backslashes doubled and line breaks as \\n and \\r."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class DriverResult:
    """The driver's name=value lines: the first value of a name by item access, all by .all()."""

    def __init__(self, text):
        self.lines = []
        for line in text.splitlines():
            name, sep, value = line.partition("=")
            if sep:
                self.lines.append((name, value if name == "child" else unescaped(value)))

    def __getitem__(self, name):
        for n, v in self.lines:
            if n == name:
                return v
        raise KeyError(name)

    def get(self, name, default=None):
        try:
            return self[name]
        except KeyError:
            return default

    def all(self, name):
        return [v for n, v in self.lines if n == name]

    def rect(self, name):
        return Rect(self[name])


class Driver:
    """The driver program kept running for the whole scenario ("serve"): one Wine process answers
    every step, where a process for each step would pay a Wine start (a second and more on a busy
    machine) dozens of times a scenario. Its standard error, with what wine-run says when it ends
    badly, goes to a file of the scenario's folder."""

    def __init__(self, wine_run, exe, err_path):
        self.err_path = err_path
        self.err = open(err_path, "ab")
        self.process = subprocess.Popen([wine_run, exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.err, start_new_session=True)
        self.pending = b""

    def running(self):
        return self.process.poll() is None

    def ask(self, args, timeout):
        """The command's output lines and its exit code (0, 1 or 2) with the error line, or
        (None, lines, what became of the driver) when it ended before it answered."""
        lines = []
        try:
            self.process.stdin.write(("\t".join(args) + "\n").encode("utf-8"))
            self.process.stdin.flush()
        except OSError:
            return None, lines, self.ended()
        deadline = time.monotonic() + timeout
        descriptor = self.process.stdout.fileno()
        while True:
            while b"\n" in self.pending:
                raw, self.pending = self.pending.split(b"\n", 1)
                line = raw.decode("utf-8", "replace").rstrip("\r")
                if line.startswith("done="):
                    error = next((u[6:] for u in lines if u.startswith("error=")), "")
                    return int(line[5:]), lines, unescaped(error)
                lines.append(line)
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.close()
                return None, lines, f"no answer within {timeout} s"
            if select.select([descriptor], [], [], remaining)[0]:
                chunk = os.read(descriptor, 65536)
                if not chunk:
                    return None, lines, self.ended()
                self.pending += chunk

    def ended(self):
        """What the driver left when it ended without being asked to: its exit code and words."""
        try:
            code = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = "none (still running)"
        self.close()
        words = pathlib.Path(self.err_path).read_bytes().decode("utf-8", "replace").strip()
        return f"the driver ended with exit code {code}; its standard error: {words[-2000:] or '(nothing)'}"

    def close(self):
        if self.running():
            try:
                self.process.stdin.close()
                self.process.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.err.close()


class Child:
    def __init__(self, text):
        hwnd, cls, ident, visible, rect, label = text.split("|", 5)
        self.hwnd, self.cls, self.id = hwnd, cls, int(ident)
        self.visible = visible == "1"
        self.rect = Rect(rect)
        self.text = unescaped(label)

    def __repr__(self):
        return f"Child({self.cls}, {self.id}, {self.text!r})"


class Image:
    """A region of a screenshot as 8-bit RGB, read through ImageMagick, or of the screen itself
    (from_screen)."""

    def __init__(self, png, x, y, width, height):
        self.width, self.height = width, height
        self.data = subprocess.run(
            ["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
            check=True, capture_output=True).stdout
        check(len(self.data) == width * height * 3, f"screenshot region {width}x{height}+{x}+{y} not read")

    @classmethod
    def from_screen(cls, screen, rect):
        """The rectangle of the X display as it is now: a millisecond's read where a screenshot
        file costs a program's start and a second on a busy machine."""
        pixels = screen.grab(rect.left, rect.top, rect.width, rect.height)
        check(pixels is not None and (pixels.width, pixels.height) == (rect.width, rect.height),
              f"the screen's region {rect} not read")
        image = cls.__new__(cls)
        image.width, image.height, image.data = pixels.width, pixels.height, pixels.data
        return image

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def distinct_colours(self):
        return len({self.data[i:i + 3] for i in range(0, len(self.data), 3)})

    def mean_difference(self, other):
        check(len(self.data) == len(other.data), "regions of different sizes")
        return sum(abs(a - b) for a, b in zip(self.data, other.data)) / max(1, len(self.data))


class XModifier:
    """A modifier key held on the X display itself (XTest), beside the driver's SendInput press.
    Wine brings its key state in line with the display's when its windows take the focus or the
    mouse (a click's capture does): a modifier pressed only through SendInput can be released under
    the click that needs it. Without libXtst only the driver's press is made."""

    SHIFT_L = 0xFFE1

    def __init__(self, harness, hwnd, keysym=SHIFT_L, key="shift"):
        self.harness, self.hwnd, self.key = harness, hwnd, key
        self.display = self.x11 = self.xtst = None
        self.keycode = 0
        names = ctypes.util.find_library("X11"), ctypes.util.find_library("Xtst")
        if all(names):
            self.x11, self.xtst = ctypes.CDLL(names[0]), ctypes.CDLL(names[1])
            self.x11.XOpenDisplay.restype = ctypes.c_void_p
            self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            self.x11.XFlush.argtypes = [ctypes.c_void_p]
            self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
            self.display = self.x11.XOpenDisplay(None)
            if self.display:
                self.keycode = self.x11.XKeysymToKeycode(self.display, keysym)

    def _x(self, down):
        if self.display and self.keycode:
            self.xtst.XTestFakeKeyEvent(self.display, self.keycode, 1 if down else 0, 0)
            self.x11.XFlush(self.display)

    def __enter__(self):
        self._x(True)
        self.harness.driver("key-down", self.hwnd, self.key)
        return self

    def __exit__(self, *_):
        self.harness.driver("key-up", self.hwnd, self.key)
        self._x(False)
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


class Player:
    """One run of the player program; its output (the program writes progress lines to standard
    output and error) goes to a file."""

    def __init__(self, harness, program, args, log, environment=None):
        self.harness = harness
        self.log_path = log
        self.log = open(log, "wb")
        env = dict(os.environ)
        env.update(environment or {})
        env["KYV_E2E_RECORD"] = windows_path(harness.record_path)
        if os.environ.get("KYV_E2E_TRACE"):
            # The program's own trace lines (OutputDebugString) into its output, for a scenario
            # that fails only now and then.
            env["WINEDEBUG"] = "-all,+pid,err+all,warn+seh"
        self.started = time.monotonic()
        self.process = subprocess.Popen([harness.wine_run, str(program), *args], stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                        cwd=harness.work, start_new_session=True)
        harness.say(f"started {pathlib.Path(program).name} {' '.join(args)} (output: {log})")
        self.main = None

    def output(self):
        self.log.flush()
        return pathlib.Path(self.log_path).read_bytes().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def wait_main_window(self, title="*"):
        result = self.harness.driver("wait", MAIN_CLASS, title, str(START_LIMIT_MS))
        self.main = result["hwnd"]
        return result

    def wait_exit(self, limit=EXIT_LIMIT_S):
        try:
            code = self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.kill()
            raise ScenarioFailure(f"the player did not end within {limit} s")
        self.harness.say(f"the player ended with exit code {code}")
        return code

    def close(self):
        """Closes the main window as a person would and waits for the program's end."""
        if self.running() and self.main:
            self.harness.driver("post", self.main, "0x0010", "0", "0", check_result=False)  # WM_CLOSE
        return self.wait_exit()

    def kill(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)  # the wrapper's group: the player itself
            self.process.wait()

    def tail(self, lines=80):
        """The last lines of its output, without Wine's second copy of each trace line."""
        text = [line for line in self.output().splitlines() if ":dispatch_exception " not in line]
        return text[-lines:]

    def finish(self):
        self.kill()
        self.log.close()


class Harness:
    def __init__(self, build, name):
        self.build = pathlib.Path(build).resolve()
        self.name = name
        # The scenarios' own prefix when they run beside the other tests (scenarios.py), else the
        # build's.
        if os.environ.get("KYV_E2E_PREFIX"):
            self.prefix = pathlib.Path(os.environ["KYV_E2E_PREFIX"])
            self.wine_run = str(pathlib.Path(__file__).resolve().parents[3] / "tools" / "wine-run")
            if not (self.prefix / ".kyv-ready").exists():
                # The first scenario makes the prefix (wine-run does, once): minutes on a busy
                # machine, which no wait of a scenario is meant to cover.
                run_wine_program(self.wine_run, ["reg", "query", "HKCU\\Software\\Wine"], 900)
        else:
            self.prefix = self.build / "wineprefix"
            self.wine_run = str(self.build / "wine-run")
        self.player_exe = str(self.build / "app" / "VelomaPlayer.exe")
        self.driver_exe = str(self.build / "tests" / "app" / "kyv_e2e_driver.exe")
        self.recorder_exe = self.build / "tests" / "app" / "kyv_e2e_recorder.exe"
        self.samplegen_exe = str(self.build / "devkit" / "samplegen" / "kyv_samplegen.exe")
        self.shared = self.build / "tests" / "app" / "e2e"
        self.work = self.shared / name
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        self.screenshots = self.build / "screenshots"
        self.screenshots.mkdir(exist_ok=True)
        for old in self.screenshots.glob(f"e2e_{name}_*.png"):
            old.unlink()
        self.record_path = self.work / "recorder.txt"
        self.players = []
        self.shots = 0
        self.started = time.monotonic()
        self.steps = 0
        self.helper = None
        self.screen = None
        if os.environ.get("KYV_E2E_DISPLAY") == "lane":
            self.end_left_programs()

    # The driver and Wine's own tools.

    def say(self, text):
        """One line of the scenario's log, with the seconds since it began: when a scenario fails
        or runs out of time, its output shows the steps it took and how long each took."""
        print(f"{time.monotonic() - self.started:7.1f} s  {text}", flush=True)

    def driver(self, *args, check_result=True, timeout=120):
        if self.helper is None or not self.helper.running():
            self.helper = Driver(self.wine_run, self.driver_exe, self.work / "driver.err")
        self.steps += 1
        began = time.monotonic()
        code, lines, error = self.helper.ask(args, timeout)
        self.say(f"driver {' '.join(args)}: {'ended' if code is None else code}"
                 f"{': ' + error if error else ''} ({time.monotonic() - began:.2f} s)")
        if code is None:
            # The driver is gone: the window it was asked about is looked at by a new one.
            about = self.window_now(args[1]) if len(args) > 1 and args[1].startswith("0x") else ""
            raise ScenarioFailure(f"driver {' '.join(args)}: {error}{about}")
        if check_result and code != 0:
            raise ScenarioFailure(f"driver {' '.join(args)}: exit {code}: {error}")
        result = DriverResult("\n".join(lines))
        result.returncode = code
        return result

    def window_now(self, hwnd):
        """What a new driver finds of the window, for the report of one that ended."""
        self.helper = Driver(self.wine_run, self.driver_exe, self.work / "driver.err")
        code, lines, error = self.helper.ask(["info", hwnd], 120)
        if code == 0:
            found = DriverResult("\n".join(lines))
            return (f"; window {hwnd} exists: class {found.get('class')!r}, title {found.get('title')!r}, "
                    f"visible {found.get('visible')}")
        return f"; window {hwnd}: {error}"

    def reg_query(self, key, recursive=False):
        """`wine reg query` of a key of the current user: {subkey path: {name: (type, data)}}."""
        args = ["reg", "query", "HKCU\\" + key] + (["/s"] if recursive else [])
        code, out, _ = run_wine_program(self.wine_run, args, 120)
        if code != 0:
            return None
        keys = {}
        current = None
        for raw in out.splitlines():
            line = raw.rstrip("\r\n")
            if line.startswith("HKEY_"):
                current = line.split("\\", 1)[1] if "\\" in line else ""
                keys.setdefault(current, {})
            elif line.startswith("    ") and current is not None:
                parts = line.strip().split(None, 2)
                if len(parts) >= 2 and parts[1].startswith("REG_"):
                    keys[current][parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return keys

    def reset_prefix(self, settings=()):
        """The product key deleted, the crash debugger off, Wine managing its windows, then the
        given settings as (sub-key, name, value) under the product's settings key: ints as DWORD,
        texts as strings."""
        args = ["reset-key", PRODUCT_KEY, "+", "set-string", AEDEBUG_KEY, "Debugger", "", "+",
                "set-string", "HKLM\\" + AEDEBUG_KEY, "Debugger", "", "+",
                "set-string", X11_KEY, "Managed", "N"]
        for sub, name, value in settings:
            key = SETTINGS_KEY + ("\\" + sub if sub else "")
            kind = "set-dword" if isinstance(value, int) else "set-string"
            args += ["+", kind, key, name, str(value)]
        self.driver(*args)

    # Programs and files.

    def start_player(self, *args, environment=None):
        return self.start_player_program(self.player_exe, *args, environment=environment)

    def start_player_program(self, program, *args, environment=None):
        """The player program (or a copy of it) with the arguments on its command line and the
        environment's variables given (a dict) beside the scenario's own."""
        player = Player(self, program, list(args), self.work / f"player{len(self.players) + 1}.log", environment)
        self.players.append(player)
        return player

    def sample(self, name="sample.mkv", *options):
        """A sample video of the generator (options as kyv_samplegen takes them), written once per
        build into the shared folder of the scenarios, again when the generator is newer."""
        self.shared.mkdir(parents=True, exist_ok=True)
        path = self.shared / name
        if not path.exists() or path.stat().st_mtime < os.path.getmtime(self.samplegen_exe):
            # A name of this process's own: the scenarios of two lanes may write it at once.
            temporary = self.shared / f"writing-{os.getpid()}-{name}"
            code, _, err = run_wine_program(self.wine_run, [self.samplegen_exe, *options, windows_path(temporary)],
                                            240)
            check(code == 0 and temporary.exists(), f"the sample generator failed: {err}")
            os.replace(temporary, path)
        return path

    def processes(self, name):
        """The processes of the scenario's prefix whose command line holds the name (pids)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if name not in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().decode("utf-8", "replace"):
                    continue
                environment = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if f"WINEPREFIX={self.prefix}".encode() in environment:
                found.append(int(pid))
        return found

    def end_left_programs(self):
        """On a lane (tools/e2e-lane) the programs a scenario starts end with it; one that was
        stopped from outside may have left some, which would answer for this scenario's windows."""
        for name in (pathlib.Path(self.player_exe).name, self.recorder_exe.name):
            for pid in self.processes(name):
                self.say(f"ended {name} (process {pid}), left by the lane's last scenario")
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass

    def recorder_calls(self):
        """The recorder's calls: lists of the arguments after the program's name."""
        if not self.record_path.exists():
            return []
        calls, current = [], None
        for line in self.record_path.read_text(encoding="utf-8").splitlines():
            if line == "call":
                current = []
            elif line.startswith("arg=") and current is not None:
                current.append(line[4:])
            elif line == "end" and current is not None:
                calls.append(current)
                current = None
        return calls

    def screenshot(self, label):
        """The whole display as a PNG in the build's screenshot folder."""
        self.shots += 1
        path = self.screenshots / f"e2e_{self.name}_{label}.png"
        subprocess.run(["import", "-window", "root", str(path)], check=True, capture_output=True, timeout=60)
        self.say(f"screenshot {path.name}")
        return path

    def region(self, png, rect):
        return Image(png, rect.left, rect.top, rect.width, rect.height)

    def display(self):
        """The X display itself (one connection for the scenario): its pixels, its input focus and
        keys pressed through its server."""
        if self.screen is None:
            self.screen = xscreen.Display()
        return self.screen

    def look(self, rect):
        """The rectangle of the display as it is now (no file); screenshot() keeps a picture."""
        return Image.from_screen(self.display(), rect)

    # Waiting for what the player shows.

    def wait_until(self, what, condition, limit_s=WAIT_LIMIT_MS / 1000):
        """Polls a host-side condition (a file written, a process ended) until it holds."""
        deadline = time.monotonic() + limit_s
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise ScenarioFailure(f"timed out waiting for {what}")
            time.sleep(0.1)  # spaces the polls; nothing is timed by it

    def box(self, title, limit_ms=WAIT_LIMIT_MS):
        """A dialog box of that title: its handle, its children and its owner."""
        found = self.driver("wait", DIALOG_CLASS, title, str(limit_ms))
        hwnd = found["hwnd"]
        children = [Child(c) for c in self.driver("children", hwnd).all("child")]
        info = self.driver("info", hwnd)
        return hwnd, children, info

    def finish(self):
        for player in self.players:
            player.finish()
        if self.helper is not None:
            self.helper.close()
        if self.screen is not None:
            self.screen.close()


def statics(children):
    return [c.text for c in children if c.cls.lower() == "static" and c.text]


def buttons(children):
    return {c.text.replace("&", ""): c.id for c in children if c.cls.lower() == "button"}
