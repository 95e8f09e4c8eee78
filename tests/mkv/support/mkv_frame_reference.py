"""The frames a file holds by the reader's rules, worked out from mkvinfo's view of its blocks and
the file's own bytes, and the same frames as ffprobe and ffmpeg's framemd5 report them, brought to
those rules.

The reader's rules (kept as specified): a frame's time is its cluster's timecode plus the block's
relative time code, in ticks, not rescaled (the time-order rule holds for fractal tracks only,
which no fixture has: every block is kept); a fixed-size lace gives one frame per laced frame, the
i-th at the block's time plus i times the track's default duration (10 ms without one) in ticks,
rounded to the nearest tick from nanoseconds; a Xiph or EBML lace is one frame of everything behind the lace count; every frame's
duration is the default duration in milliseconds, 10 without one; empty frames are skipped; a
SimpleBlock's key flag is bit 0x80, a Block's is set when its group holds no ReferenceBlock; the
bytes a track's header stripping removed stand in front of each frame. Tracks whose frames are
otherwise compressed or encrypted give no frames (their pull fails).
"""
import hashlib
import re

import mkv_peer_cache

TIMEOUT = 240


def run(args):
    return mkv_peer_cache.run(args, TIMEOUT)


def vint(data, at):
    """(value without marker, length) of the EBML variable-length integer at offset at."""
    first = data[at]
    length = 1
    while length <= 8 and not first & (0x80 >> (length - 1)):
        length += 1
    if length > 8:
        raise ValueError("no marker")
    value = first & ((0x80 >> (length - 1)) - 1)
    for b in data[at + 1:at + length]:
        value = (value << 8) | b
    return value, length


def clock_ns(text):
    h, m, s = text.split(":")
    whole, _, fraction = s.partition(".")
    return ((int(h) * 60 + int(m)) * 60 + int(whole)) * 10**9 + int((fraction + "000000000")[:9])


BLOCK = re.compile(r"^(?P<prefix>[| ]*)\+ (?P<kind>Simple block|Block): .*? at (?P<pos>\d+) size (?P<size>\d+) "
                   r"data size (?P<data>\d+)$")
ELEMENT = re.compile(r"^(?P<prefix>[| ]*)\+ (?P<body>.*?) at (?P<pos>\d+)(?: size (?P<size>\d+))?")


