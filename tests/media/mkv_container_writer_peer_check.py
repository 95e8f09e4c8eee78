#!/usr/bin/env python3
"""Peer check of the Matroska container writer.

A Windows program run under Wine writes fixtures through KYV::MKVContainerWriter, each with a JSON
record of what it handed over (the track records, every sample with its bytes, the narrowed file
name). Then, for every fixture:

- mkvinfo --all exits 0 and prints no error or warning line; mkvmerge -J recognises and supports
  the file with empty errors and warnings; ffprobe -v warning is silent apart from what it says of
  the fractal codec, which ffmpeg does not know ("KYV2" tracks: no codec parameters found);
- the tracks equal mkvmerge -J's (number, UID, codec ID, CodecPrivate, default duration, pixel and
  display sizes) and the four crops equal mkvinfo's; the title and the duration equal mkvmerge's;
- the frames (time, key flag, size, MD5) equal ffprobe's packets and mkvinfo's blocks, track by
  track in file order.

ffmpeg passes over a video track whose codec ID lacks the "V_" prefix ("Inconsistent track type",
said only at the verbose level): the raw tracks' "RAW/RGB24" and "RAW/RGB32" are compared through
mkvinfo and mkvmerge only, and ffprobe must list no stream for them.

The checks are functions that the sample generator's peer check (tests/devkit) uses as well.

Usage: mkv_container_writer_peer_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER
"""
import glob
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mkv", "support"))
import mkv_peers as peers  # noqa: E402

FRACTAL_WARNINGS = ("Could not find codec parameters for stream %d (Video: none (KYV2 / 0x3256594B)",
                    "Consider increasing the value for the 'analyzeduration'",
                    "Unsupported codec with id 0 for input stream %d")
PEERS = ("mkvinfo", "mkvmerge", "ffprobe")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def peers_missing():
    missing = [p for p in PEERS if shutil.which(p) is None]
    for program in missing:
        print("%s is missing (tools/setup-system installs it)" % program)
    return bool(missing)


def crops_by_track(info_text):
    """Track number -> {top, bottom, left, right} from mkvinfo's text."""
    crops, number = {}, None
    for line in info_text.splitlines():
        body = line.lstrip("| ")
        m = re.match(r"\+ Track number: (\d+)", body)
        if m:
            number = int(m.group(1))
            crops[number] = {}
        m = re.match(r"\+ Pixel crop (top|bottom|left|right): (\d+)", body)
        if m and number is not None:
            crops[number][m.group(1)] = int(m.group(2))
    return crops


def written_source(record):
    """The record's samples in the peers' frame shape."""
    frames = {}
    for frame in record["frames"]:
        data = bytes.fromhex(frame["data"])
        frames.setdefault(frame["track"], []).append(
            {"time": frame["time"], "key": frame["key"], "size": len(data), "md5": peers.md5_hex(data)})
    for track in record["tracks"]:
        frames.setdefault(track["number"], [])
    return peers.FrameSource("written", ("time", "key", "size", "md5"), frames=frames)


def check_file(path, record):
    """Problems found by the peers in one written file against its record (tracks, title,
    duration, frames)."""
    problems = []
    numbers = [t["number"] for t in record["tracks"]]
    info = peers.MkvInfo(path)
    if info.returncode != 0 or info.problems:
        problems.append("mkvinfo: rc %d %s" % (info.returncode, info.problems[:3]))
    identified = peers.mkvmerge_identify(path)
    container = identified["container"]
    if not (container["recognized"] and container["supported"]):
        problems.append("mkvmerge does not support it")
    if identified["errors"] or identified["warnings"]:
        problems.append("mkvmerge: %s %s" % (identified["errors"], identified["warnings"]))
    properties = container.get("properties", {})
    if properties.get("title") != record["title"]:
        problems.append("title %r, mkvmerge %r" % (record["title"], properties.get("title")))
    if abs(properties.get("duration", -1) - record["duration_ms"] * 1e6) > 1e3:
        problems.append("duration %s ms, mkvmerge %s ns" % (record["duration_ms"], properties.get("duration")))

    tracks = identified["tracks"]
    if len(tracks) != len(record["tracks"]):
        problems.append("mkvmerge lists %d tracks, %d written" % (len(tracks), len(record["tracks"])))
    crops = crops_by_track(info.text)
    for ours, theirs in zip(record["tracks"], tracks):
        pairs = peers.track_pairs(ours, theirs, "video") + [
            ("crops", {k: ours["crop_" + k] for k in ("top", "bottom", "left", "right")}, crops.get(ours["number"]))]
        for what, mine, peer in pairs:
            if mine != peer:
                problems.append("track %d %s: ours %s, peers %s" % (ours["number"], what, mine, peer))

    streams, stderr, returncode = peers.ffprobe_streams(path)
    listed = [t["number"] for t in record["tracks"] if t["codec"].startswith("V_")]
    if len(streams) != len(listed):
        problems.append("ffprobe lists %d streams, %d expected" % (len(streams), len(listed)))
    lines = stderr.splitlines()
    for i, stream in enumerate(streams):
        if stream.get("codec_tag_string") == "KYV2":
            for text in FRACTAL_WARNINGS:
                text = text % i if "%d" in text else text
                lines = [l for l in lines if text not in l]
    if returncode != 0 or lines:
        problems.append("ffprobe: %s" % lines[:3])
    written = written_source(record)
    problems += peers.compare_frames(written, info.frame_source(numbers))
    if listed:
        by_ffprobe = peers.ffprobe_packets(path, listed)
        problems += peers.compare_frames(peers.FrameSource(written.name, written.fields, frames={
            n: f for n, f in written.frames.items() if n in listed}), by_ffprobe)
    return problems


def main():
    wine_run, tool, scratch = sys.argv[1:]
    if peers_missing():
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    peers.run([wine_run, tool, windows_path(scratch)])
    failed = 0
    records = sorted(glob.glob(os.path.join(scratch, "*.json")))
    if len(records) != 5:
        print("the fixture program wrote %d records, 5 expected" % len(records))
        return 1
    for record_path in records:
        with open(record_path) as f:
            record = json.load(f)
        name = os.path.splitext(os.path.basename(record_path))[0]
        problems = check_file(os.path.splitext(record_path)[0] + ".mkv", record)
        failed += peers.report(name, problems, "%d tracks, %d frames" % (len(record["tracks"]), len(record["frames"])))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
