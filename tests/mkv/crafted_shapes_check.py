#!/usr/bin/env python3
"""Crafted files of every shape (tests/mkv/support/mkv_crafted_shapes.h) through mkvdump under
Wine: the heap the reading takes stays under 64 MiB plus 32 bytes for each byte of the file (and
under 700 MiB), and the file either gives its last frame or is refused with the reader's own error.

    crafted_shapes_check.py WINE_RUN MKV_SHAPES_EXE MKVDUMP_EXE SCRATCH [--counts check|issue]
                            [--only SHAPE ...] [--part K/N]

--part K/N reads the K-th of every N shapes in the tool's list (from 1), so that N checks share the
shapes and run side by side.

--counts issue reads the counts of the figures given for the reader (large files, minutes); the
table it prints (file size, heap peak, seconds, outcome) goes into the notes, and the same script
runs over an older mkvdump for the figures before a change.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkv_fixtures as fx  # noqa: E402

MIB = 1 << 20
CEILING = 700 * MIB

# The counts of the check (files of a few MB) and of the figures (the sizes the reader was
# measured at); a shape not named takes the default of its column.
CHECK = {"stripped_tracks": [10], "laced_tracks": [20000], "one_frame_clusters": [200000],
         "empty_cues": [200000], "tiny_clusters": [200000], "many_tracks": [5000], "many_encodings": [10000],
         "deep_unknown_sizes": [50000], "cues_inside_cluster": [15000], "default": [200000]}
ISSUE = {"stripped_tracks": [10, 40], "laced_tracks": [20000], "one_frame_clusters": [2000000],
         "empty_cues": [1000000], "tiny_clusters": [2000000], "many_tracks": [5000, 10000, 20000, 40000],
         "many_encodings": [10000, 20000, 40000], "deep_unknown_sizes": [200000],
         "cues_at_voids": [5000, 20000, 40000], "cues_at_tags": [5000, 20000], "cues_backwards": [5000, 20000],
         "cues_inside_cluster": [3750, 15000], "default": [1000000]}


def rule(size):
    return min(64 * MIB + 32 * size, CEILING)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wine_run")
    parser.add_argument("shapes_exe")
    parser.add_argument("mkvdump")
    parser.add_argument("scratch")
    parser.add_argument("--counts", choices=["check", "issue"], default="check")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--part", default="1/1")
    args = parser.parse_args()
    part, parts = (int(n) for n in args.part.split("/"))
    if not 1 <= part <= parts:
        parser.error("--part K/N needs 1 <= K <= N")
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    listed = subprocess.run([args.wine_run, args.shapes_exe, "list"], capture_output=True, text=True,
                            check=True).stdout.split("\n")
    shapes = [line.split() for line in listed if line.strip()]
    counts = CHECK if args.counts == "check" else ISSUE
    problems = []
    read = 0
    print("| shape | count | file bytes | heap peak | rule | seconds | outcome |")
    print("|---|---|---|---|---|---|---|")
    for index, (name, mode) in enumerate(shapes):
        if args.only and name not in args.only:
            continue
        if index % parts != part - 1:
            continue
        read += 1
        for count in counts.get(name, counts["default"]):
            path = os.path.join(args.scratch, "%s_%d.mkv" % (name, count))
            subprocess.run([args.wine_run, args.shapes_exe, name, str(count), fx.windows_path(path)],
                           capture_output=True, check=True, timeout=600)
            size = os.path.getsize(path)
            command = [args.wine_run, args.mkvdump, "--summary"]
            if mode == "interleaved":
                command.append("--interleaved")
            result = subprocess.run(command + [fx.windows_path(path)], capture_output=True, timeout=3600)
            os.remove(path)
            try:
                doc = json.loads(result.stdout)
            except ValueError:
                problems.append("%s %d: no document (exit %d): %s" % (name, count, result.returncode,
                                                                       result.stderr[-400:]))
                continue
            frames = sum(s["frames"] for s in doc["summary"])
            # Elements past the account are refused when they are read: at opening (the file's
            # error) or, among the clusters, by the pull of the track reading them.
            refused = ((doc["error"] is not None and "memory limit" in doc["error"]) or
                       any("memory limit" in e["error"] for e in doc["track_errors"]))
            track_refused = any("cannot be read" in e["error"] for e in doc["track_errors"])
            outcome = ("refused: memory limit" if refused else
                       "%d frames%s" % (frames, ", a track refused" if track_refused else ""))
            print("| %s | %d | %d | %d | %d | %.2f | %s |" % (name, count, size, doc["heap_peak"], rule(size),
                                                             doc["seconds"], outcome))
            sys.stdout.flush()
            if doc["heap_peak"] > rule(size):
                problems.append("%s %d: heap peak %d above %d" % (name, count, doc["heap_peak"], rule(size)))
            if not refused and frames == 0 and not track_refused:
                problems.append("%s %d: neither a frame nor a refusal: %s %s" % (name, count, doc["error"],
                                                                                 doc["track_errors"]))
    if read == 0:
        problems.append("no shape to read in part %d of %d" % (part, parts))
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
