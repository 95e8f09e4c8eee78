#!/usr/bin/env python3
"""End-to-end scenarios of the player program: python3 scenarios.py BUILD_DIR SCENARIO.

Each scenario starts the real program under Wine on the run's X display (a display of its own
when none is set), drives it through the driver program and checks windows, the registry, files
and screenshots (build/screenshots/e2e_<scenario>_*.png). Exit code 0 when it passed."""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
import scenarios_damage  # noqa: E402
import scenarios_exit  # noqa: E402
import scenarios_frames  # noqa: E402
import scenarios_keyboard  # noqa: E402
import scenarios_modal  # noqa: E402
import scenarios_playback  # noqa: E402
import scenarios_playlists  # noqa: E402
import scenarios_subtitles  # noqa: E402
import scenarios_view  # noqa: E402

SCENARIOS = {}
for module in (scenarios_playback, scenarios_playlists, scenarios_damage, scenarios_subtitles, scenarios_frames,
               scenarios_view, scenarios_keyboard, scenarios_modal, scenarios_exit):
    SCENARIOS.update(module.SCENARIOS)


def lane_display(folder):
    """The display of a lane that is up (tools/e2e-lane), or None."""
    try:
        with open(os.path.join(folder, "display")) as display, open(os.path.join(folder, "server.pid")) as server:
            name, pid = display.read().strip(), int(server.read())
        os.kill(pid, 0)
    except (TypeError, OSError, ValueError):
        return None
    return name or None


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        print(f"usage: {sys.argv[0]} BUILD_DIR {'|'.join(SCENARIOS)}", file=sys.stderr)
        return 2
    lane = os.environ.get("KYV_E2E_PREFIX")
    display = lane_display(os.environ.get("KYV_E2E_LANE"))
    if lane and display and not os.environ.get("KYV_E2E_DISPLAY"):
        # A lane that tools/e2e-lane keeps up for the run's scenarios, which take it in turn: its
        # display and its prefix's Wine programs are there already, and stay for the next one.
        os.environ.update(DISPLAY=display, KYV_WINEPREFIX=lane, KYV_E2E_DISPLAY="lane")
    elif not os.environ.get("KYV_E2E_DISPLAY") and (lane or not os.environ.get("DISPLAY")):
        # Run alone, or beside the other tests of a run (KYV_E2E_PREFIX, a Wine prefix of the
        # scenarios' own, which they take in turn): a display of its own for this scenario, so no
        # other test's window takes the focus from the keys it types, and the prefix's Wine server
        # stopped before the display goes (as tools/test does for its run). In their own prefix the
        # scenarios' settings never meet those of the window tests.
        prefix = lane or os.path.join(sys.argv[1], "wineprefix")
        env = dict(os.environ, KYV_WINEPREFIX=prefix, KYV_E2E_DISPLAY="own")
        code = subprocess.call(["xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", sys.executable, *sys.argv],
                               env=env)
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
        # The server is waited for: the next scenario takes the prefix as soon as this one ends, and
        # a program started while the old server is still going down fails without a word.
        subprocess.call(["bash", "-c", '. "$0/tools/wine-env"; "$KYV_WINESERVER" -k; "$KYV_WINESERVER" -w', source],
                        env=dict(os.environ, KYV_WINEPREFIX=prefix),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return code
    build, name = sys.argv[1], sys.argv[2]
    # A test that runs out of time is ended with SIGTERM: the programs it started end with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended from outside"))
    h = e2e.Harness(build, name)
    started = time.monotonic()
    try:
        SCENARIOS[name](h)
    except Exception:
        try:
            h.screenshot("failure")
        except Exception:  # noqa: BLE001 - the failure itself is what is reported
            pass
        # What each program said last: the failure's own account, when the run had its traces
        # (KYV_E2E_TRACE).
        for n, player in enumerate(h.players, 1):
            try:
                print(f"--- the end of player {n}'s output ---\n" + "\n".join(player.tail()))
            except Exception:  # noqa: BLE001
                pass
        raise
    finally:
        h.finish()
    print(f"{name}: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
