#!/usr/bin/env python3
"""Peer check of the Matroska writer.

A Windows program run under Wine writes fixture files through the multiplexer, each with a JSON
record of what it handed over (track entries as written, every frame with its MD5, the frames it
refused, the cue points the multiplexer kept). Then, for every fixture:

- mkvinfo --all exits 0 and prints no error or warning line; mkvmerge -J recognises and supports
  the file with empty errors and warnings; ffprobe -v warning is silent; ffmpeg -c copy to the
  null muxer is silent;
- the tracks equal mkvmerge -J's (number, UID, codec ID, CodecPrivate, default duration, pixel and
  display sizes, audio fields) and ffprobe's extradata (the CodecPrivate behind the bitmap header);
- the frames (time, key flag, size, MD5) equal ffprobe's packets, ffmpeg's framemd5 and mkvinfo's
  blocks, track by track in file order;
- the cue points equal mkvinfo's; each points at a Cluster that mkvinfo lists and names that
  cluster's first key frame of the primary track; clusters without one have no cue; every block
  lies within a signed 16-bit relative time code of its cluster; the first cluster, the segment
  start and the Segment size agree with mkvinfo;
- the fixture's own expectations (split points, primary track, the mended cases);
- mkvmerge -o remux.mkv of the 30-second fixture exits 0 and the remux holds the same frames.

What the peers cannot do, and is checked otherwise (each named where it applies):
- ffmpeg does not know the fractal codec (FourCC "KYV2"): ffprobe warns that it found no codec
  parameters, and ffmpeg refuses to stream-copy it; such tracks are compared through ffprobe's
  packets (with their MD5) and mkvinfo only.
- ffmpeg's Matroska reader drops frames of 0 bytes; they are compared through mkvinfo.
- ffmpeg reads a file up to its first Cluster before it reports anything, so a file without
  frames fails there with "End of file"; mkvinfo and mkvmerge read it.

A second reader of frames plugs in with --dump "COMMAND ...": it is run on every fixture (and the
remux) with the file's Windows path and must print JSON in the written record's shape; its tracks,
frames and cues are then held against the same peers.

Usage: writer_peer_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER [--dump "COMMAND ..."]
"""
import json
import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import mkv_peers as peers  # noqa: E402

FRACTAL_WARNING = ("Could not find codec parameters for stream %d (Video: none (KYV2 / 0x3256594B)",
                   "Consider increasing the value for the 'analyzeduration'",
                   "Unsupported codec with id 0 for input stream %d")
EMPTY_FILE_FAILURE = "End of file"
DURATION_REFUSED = "frame duration too long [larger than 32767ms]"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Check:
    def __init__(self, name):
        self.name = name
        self.problems = []
        self.notes = []

    def expect(self, condition, text):
        if not condition:
            self.problems.append(text)

    def extend(self, problems):
        self.problems.extend(problems)


def check_tracks(check, record, identified, streams):
    tracks = identified["tracks"]
    check.expect(len(tracks) == len(record["tracks"]) or not record["frames"],
                 "mkvmerge lists %d tracks, %d written" % (len(tracks), len(record["tracks"])))
    for ours, theirs in zip(record["tracks"], tracks):
        p = theirs["properties"]
        pairs = peers.track_pairs(ours, theirs, {1: "video", 2: "audio"}[ours["type"]])
        if ours["type"] != 1:
            pairs += [("sampling frequency", ours["sampling_frequency"], p.get("audio_sampling_frequency")),
                      ("channels", ours["channels"], p.get("audio_channels")),
                      ("bit depth", ours["bit_depth"], p.get("audio_bits_per_sample"))]
        for what, mine, peer in pairs:
            check.expect(mine == peer, "track %d %s: ours %s, mkvmerge %s" % (ours["number"], what, mine, peer))
    for ours, stream in zip(record["tracks"], streams):
        private = bytes.fromhex(ours["codec_private"])
        extradata = private[40:] if ours["codec"] == "V_MS/VFW/FOURCC" else private
        size = int(stream.get("extradata_size", 0))
        check.expect(size == len(extradata), "track %d extradata %d bytes, ffprobe %d" % (ours["number"],
                                                                                          len(extradata), size))
        if extradata:
            check.expect(stream.get("extradata_hash") == "MD5:" + peers.md5_hex(extradata),
                         "track %d extradata differs from ffprobe's" % ours["number"])


