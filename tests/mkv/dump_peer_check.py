#!/usr/bin/env python3
"""Peer check of mkvdump, the reader's view of files through the demuxer.

The fixtures are made at test time: those of the frame check (mkv_fixtures.py: the parser set and
the frame set) and one whose track records carry what the others leave to the defaults (names,
languages, flags, crops, display sizes). mkvdump runs under Wine in both pull modes (each track on
a demuxer of its own; the tracks interleaved on one) over both streams (plain file, read-ahead).
Compared, on every field both sides give:

- frames, cues and seeks as the frame check compares them (frames_peer_check.py: the frames the
  file holds by the reader's rules, ffprobe -show_packets, ffmpeg -f framemd5, mkvinfo's cues);
  the four runs give the same frames;
- segment duration with mkvmerge -J (within 1 ms) and the track count;
- every track record with mkvmerge -J (number, UID, type, codec ID, CodecPrivate bytes, default
  duration, language, name, flags, pixel and display size, sampling frequency, channels, bit
  depth), with mkvinfo (crops, output sampling frequency, lacing flag) and with ffprobe
  -show_streams (picture size, sample rate, channels, language, title, default and forced).

Normalisations that follow from the reader's rules: times in ticks; Xiph
and EBML laces as one frame; durations from DefaultDuration (frames_peer_check.py applies them);
the records' defaults where a peer shows nothing: display size from pixel size, output sampling
frequency from sampling frequency, language "eng", default duration 0, crops 0, flags as the
element defaults.

Usage: dump_peer_check.py WINE_RUN MKVDUMP_EXE SCRATCH_FOLDER
"""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "support"))
import frames_peer_check as peer  # noqa: E402
import mkv_fixtures as fx  # noqa: E402
import mkv_peer_cache  # noqa: E402
import mkv_peers as peers  # noqa: E402

RUNS = [("per track, file", ["--seeks"]), ("interleaved, read-ahead", ["--read-ahead", "--interleaved"]),
        ("per track, read-ahead", ["--read-ahead"]), ("interleaved, file", ["--interleaved"])]
TYPES = {"video": 1, "audio": 2, "subtitles": 17}


def make_records_fixture(folder, source):
    """A copy of the frame fixtures' source whose records hold names, languages, flags, crops and
    display sizes."""
    out = os.path.join(folder, "mm_records.mkv")
    fx.run(["mkvmerge", "-q", "--engage", "no_variable_data", "-o", out,
            "--track-name", "0:Bild eins", "--language", "0:fre", "--cropping", "0:2,4,6,8",
            "--display-dimensions", "0:128x80", "--forced-display-flag", "0:1", "--default-track-flag", "0:1",
            "--track-name", "1:Ton", "--track-enabled-flag", "1:0", "--language", "2:jpn",
            "--default-track-flag", "2:1", source])
    return out


def mkvinfo_tracks(path):
    """Per track number, mkvinfo's crops, output sampling frequency and lacing flag."""
    tracks, track = {}, None
    for e in fx.mkvinfo(path):
        if e["name"] == "Track" and e["depth"] == 2:
            track = {}
        elif e["name"] == "Track number" and track is not None:
            tracks[int(e["value"].split()[0])] = track
        elif track is not None and e["name"] in ("Pixel crop top", "Pixel crop bottom", "Pixel crop left",
                                                   "Pixel crop right", "Output sampling frequency",
                                                   "Sampling frequency", "\"Lacing\" flag"):
            track[e["name"]] = e["value"]
    return tracks


