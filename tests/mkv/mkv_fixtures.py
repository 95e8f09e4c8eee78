"""Matroska fixtures made at test time by ffmpeg and mkvmerge, the readers' views of them (mkvinfo,
mkvmerge -J, mkvextract), and our pre-parsed tree printed by mkv_tree under Wine.

Every fixture is deterministic: ffmpeg with -fflags +bitexact, mkvmerge with
--engage no_variable_data. The source holds an MPEG-4 part 2 video (so that mkvmerge can apply
header removal to it), two audio tracks (PCM and FLAC, the second in German) and an SRT subtitle
track."""
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import mkv_peer_cache  # noqa: E402

SRT = """1
00:00:00,500 --> 00:00:01,500
Hello

2
00:00:01,600 --> 00:00:02,000
World
"""

CHAPTERS = """CHAPTER01=00:00:00.000
CHAPTER01NAME=Intro
CHAPTER02=00:00:01.000
CHAPTER02NAME=Part two
"""

TAGS = """<?xml version="1.0" encoding="UTF-8"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
<Simple><Name>TITLE</Name><String>Fixture</String></Simple>
<Simple><Name>COMMENT</Name><String>made for tests</String><TagLanguage>ger</TagLanguage></Simple>
</Tag></Tags>
"""

# name -> (maker, arguments); "twin" names the fixture whose values must be the same.
FIXTURES = [
    ("ff_crc", "ffmpeg", [], None),
    ("ff_plain", "ffmpeg", ["-write_crc32", "0"], "ff_crc"),
    ("mm_ietf", "mkvmerge", [], None),
    ("mm_plain", "mkvmerge", ["--disable-language-ietf"], "mm_ietf"),
    ("mm_scale", "mkvmerge", ["--timestamp-scale", "100000"], None),
    ("mm_extras", "mkvmerge", ["--attach-file", "{note}", "--attachment-mime-type", "text/plain",
                               "--attachment-description", "a note", "--attach-file", "{blob}",
                               "--chapters", "{chapters}", "--global-tags", "{tags}"], None),
    ("mm_metaseek", "mkvmerge", ["--clusters-in-meta-seek"], None),
    ("mm_header_removal", "mkvmerge", ["--compression", "0:mpeg4_p2"], None),
    ("mm_zlib", "mkvmerge", ["--compression", "0:zlib"], None),
]


def run(args, **kw):
    if kw:
        return subprocess.run(args, check=True, capture_output=True, timeout=300, **kw)
    return mkv_peer_cache.run(args, 300, check=True)


def missing_peers():
    return [p for p in ("ffmpeg", "mkvmerge", "mkvinfo", "mkvextract") if shutil.which(p) is None]


def begin(argv, more_peers=()):
    """The Wine runner, the tool and the scratch folder a check is given, the folder emptied; the check
    ends (failing, and saying why) where a peer it needs is missing."""
    wine_run, tool, scratch = argv[1:4]
    missing = missing_peers() + [p for p in more_peers if shutil.which(p) is None]
    if missing:
        print("missing peers: %s (tools/setup-system installs them)" % ", ".join(missing))
        sys.exit(1)
    shutil.rmtree(scratch, ignore_errors=True)
    return wine_run, tool, scratch


def make_fixtures(folder):
    """Writes the source files and every fixture into folder; returns {name: path}."""
    os.makedirs(folder, exist_ok=True)
    aux = {}
    for name, text in (("sub.srt", SRT), ("chapters.txt", CHAPTERS), ("tags.xml", TAGS),
                       ("note.txt", "attached bytes\n")):
        path = os.path.join(folder, name)
        with open(path, "w", newline="\n") as f:
            f.write(text)
        aux[name.split(".")[0]] = path
    aux["blob"] = os.path.join(folder, "blob.bin")
    with open(aux["blob"], "wb") as f:
        f.write(bytes((i * 7 + 3) & 0xFF for i in range(5000)))
    base = ["ffmpeg", "-v", "error", "-nostdin", "-y",
            "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2",
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=2",
            "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=16000:duration=2",
            "-i", aux["sub"], "-map", "0", "-map", "1", "-map", "2", "-map", "3",
            "-c:v", "mpeg4", "-g", "1", "-c:a:0", "pcm_s16le", "-c:a:1", "flac", "-ac:a:1", "2",
            "-c:s", "srt", "-metadata:s:a:1", "language=ger",
            "-fflags", "+bitexact", "-flags", "+bitexact"]
    paths = {}
    for name, maker, extra, _ in FIXTURES:
        out = os.path.join(folder, name + ".mkv")
        if maker == "ffmpeg":
            run(base + extra + [out])
        else:
            source = paths["ff_plain"]
            args = [a.format(**aux) for a in extra]
            run(["mkvmerge", "-q", "--engage", "no_variable_data", "-o", out] + args + [source])
        paths[name] = out
    return paths