def check_clusters_and_cues(check, record, info, file_size):
    check.expect(info.segment_start == record["segment_start"],
                 "segment start %s, mkvinfo %s" % (record["segment_start"], info.segment_start))
    check.expect(info.segment_start + info.segment_size == file_size, "the Segment size is not the rest of the file")
    check.expect(record["cues"] == info.cues, "cues %s, mkvinfo %s" % (record["cues"][:3], info.cues[:3]))
    primary = record["primary"]
    start = record["segment_start"]
    positions = [c["position"] for c in info.clusters]
    if positions:
        check.expect(record["first_cluster"] == positions[0], "first cluster %d, mkvinfo %d" % (
            record["first_cluster"], positions[0]))
        check.expect(info.seek.get("KaxCluster") == positions[0] - start, "the seek head's Cluster position")
    cue_by_position = {c["position"] + start: c for c in record["cues"]}
    for cluster in info.clusters:
        first_key = next((b for b in cluster["blocks"] if b["track"] == primary and b["key"]), None)
        cue = cue_by_position.pop(cluster["position"], None)
        if first_key is None:
            check.expect(cue is None, "cluster at %d has no key frame of the primary track but a cue" %
                         cluster["position"])
        else:
            check.expect(cue is not None and cue["time"] == first_key["time"] and cue["track"] == primary,
                         "cluster at %d: cue %s, first primary key frame at %d" % (cluster["position"], cue,
                                                                                  first_key["time"]))
        for block in cluster["blocks"]:
            relative = block["time"] - cluster["timecode"]
            check.expect(0 <= relative <= 32767, "block at %d: relative time code %d" % (block["position"],
                                                                                       relative))
    check.expect(not cue_by_position, "cues pointing at no cluster: %s" % list(cue_by_position.values())[:3])


def check_peer_silence(check, record, path, streams, stderr, returncode):
    """ffprobe and ffmpeg say nothing, apart from what the notes in the docstring explain."""
    known = [i for i, s in enumerate(streams) if s.get("codec_name")]
    if not record["frames"]:
        check.expect(returncode != 0 and stderr.strip().endswith(EMPTY_FILE_FAILURE),
                     "ffprobe on a file without clusters: %r" % stderr[-200:])
        rc, text = peers.ffmpeg_copy_null(path, None)
        check.expect(rc != 0 and text.strip().endswith(EMPTY_FILE_FAILURE), "ffmpeg: %r" % text[-200:])
        check.notes.append("ffprobe and ffmpeg stop at the missing Cluster (%s)" % EMPTY_FILE_FAILURE)
        return known
    lines = stderr.splitlines()
    for i, stream in enumerate(streams):
        if not stream.get("codec_name") and stream.get("codec_tag_string") == "KYV2":
            for text in FRACTAL_WARNING:
                text = text % i if "%d" in text else text
                lines = [l for l in lines if text not in l]
            check.notes.append("track %d: ffmpeg does not know the fractal codec" % (i + 1))
    check.expect(returncode == 0 and not lines, "ffprobe: %s" % lines[:3])
    if known:
        rc, text = peers.ffmpeg_copy_null(path, known)
        check.expect(rc == 0 and not text.strip(), "ffmpeg -c copy: %r" % text[:300])
    return known


