#!/usr/bin/env python3
"""Peer check of the sample generator (kyv_samplegen, run under Wine).

Each case writes one video twice with the same options: as a Matroska file and as an XML-described
image sequence, whose frame files hold exactly the frames' bytes. The Matroska file then passes the
Matroska container writer's peer checks (tests/media/mkv_container_writer_peer_check.py) against a
record built from the options and the sequence's frames: mkvinfo and mkvmerge -J clean, the track
(codec ID, the bitmap header and codec private data record, default duration, sizes, crops), title
and duration as expected, and every frame (time, key flag, size, MD5) as mkvinfo and ffprobe read
it. A legacy stream with its tone is checked by ffprobe's view of the WAVE file, and refused
command lines exit with 2.

Usage: sample_generator_peer_check.py WINE_RUN SAMPLEGEN_EXE SCRATCH_FOLDER
"""
import glob
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "media"))
import mkv_container_writer_peer_check as writer_check  # noqa: E402

# name: (command-line options, display size, coded size, frames, rate, key interval, largest zoom, start zoom)
CASES = {
    "sample": ([], (640, 360), (640, 360), 90, (30, 1), 30, 2, 1),
    "hd60": (["--size", "1920x1080", "--coded", "1920x1088", "--rate", "60", "--frames", "8", "--key-interval", "4", "--kinds", "PFNR"],
             (1920, 1080), (1920, 1088), 8, (60, 1), 4, 2, 1),
    "still": (["--size", "320x240", "--frames", "1"], (320, 240), (320, 240), 1, (30, 1), 30, 2, 1),
    "zoom4": (["--size", "200x120", "--coded", "208x128", "--zoom", "4", "--start-zoom", "4", "--frames", "10",
               "--rate", "30000/1001", "--key-interval", "5", "--packing", "deflate", "--seed", "7"],
              (200, 120), (208, 128), 10, (30000, 1001), 5, 4, 4),
}
REFUSED = [["--zoom", "3", "x.mkv"], ["--frames", "0", "x.mkv"], ["--bogus", "x.mkv"], ["x.avi"],
           ["--size", "640x360", "--coded", "600x360", "x.mkv"], ["--zoom", "4", "x.hwo"], ["--tone", "x.mkv"],
           ["--rate", "100000", "x.hwo"]]


def codec_private(coded, largest_zoom, start_zoom):
    width, height = coded
    header = struct.pack("<IiiHHI4I", 40 + 41, width, height, 0, 0, struct.unpack("<I", b"KYV2")[0], 0, 0, 0, 0) + \
        struct.pack("<I", 0)
    zoomed = largest_zoom > 1
    record = struct.pack("<IIIIBIIIIII", 2, 24, 16 // largest_zoom, 1, 1 if zoomed else 0,
                         largest_zoom if zoomed else 0, start_zoom if zoomed else 0, 1, 1, 0, 0)
    return (header + record).hex()


# The default duration is the stream's sample duration, to the nearest nanosecond.
def expected_record(path, frame_files, case):
    _, display, coded, frames, (num, den), interval, largest, start = case
    track = {"number": 1, "uid": 1, "type": 1, "codec": "V_MS/VFW/FOURCC",
             "default_duration": (2 * 10**9 * den + num) // (2 * num), "pixel_width": coded[0], "pixel_height": coded[1],
             "display_width": display[0], "display_height": display[1], "crop_top": 0, "crop_left": 0,
             "crop_bottom": coded[1] - display[1], "crop_right": coded[0] - display[0],
             "codec_private": codec_private(coded, largest, start)}
    samples = []
    for i, name in enumerate(frame_files):
        with open(name, "rb") as f:
            data = f.read()
        samples.append({"track": 1, "time": i * 1000 * den // num, "key": i % interval == 0, "data": data.hex()})
    return {"title": writer_check.windows_path(path), "duration_ms": frames * 1000.0 * den / num,
            "tracks": [track], "frames": samples}


def generate(wine_run, program, path, options):
    result = subprocess.run([wine_run, program] + options + [writer_check.windows_path(path)],
                            capture_output=True, timeout=240)
    if result.returncode != 0:
        raise RuntimeError("kyv_samplegen %s: %s" % (" ".join(options), result.stderr.decode(errors="replace")))
    return result.stdout.decode().splitlines()


def check_case(wine_run, program, scratch, name, case):
    mkv = os.path.join(scratch, name + ".mkv")
    header = os.path.join(scratch, name + ".xml")
    problems = []
    printed = generate(wine_run, program, mkv, case[0])
    if printed != [writer_check.windows_path(mkv)]:
        problems.append("printed %s" % printed[:3])
    printed = generate(wine_run, program, header, case[0])
    frame_files = sorted(glob.glob(os.path.join(scratch, name + "_*.kyv")))
    if len(frame_files) != case[3] or len(printed) != case[3] + 1:
        problems.append("the sequence has %d frame files (%d printed), %d expected" % (
            len(frame_files), len(printed), case[3]))
    problems += writer_check.check_file(mkv, expected_record(mkv, frame_files, case))
    return problems


def check_tone(wine_run, program, scratch):
    video = os.path.join(scratch, "toned.hwo")
    printed = generate(wine_run, program, video, ["--tone", "--frames", "50", "--rate", "25", "--size", "64x48"])
    wave = os.path.join(scratch, "toned.wav")
    problems = []
    if printed != [writer_check.windows_path(video), writer_check.windows_path(wave)]:
        problems.append("printed %s" % printed)
    result = subprocess.run(["ffprobe", "-v", "warning", "-show_entries",
                             "stream=codec_name,sample_rate,channels:format=duration", "-of", "csv=p=0", wave],
                            capture_output=True, timeout=60)
    lines = result.stdout.decode().split()
    if result.returncode != 0 or result.stderr.strip() or lines[:1] != ["pcm_s16le,44100,2"] or \
            abs(float(lines[1]) - 2.0) > 1e-6:
        problems.append("ffprobe on the tone: %s %s" % (lines, result.stderr.decode(errors="replace")[:200]))
    return problems


def check_refusals(wine_run, program, scratch):
    problems = []
    for options in REFUSED:
        options = options[:-1] + [os.path.join(scratch, options[-1])]
        result = subprocess.run([wine_run, program] + options[:-1] + [writer_check.windows_path(options[-1])],
                                capture_output=True, timeout=120)
        if result.returncode != 2 or b"usage: kyv_samplegen" not in result.stderr or os.path.exists(options[-1]):
            problems.append("%s: exit %d, %s" % (" ".join(options[:-1]), result.returncode,
                                                 result.stderr.decode(errors="replace")[:120]))
    return problems


def main():
    wine_run, program, scratch = sys.argv[1:]
    if writer_check.peers_missing():
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    results = [(name, check_case(wine_run, program, scratch, name, case)) for name, case in CASES.items()]
    results.append(("legacy stream with a tone", check_tone(wine_run, program, scratch)))
    results.append(("refused command lines", check_refusals(wine_run, program, scratch)))
    failed = 0
    for name, problems in results:
        failed += writer_check.peers.report(name, problems)
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
