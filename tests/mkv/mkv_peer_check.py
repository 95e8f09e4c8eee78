#!/usr/bin/env python3
"""Peer check of the Matroska pre-parse against mkvinfo, mkvmerge -J and mkvextract.

The fixtures (tests/mkv/mkv_fixtures.py) are made at test time; mkv_tree prints the tree our
parser read. Compared on every field both give:
- every element we read stands in mkvinfo's list at the same position, depth and total size, and
  every element mkvinfo lists outside the clusters and cues is one we read, but for the elements
  our element table does not know (listed below) and Void;
- the values of the EBML header, Info, seek entries, track entries, attachments, chapters and tags
  that mkvinfo prints, element by element;
- the track records against mkvmerge -J (number, UID, type, codec ID, CodecPrivate size and CRC,
  default duration, language, pixel and display size, sampling frequency, channels, bit depth,
  flags), attachments against mkvmerge -J, chapters and tags against mkvextract's XML;
- the seek heads' entries and location indexes, and the segment start;
- header stripping and zlib compression as the content encodings say;
- the CRC-32 and newer-language variants give the same values as their plain twins.

Usage: mkv_peer_check.py WINE_RUN MKV_TREE_EXE SCRATCH_FOLDER
"""
import datetime
import os
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkv_fixtures as fx  # noqa: E402

UNKNOWN = 0x1FFFFFFFFFFFFFF
# Elements of newer Matroska versions that our element table does not know: read past by size.
NOT_IN_OUR_TABLE = {"Language (IETF BCP 47)", "Tag language (IETF BCP 47)", "Chapter language (IETF BCP 47)",
                    "Video color information"}
TRACK_TYPES = {"video": 1, "audio": 2, "complex": 3, "logo": 16, "subtitles": 17, "buttons": 18, "control": 32}
EPOCH_2001 = datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone.utc)


def first_int(text):
    return int(text.split()[0])


def clock_ns(text):
    """"HH:MM:SS.nnnnnnnnn" (and anything after) as nanoseconds."""
    clock = text.split()[0]
    h, m, s = clock.split(":")
    whole, _, fraction = s.partition(".")
    return ((int(h) * 60 + int(m)) * 60 + int(whole)) * 10**9 + int((fraction + "000000000")[:9])


def hex_bytes(text):
    """"0x00 0x01 ..." (possibly after "length n, data: ") as bytes."""
    text = text.split("data: ")[-1]
    return bytes(int(w, 16) for w in text.split() if w.startswith("0x"))


def ours_text(value):
    return fx.text_bytes(value).decode("utf-8", errors="replace")


