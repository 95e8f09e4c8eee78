#!/usr/bin/env python3
"""The player's statistics log read by Python's csv module: a header of statistic names, then one
row per drawn frame with as many fields as the header, whose "Frame" column follows the frames
drawn.

Usage: playback_csv_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER
"""
import csv
import json
import os
import shutil
import subprocess
import sys


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    wine_run, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    out = os.path.join(scratch, "stats.csv")
    run = subprocess.run([wine_run, tool, wine_path(scratch), wine_path(out)], capture_output=True, text=True,
                         timeout=240)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    played = json.loads(run.stdout.strip().splitlines()[-1])
    with open(out, newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    problems = []
    if len(body) != played["draws"]:
        problems.append("%d rows for %d drawn frames" % (len(body), played["draws"]))
    for i, row in enumerate(body):
        if len(row) != len(header):
            problems.append("row %d has %d fields, the header %d" % (i + 1, len(row), len(header)))
    if "Frame" not in header:
        problems.append("header lacks Frame: %r" % header)
    else:
        frame = header.index("Frame")
        shown = [int(float(r[frame].split()[0])) for r in body]
        if shown != played["frames"]:
            problems.append("Frame column %r, drawn %r" % (shown, played["frames"]))
    for p in problems:
        print(p)
    if not problems:
        print("%d rows of %d fields" % (len(body), len(header)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