# The frame fixtures beside the parser's: name -> how it is made.
FRAME_FIXTURES = [
    ("mm_pcm_laced", "fixed-size laced PCM audio", [], "src_pcm"),
    ("mm_pcm_scale", "fixed-size laces under another timestamp scale", ["--timestamp-scale", "100000"], "src_pcm"),
    ("mm_groups", "BlockGroups only", ["--engage", "no_simpleblocks"], "src_pcm"),
    ("mm_xiph", "Xiph-laced MP2 audio", ["--engage", "lacing_xiph"], "src_mp2"),
    ("mm_ebml", "EBML-laced MP2 audio", ["--engage", "lacing_ebml"], "src_mp2"),
    ("mm_xiph_scale", "Xiph laces under another timestamp scale",
     ["--engage", "lacing_xiph", "--timestamp-scale", "100000"], "src_mp2"),
    ("mm_ebml_scale", "EBML laces under another timestamp scale",
     ["--engage", "lacing_ebml", "--timestamp-scale", "100000"], "src_mp2"),
    ("mm_nocues", "no Cues", ["--no-cues"], "ff_plain"),
    # Frames in decode order (times going back), key flags from ReferenceBlocks, and cue points of
    # the video every 2 s and of the audio at every block.
    ("mm_inter", "MPEG-4 video with B-frames in BlockGroups, laced PCM, cues of both tracks",
     ["--engage", "no_simpleblocks", "--cues", "0:iframes", "--cues", "1:all"], "src_inter"),
    ("ff_cues_front", "Cues before the clusters", None, None),
    ("ff_unknown_sizes", "unknown-size segment and clusters", None, None),
]


def intra_source(extra_audio, video_codec, out, more=()):
    run(["ffmpeg", "-v", "error", "-nostdin", "-y",
         "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=3",
         "-map", "0", "-map", "1", "-c:v", video_codec] + extra_audio +
        ["-fflags", "+bitexact", "-flags", "+bitexact"] + list(more) + [out])


def inter_source(out):
    """6 s of MPEG-4 video with a key frame every 2 s and two B-frames between references, and PCM."""
    run(["ffmpeg", "-v", "error", "-nostdin", "-y",
         "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=6",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=6",
         "-map", "0", "-map", "1", "-c:v", "mpeg4", "-g", "20", "-bf", "2", "-c:a", "pcm_s16le",
         "-fflags", "+bitexact", "-flags", "+bitexact", out])


def make_frame_fixtures(folder, paths):
    """Adds the frame fixtures to paths (the parser fixtures made by make_fixtures)."""
    sources = {"ff_plain": paths["ff_plain"], "src_mp2": os.path.join(folder, "src_mp2.mkv"),
               "src_pcm": os.path.join(folder, "src_pcm.mkv"), "src_inter": os.path.join(folder, "src_inter.mkv")}
    intra_source(["-c:a", "mp2"], "mjpeg", sources["src_mp2"])
    intra_source(["-c:a", "pcm_s16le"], "ffv1", sources["src_pcm"])
    inter_source(sources["src_inter"])
    for name, _, extra, source in FRAME_FIXTURES:
        out = os.path.join(folder, name + ".mkv")
        if name == "ff_cues_front":
            intra_source(["-c:a", "pcm_s16le"], "huffyuv", out, ["-cues_to_front", "1"])
        elif name == "ff_unknown_sizes":
            # Written to a pipe the Segment has no size; the clusters' sizes are then made unknown
            # too (the all-ones code of the same width), as a live writer leaves them.
            with open(out, "wb") as f:
                subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10:duration=3", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=8000:duration=3", "-map", "0", "-map", "1",
                                "-c:v", "ffv1", "-c:a", "pcm_s16le", "-fflags", "+bitexact", "-flags", "+bitexact",
                                "-f", "matroska", "-"], stdout=f, check=True, timeout=300)
            unknown_cluster_sizes(out)
        else:
            run(["mkvmerge", "-q", "--engage", "no_variable_data", "-o", out] + extra + [sources[source]])
        paths[name] = out
    return paths


def unknown_cluster_sizes(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for element in mkvinfo(path):
        if element["depth"] == 1 and element["name"] == "Cluster":
            at = element["pos"] + 4
            width = 1
            while not data[at] & (0x80 >> (width - 1)):
                width += 1
            data[at:at + width] = bytes([0xFF >> (width - 1)]) + b"\xff" * (width - 1)
    with open(path, "wb") as f:
        f.write(data)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def our_trees(wine_run, tool, paths, timeout=600):
    """mkv_tree's JSON for each path, in order (one Wine process for all)."""
    result = subprocess.run([wine_run, tool] + [windows_path(p) for p in paths], capture_output=True,
                            timeout=timeout)
    lines = [l for l in result.stdout.decode("latin-1").splitlines() if l.strip()]
    if result.returncode != 0 or len(lines) != len(paths):
        raise RuntimeError("mkv_tree failed (%d): %s" % (result.returncode, result.stderr.decode(errors="replace")))
    return [json.loads(l) for l in lines]


def text_bytes(text):
    """Our printed text back to its bytes."""
    return text.encode("latin-1")


# mkvinfo ------------------------------------------------------------------------------------

LINE = re.compile(r"^(?P<prefix>[| ]*)\+ (?P<body>.*?) at (?P<pos>\d+) size (?P<size>\d+)(?: data size (?:\d+|unknown))?$")


def mkvinfo(path):
    """Every element mkvinfo shows: dicts of depth, name, value text, position and total size."""
    out = run(["mkvinfo", "-a", "-P", "-z", path]).stdout.decode("utf-8", errors="replace")
    elements = []
    for line in out.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        body = m.group("body")
        name, _, value = body.partition(": ")
        elements.append({"depth": len(m.group("prefix")), "name": name, "value": value,
                         "pos": int(m.group("pos")), "size": int(m.group("size"))})
    return elements


def mkvmerge_json(path):
    return json.loads(run(["mkvmerge", "-J", path]).stdout)


def mkvextract_xml(path, what):
    """The chapters or tags as mkvextract writes them (empty text when there are none)."""
    return run(["mkvextract", path, what, "-"]).stdout.decode("utf-8", errors="replace")