# mkvinfo name -> how its value compares with the value we read at the same position.
def value_checks(tree):
    scale = tree["infos"][-1]["timecode_scale"] if tree["infos"] else 1000000
    return {
        "EBML version": lambda o, t: o == first_int(t),
        "EBML read version": lambda o, t: o == first_int(t),
        "Maximum EBML ID length": lambda o, t: o == first_int(t),
        "Maximum EBML size length": lambda o, t: o == first_int(t),
        "Document type": lambda o, t: ours_text(o) == t,
        "Document type version": lambda o, t: o == first_int(t),
        "Document type read version": lambda o, t: o == first_int(t),
        "Seek ID": lambda o, t: o == int.from_bytes(hex_bytes(t.split("(")[0]), "big"),
        "Seek position": lambda o, t: o == first_int(t),
        "Timestamp scale": lambda o, t: o == first_int(t),
        "Multiplexing application": lambda o, t: ours_text(o) == t,
        "Writing application": lambda o, t: ours_text(o) == t,
        "Title": lambda o, t: ours_text(o) == t,
        "Duration": lambda o, t: abs(o * scale - clock_ns(t)) <= 1,
        "Date": lambda o, t: (EPOCH_2001 + datetime.timedelta(microseconds=o // 1000)).strftime("%Y-%m-%d %H:%M:%S UTC") == t,
        "Segment UID": lambda o, t: o["size"] == len(hex_bytes(t)) and o["crc"] == zlib.crc32(hex_bytes(t)),
        "Track number": lambda o, t: o == first_int(t),
        "Track UID": lambda o, t: o == first_int(t),
        "Track type": lambda o, t: o == TRACK_TYPES[t],
        '"Default track" flag': lambda o, t: o == first_int(t),
        '"Enabled" flag': lambda o, t: o == first_int(t),
        '"Forced display" flag': lambda o, t: o == first_int(t),
        '"Lacing" flag': lambda o, t: o == first_int(t),
        "Language": lambda o, t: ours_text(o) == t,
        "Codec ID": lambda o, t: ours_text(o) == t,
        "Codec's private data": lambda o, t: o["size"] == int(t.split()[1]),
        "Default duration": lambda o, t: o == clock_ns(t),
        "Name": lambda o, t: ours_text(o) == t,
        "Pixel width": lambda o, t: o == first_int(t),
        "Pixel height": lambda o, t: o == first_int(t),
        "Display width": lambda o, t: o == first_int(t),
        "Display height": lambda o, t: o == first_int(t),
        "Sampling frequency": lambda o, t: o == float(t.split()[0]),
        "Output sampling frequency": lambda o, t: o == float(t.split()[0]),
        "Channels": lambda o, t: o == first_int(t),
        "Bit depth": lambda o, t: o == first_int(t),
        "Algorithm": lambda o, t: o == first_int(t),
        "Settings": lambda o, t: o["size"] == len(hex_bytes(t)) and o["crc"] == zlib.crc32(hex_bytes(t)),
        "File name": lambda o, t: ours_text(o) == t,
        "MIME type": lambda o, t: ours_text(o) == t,
        "File description": lambda o, t: ours_text(o) == t,
        "File UID": lambda o, t: o == first_int(t),
        "File data": lambda o, t: o["size"] == int(t.split()[1]),
        "Edition UID": lambda o, t: o == first_int(t),
        "Edition flag default": lambda o, t: o == first_int(t),
        "Edition flag hidden": lambda o, t: o == first_int(t),
        "Edition flag ordered": lambda o, t: o == first_int(t),
        "Chapter UID": lambda o, t: o == first_int(t),
        "Chapter time start": lambda o, t: o == clock_ns(t),
        "Chapter time end": lambda o, t: o == clock_ns(t),
        "Chapter flag enabled": lambda o, t: o == first_int(t),
        "Chapter flag hidden": lambda o, t: o == first_int(t),
        "Chapter string": lambda o, t: ours_text(o) == t,
        "Chapter language": lambda o, t: ours_text(o) == t,
        "String": lambda o, t: ours_text(o) == t,
        "Tag language": lambda o, t: ours_text(o) == t,
    }


# Kept as the element table says, so our value differs from the file's: the interlace flag's
# range is 0 or 1 (the value 2, "progressive" in newer files, reads as the default 0).
KEPT_DIFFERENT = {"Interlaced"}


def check_elements(name, tree, info, problems):
    ours = {e[0]: e for e in tree["elements"]}
    checks = value_checks(tree)
    seen = set()
    skip_depth = None
    compared = 0
    for e in info:
        if skip_depth is not None and e["depth"] > skip_depth:
            continue
        skip_depth = None
        # The tree holds no clusters (their blocks go to the block reader) and no cue points (the
        # cue list keeps them flat), but the Cues header that the pre-parse read; elements unknown
        # to our table are passed over whole.
        if e["name"] == "Cues" and e["pos"] in ours:
            seen.add(e["pos"])
            if ours[e["pos"]][2] != e["depth"] or ours[e["pos"]][3] != e["size"]:
                problems.append("%s: Cues at %d: level %s size %s, mkvinfo %d %d" %
                                (name, e["pos"], ours[e["pos"]][2], ours[e["pos"]][3], e["depth"], e["size"]))
        if e["name"] in ("Cluster", "Cues") or e["name"] in NOT_IN_OUR_TABLE:
            skip_depth = e["depth"]
            continue
        if e["name"] == "EBML void":
            continue
        mine = ours.get(e["pos"])
        if mine is None:
            problems.append("%s: %s at %d not read" % (name, e["name"], e["pos"]))
            continue
        seen.add(e["pos"])
        if mine[2] != e["depth"] or (mine[3] is not None and mine[3] != e["size"]):
            problems.append("%s: %s at %d: level %s size %s, mkvinfo %d %d" %
                            (name, e["name"], e["pos"], mine[2], mine[3], e["depth"], e["size"]))
        if e["name"] in checks and e["name"] not in KEPT_DIFFERENT:
            compared += 1
            try:
                same = checks[e["name"]](mine[4], e["value"])
            except (ValueError, KeyError, TypeError, IndexError) as error:
                same = False
                e["value"] += " (%s)" % error
            if not same:
                problems.append("%s: %s at %d: ours %r, mkvinfo %r" % (name, e["name"], e["pos"], mine[4], e["value"]))
    for pos in ours:
        if pos not in seen:
            problems.append("%s: we read an element at %d that mkvinfo does not show" % (name, pos))
    return compared


def check_tracks(name, tree, merged, problems):
    ours = {t["number"]: t for tracks in tree["tracks"] for t in tracks}
    for track in merged["tracks"]:
        p = track["properties"]
        t = ours.get(p["number"])
        if t is None:
            problems.append("%s: track %d missing" % (name, p["number"]))
            continue
        private = bytes.fromhex(p.get("codec_private_data", ""))
        expected = {
            "uid": p["uid"], "type": TRACK_TYPES[track["type"]], "codec_id": p["codec_id"],
            "codec_private": {"size": p.get("codec_private_length", 0), "crc": zlib.crc32(private)},
            "default_duration": p.get("default_duration", UNKNOWN), "language": p.get("language", "eng"),
            "flag_default": int(p["default_track"]), "flag_enabled": int(p["enabled_track"]),
            "flag_forced": int(p["forced_track"]),
        }
        if "pixel_dimensions" in p:
            expected["pixel_width"], expected["pixel_height"] = map(int, p["pixel_dimensions"].split("x"))
            expected["display_width"], expected["display_height"] = map(int, p["display_dimensions"].split("x"))
        if "audio_sampling_frequency" in p:
            expected["sampling_frequency"] = float(p["audio_sampling_frequency"])
            expected["channels"] = p["audio_channels"]
            expected["bit_depth"] = p.get("audio_bits_per_sample", UNKNOWN)
        for key, value in expected.items():
            mine = t[key]
            if key in ("codec_id", "language"):
                mine = ours_text(mine)
            if mine != value:
                problems.append("%s: track %d %s: ours %r, mkvmerge %r" % (name, p["number"], key, mine, value))
        algorithms = p.get("content_encoding_algorithms")
        unsupported = ours_text(t["unsupported_encoding"])
        if algorithms == "3":
            if not t["header_stripping"] or unsupported:
                problems.append("%s: track %d: header stripping not taken" % (name, p["number"]))
        elif algorithms == "0":
            if unsupported != "zlib-compressed frames" or t["header_stripping"]:
                problems.append("%s: track %d: zlib not refused (%r)" % (name, p["number"], unsupported))
        elif unsupported or t["header_stripping"]:
            problems.append("%s: track %d: an encoding where there is none" % (name, p["number"]))
    if len(ours) != len(merged["tracks"]):
        problems.append("%s: %d tracks, mkvmerge %d" % (name, len(ours), len(merged["tracks"])))


def check_attachments(name, tree, merged, problems):
    theirs = merged.get("attachments", [])
    ours = tree["attachments"]
    if len(ours) != len(theirs):
        problems.append("%s: %d attachments, mkvmerge %d" % (name, len(ours), len(theirs)))
        return
    for a, b in zip(ours, theirs):
        got = (ours_text(a["name"]), ours_text(a["mime"]), ours_text(a["description"]), a["data"]["size"], a["uid"])
        want = (b["file_name"], b["content_type"], b.get("description", ""), b["size"], b["properties"]["uid"])
        if got != want:
            problems.append("%s: attachment %r, mkvmerge %r" % (name, got, want))


def check_extracted(name, path, what, tag, read, got, problems):
    """Our chapters or tags (got) against mkvextract's: each of its `tag` elements as read() gives it."""
    text = fx.mkvextract_xml(path, what)
    want = [read(e) for e in ET.fromstring(text).iter(tag)] if text.strip() else []
    if got != want:
        problems.append("%s: %s %r, mkvextract %r" % (name, what, got, want))


def check_chapters(name, tree, path, problems):
    def edition(e):
        atoms = [(int(a.findtext("ChapterUID")), clock_ns(a.findtext("ChapterTimeStart")),
                  [d.findtext("ChapterString") for d in a.findall("ChapterDisplay")])
                 for a in e.findall("ChapterAtom")]
        return int(e.findtext("EditionUID")), atoms

    got = [(e["uid"], [(a["uid"], a["start"], [ours_text(s) for s in a["strings"]]) for a in e["atoms"]])
           for e in tree["chapters"]]
    check_extracted(name, path, "chapters", "EditionEntry", edition, got, problems)


def check_tags(name, tree, path, problems):
    def tag(t):
        targets = t.find("Targets")
        type_value = int(targets.findtext("TargetTypeValue") or 50) if targets is not None else 50
        uids = [int(u.text) for u in targets.findall("TrackUID")] if targets is not None else []
        simple = [(s.findtext("Name"), s.findtext("String"), s.findtext("TagLanguage") or "und")
                  for s in t.findall("Simple")]
        return type_value, uids, simple

    got = [(t["type_value"], t["track_uids"], [tuple(ours_text(x) for x in s) for s in t["simple"]])
           for tags in tree["tags"] for t in tags]
    check_extracted(name, path, "tags", "Tag", tag, got, problems)


def check_seek_heads(name, tree, info, problems):
    segment = [e for e in info if e["depth"] == 0 and e["name"].startswith("Segment")][0]
    header = segment["size"] - int(segment["value"].split()[1])
    if tree["segment_start"] != segment["pos"] + header:
        problems.append("%s: segment start %d, mkvinfo %d" % (name, tree["segment_start"], segment["pos"] + header))
    start = tree["segment_start"]
    kinds = {"Segment information": "Info", "Tracks": "Tracks", "Cues": "Cues", "Attachments": "Attachments",
             "Chapters": "Chapters", "Tags": "Tags", "Cluster": "Cluster"}
    ids = {0x1549A966: "Info", 0x1654AE6B: "Tracks", 0x1C53BB6B: "Cues", 0x1941A469: "Attachments",
           0x1043A770: "Chapters", 0x1254C367: "Tags", 0x1F43B675: "Cluster"}
    heads = [e for e in info if e["depth"] == 1 and e["name"] == "Seek head"]
    if [h["pos"] for h in heads] != [s["position"] for s in tree["seek_heads"]]:
        problems.append("%s: seek heads at %r, mkvinfo %r" % (name, [s["position"] for s in tree["seek_heads"]],
                                                                [h["pos"] for h in heads]))
        return
    for head, ours in zip(heads, tree["seek_heads"]):
        inside = [e for e in info if head["pos"] < e["pos"] < head["pos"] + head["size"]]
        entries = [[int.from_bytes(hex_bytes(i["value"].split("(")[0]), "big"), first_int(p["value"])]
                   for i, p in zip([e for e in inside if e["name"] == "Seek ID"],
                                   [e for e in inside if e["name"] == "Seek position"])]
        if ours["entries"] != entries:
            problems.append("%s: seek entries %r, mkvinfo %r" % (name, ours["entries"], entries))
    # The last seek head indexes what its entries list (every cluster they list), the first cluster
    # met and the level-1 elements the pre-parse met after it: those before the first cluster, and
    # those from each listed Cues section it went on at up to the next cluster.
    last = tree["seek_heads"][-1]
    expected = {k: [] for k in ids.values()}
    for seek_id, position in last["entries"]:
        if seek_id in ids and position not in expected[ids[seek_id]]:
            expected[ids[seek_id]].append(position)
    level1 = [e for e in info if e["depth"] == 1]
    clusters = [e["pos"] for e in level1 if e["name"] == "Cluster"]
    first_cluster = clusters[0] if clusters else None
    visited = [p + start for head in tree["seek_heads"] for seek_id, p in head["entries"] if ids.get(seek_id) == "Cues"]

    def met(pos):
        if first_cluster is None or pos < first_cluster:
            return True
        return any(c <= pos and not any(c < k < pos for k in clusters) for c in visited)

    for e in level1:
        if e["pos"] > last["position"] and kinds.get(e["name"]) not in (None, "Cluster") and met(e["pos"]):
            if e["pos"] - start not in expected[kinds[e["name"]]]:
                expected[kinds[e["name"]]].append(e["pos"] - start)
    if first_cluster is not None and first_cluster - start not in expected["Cluster"]:
        expected["Cluster"].append(first_cluster - start)
    if last["index"] != expected:
        problems.append("%s: location index %r, expected %r" % (name, last["index"], expected))


def same_values(tree):
    """What must not depend on CRC-32 elements or the newer language elements."""
    strip = lambda d: {k: v for k, v in d.items() if k != "position"}  # noqa: E731
    return {"ebml": strip(tree["ebml"]), "infos": [strip(i) for i in tree["infos"]],
            "tracks": [[strip(t) for t in ts] for ts in tree["tracks"]], "attachments": tree["attachments"],
            "chapters": tree["chapters"], "tags": tree["tags"]}


def main():
    wine_run, tool, scratch = fx.begin(sys.argv)
    paths = fx.make_fixtures(scratch)
    names = list(paths)
    trees = dict(zip(names, fx.our_trees(wine_run, tool, [paths[n] for n in names])))
    ok = True
    for name, _, _, twin in fx.FIXTURES:
        tree, path = trees[name], paths[name]
        problems = []
        if tree["error"] is not None:
            problems.append("%s: %s" % (name, tree["error"]))
        info = fx.mkvinfo(path)
        merged = fx.mkvmerge_json(path)
        compared = check_elements(name, tree, info, problems)
        check_tracks(name, tree, merged, problems)
        check_attachments(name, tree, merged, problems)
        check_chapters(name, tree, path, problems)
        check_tags(name, tree, path, problems)
        check_seek_heads(name, tree, info, problems)
        if tree["heap_peak"] > os.path.getsize(path) + (1 << 20):
            problems.append("%s: heap peak %d for a file of %d bytes" % (name, tree["heap_peak"], os.path.getsize(path)))
        if twin is not None and same_values(tree) != same_values(trees[twin]):
            problems.append("%s: values differ from those of %s" % (name, twin))
        for p in problems:
            print(p)
        print("%s: %s (%d elements, %d values compared)" %
              (name, "differs" if problems else "agrees", len(tree["elements"]), compared))
        ok = ok and not problems
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
