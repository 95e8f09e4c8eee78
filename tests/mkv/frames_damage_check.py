#!/usr/bin/env python3
"""Damaged copies of the frame fixtures, every track pulled to its end by mkv_frames under Wine.

From every fixture of frames_peer_check.py, deterministic by seed, with element positions from
mkvinfo of the intact file: truncations (at every level-1 boundary, inside the first clusters and
their blocks, at random offsets), cut clusters (the second half of a cluster taken out), zeroed
ranges of 16 B to 64 KiB (at cluster starts, inside frames, in the Tracks, the Cues and the seek
head), cluster and block sizes set to 0, to all ones and to the largest value of their width,
flipped ID bytes of clusters and blocks, garbage between clusters, cue positions pointing into a
cluster, past the file or at its start, and blocks of a track the file does not have. Each copy
must be pulled without a crash, within a time limit and with a heap bounded by its size plus a
constant; opening may fail only with the parser's errors for a file it does not recognise; every
frame whose block ends before the first damaged byte is the intact file's (time, duration, key
flag, size, MD5, cluster), for every track; and every seek to a cue answers.

Usage: frames_damage_check.py WINE_RUN MKV_FRAMES_EXE SCRATCH_FOLDER
"""
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "support"))
import frames_peer_check as peer  # noqa: E402
import mkv_damage_check as parser_damage  # noqa: E402
import mkv_damage_runner as runner  # noqa: E402
import mkv_fixtures as fx  # noqa: E402
import mkv_frame_reference as ref  # noqa: E402

SECONDS_PER_CASE = runner.SECONDS_PER_CASE
RECOGNISED_ERRORS = parser_damage.RECOGNISED_ERRORS
BLOCK_NAMES = ("Simple block", "Block")


def replace(data, at, new):
    return data[:at] + new + data[at + len(new):]


