#!/usr/bin/env python3
"""Peer check of the Matroska container reader.

mkv_container_probe (run under Wine) prints the streams and samples that the container factory and
the Matroska container reader make of a file. Checked here:

- the container writer's fixtures (written under Wine with a JSON record of what was handed over):
  every "V_MS/VFW/FOURCC" track is a stream with the track's number, FourCC, rate (10^9 over the
  default duration), sizes, crops and record (the CodecPrivate from byte 40 on), and its samples
  are the written frames (time, duration, key flag, size, MD5); the raw tracks give no stream but
  count; positioned back to 0 a stream gives its first frame again;
- the same fixtures remuxed by mkvmerge -o, once as they are and once with a timestamp scale of
  0.1 ms: the probe prints exactly what it printed for the original;
- a file that ffmpeg makes with AVC video (without B-frames: the demuxer hands a track's frames
  out in rising time order and passes over a frame older than the last one, as specified), 16-bit PCM and float audio and a subtitle track: the
  streams the reader's table calls for (H.264 parameter sets from the CodecPrivate mkvmerge
  reports, 18-byte WAVE format blocks from mkvmerge's audio properties, an empty subtitle record)
  and samples equal to ffprobe's packets, H.264 frames turned into start-code form with the
  parameter sets in front of the first frame.

- the in-place rewrite (codec_private_rewrite, a new default zoom) on every fixture with fractal
  tracks and on its mkvmerge remux, for each fractal track index: the file keeps its length, only
  bytes of that track's record differ from the old file, and they are the new record.

Usage: mkv_container_reader_peer_check.py WINE_RUN FIXTURE_EXE PROBE_EXE REWRITE_EXE SCRATCH_FOLDER
"""
import glob
import hashlib
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mkv", "support"))
import mkv_peers as peers  # noqa: E402

PEERS = ("mkvmerge", "ffmpeg", "ffprobe")
KYV2 = struct.unpack("<I", b"KYV2")[0]
H264 = struct.unpack("<I", b"H264")[0]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def probe(wine_run, tool, path):
    result = peers.run([wine_run, tool, windows_path(path)])
    return json.loads(result.stdout)


def crop(record_track):
    return {k: record_track["crop_" + k] for k in ("top", "bottom", "left", "right")}


def check_fixture(record, probed):
    """What differs between a written record and the probe of its file."""
    problems = []
    if probed["reader"] != "matroska":
        problems.append("not opened by the Matroska reader")
    if probed["track_count"] != len(record["tracks"]):
        problems.append("track count %d, %d written" % (probed["track_count"], len(record["tracks"])))
    expected = [t for t in record["tracks"] if t["codec"] == "V_MS/VFW/FOURCC"]
    streams = probed["streams"]
    if len(streams) != len(expected):
        return problems + ["%d streams, %d expected" % (len(streams), len(expected))]
    for track, stream in zip(expected, streams):
        header = bytes.fromhex(track["codec_private"])
        fourcc = struct.unpack_from("<I", header, 16)[0]
        pairs = [("id", track["number"], stream["id"]),
                 ("class", "fractal" if fourcc == KYV2 else "video", stream["class"]),
                 ("fourcc", fourcc, stream["fourcc"]),
                 ("record", header[40:].hex(), stream["codec_private"]),
                 ("rate", [10**9, track["default_duration"]], stream["rate"]),
                 ("pixel", [track["pixel_width"], track["pixel_height"]], stream["pixel"]),
                 ("display", [min(track["display_width"], track["pixel_width"]),
                              min(track["display_height"], track["pixel_height"])], stream["display"]),
                 ("crop", crop(track), stream["crop"])]
        written = [f for f in record["frames"] if f["track"] == track["number"]]
        frames = [{"time": f["time"], "duration": track["default_duration"] // 10**6, "key": f["key"],
                   "size": len(bytes.fromhex(f["data"])),
                   "md5": hashlib.md5(bytes.fromhex(f["data"])).hexdigest()} for f in written]
        read = [{k: f.get(k) for k in ("time", "duration", "key", "size", "md5")} for f in stream["frames"]]
        pairs.append(("frames", frames, read))
        if frames:
            pairs.append(("first frame after a seek to 0", frames[0]["md5"],
                          (stream["first_after_seek"] or {}).get("md5")))
        for what, mine, theirs in pairs:
            if mine != theirs:
                problems.append("track %d %s: written %s, read %s" % (track["number"], what, str(mine)[:300],
                                                                       str(theirs)[:300]))
    return problems