def check_fixture(name, scratch, dumped):
    """dumped: the dump program's (source, record) of the fixture, or None without one."""
    check = Check(name)
    path = os.path.join(scratch, name + ".mkv")
    with open(os.path.join(scratch, name + ".json")) as f:
        record = json.load(f)
    written = peers.from_written(record)
    numbers = [t["number"] for t in record["tracks"]]

    info = peers.MkvInfo(path)
    check.expect(info.returncode == 0 and not info.problems, "mkvinfo: rc %d %s" % (info.returncode,
                                                                                info.problems[:3]))
    identified = peers.mkvmerge_identify(path)
    container = identified["container"]
    check.expect(container["recognized"] and container["supported"], "mkvmerge does not support it")
    check.expect(not identified["errors"] and not identified["warnings"],
                 "mkvmerge: %s %s" % (identified["errors"], identified["warnings"]))
    streams, stderr, returncode = peers.ffprobe_streams(path)
    known = check_peer_silence(check, record, path, streams, stderr, returncode)

    written_tracks = record["tracks"] if record["frames"] else []  # the Tracks element comes with a frame
    check_tracks(check, dict(record, tracks=written_tracks), identified, streams if record["frames"] else [])
    check_clusters_and_cues(check, record, info, os.path.getsize(path))
    check.extend(peers.compare_frames(written, info.frame_source(numbers)))
    if record["frames"]:
        check.extend(peers.compare_frames(written, peers.ffprobe_packets(path, numbers)))
        if known:
            check.extend(peers.compare_frames(written, peers.ffmpeg_framemd5(path, numbers, known)))
    if any(f["size"] == 0 for f in record["frames"]):
        check.notes.append("frames of 0 bytes checked through mkvinfo only")
    if dumped:
        source, dumped = dumped
        check.extend(peers.compare_frames(written, source))
        check.expect(dumped.get("cues") == info.cues, "dump: cues differ from mkvinfo's")
        dumped_tracks = Check("dump")
        check_tracks(dumped_tracks, dict(dumped, tracks=dumped.get("tracks", []), frames=record["frames"]),
                     identified, streams)
        check.extend("dump: " + p for p in dumped_tracks.problems)
    EXPECTATIONS[name](check, record, info)
    return check


# The fixtures' own expectations ----------------------------------------------------------------

def clusters_of(info):
    return [[(b["track"], b["time"], b["key"]) for b in c["blocks"]] for c in info.clusters]


def expect_still(check, record, info):
    clusters = clusters_of(info)
    check.expect(clusters == [[(1, 0, True)]], "one cluster with the one key frame: %s" % clusters)
    check.expect(len(record["cues"]) == 1 and record["cues"][0]["time"] == 0, "one cue at 0")
    check.expect(info.seek.get("KaxInfo") == 89, "Info at 89 in the seek head")


def expect_video30s(check, record, info):
    starts = [c[0][1] for c in clusters_of(info)]
    check.expect(starts == [0, 10000, 20000], "clusters start at %s" % starts)
    check.expect(all(c[0][2] for c in clusters_of(info)), "every cluster starts with a key frame")
    check.expect(len(record["cues"]) == len(info.clusters), "one cue per cluster")


def expect_track200(check, record, info):
    check.expect(record["primary"] == 200, "primary track 200")
    sizes = [b["size"] for c in info.clusters for b in c["blocks"]]
    check.expect(sizes.count(0) == 2 and max(sizes) == 0x1000003, "empty and 16 MiB frames: %s" % sizes[:8])
    # The frame one byte past 15 MiB makes the queue pass the limit: a cluster ends before it.
    ends = [c["blocks"][-1]["time"] for c in info.clusters]
    check.expect(760 in ends, "a cluster ends right before the 15 MiB + 1 frame at 800: %s" % ends)


def expect_av(check, record, info):
    check.expect(record["primary"] == 2, "the video track registered second is primary")
    check.expect(record["cues"] and all(c["track"] == 2 for c in record["cues"]), "cues of the video track only")
    check.expect(any(b["track"] == 1 for c in info.clusters for b in c["blocks"]), "audio blocks written")


def expect_novideo(check, record, info):
    check.expect(record["primary"] == 1, "the video track stays primary")
    # Once no video block is queued, a cluster takes everything queued and the next one again spans
    # about 10 s, instead of one cluster per frame.
    audio_only = [c for c in info.clusters if all(b["track"] == 2 for b in c["blocks"])]
    spans = [c["blocks"][-1]["time"] - c["blocks"][0]["time"] for c in audio_only]
    check.expect(audio_only and all(s >= 9000 for s in spans), "audio-only clusters span %s ms" % spans)
    check.expect(len(info.clusters) <= 6, "%d clusters for 35 s" % len(info.clusters))