def damages(data, info, seed):
    """(label, damaged bytes, first damaged offset)."""
    rng = random.Random(seed)
    out = []
    level1 = [e for e in info if e["depth"] == 1]
    clusters = [e for e in level1 if e["name"] == "Cluster"][:3]
    blocks = [e for e in info if e["name"] in BLOCK_NAMES][:6]
    # Truncations.
    cuts = {e["pos"] for e in level1}
    for c in clusters:
        cuts |= {c["pos"] + 8, c["pos"] + c["size"] // 2}
    for b in blocks:
        cuts |= {b["pos"] + 3, b["pos"] + b["size"] // 2}
    cuts |= {rng.randrange(1, len(data)) for _ in range(5)}
    out += [("cut at %d" % cut, data[:cut], cut) for cut in sorted(cuts)]
    # Cut clusters: the second half taken out, the next element right behind.
    for c in clusters:
        half = c["pos"] + c["size"] // 2
        out.append(("cluster at %d cut in half" % c["pos"], data[:half] + data[c["pos"] + c["size"]:], half))
    # Zeroed ranges.
    starts = [c["pos"] for c in clusters] + [b["pos"] + b["size"] // 2 for b in blocks[:3]]
    starts += [e["pos"] + 10 for e in level1 if e["name"] == "Tracks"]
    starts += [e["pos"] for e in level1 if e["name"] in ("Cues", "Seek head")]
    for length in (16, 256, 4096, 65536):
        for start in sorted(set(starts)):
            if start < len(data):
                out.append(("%d zeros at %d" % (length, start),
                            data[:start] + bytes(min(length, len(data) - start)) + data[start + length:], start))
    # Sizes and IDs of clusters and blocks.
    for e in clusters + blocks:
        at, width = parser_damage.size_field(data, e["pos"])
        for label, value in (("0", 0), ("all ones", (1 << (7 * width)) - 1), ("huge", (1 << (7 * width)) - 2)):
            coded = (value | (1 << (7 * width))).to_bytes(width, "big")
            out.append(("size %s of %s at %d" % (label, e["name"], e["pos"]), replace(data, at, coded), at))
        id_width = parser_damage.vint_width(data[e["pos"]])
        for offset, mask in ((0, 0xFF), (id_width - 1, 0x01)):
            at = e["pos"] + offset
            out.append(("ID byte %d of %s at %d flipped" % (offset, e["name"], e["pos"]),
                        replace(data, at, bytes([data[at] ^ mask])), at))
    # Garbage between clusters.
    for c in [e for e in level1 if e["name"] == "Cluster"][1:4]:
        garbage = bytes(rng.randrange(256) for _ in range(37))
        out.append(("garbage before the cluster at %d" % c["pos"], data[:c["pos"]] + garbage + data[c["pos"]:],
                    c["pos"]))
    # Cue positions: into a cluster, past the file, at the segment's start; same width.
    for e in [e for e in info if e["name"] == "Cue cluster position"][:4]:
        at, width = parser_damage.size_field(data, e["pos"])
        value_at = at + width
        size = e["size"] - (value_at - e["pos"])
        old = int.from_bytes(data[value_at:value_at + size], "big")
        for label, value in (("into its cluster", old + 3), ("past the file", (1 << (8 * size)) - 1), ("0", 0)):
            value = min(value, (1 << (8 * size)) - 1)
            out.append(("cue position at %d %s" % (e["pos"], label),
                        replace(data, value_at, value.to_bytes(size, "big")), value_at))
    # Blocks of a track the file does not have (one-byte track numbers only).
    for b in blocks:
        at, width = parser_damage.size_field(data, b["pos"])
        payload = at + width
        if data[payload] & 0x80:
            out.append(("block at %d of track 15" % b["pos"], replace(data, payload, bytes([0x8F])), payload))
    return out


def expected_before(reference, offset):
    """Per track, the reference frames whose blocks end before offset."""
    return {n: [f for f in frames if f["block_end"] <= offset] for n, frames in reference.items()}


def check(label, size, reference, doc, offset):
    problems, errored = runner.limit_problems(doc, size, RECOGNISED_ERRORS)
    if errored:
        return problems, "error"
    frames = peer.by_track(doc)
    for number, before in expected_before(reference, offset).items():
        got = frames.get(number, [])[:len(before)]
        problems += peer.compare(before, got, "track %d before the damage" % number)
    if any("error" not in s and "sought" not in s for s in doc["seeks"]):
        problems.append("a seek gave no answer")
    failed = {e["track"] for e in doc["track_errors"]}
    return problems, "track errors" if failed else "read"


def run_batch(wine_run, tool, paths):
    try:
        return peer.our_frames(wine_run, tool, paths, ["--seeks"], timeout=60 + SECONDS_PER_CASE * len(paths))
    except (RuntimeError, subprocess.TimeoutExpired, ValueError):
        return None


def main():
    wine_run, tool, scratch = fx.begin(sys.argv)
    folder = os.path.join(scratch, "fixtures")
    paths = fx.make_frame_fixtures(folder, fx.make_fixtures(folder))
    ok = True
    total = 0
    for index, (name, path) in enumerate(sorted(paths.items())):
        with open(path, "rb") as f:
            data = f.read()
        reference = ref.reference_frames(ref.Structure(path))
        for number, track in ref.Structure(path).tracks.items():
            if track["encoded"]:
                reference[number] = []  # its pull fails
        cases = damages(data, fx.mkvinfo(path), seed=2000 + index)
        ok = runner.run_fixture(name, cases, os.path.join(scratch, name),
                                lambda files: run_batch(wine_run, tool, files),
                                {"error": None, "seconds": 0, "heap_peak": 0, "frames": [], "seeks": [],
                                 "track_errors": [], "crashed": True},
                                lambda label, size, doc, offset: check(label, size, reference, doc, offset)) and ok
        total += len(cases)
    print("%d damaged copies in all" % total)
    if ok:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
