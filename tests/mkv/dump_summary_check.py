#!/usr/bin/env python3
"""mkvdump --summary gives per track the count of its frames and one MD5 over every frame's
fields and bytes: time, duration, size and cluster (8 bytes each, least significant first, the
cluster's 2^64 - 1 when unknown), the key flag (one byte), a mark (one byte) and the bytes, the
mark 1 with the bytes behind the track's stripped header for a frame that begins with it, else 0
with all of them. Here it is computed again with Python's hashlib from the frames the dump prints
without --summary (each frame's bytes known from the shape that made it, and checked against the
frame's own MD5 there), for crafted files of laced frames and of stripped frames, pulled track by
track and interleaved.

Usage: dump_summary_check.py WINE_RUN MKV_SHAPES_EXE MKVDUMP_EXE SCRATCH
"""
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkv_fixtures as fx  # noqa: E402

UNKNOWN = (1 << 64) - 1


def laced_bytes(count):
    """laced_tracks: track t holds 200 one-byte frames of the byte t."""
    return lambda track, index: bytes([track])


def stripped_bytes(count):
    """stripped_tracks: the frame f of a track up to count is 64 KiB of 0x47 and the byte f; the
    last track's one frame is 0x77."""
    return lambda track, index: b"\x77" if track == count + 1 else b"\x47" * 65536 + bytes([index])


def record(frame, data, header):
    stripped = bool(header) and data.startswith(header)
    cluster = UNKNOWN if frame["cluster"] is None else frame["cluster"]
    fields = struct.pack("<QQQQBB", frame["time"], frame["duration"], frame["size"], cluster,
                         1 if frame["key"] else 0, 1 if stripped else 0)
    return fields + (data[len(header):] if stripped else data)


def check(wine_run, maker, dump, scratch, shape, count, frame_bytes, mode):
    path = os.path.join(scratch, "%s_%d.mkv" % (shape, count))
    subprocess.run([wine_run, maker, shape, str(count), fx.windows_path(path)], capture_output=True, check=True,
                   timeout=120)
    docs = {}
    for name, options in (("summary", ["--summary"]), ("frames", [])):
        result = subprocess.run([wine_run, dump] + options + mode + [fx.windows_path(path)], capture_output=True,
                                check=True, timeout=120)
        docs[name] = json.loads(result.stdout)
    problems = []
    headers = {t["number"]: bytes.fromhex(t["header_stripping"]) for t in docs["frames"]["tracks"]}
    expected = {}
    for frame in sorted(docs["frames"]["frames"], key=lambda f: (f["track"], f["index"])):
        data = frame_bytes(frame["track"], frame["index"])
        if hashlib.md5(data).hexdigest() != frame["md5"] or len(data) != frame["size"]:
            problems.append("%s %s: track %d frame %d is not the shape's" % (shape, mode, frame["track"],
                                                                          frame["index"]))
            break
        digest, frames = expected.setdefault(frame["track"], (hashlib.md5(), [0]))
        digest.update(record(frame, data, headers[frame["track"]]))
        frames[0] += 1
    want = [{"track": t, "frames": n[0], "md5": d.hexdigest()} for t, (d, n) in sorted(expected.items())]
    if docs["summary"]["summary"] != want:
        problems.append("%s %s: summary %s, expected %s" % (shape, mode, docs["summary"]["summary"][:3], want[:3]))
    if not want or docs["summary"]["error"] is not None or docs["summary"]["track_errors"]:
        problems.append("%s %s: nothing read (%s)" % (shape, mode, docs["summary"]["error"]))
    return problems


def main():
    wine_run, maker, dump, scratch = sys.argv[1:5]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    problems = []
    for shape, count, frame_bytes in (("laced_tracks", 3, laced_bytes(3)), ("stripped_tracks", 2, stripped_bytes(2))):
        for mode in ([], ["--interleaved"]):
            problems += check(wine_run, maker, dump, scratch, shape, count, frame_bytes, mode)
    for p in problems:
        print("FAIL:", p)
    if not problems:
        print("agrees: the summaries of laced and stripped frames, by track and interleaved")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
