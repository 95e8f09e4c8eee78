"""What the Matroska peers (mkvinfo, mkvmerge, ffprobe, ffmpeg) read from a file, in one shape.

Every reader of frames returns a FrameSource: the tracks it reports (by track number) and the
frames of each track in file order, each a dict with the fields that reader gives ("time" in
milliseconds, "key", "size", "md5"). The written record of the fixture program, the peers and,
once it exists, our own dump program all come out in this shape, so any two can be compared on
the fields both give.
"""
import hashlib
import json
import re
import subprocess

TIMEOUT = 240


class PeerFailure(Exception):
    pass


class FrameSource:
    def __init__(self, name, fields, tracks=None, frames=None, drops_empty=False):
        self.name = name
        self.fields = fields              # the frame fields this source gives
        self.tracks = tracks or {}        # track number -> dict of track fields
        self.frames = frames or {}        # track number -> list of frame dicts, file order
        self.drops_empty = drops_empty    # frames of 0 bytes are not reported


def each_fixture(judge, items):
    """judge(item) for every item, a few at once (the peers are processes of their own, and a check
    mostly waits for them), the results in the items' order."""
    import concurrent.futures
    import os
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(judge, items))


def report(name, problems, summary=None):
    """Prints a fixture's verdict: its first problems, or that it agrees (and on what); 1 where it failed."""
    if problems:
        print("%s: FAILED" % name)
        for problem in problems[:12]:
            print("  " + problem)
        return 1
    print("%s: agrees%s" % (name, "" if summary is None else " (%s)" % summary))
    return 0


def track_pairs(ours, theirs, kind):
    """What a fixture record says of a track beside what mkvmerge -J says of it, as (what, ours,
    mkvmerge's): the fields of every track, its kind (as kind names it) and the sizes of a video."""
    p = theirs["properties"]
    pairs = [("number", ours["number"], p.get("number")), ("uid", ours["uid"], p.get("uid")),
             ("codec ID", ours["codec"], p.get("codec_id")),
             ("CodecPrivate", ours["codec_private"], p.get("codec_private_data", "")),
             ("default duration", ours["default_duration"], p.get("default_duration", 0)),
             ("type", kind, theirs["type"])]
    if kind == "video":
        pairs += [("pixel size", "%dx%d" % (ours["pixel_width"], ours["pixel_height"]), p.get("pixel_dimensions")),
                  ("display size", "%dx%d" % (ours["display_width"], ours["display_height"]),
                   p.get("display_dimensions"))]
    return pairs


def run(command, check=True):
    result = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    if check and result.returncode != 0:
        raise PeerFailure("%s exited with %d: %s" % (command[0], result.returncode,
                                                      result.stderr.decode(errors="replace")[-400:]))
    return result


def timestamp_ms(text):
    h, m, rest = text.split(":")
    seconds, fraction = rest.split(".")
    nanoseconds = ((int(h) * 60 + int(m)) * 60 + int(seconds)) * 10**9 + int(fraction.ljust(9, "0"))
    if nanoseconds % 10**6:
        raise PeerFailure("time %s is not whole milliseconds" % text)
    return nanoseconds // 10**6


def from_written(record):
    """The fixture program's record of what it handed to the multiplexer."""
    frames = {}
    for frame in record["frames"]:
        frames.setdefault(frame["track"], []).append(
            {"time": frame["time"], "key": frame["key"], "size": frame["size"], "md5": frame["md5"]})
    tracks = {t["number"]: t for t in record["tracks"]}
    for number in tracks:
        frames.setdefault(number, [])
    return FrameSource("written", ("time", "key", "size", "md5"), tracks, frames)


def ffprobe_streams(path):
    """ffprobe's streams with their extradata hashes, and its stderr."""
    result = run(["ffprobe", "-v", "warning", "-show_streams", "-show_data_hash", "MD5", "-of", "json", path],
                 check=False)
    streams = json.loads(result.stdout or b"{}").get("streams", [])
    return streams, result.stderr.decode(errors="replace"), result.returncode


