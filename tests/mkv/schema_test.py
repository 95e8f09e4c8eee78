#!/usr/bin/env python3
"""Host-side test: the element schema and what the generator derives from it equal the element
tables transcribed in tests/mkv/data/element_tables.md, and generating twice gives the same bytes."""

import filecmp
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "mkvgen"))

import schema as schema_module  # noqa: E402

UNKNOWN = schema_module.UNKNOWN_VALUE
TYPE_WORDS = {
    "master": "master", "unsigned integer": "uint", "signed integer": "int", "float": "float", "text": "text",
    "bytes": "bytes", "date": "date", "block": "block", "16-bit signed integer": "int16",
    "variable-length unsigned integer": "vint", "8-bit unsigned integer": "uint8", "flag": "flag",
    "lacing kind": "lacing",
}
RANGE_WORDS = {"not 0": "nonzero", "0 or 1": "01", "> 0.0": "positive", "1 to 254": "1..254"}
# Where the schema deliberately differs from the tables: a scale of 0 takes the default.
MENDED_RANGES = {"MkvTimecodeScale": "nonzero", "MkvTimecodeScaleDenominator": "nonzero"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def sections(path):
    result = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("## "):
                current = line[3:].split(":")[0]
                result[current] = []
            elif current and line.strip():
                result[current].append(line)
    return result


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def parse_default(text, etype):
    if text == "none":
        return None
    if text == "`UNKNOWN_VALUE`":
        return UNKNOWN
    if text.startswith('"'):
        return text.strip('"')
    if etype == "float":
        return float(text)
    return int(text)


def names(text):
    return [n.strip() for n in text.split(",") if n.strip()]


def test_rows(s, data):
    rows = data["Element rows"]
    check(len(rows) == 218, f"{len(rows)} element rows")
    seen = set()
    for row in rows:
        cls, eid, name, level, etype, default, erange, parent = cells(row)
        cls = cls.strip("`")
        seen.add(cls)
        if cls not in s.by_cls:
            failures.append(f"{cls} missing from the schema")
            continue
        e = s.by_cls[cls]
        check(e.id == int(eid, 16), f"{cls}: ID {eid} vs {e.id:#x}")
        check(name == f'"{e.name}"', f"{cls}: name {name}")
        check(e.level == int(level), f"{cls}: level {level} vs {e.level}")
        check(TYPE_WORDS[etype] == e.type, f"{cls}: type {etype} vs {e.type}")
        check(parse_default(default, e.type) == e.default, f"{cls}: default {default} vs {e.default!r}")
        if erange.startswith("none"):
            expected = "accept" if "accepts every value" in erange else ("-", "accept")
        else:
            expected = RANGE_WORDS[erange]
        expected = MENDED_RANGES.get(cls, expected)
        check(e.range in expected if isinstance(expected, tuple) else e.range == expected,
              f"{cls}: range {erange} vs {e.range}")
        if parent.startswith("root"):
            check(e.held == "root" and e.parent is None, f"{cls}: a root")
        elif parent.startswith("none: local"):
            check(e.held == "local", f"{cls}: a block-header field")
        else:
            m = re.match(r"`(\w+)`, (single|repeatable)( \(in the segment's cluster list)?", parent)
            check(m is not None, f"{cls}: parent {parent}")
            if m:
                held = "clusterlist" if m.group(3) else m.group(2)
                check(e.parent is not None and e.parent.cls == m.group(1), f"{cls}: parent {m.group(1)}")
                check(e.held == held, f"{cls}: held {held} vs {e.held}")
    check(seen == set(s.by_cls), "the schema holds classes the tables do not: "
          + ", ".join(sorted(set(s.by_cls) - seen)))
    accept = [e.cls for e in s.elements if e.range == "accept"]
    check(len(accept) == 23, f"{len(accept)} checks that accept every value")
    check(sum(1 for e in s.elements if e.range != "-") == 62 + len(MENDED_RANGES), "range checks")


def test_levels(s, data):
    by_level = {}
    for line in data["Levels"]:
        m = re.match(r"- Level (\d) \((\d+)\): (.*)\.$", line)
        level, count, body = int(m.group(1)), int(m.group(2)), m.group(3)
        entries = re.findall(r"`(\w+)` (0x[0-9A-F]+)", body)
        check(len(entries) == count, f"level {level}: {len(entries)} of {count}")
        by_level[level] = [(n, int(i, 16)) for n, i in entries]
    for level, entries in by_level.items():
        ours = [(e.name, e.id) for e in s.schema_order() if e.level == level]
        check(ours == entries, f"level {level} lists differ")


def test_text_defaults(s, data):
    expected = []
    for row in data["Text defaults, in the order they are built"]:
        _, name, text = cells(row)
        expected.append((name.strip("`"), "" if text == "empty" else text.strip('"')))
    ours = [(e.name, e.default) for e in s.string_defaults()]
    check(ours == expected, f"text defaults {ours} vs {expected}")


def test_child_lists(s, data):
    masters = 0
    for row in data["Child lists"]:
        master, eid, children = cells(row)
        masters += 1
        e = s.el("Mkv" + master)
        check(e.id == int(eid, 16), f"child list {master}: ID")
        check([c.name for c in s.child_list(e)] == names(children), f"child list of {master}")
    check(masters == 44 == sum(1 for e in s.elements if e.is_master), "44 child lists")


def test_repeatable(s, data):
    line = data["Repeatable elements"][0]
    listed = names(line.split("are:", 1)[1].split(". Every other")[0])
    check(len(listed) == 48, f"{len(listed)} repeatable elements listed")
    ours = [e.name for e in s.schema_order() if e.repeats]
    check(sorted(ours) == sorted(listed), f"repeatable {sorted(set(ours) ^ set(listed))}")


def test_successor_examples(s, data):
    for line in data["Successor examples"]:
        m = re.match(r"- (\w+): (.*)\.$", line)
        name, body = m.group(1), m.group(2)
        expected = [] if body == "empty" else names(body)
        ours = [x.name for x in s.successor_list(s.el("Mkv" + name))]
        check(ours == expected, f"successors of {name}: {ours}")


def section_members(s, text):
    out = []
    for part in re.split(r",\s*(?:and\s+)?|\s+and\s+", text.replace(" and their descendants", "").replace(
            " and its descendants", "").replace(" and its children", "")):
        if part:
            e = s.el("Mkv" + part.strip())
            out.append(e)
            if part == text.strip() and text.strip() == "Segment":
                continue
            if "descendants" in text or "children" in text:
                out.extend(e.descendants())
    return out


def test_likely(s, data):
    order = s.schema_order()
    position = {e.cls: i for i, e in enumerate(order)}
    expected = {}
    for row in data["Likely sections"]:
        section, main, otherwise = cells(row)
        members = section_members(s, section)
        line = []
        if main != "none":
            head, _, tail = main.partition(", then ")
            line = [s.el("Mkv" + n) for n in names(head)]
            if tail:
                first = re.match(r"(\w+) and every element under it", tail).group(1)
                line.append(s.el("Mkv" + first))
                line += [s.el("Mkv" + n) for n in names(re.search(r"\((.*)\)", tail).group(1))]
        line.sort(key=lambda e: position[e.cls])
        target = 0 if otherwise == "0" else s.el("Mkv" + otherwise).id
        for e in members:
            after = [m for m in line if position[m.cls] > position[e.cls]]
            expected[e.cls] = after[0].id if after else target
    ours = s.likely_map()
    check(set(expected) == {e.cls for e in s.with_id}, "likely sections cover every element")
    for cls, value in expected.items():
        check(ours.get(cls) == value, f"likely successor of {cls}: {ours.get(cls):#x} vs {value:#x}")
    worked = data["Likely worked values"][0]
    for a, b in re.findall(r"(\w+) gives (\w+)", worked):
        check(ours["Mkv" + a] == s.el("Mkv" + b).id, f"worked value {a} gives {b}")
    for a, b, c in re.findall(r"(\w+) to (\w+) give (\w+)", worked):
        span = order[position["Mkv" + a]:position["Mkv" + b] + 1]
        for e in span:
            check(ours[e.cls] == s.el("Mkv" + c).id, f"worked value {e.name} gives {c}")


def test_search(s, data):
    expected = {}
    rest = None
    for row in data["Search lengths"]:
        text, size = cells(row)
        size = int(size)
        if text.startswith("every other"):
            rest = size
        elif text.startswith("every element under CuePoint"):
            for e in s.el("MkvCuePoint").descendants():
                expected[e.cls] = size
        elif "every element under" in text:
            for n in names(text.replace(" and every element under them", "").replace(
                    " and every element under it", "")):
                for e in [s.el("Mkv" + n)] + s.el("Mkv" + n).descendants():
                    expected[e.cls] = size
        else:
            for n in names(text):
                expected[s.el("Mkv" + n).cls] = size
    ours = s.search_map()
    for e in s.with_id:
        check(ours[e.cls] == expected.get(e.cls, rest), f"search length of {e.name}")


def test_dispatch(s, data):
    listed = {}
    for line in data["Dispatch by parent"]:
        m = re.match(r"- (roots|`(\w+)`): (.*)$", line)
        parent = None if m.group(1) == "roots" else m.group(2)
        for name, eid, mark in re.findall(r"`(\w+)` (0x[0-9A-F]+)( [+b\u00a7])?", m.group(3)):
            check("Mkv" + name not in listed, f"dispatch lists {name} twice")
            listed["Mkv" + name] = (parent, int(eid, 16), mark.strip())
    check(set(listed) == {e.cls for e in s.with_id}, "the dispatch lists every element with an ID")
    for cls, (parent, eid, mark) in listed.items():
        e = s.el(cls)
        check(e.id == eid, f"dispatch: ID of {cls}")
        check((e.parent.cls if e.parent else None) == parent, f"dispatch: parent of {cls}")
        special = e.opts.get("dispatch") in ("cluster", "scratch")
        listChild = e.repeatable and not special and e.opts.get("dispatch") != "last"
        check((mark == "+") == listChild, f"dispatch: {cls} as a list child")
        check((mark == "b") == (e.type in ("bytes", "block") and not listChild and not special),
              f"dispatch: {cls} as a binary or block leaf")
        check((mark == "\u00a7") == special, f"dispatch: {cls} as an exception")
    counts = {"list": 0, "list masters": 0, "embedded masters": 0, "defaults": 0, "binary": 0, "exceptions": 0}
    for e in s.with_id:
        special = e.opts.get("dispatch") in ("cluster", "scratch")
        listChild = e.repeatable and not special and e.opts.get("dispatch") != "last"
        if special:
            counts["exceptions"] += 1
        elif listChild:
            counts["list"] += 1
            counts["list masters"] += e.is_master
        elif e.is_master:
            counts["embedded masters"] += 1
        elif e.type in ("bytes", "block"):
            counts["binary"] += 1
        else:
            counts["defaults"] += 1
    totals = data["Dispatch totals"][0]
    expected = dict(zip(["list", "list masters", "embedded masters", "defaults", "binary", "exceptions"],
                        map(int, re.findall(r"(\d+) (?:list|masters|embedded|leaves with|binary|elements)", totals))))
    check(counts == expected, f"dispatch totals {counts} vs {expected}")


def test_dispatch_source():
    """Every ID has a case; only IDs outside the table fall to the skip by size."""
    import emit_dispatch
    source = emit_dispatch.emit_dispatch(schema_module.parse(os.path.join(ROOT, "tools", "mkvgen", "elements.schema")),
                                         "//")
    check(source.count("    case 0x") == 210, "210 dispatch cases expected")
    # Whatever stands in a cluster is reached through the active cluster, never a null one.
    check("ActiveCluster()->" not in source, "the dispatch reaches cluster children without the check")


def test_deterministic():
    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        for out in (first, second):
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "mkvgen", "mkvgen.py"), "--out", out],
                           check=True)
        listed = sorted(os.listdir(first))
        check(listed == sorted(os.listdir(second)), "two generations make the same files")
        match, mismatch, errors = filecmp.cmpfiles(first, second, listed, shallow=False)
        check(not mismatch and not errors, f"files differ between two generations: {mismatch + errors}")
        for name in listed:
            with open(os.path.join(first, name), encoding="utf-8") as f:
                check(f.readline().startswith("// generated by tools/mkvgen/mkvgen.py"), f"{name} has no banner")


def main():
    s = schema_module.parse(os.path.join(ROOT, "tools", "mkvgen", "elements.schema"))
    data = sections(os.path.join(HERE, "data", "element_tables.md"))
    for test in (test_rows, test_levels, test_text_defaults, test_child_lists, test_repeatable,
                 test_successor_examples, test_likely, test_search, test_dispatch):
        test(s, data)
    test_dispatch_source()
    test_deterministic()
    for message in failures:
        print("FAIL:", message)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
