#!/usr/bin/env python3
"""Peer check of our WAVE parser against ffmpeg.

ffmpeg makes WAVE files of several layouts (a LIST chunk, an odd data size with its pad byte,
40-byte extensible format blocks with a "fact" chunk); ffprobe names their format and ffmpeg's raw
output holds their sample data. Our program, run under Wine, must read the same format, hand out
exactly those bytes in pieces of one second (whole seconds of time, the last piece shorter and
lasting 0 s when it is less than a second) and find the right bytes after positioning.

Usage: wave_peer_check.py WINE_RUN TOOL_EXE SCRATCH_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys

CASES = [
    # name, lavfi source, output options, codec, raw muxer
    ("s16_stereo_44100", "sine=frequency=440:sample_rate=44100:duration=2.5", ["-ac", "2"], "pcm_s16le", "s16le"),
    ("u8_mono_8000_odd", "sine=sample_rate=8000", ["-t", "0.100125", "-fflags", "+bitexact"], "pcm_u8", "u8"),
    ("s24_6ch_48000", "sine=sample_rate=48000:duration=1.5", ["-ac", "6"], "pcm_s24le", "s24le"),
    ("f32_stereo_48000", "sine=sample_rate=48000:duration=3.25", ["-ac", "2"], "pcm_f32le", "f32le"),
]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=sample_rate,channels,bits_per_sample,codec_tag", "-of", "json", path],
                         check=True, capture_output=True, timeout=120).stdout
    stream = json.loads(out)["streams"][0]
    return {"rate": int(stream["sample_rate"]), "channels": int(stream["channels"]),
            "bits": int(stream["bits_per_sample"]), "tag": int(stream["codec_tag"], 16)}


def expected_pieces(size, per_second):
    pieces = []
    offset = 0
    while offset < size:
        piece = min(per_second, size - offset)
        pieces.append([piece, (offset // per_second) * 10**9, (piece // per_second) * 10**9])
        offset += piece
    return pieces


def check(name, ours, peer, raw, out, positioned):
    problems = []
    tag = ours["sub_format"] if ours["format_tag"] == 0xFFFE else ours["format_tag"]
    for what, mine, theirs in (("format tag", tag, peer["tag"]), ("channels", ours["channels"], peer["channels"]),
                               ("sample rate", ours["samples_per_sec"], peer["rate"]),
                               ("bits per sample", ours["bits_per_sample"], peer["bits"]),
                               ("stream rate", ours["stream_rate"], peer["rate"])):
        if mine != theirs:
            problems.append("%s: ours %s, ffprobe %s" % (what, mine, theirs))
    per_second = peer["rate"] * peer["channels"] * peer["bits"] // 8
    if ours["avg_bytes_per_sec"] != per_second:
        problems.append("bytes per second %d, not %d" % (ours["avg_bytes_per_sec"], per_second))
    if ours["stream_samples"] != peer["rate"] * (len(raw) // per_second):
        problems.append("stream samples %d" % ours["stream_samples"])
    if ours["pieces"] != expected_pieces(len(raw), per_second):
        problems.append("pieces %s" % ours["pieces"][:4])
    if out != raw:
        problems.append("the pieces hold other bytes than ffmpeg's raw output (%d against %d)" % (len(out), len(raw)))
    at = int(ours["positioned_at"]) * per_second
    if positioned != raw[at:at + len(positioned)] or not positioned:
        problems.append("after positioning at %s s the piece is not the raw data from byte %d" %
                        (ours["positioned_at"], at))
    print("%s: %s" % (name, "; ".join(problems) if problems else "agrees (%d pieces)" % len(ours["pieces"])))
    return not problems


def main():
    wine_run, tool, scratch = sys.argv[1:4]
    for program in ("ffmpeg", "ffprobe"):
        if shutil.which(program) is None:
            print("%s is missing (tools/setup-system installs it)" % program)
            return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    ok = True
    for name, source, options, codec, muxer in CASES:
        wave = os.path.join(scratch, name + ".wav")
        raw_path = os.path.join(scratch, name + ".raw")
        out_path = os.path.join(scratch, name + ".ours")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", source] + options +
                       ["-c:a", codec, "-y", wave], check=True, timeout=120)
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", wave, "-c:a", "copy", "-f", muxer, "-y",
                        raw_path], check=True, timeout=120)
        result = subprocess.run([wine_run, tool, windows_path(wave), windows_path(out_path)], capture_output=True,
                                timeout=120)
        if result.returncode != 0:
            print("%s: our program failed (%d): %s" % (name, result.returncode,
                                                       result.stderr.decode(errors="replace")))
            ok = False
            continue
        ours = json.loads(result.stdout.decode("ascii"))
        with open(raw_path, "rb") as f:
            raw = f.read()
        with open(out_path, "rb") as f:
            out = f.read()
        with open(out_path + ".at", "rb") as f:
            positioned = f.read()
        ok = check(name, ours, ffprobe(wave), raw, out, positioned) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