def ffprobe_packets(path, numbers):
    """Frames per track from ffprobe -show_packets; streams follow the TrackEntry order."""
    result = run(["ffprobe", "-v", "warning", "-show_packets", "-show_data_hash", "MD5", "-of", "json", path])
    frames = {n: [] for n in numbers}
    for packet in json.loads(result.stdout)["packets"]:
        number = numbers[packet["stream_index"]]
        frames[number].append({"time": int(packet["pts"]), "key": "K" in packet["flags"],
                               "size": int(packet["size"]), "md5": packet["data_hash"].split(":", 1)[1]})
    return FrameSource("ffprobe", ("time", "key", "size", "md5"), frames=frames, drops_empty=True)


def ffmpeg_copy_null(path, streams):
    """stderr of ffmpeg -c copy to the null muxer over the given stream indices."""
    maps = ["-map", "0"] if streams is None else sum((["-map", "0:%d" % i] for i in streams), [])
    result = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path] + maps + ["-c", "copy", "-f", "null", "-"],
                 check=False)
    return result.returncode, result.stderr.decode(errors="replace")


def ffmpeg_framemd5(path, numbers, streams):
    """Frames (time, size, MD5) per track from ffmpeg's framemd5 muxer, stream copy."""
    maps = sum((["-map", "0:%d" % i] for i in streams), [])
    # -copyts: the file's own time codes, not shifted to start at 0; -copyinkf: also the delta
    # frames before a track's first key frame.
    result = run(["ffmpeg", "-nostdin", "-v", "error", "-copyts", "-i", path] + maps + ["-copyinkf"] +
                 ["-c", "copy", "-f", "framemd5", "-"])
    frames = {numbers[i]: [] for i in streams}
    for line in result.stdout.decode().splitlines():
        if not line or line.startswith("#"):
            continue
        index, _dts, pts, _duration, size, md5 = [f.strip() for f in line.split(",")[:6]]
        frames[numbers[streams[int(index)]]].append({"time": int(pts), "size": int(size), "md5": md5})
    return FrameSource("framemd5", ("time", "size", "md5"), frames=frames, drops_empty=True)


def mkvmerge_identify(path):
    result = run(["mkvmerge", "-J", path])
    return json.loads(result.stdout)


class MkvInfo:
    """The structure that mkvinfo --all -P -z shows: segment, seek head, clusters with their
    blocks, cue points, and every line mentioning an error or a warning."""

    def __init__(self, path):
        result = run(["mkvinfo", "--all", "-P", "-z", path], check=False)
        self.returncode = result.returncode
        self.text = result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")
        self.problems = [l for l in self.text.splitlines() if re.search(r"error|warning", l, re.I)]
        self.segment_start = None
        self.segment_size = None
        self.seek = {}       # element name -> seek position
        self.seek_voids = 0  # Void elements inside the seek head
        self.clusters = []   # {"position", "timecode", "blocks": [{"track", "time", "key", "size", "position"}]}
        self.cues = []       # {"time", "track", "position"}
        section = None
        seek_name = None
        for line in self.text.splitlines():
            body = line.lstrip("| ")
            depth = len(line) - len(body)
            m = re.match(r"\+ Segment: size (\d+) at (\d+) size (\d+) data size (\d+)", body)
            if m:
                self.segment_size = int(m.group(1))
                self.segment_start = int(m.group(2)) + int(m.group(3)) - int(m.group(4))
                continue
            if depth == 1:
                section = body.split(" at ")[0].lstrip("+ ").strip()
                if section == "Cluster":
                    self.clusters.append({"position": int(re.search(r" at (\d+)", body).group(1)), "blocks": []})
                continue
            if section == "Seek head":
                m = re.match(r"\+ Seek ID: .*\((\w+)\)", body)
                if m:
                    seek_name = m.group(1)
                m = re.match(r"\+ Seek position: (\d+)", body)
                if m:
                    self.seek[seek_name] = int(m.group(1))
                if body.startswith("+ EBML void"):
                    self.seek_voids += 1
            elif section == "Cluster":
                cluster = self.clusters[-1]
                m = re.match(r"\+ Cluster timestamp: ([\d:.]+)", body)
                if m:
                    cluster["timecode"] = timestamp_ms(m.group(1))
                m = re.match(r"\+ Simple block: (key, )?track number (\d+), (\d+) frame\(s\), timestamp ([\d:.]+) "
                             r"at (\d+)", body)
                if m:
                    if m.group(3) != "1":
                        raise PeerFailure("a laced block: %s" % body)
                    cluster["blocks"].append({"track": int(m.group(2)), "time": timestamp_ms(m.group(4)),
                                              "key": bool(m.group(1)), "position": int(m.group(5))})
                m = re.match(r"\+ Frame at \d+ size (\d+)", body)
                if m:
                    cluster["blocks"][-1]["size"] = int(m.group(1))
            elif section == "Cues":
                if body.startswith("+ Cue point"):
                    self.cues.append({})
                m = re.match(r"\+ Cue time: ([\d:.]+)", body)
                if m:
                    self.cues[-1]["time"] = timestamp_ms(m.group(1))
                m = re.match(r"\+ Cue track: (\d+)", body)
                if m:
                    self.cues[-1]["track"] = int(m.group(1))
                m = re.match(r"\+ Cue cluster position: (\d+)", body)
                if m:
                    self.cues[-1]["position"] = int(m.group(1))

    def frame_source(self, numbers):
        frames = {n: [] for n in numbers}
        for cluster in self.clusters:
            for block in cluster["blocks"]:
                frames.setdefault(block["track"], []).append(
                    {"time": block["time"], "key": block["key"], "size": block["size"]})
        return FrameSource("mkvinfo", ("time", "key", "size"), frames=frames)


