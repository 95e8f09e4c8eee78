#!/usr/bin/env python3
"""mkvdump --budget reads a file under the work budget a player window's opening arms, as the
table of amplifying shapes (bench/app/shapes/open_shapes_table.py) reads every shape: a crafted
file of one-frame clusters (mkv_shapes), read with the budget and without.

- The allowance is the budget's constant and 256 units a byte of the file: the budget was armed
  before the file stream opened the file, which widens it.
- The count holds every byte the stream delivered and the reader's own work (its elements and
  operations, told in steps of 4096), and the opening's count is part of it.
- The opening's seconds and heap peak are parts of the whole reading's; without --budget no
  budget figures are printed, and the frames are the same.
- --repeat-for 0 reads the file once more, bare (without the dump's printing, hashing and heap
  count), which the table times: that reading does the reader's work of the printed one, unit for
  unit, so that the table's time a unit leaves none of the reader's work out.

Usage: dump_budget_check.py WINE_RUN MKV_SHAPES_EXE MKVDUMP_EXE SCRATCH
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkv_fixtures as fx  # noqa: E402

CONSTANT = 64 << 20
PER_FILE_BYTE = 256
WATCH_STEP = 4096
CLUSTERS = 5000


def main():
    wine_run, maker, dump, scratch = sys.argv[1:5]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    path = os.path.join(scratch, "one_frame_clusters.mkv")
    subprocess.run([wine_run, maker, "one_frame_clusters", str(CLUSTERS), fx.windows_path(path)],
                   capture_output=True, check=True, timeout=120)
    size = os.path.getsize(path)
    docs = {}
    for name, options in (("budget", ["--budget"]), ("plain", []), ("bare", ["--budget", "--repeat-for", "0"])):
        result = subprocess.run([wine_run, dump, "--summary"] + options + [fx.windows_path(path)],
                                capture_output=True, check=True, timeout=120)
        docs[name] = json.loads(result.stdout)
    d = docs["budget"]
    reader_work = d["elements_read"] + d["operations"]
    checks = [
        ("no error", d["error"] is None and not d["track_errors"], (d["error"], d["track_errors"])),
        ("every frame", d["summary"] == docs["plain"]["summary"] and d["summary"][0]["frames"] == CLUSTERS,
         d["summary"]),
        ("allowance of the file", d["budget_allowed"] == CONSTANT + PER_FILE_BYTE * size,
         "%d for %d bytes" % (d["budget_allowed"], size)),
        ("the bytes and the reader's work counted", d["budget_spent"] >= size + reader_work - WATCH_STEP,
         "%d for %d bytes and %d units of the reader" % (d["budget_spent"], size, reader_work)),
        ("the opening's work a part", 0 < d["opening_work"] <= d["budget_spent"],
         "%d of %d" % (d["opening_work"], d["budget_spent"])),
        ("the opening's seconds a part", 0 <= d["opening_seconds"] <= d["seconds"],
         "%f of %f" % (d["opening_seconds"], d["seconds"])),
        ("the opening's heap a part", 0 < d["opening_heap_peak"] <= d["heap_peak"],
         "%d of %d" % (d["opening_heap_peak"], d["heap_peak"])),
        ("one bare reading of the printed one's work",
         docs["bare"]["bare_readings"] == 1 and docs["bare"]["bare_work"] == docs["bare"]["budget_spent"] and
         docs["bare"]["summary"] == d["summary"],
         "%s readings, %s units for %s" % (docs["bare"].get("bare_readings"), docs["bare"].get("bare_work"),
                                           docs["bare"].get("budget_spent"))),
        ("no bare readings unless asked", "bare_work" not in d, sorted(d)),
        ("no budget figures without --budget", not any(k in docs["plain"] for k in
                                                       ("budget_spent", "budget_allowed", "opening_work")),
         sorted(docs["plain"])),
    ]
    problems = ["%s: %s" % (what, detail) for what, ok, detail in checks if not ok]
    for p in problems:
        print("FAIL:", p)
    if not problems:
        print("agrees: %d bytes, %d of %d units (%d at the opening)" % (size, d["budget_spent"], d["budget_allowed"],
                                                                        d["opening_work"]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
