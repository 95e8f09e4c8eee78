#!/usr/bin/env python3
"""app_bench's openings of amplifying shapes (open_shapes_bench.cpp), as the table of those shapes
(open_shapes_table.py) reads them: after the first reading, each opening is read again until the
repeated readings took KYV_BENCH_REPEAT_FOR seconds of processor time, and the table's processor
time a reading and ns a unit are theirs. Each repeated reading must do the first reading's work,
unit for unit (the budget's account where a budget told it, the readers' count besides), and end
the same way (opened or refused), or the table would time other work than it counts.

- KYV_BENCH_REPEAT_FOR=0: one repeated reading, of the first reading's work.
- A fifth of a second: readings (several, for all but the slowest case), each of the first
  reading's work, and together past that much processor time.

One case of each kind of opening: a DNG, the playlist named on every line, the pair of playlists,
the side files of tiny cues.

Usage: repeat_check.py WINE_RUN APP_BENCH_EXE
"""
import json
import os
import subprocess
import sys

CASES = ("BM_OpenDngAimedSubIfds/128/512/iterations:1", "BM_OpenPlaylistNamedOnEveryLine/512/iterations:1",
         "BM_OpenPlaylistPair/6000/0/iterations:1", "BM_OpenSideFileTinyCues/1024/iterations:1")
SOME = 0.2


def run(wine_run, bench, case, repeat_for):
    env = dict(os.environ, KYV_BENCH_REPEAT_FOR=str(repeat_for))
    out = subprocess.run([wine_run, bench, "--benchmark_filter=^%s$" % case, "--benchmark_format=json"],
                         capture_output=True, check=True, timeout=300, env=env).stdout
    found = json.loads(out)["benchmarks"]
    if len(found) != 1:
        raise SystemExit("FAIL: %s: %d results" % (case, len(found)))
    return found[0]


def main():
    wine_run, bench = sys.argv[1:3]
    problems = []
    several = 0
    for case in CASES:
        for repeat_for in (0, SOME):
            r = run(wine_run, bench, case, repeat_for)
            name = "%s, repeated for %s s" % (case, repeat_for)
            if r.get("error_occurred"):
                problems.append("%s: %s" % (name, r.get("error_message")))
                continue
            once = int(r["budget_spent"]) or int(r["work"])
            readings = int(r["readings"])
            checks = [
                ("the first reading did work", once > 0, once),
                ("one reading at 0 s", readings == 1 if repeat_for == 0 else readings >= 1, readings),
                ("each reading of the first one's work", int(r["repeat_work"]) == readings * once,
                 "%d units in %d readings, %d in the first" % (r["repeat_work"], readings, once)),
                ("each reading of the first one's count of the readers", int(r["repeat_counted"]) == readings * int(r["work"]),
                 "%d in %d readings, %d in the first" % (r["repeat_counted"], readings, r["work"])),
                ("each reading ends as the first", r["repeat_refused"] == r["refused"],
                 "%s against %s" % (r["repeat_refused"], r["refused"])),
                ("the readings' time", r["repeat_processor_s"] >= repeat_for and
                 abs(r["processor_s"] * readings - r["repeat_processor_s"]) < 1e-9,
                 "%f s in all, %f a reading" % (r["repeat_processor_s"], r["processor_s"])),
            ]
            problems += ["%s: %s: %s" % (name, what, detail) for what, ok, detail in checks if not ok]
            several += repeat_for > 0 and readings >= 2
            print("%s: %d readings of %d units" % (name, readings, once))
    if several < len(CASES) - 1:
        problems.append("several readings in %d cases of %d" % (several, len(CASES)))
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
