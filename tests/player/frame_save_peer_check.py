#!/usr/bin/env python3
"""Saved frames read by the peers: ImageMagick reads the BMP as a 24-bit picture of the output size
with the frame's pixels; mkvmerge finds one fractal video track in the ZOM file and mkvinfo one
frame holding the encoded bytes of the clip's frame; the ZOM reopened as a still image saves the same
picture.

Usage: frame_save_peer_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER
"""
import json
import os
import re
import shutil
import subprocess
import sys
import zlib


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def rgb_of(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def main():
    wine_run, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run = subprocess.run([wine_run, tool, wine_path(scratch)], capture_output=True, text=True, timeout=240)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    size = json.loads(run.stdout.strip().splitlines()[-1])
    f = lambda name: os.path.join(scratch, name)
    problems = []

    with open(f("frame.rgb"), "rb") as h:
        expected = h.read()
    for bmp in ("frame.bmp", "still.bmp"):
        ident = subprocess.run(["identify", "-format", "%m %w %h", f(bmp)], capture_output=True, text=True)
        if ident.returncode != 0:
            problems.append("identify refused %s: %s" % (bmp, ident.stderr))
            continue
        kind, w, h = ident.stdout.split()
        if not kind.startswith("BMP") or (int(w), int(h)) != (size["width"], size["height"]):
            problems.append("%s is %s" % (bmp, ident.stdout))
        with open(f(bmp), "rb") as h:
            header = h.read(54)
        bits = int.from_bytes(header[28:30], "little")
        if bits != 24:
            problems.append("%s has %d bits per pixel" % (bmp, bits))
        if rgb_of(f(bmp)) != expected:
            problems.append("%s pixels differ from the frame" % bmp)

    ident = json.loads(subprocess.run(["mkvmerge", "-J", f("frame.zom")], capture_output=True, text=True).stdout)
    tracks = ident.get("tracks", [])
    if not ident.get("container", {}).get("recognized") or len(tracks) != 1:
        problems.append("mkvmerge: %r" % ident)
    else:
        # One frame at the clip's 25 frames per second.
        duration = ident["container"]["properties"].get("duration")
        if duration != 40000000:
            problems.append("segment duration %r ns, not one frame of 40 ms" % duration)
        track = tracks[0]
        if track["type"] != "video" or track["properties"].get("codec_id") != "V_MS/VFW/FOURCC" or \
                "KYV2" not in track.get("codec", ""):
            problems.append("track %r" % track)
    summary = subprocess.run(["mkvinfo", "-s", f("frame.zom")], capture_output=True, text=True).stdout
    frames = re.findall(r"^\w+ frame, track 1, timestamp 00:00:00\.000000000, size (\d+), adler 0x([0-9a-f]+)",
                        summary, re.M)
    with open(f("frame.raw"), "rb") as h:
        raw = h.read()
    if frames != [(str(len(raw)), "%08x" % zlib.adler32(raw))]:
        problems.append("mkvinfo frames %r, expected one of %d bytes:\n%s" % (frames, len(raw), summary))

    for p in problems:
        print(p)
    if not problems:
        print("BMP %dx%d 24-bit; ZOM of one frame of %d bytes" % (size["width"], size["height"], len(raw)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