def remux_problems(wine_run, tool, path, probed, scratch, name):
    problems = []
    for label, options in (("remux", []), ("remux at 0.1 ms", ["--timestamp-scale", "100000"])):
        out = os.path.join(scratch, "%s-%s.mkv" % (name, label.replace(" ", "_")))
        result = peers.run(["mkvmerge", "-q", "-o", out] + options + [path], check=False)
        if result.returncode not in (0, 1):  # 1: warnings only
            problems.append("%s: mkvmerge exited with %d" % (label, result.returncode))
            continue
        again = probe(wine_run, tool, out)
        # mkvmerge numbers the tracks it writes from 1.
        numbers = [t["properties"]["number"] for t in peers.mkvmerge_identify(out)["tracks"]
                   if t["codec"] and t["properties"].get("codec_id") == "V_MS/VFW/FOURCC"]
        if [s["id"] for s in again["streams"]] != numbers:
            problems.append("%s: stream ids %s, mkvmerge's track numbers %s" % (
                label, [s["id"] for s in again["streams"]], numbers))
        difference = first_difference(without_ids(probed), without_ids(again))
        if difference:
            problems.append("%s reads differently: %s" % (label, difference))
    return problems


def without_ids(probed):
    return dict(probed, streams=[dict(s, id=None) for s in probed["streams"]])


def first_difference(a, b, path=""):
    """Where two probes differ first, or None."""
    if type(a) is not type(b):
        return "%s: %s / %s" % (path, str(a)[:200], str(b)[:200])
    if isinstance(a, dict):
        for key in sorted(set(a) | set(b)):
            found = first_difference(a.get(key), b.get(key), path + "." + key)
            if found:
                return found
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return "%s: %d / %d entries" % (path, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, "%s[%d]" % (path, i))
            if found:
                return found
        return None
    return None if a == b else "%s: %s / %s" % (path, a, b)


def rewrite_problems(wine_run, rewrite, path, probed, scratch, name):
    """The rewrite of each fractal track's default zoom on the file and on its remux."""
    problems = []
    fractal = [s for s in probed["streams"] if s["class"] == "fractal"]
    remuxed = os.path.join(scratch, "%s-rewrite-remux.mkv" % name)
    if peers.run(["mkvmerge", "-q", "-o", remuxed, path], check=False).returncode not in (0, 1):
        return ["mkvmerge could not remux for the rewrite"]
    for source in (path, remuxed):
        for index, stream in enumerate(fractal):
            old_record = bytes.fromhex(stream["codec_private"])
            target = os.path.join(scratch, "%s-rewritten-%d.mkv" % (name, index))
            shutil.copyfile(source, target)
            with open(source, "rb") as f:
                before = f.read()
            zoom = 1 if old_record[21] == 2 else 2  # another default zoom than the stored one
            result = peers.run([wine_run, rewrite, windows_path(target), str(index), str(zoom)], check=False)
            label = "%s index %d" % ("remux" if source == remuxed else "file", index)
            if result.returncode != 0:
                problems.append("%s: rewrite failed: %s" % (label, result.stderr.decode(errors="replace")[-200:]))
                continue
            new_record = bytes.fromhex(result.stdout.decode().split()[-1])
            with open(target, "rb") as f:
                after = f.read()
            changed = [i for i in range(min(len(before), len(after))) if before[i] != after[i]]
            # The records of the fractal tracks in file order: each behind a bitmap header ("KYV2"
            # at header byte 16); the index-th is this track's.
            records = [bytes.fromhex(f["codec_private"]) for f in fractal]
            places = [m + 24 for m in range(len(before)) if before.startswith(b"KYV2", m) and
                      any(before.startswith(r, m + 24) for r in records)]
            if len(after) != len(before):
                problems.append("%s: length %d, was %d" % (label, len(after), len(before)))
            elif new_record == old_record:
                problems.append("%s: the record did not change" % label)
            elif len(places) != len(fractal):
                problems.append("%s: %d fractal records found in the file, %d streams" % (
                    label, len(places), len(fractal)))
            else:
                p = places[index]
                if after[p:p + len(new_record)] != new_record or any(
                        not p <= i < p + len(new_record) for i in changed):
                    problems.append("%s: bytes %s changed; the record is at %d" % (label, changed[:8], p))
    return problems


def hexdump_bytes(text):
    """The bytes of one of ffprobe's data hexdumps."""
    data = bytearray()
    for line in text.splitlines():
        if len(line) > 10 and line[8] == ":":
            data += bytes.fromhex(line[10:50].replace(" ", ""))
    return bytes(data)


def avc_parameter_sets(record):
    """Start-code form of an AVC configuration record's parameter sets, sequence sets first."""
    out, offset = bytearray(), 6
    for _ in range(record[5] & 0x1F):
        length = struct.unpack_from(">H", record, offset)[0]
        out += b"\0\0\1" + record[offset + 2:offset + 2 + length]
        offset += 2 + length
    count = record[offset]
    offset += 1
    for _ in range(count):
        length = struct.unpack_from(">H", record, offset)[0]
        out += b"\0\0\1" + record[offset + 2:offset + 2 + length]
        offset += 2 + length
    return bytes(out)


def start_codes(frame):
    out, offset = bytearray(), 0
    while offset < len(frame):
        length = struct.unpack_from(">I", frame, offset)[0]
        out += b"\0\0\1" + frame[offset + 4:offset + 4 + length]
        offset += 4 + length
    return bytes(out)