def expect_longdur(check, record, info):
    refused = record["refused"]
    check.expect(len(refused) == 1 and refused[0]["duration"] == 32768 and DURATION_REFUSED in refused[0]["message"],
                 "the 32768 ms frame refused: %s" % refused)
    check.expect(any(f["duration"] == 32767 for f in record["frames"]), "32767 ms accepted")
    spans = [c["blocks"][-1]["time"] - c["timecode"] for c in info.clusters]
    check.expect(max(spans) > 10000, "a cluster longer than 10 s, written for its time codes: %s" % spans)


def expect_empty(check, record, info):
    check.expect(not info.clusters and not info.cues, "no cluster and no cue")
    check.expect(info.seek_voids == 2, "the Tracks and Cluster entries are Voids (%d)" % info.seek_voids)
    check.expect(set(info.seek) == {"KaxInfo", "KaxCues"}, "seek entries %s" % info.seek)
    check.expect(info.seek.get("KaxInfo") == 89, "Info at 89")


def expect_random(check, record, info):
    check.expect(record["primary"] == 1, "the first video track is primary")
    check.expect(len(info.clusters) > 5, "several clusters")


EXPECTATIONS = {"f1_still": expect_still, "f2_video30s": expect_video30s, "f3_track200": expect_track200,
                "f4_av": expect_av, "f5_novideo": expect_novideo, "f6_longdur": expect_longdur,
                "f7_empty": expect_empty, "f8_random": expect_random}


def make_remux(scratch):
    """mkvmerge -o of the 30-second fixture; its path and mkvmerge's exit code."""
    remux = os.path.join(scratch, "remux.mkv")
    result = peers.run(["mkvmerge", "-o", remux, os.path.join(scratch, "f2_video30s.mkv")], check=False)
    return remux, result.returncode


def check_remux(scratch, remux, returncode, dumped):
    check = Check("remux of f2_video30s")
    check.expect(returncode == 0, "mkvmerge -o exited with %d" % returncode)
    with open(os.path.join(scratch, "f2_video30s.json")) as f:
        written = peers.from_written(json.load(f))
    check.extend(peers.compare_frames(written, peers.ffprobe_packets(remux, [1])))
    if dumped:
        check.extend(peers.compare_frames(written, dumped[0]))
    return check


def main():
    args = sys.argv[1:]
    dump = None
    if "--dump" in args:
        at = args.index("--dump")
        dump = shlex.split(args[at + 1])
        del args[at:at + 2]
    wine_run, tool, scratch = args
    for program in ("mkvinfo", "mkvmerge", "ffmpeg", "ffprobe"):
        if shutil.which(program) is None:
            print("%s is missing (tools/setup-system installs it)" % program)
            return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    peers.run([wine_run, tool, windows_path(scratch)])
    remux, remuxed = make_remux(scratch)
    names = list(EXPECTATIONS)
    dumped = [None] * (len(names) + 1)
    if dump:
        paths = [os.path.join(scratch, name + ".mkv") for name in names]
        dumped = peers.external_dumps(dump, paths + ([remux] if remuxed == 0 else []), windows_path)
        dumped += [None] * (len(names) + 1 - len(dumped))
    checks = peers.each_fixture(lambda item: check_fixture(item[0], scratch, item[1]), list(zip(names, dumped)))
    checks.append(check_remux(scratch, remux, remuxed, dumped[-1]))
    failed = 0
    for check in checks:
        notes = " (%s)" % "; ".join(check.notes) if check.notes else ""
        if check.problems:
            failed += 1
            print("%s: FAILED%s" % (check.name, notes))
            for problem in check.problems[:12]:
                print("  " + problem)
        else:
            print("%s: agrees%s" % (check.name, notes))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)  # about 90 MB; kept when something failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
