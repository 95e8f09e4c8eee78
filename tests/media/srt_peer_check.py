#!/usr/bin/env python3
"""Peer check of our SRT reader and writer against ffmpeg, both ways.

1. Our program saves a list of subtitles; ffmpeg converts that file to SRT; the times and texts
   that ffmpeg wrote are those we saved.
2. ffmpeg writes a UTF-8 SRT file from a WebVTT source; our program loads it into the items that
   the file holds.

Usage: srt_peer_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER
"""
import json
import os
import re
import shutil
import subprocess
import sys

TIME = re.compile(r"^(\d+):(\d\d):(\d\d)[,.](\d\d\d)\s+-->\s+(\d+):(\d\d):(\d\d)[,.](\d\d\d)")


def ms(h, m, s, f):
    return ((int(h) * 60 + int(m)) * 60 + int(s)) * 1000 + int(f)


def parse_srt(data):
    """(start ms, end ms, text) of each entry of an SRT text; lines of a text joined with LF."""
    text = data.decode("utf-8-sig").replace("\r\n", "\n").replace("\r", "\n")
    items = []
    for block in re.split(r"\n\s*\n", text.strip()):
        lines = block.split("\n")
        match = TIME.match(lines[1]) if len(lines) > 1 else None
        if not match or not lines[0].strip().isdigit():
            raise ValueError("not an SRT entry: %r" % block)
        g = match.groups()
        items.append((ms(*g[:4]), ms(*g[4:]), "\n".join(line.strip() for line in lines[2:])))
    return items


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_tool(wine_run, tool, command, path):
    result = subprocess.run([wine_run, tool, command, windows_path(path)], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("%s %s failed (%d): %s" % (command, path, result.returncode,
                                                       result.stderr.decode(errors="replace")))
    lines = result.stdout.decode("ascii").splitlines()
    return [(o["start"], o["end"], o["text"]) for o in map(json.loads, filter(None, lines))]


def ffmpeg(source, target):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", source, "-f", "srt", target],
                   check=True, timeout=120)


def compare(what, ours, theirs):
    if ours == theirs:
        print("%s: %d items agree" % (what, len(ours)))
        return True
    print("%s: MISMATCH" % what)
    for a, b in zip(ours, theirs):
        if a != b:
            print("  ours   %r\n  theirs %r" % (a, b))
    if len(ours) != len(theirs):
        print("  %d items against %d" % (len(ours), len(theirs)))
    return False


VTT = """WEBVTT

00:00:00.250 --> 00:00:01.000
First cue

00:00:01.000 --> 00:00:03.125
Zweite Zeile \u00fcber zwei
Zeilen \u2013 mit \u20ac

00:59:59.999 --> 01:00:01.000
\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600

10:00:00.000 --> 10:00:00.001
The end
"""


def main():
    wine_run, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    ok = True

    # Our file, read by ffmpeg.
    ours_path = os.path.join(scratch, "ours.srt")
    saved = run_tool(wine_run, tool, "save", ours_path)
    with open(ours_path, "rb") as f:
        if f.read(2) != b"\xff\xfe":
            print("our file does not start with a UTF-16 byte-order mark")
            ok = False
    converted = os.path.join(scratch, "ours_by_ffmpeg.srt")
    ffmpeg(ours_path, converted)
    with open(converted, "rb") as f:
        ok &= compare("our file through ffmpeg", saved, parse_srt(f.read()))

    # ffmpeg's UTF-8 file, read by us.
    vtt = os.path.join(scratch, "source.vtt")
    with open(vtt, "w", encoding="utf-8") as f:
        f.write(VTT)
    theirs = os.path.join(scratch, "ffmpeg.srt")
    ffmpeg(vtt, theirs)
    with open(theirs, "rb") as f:
        expected = parse_srt(f.read())
    if len(expected) != 4 or "\n" not in expected[1][2]:
        print("ffmpeg wrote something unexpected: %r" % expected)
        ok = False
    ok &= compare("ffmpeg's file loaded by us", run_tool(wine_run, tool, "dump", theirs), expected)

    # ffmpeg's own rewrite of our file loads back into what we saved.
    ok &= compare("ffmpeg's rewrite loaded by us", run_tool(wine_run, tool, "dump", converted), saved)

    print("peer check %s" % ("agrees" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