def wave_format(tag, properties, codec_private):
    rate = float(properties["audio_sampling_frequency"])
    channels = properties["audio_channels"]
    bits = properties.get("audio_bits_per_sample", 0)
    average = int(channels * (rate * (bits / 8.0)))
    align = average // int(rate) if int(rate) else 0
    return struct.pack("<HHIIHHH", tag, channels, int(rate), average, align & 0xFFFF, bits,
                       len(codec_private)) + codec_private


def check_ffmpeg_file(wine_run, tool, scratch):
    path = os.path.join(scratch, "ffmpeg.mkv")
    srt = os.path.join(scratch, "subtitles.srt")
    with open(srt, "w") as f:
        f.write("1\n00:00:00,100 --> 00:00:00,500\nfirst\n\n2\n00:00:00,600 --> 00:00:00,900\nsecond line\n\n")
    peers.run(["ffmpeg", "-nostdin", "-v", "error", "-y",
               "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
               "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=1", "-i", srt,
               "-map", "0", "-map", "1", "-map", "2", "-map", "3",
               "-c:v", "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p",
               "-c:a:0", "pcm_s16le", "-ac:a:0", "2", "-c:a:1", "pcm_f32le", "-c:s", "srt", path])
    identified = peers.mkvmerge_identify(path)
    probed = probe(wine_run, tool, path)
    packets = json.loads(peers.run(["ffprobe", "-v", "error", "-show_packets", "-show_data", "-of", "json",
                                    path]).stdout)["packets"]
    problems = []
    tracks = identified["tracks"]
    if probed["track_count"] != len(tracks) or len(probed["streams"]) != len(tracks):
        return ["%d tracks, %d streams, mkvmerge lists %d" % (probed["track_count"], len(probed["streams"]),
                                                                len(tracks))]
    for index, (track, stream) in enumerate(zip(tracks, probed["streams"])):
        p = track["properties"]
        codec_private = bytes.fromhex(p.get("codec_private_data", ""))
        data = [hexdump_bytes(k["data"]) for k in packets if k["stream_index"] == index]
        times = [round(float(k["pts_time"]) * 1000) for k in packets if k["stream_index"] == index]
        keys = ["K" in k["flags"] for k in packets if k["stream_index"] == index]
        if track["type"] == "video":
            sets = avc_parameter_sets(codec_private)
            expected = {"class": "video", "fourcc": H264, "subtype": 0, "codec_private": sets.hex(),
                        "rate": [10**9, p["default_duration"]]}
            data = [start_codes(d) for d in data]
            if data:
                data[0] = sets + data[0]
        elif track["type"] == "audio":
            tag = {"A_PCM/INT/LIT": 1, "A_PCM/FLOAT/IEEE": 3}[p["codec_id"]]
            expected = {"class": "audio", "fourcc": 0, "subtype": 5,
                        "codec_private": wave_format(tag, p, codec_private).hex()}
        else:
            expected = {"class": "subtitle", "fourcc": 0, "subtype": 5, "codec_private": ""}
        expected["id"] = p["number"]
        for key, value in expected.items():
            if stream.get(key) != value:
                problems.append("track %d %s: read %s, expected %s" % (p["number"], key, stream.get(key), value))
        frames = [{"time": t, "key": k, "size": len(d), "md5": hashlib.md5(d).hexdigest()}
                  for t, k, d in zip(times, keys, data)]
        read = [{k: f.get(k) for k in ("time", "key", "size", "md5")} for f in stream["frames"]]
        if read != frames:
            problems.append("track %d (%s) frames differ: read %s, ffprobe %s" % (
                p["number"], track["type"], str(read[:3])[:300], str(frames[:3])[:300]))
        if track["type"] == "video":
            numbers = [f["number"] for f in stream["frames"]]
            if numbers != [round(t * 25 / 1000) + 1 for t in times]:
                problems.append("video sample numbers %s" % numbers[:10])
            if stream["first_after_seek"] != stream["frames"][0]:
                problems.append("after a seek to 0 the first H.264 frame lacks its parameter sets")
    return problems


def main():
    wine_run, fixtures, tool, rewrite, scratch = sys.argv[1:]
    missing = [p for p in PEERS if shutil.which(p) is None]
    if missing:
        print("missing: %s (tools/setup-system installs them)" % ", ".join(missing))
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    peers.run([wine_run, fixtures, windows_path(scratch)])
    records = sorted(glob.glob(os.path.join(scratch, "*.json")))
    if not records:
        print("the fixture program wrote no records")
        return 1
    failed = 0
    for record_path in records:
        with open(record_path) as f:
            record = json.load(f)
        name = os.path.splitext(os.path.basename(record_path))[0]
        path = os.path.splitext(record_path)[0] + ".mkv"
        probed = probe(wine_run, tool, path)
        problems = check_fixture(record, probed)
        problems += remux_problems(wine_run, tool, path, probed, scratch, name)
        problems += rewrite_problems(wine_run, rewrite, path, probed, scratch, name)
        failed += peers.report(name, problems, "%d streams" % len(probed["streams"]))
    failed += peers.report("ffmpeg AVC, PCM, float and subtitles", check_ffmpeg_file(wine_run, tool, scratch), "4 tracks")
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