def check_records(name, path, doc):
    problems = []
    merged = fx.mkvmerge_json(path)
    ns = merged["container"]["properties"].get("duration")
    if ns is not None and abs(doc["duration"] - ns / 1e6) > 1:
        problems.append("%s: duration %d ms, mkvmerge %d ns" % (name, doc["duration"], ns))
    if doc["track_count"] != len(merged["tracks"]) or len(doc["tracks"]) != doc["track_count"]:
        problems.append("%s: %d tracks, mkvmerge %d" % (name, doc["track_count"], len(merged["tracks"])))
    ours = {t["number"]: t for t in doc["tracks"]}
    info = mkvinfo_tracks(path)
    streams = json.loads(fx.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path]).stdout)["streams"]
    for index, track in enumerate(merged["tracks"]):
        p = track["properties"]
        t = ours.get(p["number"])
        if t is None:
            problems.append("%s: track %d missing" % (name, p["number"]))
            continue
        frequency = float(p.get("audio_sampling_frequency", 8000))
        expected = {
            "uid": p["uid"], "type": TYPES[track["type"]], "codec": p["codec_id"],
            "codec_private": p.get("codec_private_data", ""), "codec_private_size": p.get("codec_private_length", 0),
            "default_duration": p.get("default_duration", 0), "language": p.get("language", "eng"),
            "name": p.get("track_name", ""), "flag_default": int(p["default_track"]),
            "flag_enabled": int(p["enabled_track"]), "flag_forced": int(p["forced_track"]),
        }
        if "pixel_dimensions" in p:
            expected["pixel_width"], expected["pixel_height"] = map(int, p["pixel_dimensions"].split("x"))
            display = p.get("display_dimensions", p["pixel_dimensions"])
            expected["display_width"], expected["display_height"] = map(int, display.split("x"))
        if track["type"] == "audio":
            expected["sampling_frequency"] = frequency
            expected["channels"] = p.get("audio_channels", 1)
            expected["bit_depth"] = p.get("audio_bits_per_sample")
        m = info.get(p["number"], {})
        for side in ("top", "bottom", "left", "right"):
            expected["crop_" + side] = int(m.get("Pixel crop " + side, "0"))
        expected["flag_lacing"] = int(m.get("\"Lacing\" flag", "1"))
        if track["type"] == "audio":
            expected["output_sampling_frequency"] = float(m.get("Output sampling frequency", frequency))
        problems += differences("%s: track %d against mkvmerge/mkvinfo" % (name, p["number"]), t, expected)
        if index < len(streams):
            problems += differences("%s: track %d against ffprobe" % (name, p["number"]), t,
                                    ffprobe_expectations(streams[index], t))
    return problems


def ffprobe_expectations(s, t):
    """What ffprobe's stream says of the fields it gives."""
    out = {}
    tags = s.get("tags", {})
    if "language" in tags:
        out["language"] = tags["language"]
    if "title" in tags:
        out["name"] = tags["title"]
    out["flag_default"] = s["disposition"]["default"]
    out["flag_forced"] = s["disposition"]["forced"]
    if s.get("codec_type") == "video" and s.get("width"):
        # ffprobe gives the coded picture, crops not applied.
        out["pixel_width"] = s["width"]
        out["pixel_height"] = s["height"]
    if s.get("codec_type") == "audio":
        out["output_sampling_frequency"] = float(s["sample_rate"])
        out["channels"] = s["channels"]
    return out


def differences(what, ours, expected):
    wrong = ["%s ours %r, theirs %r" % (k, ours.get(k), v) for k, v in expected.items() if ours.get(k) != v]
    return ["%s: %s" % (what, "; ".join(wrong))] if wrong else []


def same_frames(name, label, reference, doc):
    if doc["error"] != reference["error"]:
        return ["%s %s: error %s, per-track run %s" % (name, label, doc["error"], reference["error"])]
    ours, theirs = peer.by_track(doc), peer.by_track(reference)
    problems = []
    for number in sorted(set(ours) | set(theirs)):
        problems += peer.compare(theirs.get(number, []), ours.get(number, []), "%s %s track %d" % (name, label, number))
    if sorted(e["track"] for e in doc["track_errors"]) != sorted(e["track"] for e in reference["track_errors"]):
        problems.append("%s %s: track errors %s" % (name, label, doc["track_errors"]))
    return problems


def main():
    wine_run, tool, scratch = fx.begin(sys.argv, ("ffprobe",))
    mkv_peer_cache.enable()
    folder = os.path.join(scratch, "fixtures")
    paths = fx.make_frame_fixtures(folder, fx.make_fixtures(folder))
    paths["mm_records"] = make_records_fixture(folder, paths["ff_plain"])
    names = list(paths)
    runs = peers.each_fixture(lambda options: peer.our_frames(wine_run, tool, [paths[n] for n in names], options),
                              [options for _, options in RUNS])

    def judge(i):
        name = names[i]
        docs = [r[i] for r in runs]
        problems = peer.check_fixture(name, paths[name], docs[0], docs[1])
        for (label, _), doc in zip(RUNS[2:], docs[2:]):
            problems += same_frames(name, label, docs[0], doc)
        return problems + check_records(name, paths[name], docs[0])

    failed = 0
    for i, problems in enumerate(peers.each_fixture(judge, range(len(names)))):
        name = names[i]
        docs = [r[i] for r in runs]
        failed += peers.report(name, problems, "%d tracks, %d frames, %d cues, %d seeks, duration %d ms" %
                               (len(docs[0]["tracks"]), len(docs[0]["frames"]), len(docs[0]["cues"]),
                                len(docs[0]["seeks"]), docs[0]["duration"]))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
