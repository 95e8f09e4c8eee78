#!/usr/bin/env python3
"""Peer check of the reader's per-track frame pull.

The fixtures are made at test time (mkv_fixtures.py): the parser check's set (MPEG-4 video, laced
PCM, FLAC and SRT tracks; CRC-32 elements, a second seek head, another timestamp scale, header
removal, zlib) and the frame set (BlockGroups only, Xiph and EBML laces at two timestamp scales, no
Cues, Cues before the clusters, an unknown-size segment with unknown-size clusters, MPEG-4 video
with B-frames in BlockGroups with ReferenceBlocks beside cued audio). mkv_frames pulls every track under
Wine, once per track over the plain file stream with a seek to every cue, once interleaved over
the read-ahead stream. Compared:

- each track's frames (time, duration, key flag, size, MD5, cluster) with the frames the file
  holds by the reader's rules, worked out from mkvinfo's blocks and the file's bytes
  (support/mkv_frame_reference.py says which rules and how);
- those frames with ffprobe -show_packets and ffmpeg -f framemd5 (time in ticks, key flag, size,
  MD5), after the normalisations the rules imply;
- both pulls with each other; the flat cue list with mkvinfo's cue points;
- every seek to a cue's time: the cue's cluster and the track's first key frame in it;
- seeks by time ahead and back on each track of some fixtures, the sought track pulled first and
  last: every track's frames from the chosen cluster on against ffprobe's packets from there;
- a track compressed with zlib: its pull fails with the reader's error, the other tracks read.

Usage: frames_peer_check.py WINE_RUN MKV_FRAMES_EXE SCRATCH_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "support"))
import mkv_fixtures as fx  # noqa: E402
import mkv_frame_reference as ref  # noqa: E402
import mkv_peer_cache  # noqa: E402
import mkv_peers as peers  # noqa: E402

FIELDS = ("time", "duration", "key", "size", "md5", "cluster")


def documents(text):
    """The JSON documents mkv_frames printed, one per file."""
    decoder = json.JSONDecoder()
    out, at = [], 0
    text = text.strip()
    while at < len(text):
        doc, end = decoder.raw_decode(text, at)
        out.append(doc)
        at = end
        while at < len(text) and text[at].isspace():
            at += 1
    return out


def our_frames(wine_run, tool, paths, options, timeout=600):
    result = subprocess.run([wine_run, tool] + options + [fx.windows_path(p) for p in paths], capture_output=True,
                            timeout=timeout)
    docs = documents(result.stdout.decode("latin-1"))
    if result.returncode != 0 or len(docs) != len(paths):
        raise RuntimeError("mkv_frames failed (%d): %s" % (result.returncode, result.stderr.decode(errors="replace")))
    return docs


def by_track(doc):
    frames = {}
    for f in doc["frames"]:
        frames.setdefault(f["track"], []).append(f)
    return frames


def compare(expected, got, what):
    if len(expected) != len(got):
        return ["%s: %d frames, expected %d" % (what, len(got), len(expected))]
    for i, (a, b) in enumerate(zip(expected, got)):
        wrong = [f for f in FIELDS if a[f] != b[f]]
        if wrong:
            return ["%s frame %d differs in %s: %s against %s" % (what, i, wrong, {f: b[f] for f in wrong},
                                                                  {f: a[f] for f in wrong})]
    return []


def check_structure(name, s):
    """The fixtures hold what they are made for."""
    blocks = [b for c in s.clusters for b in c["blocks"]]

    def lacings():
        kinds = set()
        for b in blocks:
            end = b["position"] + b["size"]
            payload = s.data[end - b["data"]:end]
            _, width = ref.vint(payload, 0)
            kinds.add((payload[width + 2] >> 1) & 3)
        return kinds

    def backwards():
        """The video's block times go back somewhere (B-frames in decode order)."""
        times = video_times()
        return any(b < a for a, b in zip(times, times[1:]))

    def video_times():
        out = []
        for c in s.clusters:
            for b in c["blocks"]:
                end = b["position"] + b["size"]
                payload = s.data[end - b["data"]:end]
                track, width = ref.vint(payload, 0)
                if track == 1:
                    relative = int.from_bytes(payload[width:width + 2], "big", signed=True)
                    out.append(s.ticks(c["timecode"] or 0) + relative)
        return out

    expectations = {
        "mm_pcm_laced": lambda: 2 in lacings(),
        "mm_pcm_scale": lambda: 2 in lacings() and s.scale == 100000,
        "mm_groups": lambda: blocks and all(b["group"] is not None for b in blocks) and 2 in lacings(),
        "mm_xiph": lambda: 1 in lacings(),
        "mm_ebml": lambda: 3 in lacings(),
        "mm_xiph_scale": lambda: 1 in lacings() and s.scale == 100000,
        "mm_ebml_scale": lambda: 3 in lacings() and s.scale == 100000,
        "mm_nocues": lambda: not s.cues,
        "mm_inter": lambda: any(b["group"] and b["group"]["reference"] for b in blocks) and backwards() and
        len({c["track"] for c in s.cues}) == 2,
        "ff_cues_front": lambda: bool(s.cues) and cues_before_clusters(s),
        "ff_unknown_sizes": lambda: unknown_sizes(s),
    }
    ok = expectations.get(name, lambda: True)()
    return [] if ok else ["%s: the fixture does not hold what it is made for" % name]


