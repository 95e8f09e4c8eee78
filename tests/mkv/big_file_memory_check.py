#!/usr/bin/env python3
"""Reading never holds the whole file: mkvdump demuxes generated files of 64 and 320 MiB (a
video, an audio and a subtitle track, written by mkv_big_file through the library's writer)
under Wine, per track over the plain file stream and interleaved over the read-ahead stream, and
the heap's peak stays below the read-ahead buffer, the frame buffers and a constant, the same for
both sizes; every frame is delivered.

Usage: big_file_memory_check.py WINE_RUN MKV_BIG_FILE_EXE MKVDUMP_EXE SCRATCH_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkv_fixtures as fx  # noqa: E402

READ_AHEAD = 5 << 20  # the read-ahead stream's default buffer
# A track's buffer holds at most 200 frames; pulling one track fills the others' (video frames
# of 48 KiB, audio of 1 KiB, subtitles of 24 bytes), interleaved pulls keep them short.
FRAME_BUFFERS = 200 * ((48 << 10) + (1 << 10) + 24)
CONSTANT = 1 << 20
SIZES = (64, 320)
RUNS = (("per track, file", []), ("interleaved, read-ahead", ["--interleaved", "--read-ahead"]))


def main():
    wine_run, maker, dump, scratch = sys.argv[1:5]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    problems = []
    peaks = {}
    for mib in SIZES:
        path = os.path.join(scratch, "big%d.mkv" % mib)
        made = json.loads(subprocess.run([wine_run, maker, fx.windows_path(path), str(mib)], check=True,
                                         capture_output=True, timeout=600).stdout)
        for label, options in RUNS:
            result = subprocess.run([wine_run, dump, "--summary"] + options + [fx.windows_path(path)],
                                    capture_output=True, timeout=600)
            doc = json.loads(result.stdout)
            frames = sum(s["frames"] for s in doc["summary"])
            bound = (READ_AHEAD if "--read-ahead" in options else 0) + FRAME_BUFFERS + CONSTANT
            print("%d MiB, %s: %d frames, heap peak %d bytes (bound %d), %.1f s" %
                  (mib, label, frames, doc["heap_peak"], bound, doc["seconds"]))
            if doc["error"] is not None or doc["track_errors"]:
                problems.append("%d MiB, %s: %s %s" % (mib, label, doc["error"], doc["track_errors"]))
            if frames != made["frames"]:
                problems.append("%d MiB, %s: %d frames of %d" % (mib, label, frames, made["frames"]))
            if doc["heap_peak"] > bound:
                problems.append("%d MiB, %s: heap peak %d above %d" % (mib, label, doc["heap_peak"], bound))
            peaks.setdefault(label, []).append(doc["heap_peak"])
        os.remove(path)
    for label, (small, large) in peaks.items():
        # The cluster list grows by a few dozen bytes per cluster (one per ten seconds here).
        if large > small + (64 << 10):
            problems.append("%s: heap peak grows with the file: %d for %d MiB, %d for %d MiB" %
                            (label, small, SIZES[0], large, SIZES[1]))
    for p in problems:
        print(p)
    if not problems:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
