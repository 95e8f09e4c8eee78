#!/usr/bin/env python3
"""Reads the statistics log that the Windows build writes under Wine with python's csv module.

Runs the StatsCsvLogExport test case of the statistics test program with KYV_CSV_EXPORT_DIR set,
then checks the log it wrote below a folder with a non-ASCII name: every row has the header's
number of columns, the header holds the statistics' names, and every field equals the text
that the program recorded beside the log in expected.txt (hex-coded, one line per row).
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys

NAMES = [
    "Frame", "Timecode", "Frame size, KiB", 'Block "size"', "Played", "Notes", "Multi-line", "",
    "Frame type", "Dur_e", "Compression ratio", "Frame budget (smoothed over 72 frames)",
]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--tests", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    env = dict(os.environ, KYV_CSV_EXPORT_DIR="Z:" + out.replace("/", "\\"))
    run = subprocess.run([args.wine_run, args.tests, "--gtest_filter=StatsCsvLogExport.*"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if run.returncode != 0:
        print(run.stdout)
        fail("the writer exited with %d" % run.returncode)

    # The folders were made by the Windows program; on the host their names are UTF-8.
    path = os.path.join(out, "statistiques-\u00e9t\u00e9", "\u7d71\u8a08", "run", "stats.csv")
    if not os.path.isfile(path):
        fail("no log at " + path)
    with open(path, "rb") as raw:
        data = raw.read()
    if not data.endswith(b"\r\n"):
        fail("the last line does not end in CR LF")
    if any(byte >= 128 for byte in data):
        fail("the log holds bytes from 128 up")

    with open(path, newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f))
    with open(os.path.join(out, "expected.txt"), encoding="ascii") as f:
        expected = [[("" if field == "-" else bytes.fromhex(field).decode("latin-1")) for field in line.split(" ")]
                    for line in f.read().splitlines()]

    if len(rows) != 6 or len(expected) != 6:
        fail("expected a header and 5 rows, read %d rows (%d expected)" % (len(rows), len(expected)))
    for number, row in enumerate(rows):
        if len(row) != len(NAMES):
            fail("row %d has %d columns, the header %d: %r" % (number, len(row), len(NAMES), row))
    if rows[0] != NAMES:
        fail("header %r" % rows[0])
    for number, (row, wanted) in enumerate(zip(rows, expected)):
        for column, (field, text) in enumerate(zip(row, wanted)):
            if field != text:
                fail("row %d, column %r: read %r, the statistic's text is %r" % (number, NAMES[column], field, text))

    # A few texts known without the program's word for them.
    first = dict(zip(NAMES, rows[1]))
    checks = {
        "Frame": "1  ",
        "Timecode": "25:00:00.000",
        "Frame size, KiB": "1,234,567.25 KiB ",
        "Block \"size\"": "8 to 8 px ",
        "Played": "0 % ",
        "Multi-line": "first line\r\nsecond, \"line\"\nthird\r",
        "": "",
        "Frame type": "[I] P S",
        "Dur_e": "caf_, cr_me",
        "Compression ratio": "333.333  ",
        "Frame budget (smoothed over 72 frames)": "50 % ",
    }
    for name, text in checks.items():
        if first[name] != text:
            fail("first row, %r: read %r, expected %r" % (name, first[name], text))
    if rows[2][NAMES.index("Block \"size\"")] != "8 to 16 px ":
        fail("the range text of the second row: %r" % rows[2][NAMES.index("Block \"size\"")])
    notes = [row[NAMES.index("Notes")] for row in rows[1:]]
    if len(notes[0]) != 18 or len(notes[-1]) != 255 or not notes[-1].startswith('a, "quoted" part; a, '):
        fail("long texts are not cut to 255 characters: lengths %r" % [len(n) for n in notes])
    print("read %d rows of %d columns from %s" % (len(rows), len(NAMES), path))


if __name__ == "__main__":
    main()