def cues_before_clusters(s):
    text = ref.run(["mkvinfo", "-P", s.path]).stdout.decode(errors="replace")
    cues = text.find("|+ Cues")
    cluster = text.find("|+ Cluster")
    return 0 <= cues < cluster


def unknown_sizes(s):
    text = ref.run(["mkvinfo", "-P", "-z", s.path]).stdout.decode(errors="replace")
    return "Segment: size unknown" in text and "Cluster at" in text and all(
        "size is unknown" in line for line in text.splitlines() if line.startswith("|+ Cluster at"))


def check_fixture(name, path, plain, interleaved):
    s = ref.Structure(path)
    problems = check_structure(name, s)
    reference = ref.reference_frames(s)
    numbers = list(s.tracks)
    for doc, label in ((plain, "per track"), (interleaved, "interleaved")):
        if doc["error"] is not None:
            problems.append("%s: %s" % (label, doc["error"]))
            continue
        frames = by_track(doc)
        failed = {e["track"]: e["error"] for e in doc["track_errors"]}
        for number in numbers:
            if s.tracks[number]["encoded"]:
                if "cannot be read" not in failed.get(number, "") or frames.get(number):
                    problems.append("%s: track %d is compressed but its pull did not fail" % (label, number))
                continue
            if number in failed:
                problems.append("%s: track %d failed: %s" % (label, number, failed[number]))
            problems += compare(reference[number], frames.get(number, []), "%s track %d" % (label, number))
        ours = [(c["time"], c["track"], c["position"]) for c in doc["cues"]]
        theirs = [(c.get("time"), c.get("track"), c.get("position")) for c in s.cues if len(c) == 3]
        if ours != theirs:
            problems.append("%s: %d cues %s, mkvinfo %d %s" % (label, len(ours), ours[:3], len(theirs), theirs[:3]))
    problems += check_seeks(plain, reference, s)
    problems += check_peers(s, path, reference, numbers)
    return problems


def check_seeks(doc, reference, s):
    problems = []
    for seek in doc["seeks"]:
        cue = doc["cues"][seek["cue"]]
        if s.tracks[cue["track"]]["encoded"]:
            continue  # its pull fails, as checked above
        if "error" in seek:
            problems.append("seek to cue %d failed: %s" % (seek["cue"], seek["error"]))
            continue
        # The track's last cue at or before that time decides the cluster.
        first = [c for c in doc["cues"] if c["time"] <= cue["time"] and c["track"] == cue["track"]][-1]
        if seek["cluster"] != first["position"] or seek["sought"] != cue["time"]:
            problems.append("seek to cue %d: cluster %s time %s, cue %s" % (seek["cue"], seek["cluster"],
                                                                           seek["sought"], first))
            continue
        frames = [f for f in reference.get(cue["track"], []) if f["cluster"] >= first["position"]]
        # The cue's cluster is read from the track's key frame in it: a video track's last one at or
        # before the time, any other track's first.
        start = last_key_time(s, cue["track"], [f for f in frames if f["cluster"] == first["position"]],
                              cue["time"])
        while frames and frames[0]["cluster"] == first["position"] and (
                not frames[0]["key"] or frames[0]["time"] < start):
            frames.pop(0)
        got = seek["frame"]
        want = frames[0] if frames else None
        if (got is None) != (want is None) or (got and (got["time"], got["md5"]) != (want["time"], want["md5"])):
            problems.append("seek to cue %d gives %s, the cluster's first frame is %s" % (seek["cue"], got, want))
    return problems


def last_key_time(s, track, frames, time):
    """Of a video track, the time of its last key frame at or before time among frames (0 when there
    is none); 0 for any other track, which reads its cluster from its first key frame."""
    keys = [f["time"] for f in frames if f["key"] and f["time"] <= time]
    return max(keys) if keys and s.tracks[track]["video"] else 0


def walked_cluster(s, packets, time):
    """Where a seek of a track without cues lands (position in the segment): of the clusters that
    start at or before the time, the last that holds a key frame of the track (packets) at or
    before it; None when none does."""
    ends = [c["position"] for c in s.clusters[1:]] + [2**64]
    for cluster, end in reversed(list(zip(s.clusters, ends))):
        if cluster["timecode"] is None or s.ticks(cluster["timecode"]) > time:
            continue
        if any(p["key"] and p["time"] <= time and cluster["position"] <= p["pos"] < end for p in packets):
            return cluster["position"] - s.segment_start
    return None