def external_dumps(command, paths, windows_path):
    """A dump program of our own (run under Wine, once for all the files: a Wine process costs
    seconds on a busy machine): prints one JSON document a file in the written record's shape
    (tracks, frames with track, time, key, size and md5, cues). Per path, in order, its source and
    its record."""
    result = run(command + [windows_path(p) for p in paths])
    decoder = json.JSONDecoder()
    text = result.stdout.decode("latin-1").strip()
    records, at = [], 0
    while at < len(text):
        record, at = decoder.raw_decode(text, at)
        records.append(record)
        while at < len(text) and text[at].isspace():
            at += 1
    if len(records) != len(paths):
        raise PeerFailure("%s printed %d documents for %d files" % (command[-1], len(records), len(paths)))
    out = []
    for record in records:
        source = from_written(record)
        source.name = "dump"
        source.drops_empty = True  # the reader skips frames of 0 bytes
        out.append((source, record))
    return out


def compare_frames(reference, other):
    """Differences between two sources on the fields both give, track by track, in file order."""
    fields = [f for f in reference.fields if f in other.fields]
    problems = []
    for number, frames in sorted(reference.frames.items()):
        expected = [f for f in frames if not (other.drops_empty and f["size"] == 0)]
        got = other.frames.get(number)
        if got is None and expected:
            problems.append("%s: track %d missing" % (other.name, number))
            continue
        got = got or []  # a track without frames may be missing (a file without frames has no Tracks)
        got = [f for f in got if not (reference.drops_empty and f["size"] == 0)]
        if len(got) != len(expected):
            problems.append("%s: track %d has %d frames, %s %d" % (other.name, number, len(got), reference.name,
                                                                  len(expected)))
        for i, (a, b) in enumerate(zip(expected, got)):
            differing = [f for f in fields if a[f] != b[f]]
            if differing:
                problems.append("%s: track %d frame %d differs in %s: %s against %s" % (
                    other.name, number, i, ",".join(differing), {f: a[f] for f in fields}, {f: b[f] for f in fields}))
                break
    extra = set(other.frames) - set(reference.frames)
    if any(other.frames[n] for n in extra):
        problems.append("%s: frames of tracks %s that %s does not have" % (other.name, sorted(extra), reference.name))
    return problems


def md5_hex(data):
    return hashlib.md5(data).hexdigest()
