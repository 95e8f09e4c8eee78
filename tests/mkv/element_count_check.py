#!/usr/bin/env python3
"""Files of many small elements stay within the reader's memory account, and the work stays
linear: mkvdump opens crafted files under Wine.

- 2,000,000 empty TrackEntry elements (4 MB of AE 80): each is read, and past the first ones
  passed over, so the heap's peak stays below 64 MiB.
- 100,000 and 200,000 empty clusters before a cluster with one block: the block is delivered, the
  peak stays below the account and a constant and grows with the cluster count no faster than
  linearly, and so does the number of elements the parser read.
- 10,000 and 20,000 numbered track entries, pulled one track after another: the elements read
  grow linearly with the track count (opening the file once per track made them quadratic).

Usage: element_count_check.py WINE_RUN MKVDUMP_EXE SCRATCH_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkv_fixtures as fx  # noqa: E402

ACCOUNT = 0x2BC00000  # the reader's memory limit
CONSTANT = 64 << 20


def vint_size(n):
    width = 1
    while n >= (1 << (7 * width)) - 1:
        width += 1
    return (n | (1 << (7 * width))).to_bytes(width, "big")


def element(ident, payload):
    return ident + vint_size(len(payload)) + payload


def uint(ident, value):
    return element(ident, value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big"))


EBML = element(b"\x1a\x45\xdf\xa3", uint(b"\x42\x86", 1) + element(b"\x42\x82", b"matroska"))
SEGMENT = b"\x18\x53\x80\x67"
TRACKS = b"\x16\x54\xae\x6b"
CLUSTER = b"\x1f\x43\xb6\x75"


def track_entry(number):
    return element(b"\xae", uint(b"\xd7", number) + uint(b"\x83", 2) + element(b"\x86", b"A_PCM/INT/LIT"))


def one_block_cluster(time):
    # SimpleBlock of track 1 at relative time 0, a key frame of four bytes.
    return element(CLUSTER, uint(b"\xe7", time) + element(b"\xa3", b"\x81\x00\x00\x80" + b"\x01\x02\x03\x04"))


def segment(children):
    return EBML + SEGMENT + b"\x01\xff\xff\xff\xff\xff\xff\xff" + children


def empty_entries(count):
    return segment(element(TRACKS, b"\xae\x80" * count))


def empty_clusters(count):
    return segment(element(TRACKS, track_entry(1)) + (CLUSTER + b"\x80") * count + one_block_cluster(1000))


def numbered_tracks(count):
    return segment(element(TRACKS, b"".join(track_entry(n) for n in range(1, count + 1))) + one_block_cluster(0))


def dump(wine_run, tool, path):
    result = subprocess.run([wine_run, tool, "--summary", fx.windows_path(path)], capture_output=True,
                            timeout=900)
    return json.loads(result.stdout)


def main():
    wine_run, tool, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    problems = []

    def run(name, data):
        path = os.path.join(scratch, name + ".mkv")
        with open(path, "wb") as f:
            f.write(data)
        doc = dump(wine_run, tool, path)
        os.remove(path)
        print("%s: %d bytes, error %s, heap peak %d, elements read %d" %
              (name, len(data), doc["error"], doc["heap_peak"], doc["elements_read"]))
        if doc["heap_peak"] > ACCOUNT + CONSTANT:
            problems.append("%s: heap peak %d above %d" % (name, doc["heap_peak"], ACCOUNT + CONSTANT))
        return doc

    doc = run("entries_2000000", empty_entries(2000000))
    if doc["heap_peak"] > CONSTANT or doc["elements_read"] < 2000000:
        problems.append("2,000,000 empty track entries: heap peak %d, %d elements read" %
                        (doc["heap_peak"], doc["elements_read"]))

    docs = {}
    for count in (100000, 200000):
        doc = docs[count] = run("clusters_%d" % count, empty_clusters(count))
        frames = sum(s["frames"] for s in doc["summary"])
        if doc["error"] is not None or doc["track_errors"] or frames != 1:
            problems.append("%d empty clusters: %s %s, %d frames" % (count, doc["error"], doc["track_errors"], frames))
    small, large = docs[100000], docs[200000]
    if large["heap_peak"] > 2.2 * small["heap_peak"]:
        problems.append("empty clusters: heap peak %d for 100,000, %d for 200,000" %
                        (small["heap_peak"], large["heap_peak"]))
    if large["elements_read"] > 2.2 * small["elements_read"]:
        problems.append("empty clusters: %d elements read for 100,000, %d for 200,000" %
                        (small["elements_read"], large["elements_read"]))

    docs = {count: run("tracks_%d" % count, numbered_tracks(count)) for count in (10000, 20000)}
    for count, doc in docs.items():
        if doc["error"] is not None or doc["track_count"] != count:
            problems.append("%d tracks: %s, %d tracks" % (count, doc["error"], doc["track_count"]))
    if docs[20000]["elements_read"] > 2.2 * docs[10000]["elements_read"]:
        problems.append("tracks: %d elements read for 10,000, %d for 20,000" %
                        (docs[10000]["elements_read"], docs[20000]["elements_read"]))

    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
