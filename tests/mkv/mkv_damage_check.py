#!/usr/bin/env python3
"""Damaged copies of the Matroska fixtures, pre-parsed by mkv_tree under Wine.

From every fixture of mkv_fixtures.py, with element positions from mkvinfo of the intact file:
cuts at every level-1 boundary and inside Tracks, zeroed ranges of 16 B to 64 KiB, element sizes
set to 0, to all ones and to the largest value of their width, flipped ID bytes, and garbage
inserted between level-1 elements. Each copy must parse without a crash, within a time limit and
with a heap bounded by the file size plus a constant, and give either the parser's error for a
file it does not recognise or a tree in which every element that ends before the first damaged
byte is the intact file's (position, ID, level, size, value).

Usage: mkv_damage_check.py WINE_RUN MKV_TREE_EXE SCRATCH_FOLDER
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "support"))
import mkv_damage_runner as runner  # noqa: E402
import mkv_fixtures as fx  # noqa: E402

SECONDS_PER_CASE = runner.SECONDS_PER_CASE
# What a file whose EBML header is damaged gives.
RECOGNISED_ERRORS = ("EBML tag not found", "Encountered end of file while searching for an element")


def vint_width(first):
    for width in range(1, 9):
        if first & (0x80 >> (width - 1)):
            return width
    return 0


def size_field(data, pos):
    """(offset, width) of the size field of the element at pos."""
    id_width = vint_width(data[pos])
    return pos + id_width, vint_width(data[pos + id_width])


def targets(info):
    """The elements damage is aimed at: the EBML header and the Segment, level-1 elements (the
    first two clusters of the run of clusters), track entries and their video and audio parts."""
    chosen, clusters = [], 0
    in_tracks = False
    for e in info:
        if e["depth"] == 0:
            chosen.append(e)
        elif e["depth"] == 1:
            in_tracks = e["name"] == "Tracks"
            if e["name"] == "Cluster":
                clusters += 1
                if clusters > 2:
                    continue
            chosen.append(e)
        elif in_tracks and (e["depth"] == 2 or e["name"] in ("Video track", "Audio track")):
            chosen.append(e)
    return chosen


def damages(data, info, seed):
    """(label, damaged bytes, first damaged offset)."""
    rng = random.Random(seed)
    out = []
    aimed = targets(info)
    level1 = [e for e in aimed if e["depth"] == 1]
    tracks = [e for e in level1 if e["name"] == "Tracks"]
    # Cuts: at every level-1 boundary, inside Tracks and inside each track entry.
    cuts = [1, 20] + [e["pos"] for e in info if e["depth"] == 1]
    for t in tracks:
        cuts += [t["pos"] + 1, t["pos"] + t["size"] // 2, t["pos"] + t["size"] - 1]
    cuts += [e["pos"] + e["size"] // 2 for e in aimed if e["depth"] == 2]
    for cut in sorted(set(cuts)):
        out.append(("cut at %d" % cut, data[:cut], cut))
    # Zeroed ranges.
    starts = [0] + [e["pos"] for e in level1] + [t["pos"] + 10 for t in tracks]
    starts += [e["pos"] for e in aimed if e["depth"] == 2]
    for length in (16, 256, 4096, 65536):
        for start in sorted(set(starts)):
            if start >= len(data):
                continue
            damaged = data[:start] + bytes(min(length, len(data) - start)) + data[start + length:]
            if damaged != data:
                out.append(("%d zeros at %d" % (length, start), damaged, start))
    # Sizes: 0, all ones, the largest value of the field's width.
    for e in aimed:
        at, width = size_field(data, e["pos"])
        if width == 0:
            continue
        for label, value in (("0", 0), ("all ones", (1 << (7 * width)) - 1), ("huge", (1 << (7 * width)) - 2)):
            coded = (value | (1 << (7 * width))).to_bytes(width, "big")
            damaged = data[:at] + coded + data[at + width:]
            if damaged != data:
                out.append(("size %s of %s at %d" % (label, e["name"], e["pos"]), damaged, at))
    # Flipped ID bytes: the first and the last byte of the ID.
    for e in aimed:
        id_width = vint_width(data[e["pos"]])
        for offset, mask in ((0, 0xFF), (id_width - 1, 0x01)):
            at = e["pos"] + offset
            damaged = data[:at] + bytes([data[at] ^ mask]) + data[at + 1:]
            out.append(("ID byte %d of %s at %d flipped" % (offset, e["name"], e["pos"]), damaged, at))
    # Garbage between level-1 elements.
    for e in [e for e in aimed if e["depth"] <= 1][1:]:
        garbage = bytes(rng.randrange(256) for _ in range(37))
        out.append(("garbage before %s at %d" % (e["name"], e["pos"]), data[:e["pos"]] + garbage + data[e["pos"]:], e["pos"]))
    return out


def ends_before(element, offset):
    return element[3] is not None and element[0] + element[3] <= offset


def check(label, case_size, intact, tree, offset):
    problems, errored = runner.limit_problems(tree, case_size, RECOGNISED_ERRORS)
    if errored:
        return problems, "error"
    ours = {tuple(e[:3]): e for e in tree["elements"]}
    for e in intact["elements"]:
        if ends_before(e, offset) and ours.get(tuple(e[:3])) != e:
            problems.append("element %r before the damage is %r" % (e, ours.get(tuple(e[:3]))))
            break
    whole = all(tuple(e[:3]) in ours for e in intact["elements"] if e[0] >= offset + 64)
    return problems, "all later elements too" if whole else "tree"


def run_batch(wine_run, tool, paths):
    try:
        return fx.our_trees(wine_run, tool, paths, timeout=60 + SECONDS_PER_CASE * len(paths))
    except (RuntimeError, subprocess.TimeoutExpired):
        return None


def main():
    wine_run, tool, scratch = fx.begin(sys.argv)
    paths = fx.make_fixtures(os.path.join(scratch, "fixtures"))
    ok = True
    total = 0
    for index, (name, path) in enumerate(sorted(paths.items())):
        with open(path, "rb") as f:
            data = f.read()
        intact = fx.our_trees(wine_run, tool, [path])[0]
        cases = damages(data, fx.mkvinfo(path), seed=1000 + index)
        ok = runner.run_fixture(name, cases, os.path.join(scratch, name),
                                lambda files: run_batch(wine_run, tool, files),
                                {"error": "crash", "seconds": 0, "heap_peak": 0, "elements": []},
                                lambda label, size, tree, offset: check(label, size, intact, tree, offset)) and ok
        total += len(cases)
    print("%d damaged copies in all" % total)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