def check_peers(s, path, reference, numbers):
    problems = []
    streams = json.loads(ref.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path]).stdout or b"{}")
    types = [st.get("codec_type") for st in streams.get("streams", [])]
    packets = ref.peer_packets(path, numbers)
    for number in numbers:
        if s.tracks[number]["encoded"]:
            continue
        problems += ref.check_against_peer(s, reference[number], packets[number], "ffprobe track %d" % number)
    av = [i for i, t in enumerate(types) if t in ("video", "audio") and not s.tracks[numbers[i]]["encoded"]]
    copied = ref.framemd5(path, numbers, av)
    for index in av:
        number = numbers[index]
        frames = copied[number]
        # framemd5 has no data positions: ffprobe's group its packets into blocks.
        if len(frames) == len(packets[number]):
            for frame, packet in zip(frames, packets[number]):
                frame["pos"] = packet["pos"]
        problems += ref.check_against_peer(s, reference[number], frames, "framemd5 track %d" % number)
    return problems


# Seeks by time (ticks) in turn on each track, for mkv_frames --time-seeks: ahead of what was
# read, then behind it. The fixtures' packets are one per frame (no Xiph or EBML laces).
TIME_SEEKS = {"mm_inter": [4500, 2500], "mm_pcm_scale": [25000, 12000]}


def check_time_seeks(s, path, doc):
    """After a seek of track T to a time, every track's frames are ffprobe's packets from the
    cluster of T's last cue at or before the time (the first cluster without one; for a track
    without any cue, the cluster of its last key frame at or before the time), T's own from its key
    frame in that cluster (a video track's last one at or before the time)."""
    if doc["error"] is not None:
        return ["time seeks: %s" % doc["error"]]
    numbers = list(s.tracks)
    packets = ref.peer_packets(path, numbers)
    starts = [c["position"] for c in s.clusters]
    problems = []
    if len(doc["time_seeks"]) != 2 * len(numbers) * len(TIME_SEEKS[os.path.basename(path)[:-4]]):
        return ["time seeks: %d scenarios" % len(doc["time_seeks"])]
    for scenario in doc["time_seeks"]:
        what = "seek of track %s to %s (%s first)" % (scenario["track"], scenario.get("asked"),
                                                      "it" if scenario.get("first") else "the others")
        if "error" in scenario:
            problems.append("%s: %s" % (what, scenario["error"]))
            continue
        track = scenario["track"]
        cues = [c for c in s.cues if c.get("track") == track and c["time"] <= scenario["asked"]]
        cluster = cues[-1]["position"] if cues else doc["first_cluster"]
        if not any(c.get("track") == track for c in s.cues):
            walked = walked_cluster(s, packets[track], scenario["asked"])
            cluster = doc["first_cluster"] if walked is None else walked
        if scenario["cluster"] != cluster:
            problems.append("%s: cluster %s, the cue's %s" % (what, scenario["cluster"], cluster))
            continue
        start = s.segment_start + cluster
        after = min([p for p in starts if p > start] or [2**64])
        got = by_track(scenario)
        for number in numbers:
            theirs = [p for p in packets[number] if p["pos"] >= start]
            if number == track:
                first = last_key_time(s, track, [p for p in theirs if p["pos"] < after], scenario["asked"])
                while theirs and theirs[0]["pos"] < after and (not theirs[0]["key"] or theirs[0]["time"] < first):
                    theirs.pop(0)
            theirs = theirs[:8]
            ours = got.get(number, [])
            pairs = [(f["time"], f["size"], f["md5"], f["key"]) for f in ours]
            expected = [(p["time"], p["size"], p["md5"], p["key"]) for p in theirs]
            if pairs != expected:
                problems.append("%s: track %d gives %s, ffprobe %s" % (what, number, pairs[:3], expected[:3]))
    return problems


def main():
    wine_run, tool, scratch = fx.begin(sys.argv, ("ffprobe",))
    mkv_peer_cache.enable()
    folder = os.path.join(scratch, "fixtures")
    paths = fx.make_frame_fixtures(folder, fx.make_fixtures(folder))
    names = list(paths)
    every = [paths[n] for n in names]
    plain, interleaved = peers.each_fixture(lambda options: our_frames(wine_run, tool, every, options),
                                            [["--seeks"], ["--read-ahead", "--interleaved"]])

    def judge(item):
        name, a, b = item
        problems = check_fixture(name, paths[name], a, b)
        if name in TIME_SEEKS:
            times = ",".join(str(t) for t in TIME_SEEKS[name])
            sought = our_frames(wine_run, tool, [paths[name]], ["--time-seeks", times])[0]
            problems += check_time_seeks(ref.Structure(paths[name]), paths[name], sought)
        return problems

    failed = 0
    items = list(zip(names, plain, interleaved))
    for (name, a, _), problems in zip(items, peers.each_fixture(judge, items)):
        failed += peers.report(name, problems,
                               "%d frames, %d cues, %d seeks" % (len(a["frames"]), len(a["cues"]), len(a["seeks"])))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
