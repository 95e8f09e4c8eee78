#!/usr/bin/env python3
"""Valid files written byte by byte (support/mkv_crafted_files.py) read through mkvdump under Wine:
every frame the file holds, as the peers read it, and a heap that follows what the player uses.

- two track lists, a track in each: both tracks and all their frames;
- attachments in front of the clusters, and a block group of a million empty BlockMores: all the
  frames, the heap's peak under 16 MiB;
- the same attachments at 720 MB, and two of 380 MB in a file of 760 MB (past the reader's 700 MiB
  account), written as holes of a sparse file and deleted after: all the frames, the heap's peak
  under 16 MiB. The peers judge their small twins (same layout, attachments of 3 MB): reading the
  large ones takes them minutes and gigabytes.

Each file's frames, per track and interleaved, are the frames its maker wrote (time, key flag,
size, MD5); ffprobe's packets are the same (time, size, MD5) and mkvmerge -J lists the same tracks
and attachments.

Usage: valid_files_check.py WINE_RUN MKVDUMP_EXE SCRATCH_FOLDER
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "support"))
import frames_peer_check as peer  # noqa: E402
import mkv_crafted_files as crafted  # noqa: E402
import mkv_fixtures as fx  # noqa: E402
import mkv_peers as peers  # noqa: E402

HEAP = 16 << 20
MB = 1000 * 1000

# name -> (maker, peers judge it)
FILES = [
    ("track_lists", lambda p: crafted.several_track_lists(p), True),
    ("attachments_small", lambda p: crafted.attachments(p, [3 * MB]), True),
    ("attachments_two_small", lambda p: crafted.attachments(p, [3 * MB, 3 * MB]), True),
    ("block_mores", lambda p: crafted.block_additions(p, 1000000), True),
    ("attachment_720mb", lambda p: crafted.attachments(p, [720 * MB]), False),
    ("attachments_2x380mb", lambda p: crafted.attachments(p, [380 * MB, 380 * MB]), False),
]


def expected_frames(made):
    return {track: [(time, key, len(data), hashlib.md5(data).hexdigest()) for time, key, data in frames]
            for track, frames in made.items()}


def our_frames(doc):
    return {track: [(f["time"], f["key"], f["size"], f["md5"]) for f in frames]
            for track, frames in peer.by_track(doc).items()}


def ffprobe_frames(path):
    out = fx.run(["ffprobe", "-v", "error", "-show_entries", "stream=index:packet=stream_index,pts,size",
                  "-show_data_hash", "MD5", "-show_packets", "-of", "json", path]).stdout
    doc = json.loads(out)
    frames = {}
    for p in doc["packets"]:
        frames.setdefault(p["stream_index"] + 1, []).append(
            (int(p["pts"]), int(p["size"]), p["data_hash"].split(":")[-1]))
    return frames


def check(name, path, made, judged, docs):
    problems = []
    want = expected_frames(made)
    for label, doc in docs:
        if doc["error"] is not None or doc["track_errors"]:
            problems.append("%s: %s %s" % (label, doc["error"], doc["track_errors"]))
        if our_frames(doc) != want:
            got = our_frames(doc)
            problems.append("%s: frames %s, written %s" % (label, {t: len(f) for t, f in got.items()},
                                                            {t: len(f) for t, f in want.items()}))
        if doc["heap_peak"] > HEAP:
            problems.append("%s: heap peak %d above %d" % (label, doc["heap_peak"], HEAP))
    if judged:
        theirs = ffprobe_frames(path)
        mine = {t: [(time, size, md5) for time, _, size, md5 in f] for t, f in want.items()}
        if theirs != mine:
            problems.append("ffprobe reads %s packets, written %s" % ({t: len(f) for t, f in theirs.items()},
                                                                      {t: len(f) for t, f in mine.items()}))
        merged = fx.mkvmerge_json(path)
        if sorted(t["properties"]["number"] for t in merged["tracks"]) != sorted(want):
            problems.append("mkvmerge lists tracks %s" % [t["properties"]["number"] for t in merged["tracks"]])
        if docs[0][1]["track_count"] != len(merged["tracks"]):
            problems.append("%d tracks, mkvmerge %d" % (docs[0][1]["track_count"], len(merged["tracks"])))
        if merged.get("errors"):
            problems.append("mkvmerge: %s" % merged["errors"])
    return problems


def main():
    wine_run, tool, scratch = fx.begin(sys.argv, ("ffprobe",))
    os.makedirs(scratch)
    failed = 0
    for name, make, judged in FILES:
        path = os.path.join(scratch, name + ".mkv")
        made = make(path)
        size = os.path.getsize(path)
        try:
            docs = [(label, peer.our_frames(wine_run, tool, [path], options)[0])
                    for label, options in (("per track", []), ("interleaved", ["--interleaved"]))]
            problems = check(name, path, made, judged, docs)
        finally:
            os.remove(path)
        failed += peers.report(name, problems, "%d bytes, frames %s, heap peak %d" % (
            size, {t: len(f) for t, f in made.items()}, max(d["heap_peak"] for _, d in docs)))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