class Structure:
    """What mkvinfo -a -P -z shows of a file: segment start, timecode scale, tracks (number ->
    default duration in ns or None, header-stripping bytes, whether frames are otherwise encoded,
    whether it is a video track),
    clusters (position, timecode in ns) with their blocks (kind, position, total and data size,
    whether the group holds a ReferenceBlock), and the cue points (time in ticks, track, position)."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        text = run(["mkvinfo", "-a", "-P", "-z", path]).stdout.decode("utf-8", errors="replace")
        self.scale = 1000000
        self.segment_start = None
        self.tracks = {}
        self.clusters = []
        self.cues = []
        track = None
        group = None
        section = None
        cue = None
        point_time = None
        for line in text.splitlines():
            m = ELEMENT.match(line)
            if not m:
                continue
            depth = len(m.group("prefix"))
            body = m.group("body")
            pos = int(m.group("pos"))
            if depth == 0 and body.startswith("Segment"):
                _, width = vint(self.data, pos + 4)
                self.segment_start = pos + 4 + width
                continue
            if depth == 1:
                section = body.split(":")[0].split(" (")[0]
                group = None
                if section == "Cluster":
                    self.clusters.append({"position": pos, "timecode": None, "blocks": []})
                continue
            if section == "Segment information" and body.startswith("Timestamp scale:"):
                self.scale = int(body.split(":")[1])
            elif section == "Tracks":
                if body == "Track" and depth == 2:
                    track = {"default_duration": None, "stripped": b"", "encoded": False, "number": None,
                             "video": False}
                elif body.startswith("Track number:"):
                    track["number"] = int(body.split(":")[1].split()[0])
                    self.tracks[track["number"]] = track
                elif body.startswith("Track type:"):
                    track["video"] = body.split(":", 1)[1].strip() == "video"
                elif body.startswith("Default duration:"):
                    track["default_duration"] = clock_ns(body.split(": ", 1)[1].split()[0])
                elif body.startswith("Content compression"):
                    track["encoded"] = True  # zlib unless an algorithm says otherwise
                elif body.startswith("Algorithm:"):
                    track["encoded"] = not body.startswith("Algorithm: 3")
                elif body.startswith("Settings:"):
                    track["stripped"] = bytes(int(w, 16) for w in body.split("data: ")[1].split())
                elif body.startswith("Content encryption"):
                    track["encoded"] = True
            elif section == "Cluster":
                cluster = self.clusters[-1]
                if body.startswith("Cluster timestamp:"):
                    cluster["timecode"] = clock_ns(body.split(": ", 1)[1])
                elif body.startswith("Block group"):
                    group = {"reference": False}
                elif body.startswith("Reference block") and group is not None:
                    group["reference"] = True
                b = BLOCK.match(line)
                if b:
                    in_group = b.group("kind") == "Block"
                    cluster["blocks"].append({"group": group if in_group else None, "position": pos,
                                              "size": int(b.group("size")), "data": int(b.group("data"))})
            elif section == "Cues":
                # One cue per track position, with its point's time.
                if body == "Cue point":
                    point_time = None
                elif body.startswith("Cue time:"):
                    point_time = clock_ns(body.split(": ", 1)[1]) // self.scale
                elif body == "Cue track positions":
                    cue = {"time": point_time}
                    self.cues.append(cue)
                elif body.startswith("Cue track:"):
                    cue["track"] = int(body.split(":")[1])
                elif body.startswith("Cue cluster position:"):
                    cue["position"] = int(body.split(":")[1])

    def ticks(self, ns):
        return ns // self.scale


def reference_frames(s):
    """Per track number: the frames the reader must deliver, each a dict of time, duration, key,
    size, md5, cluster (position in the segment), block (element position), block_end."""
    frames = {n: [] for n in s.tracks}
    for cluster in s.clusters:
        base = s.ticks(cluster["timecode"] or 0)
        for block in cluster["blocks"]:
            end = block["position"] + block["size"]
            payload = s.data[end - block["data"]:end]
            track, width = vint(payload, 0)
            relative = int.from_bytes(payload[width:width + 2], "big", signed=True)
            flags = payload[width + 2]
            header = width + 3
            if track not in s.tracks or s.tracks[track]["encoded"]:
                continue
            info = s.tracks[track]
            time = min(max(base + relative, 0), 2**64 - 1)
            lacing = (flags >> 1) & 3  # 0 none, 1 Xiph, 2 fixed, 3 EBML
            count = 1
            if lacing:
                count = payload[header] + 1
                header += 1
            rest = payload[header:]
            duration = info["default_duration"] // 10**6 if info["default_duration"] else 10
            key = (not block["group"]["reference"]) if block["group"] is not None else bool(flags & 0x80)
            if lacing == 2:
                size = len(rest) // count
                parts = [rest[i * size:(i + 1) * size] for i in range(count)] if size else []
            else:
                parts = [rest] if rest else []
            step = info["default_duration"] or 10**7
            for i, part in enumerate(parts):
                body = info["stripped"] + part
                frames[track].append({"time": time + (i * step + s.scale // 2) // s.scale, "duration": duration, "key": key,
                                      "size": len(body), "md5": hashlib.md5(body).hexdigest(),
                                      "cluster": cluster["position"] - s.segment_start,
                                      "block": block["position"], "block_end": end, "lacing": lacing,
                                      "lace_index": i})
    return frames


def lace_header_size(lacing, sizes):
    """The bytes of a Xiph (1) or EBML (3) lace's size fields for frames of these sizes."""
    if lacing == 1:
        return sum(size // 255 + 1 for size in sizes[:-1])
    out = 0
    previous = None
    for size in sizes[:-1]:
        value = size if previous is None else size - previous
        if previous is None:
            width = next(w for w in range(1, 9) if value < 2**(7 * w) - 1)
        else:
            width = next(w for w in range(1, 9) if abs(value) < 2**(7 * w - 1) - 1)
        out += width
        previous = size
    return out


def peer_packets(path, numbers):
    """ffprobe's packets per track number (time in ticks, key, size, md5, pos)."""
    result = run(["ffprobe", "-v", "error", "-show_packets", "-show_data_hash", "MD5", "-of", "json", path])
    import json
    out = {n: [] for n in numbers}
    for p in json.loads(result.stdout or b"{}").get("packets", []):
        if p["stream_index"] >= len(numbers):
            continue
        out[numbers[p["stream_index"]]].append({"time": int(p["pts"]), "key": "K" in p["flags"],
                                                "size": int(p["size"]), "md5": p["data_hash"].split(":", 1)[1],
                                                "pos": int(p.get("pos", -1))})
    return out


def framemd5(path, numbers, streams):
    """ffmpeg's framemd5 per track number (time in ticks, size, md5) for the given stream indexes."""
    maps = sum((["-map", "0:%d" % i] for i in streams), [])
    result = run(["ffmpeg", "-nostdin", "-v", "error", "-copyts", "-i", path] + maps + ["-copyinkf", "-c", "copy",
                                                                                       "-f", "framemd5", "-"])
    out = {numbers[i]: [] for i in streams}
    for line in result.stdout.decode().splitlines():
        if not line or line.startswith("#"):
            continue
        index, _dts, pts, _duration, size, md5 = [f.strip() for f in line.split(",")[:6]]
        out[numbers[streams[int(index)]]].append({"time": int(pts), "size": int(size), "md5": md5})
    return out


def check_against_peer(s, reference, packets, name):
    """Problems between the reference and a peer's packets of one track, after the
    normalisations the reader's rules imply: packets grouped by block (their data position), a Xiph or EBML lace compared as a whole (size with its size
    fields) at its first frame's time."""
    problems = []
    blocks = []  # (first packet, packets) per block in file order
    for packet in packets:
        if blocks and packet["pos"] >= 0 and packet["pos"] == blocks[-1][0]["pos"]:
            blocks[-1][1].append(packet)
        else:
            blocks.append((packet, [packet]))
    expected = [members for _, members in blocks]
    by_block = []
    for frame in reference:
        if frame["lace_index"] == 0:
            by_block.append([])
        by_block[-1].append(frame)
    if len(by_block) != len(expected):
        return ["%s: %d blocks, ours %d" % (name, len(expected), len(by_block))]
    for i, (ours, theirs) in enumerate(zip(by_block, expected)):
        lacing = ours[0]["lacing"]
        if lacing in (1, 3):
            size = sum(p["size"] for p in theirs) + lace_header_size(lacing, [p["size"] for p in theirs])
            pairs = [("size", ours[0]["size"], size), ("time", ours[0]["time"], theirs[0]["time"])]
        else:
            if len(ours) != len(theirs):
                problems.append("%s: block %d has %d frames, ours %d" % (name, i, len(theirs), len(ours)))
                break
            pairs = []
            for a, b in zip(ours, theirs):
                pairs += [("size", a["size"], b["size"]), ("md5", a["md5"], b["md5"]), ("time", a["time"], b["time"])]
        if "key" in theirs[0]:
            pairs.append(("key", ours[0]["key"], theirs[0]["key"]))
        wrong = [(w, a, b) for w, a, b in pairs if a != b]
        if wrong:
            problems.append("%s: block %d differs: %s" % (name, i, wrong[:3]))
            break
    return problems
