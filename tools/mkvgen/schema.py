"""The element schema of tools/mkvgen/elements.schema as a model: rows, the tree, and the
data derived from it (child and successor lists, likely successors, search lengths)."""

import re
import shlex

UNKNOWN_VALUE = 0x1FFFFFFFFFFFFFF

LEAF_TYPES = ("uint", "int", "float", "text", "bytes", "date", "block",
              "int16", "vint", "uint8", "flag", "lacing")
TYPES = ("master",) + LEAF_TYPES
RANGES = ("-", "accept", "nonzero", "01", "positive", "1..254")
HELD = ("single", "repeatable", "root", "local", "clusterlist")
FLAGS = ("verify", "repeats", "skip", "zero-omits", "nowritepos", "noseek", "ctorarg", "keep-last", "defer",
         "gather")
VALUED = ("read", "hook", "write", "if", "dispatch", "cue", "most", "join", "lazy")
OPTION_VALUES = {
    "read": ("segment", "cluster", "cues", "block"),
    "hook": ("seek-location", "display-size", "output-frequency", "content-encoding",
             "reference-block", "track-number"),
    "write": ("none", "empty"),
    "dispatch": ("cluster", "scratch", "last"),
    "cue": ("time", "track", "cluster", "flush", "positions"),
    "lazy": ("own", "shared"),
}


class SchemaError(Exception):
    pass


class Element:
    """One row of the schema."""

    def __init__(self, cls, eid, level, etype, default, erange, parent, held, options, line):
        self.cls = cls
        self.id = eid
        self.level = level
        self.type = etype
        self.default = default  # None, int, float or str (text)
        self.range = erange
        self.parent_name = parent
        self.held = held
        self.flags = set()
        self.opts = {}
        self.line = line
        self.parent = None
        self.children = []
        self.members = None
        self.predestroy = None
        self.postdestroy = None
        for opt in options:
            if "=" in opt:
                key, value = opt.split("=", 1)
                if key not in VALUED:
                    raise SchemaError(f"line {line}: unknown option {opt}")
                if key in OPTION_VALUES and value not in OPTION_VALUES[key]:
                    raise SchemaError(f"line {line}: bad value in {opt}")
                self.opts[key] = value
            elif opt in FLAGS:
                self.flags.add(opt)
            else:
                raise SchemaError(f"line {line}: unknown option {opt}")
        for key in ("most", "join"):
            if key in self.opts and (not self.opts[key].isdigit() or int(self.opts[key]) == 0 or
                                     held != "repeatable"):
                raise SchemaError(f"line {line}: {key} needs a repeatable element and a count")
        if "join" in self.opts and etype != "master":
            raise SchemaError(f"line {line}: only a master joins its repetitions")
        if "defer" in self.flags and etype != "bytes":
            raise SchemaError(f"line {line}: only a bytes leaf is held as its place")
        if "gather" in self.flags and (etype != "master" or held != "repeatable"):
            raise SchemaError(f"line {line}: only a repeatable master gathers its repetitions' children")
        if "lazy" in self.opts and held != "single":
            raise SchemaError(f"line {line}: only an element held once is made on first use")
        if self.opts.get("lazy") == "own" and etype != "master":
            raise SchemaError(f"line {line}: a leaf made on first use shares its parent's block")

    @property
    def name(self):
        return self.cls[3:]

    @property
    def is_master(self):
        return self.type == "master"

    @property
    def is_pseudo(self):
        return self.held == "local"

    @property
    def lazy(self):
        """Made by its parent on first use (a read, a write or a change): "own" (through a pointer
        of its own, a master only), "shared" (in one block with its parent's other shared ones,
        masters and leaves alike), or None."""
        return self.opts.get("lazy")

    @property
    def repeatable(self):
        """Held in a queue of its parent (the cluster list stands in for the Cluster queue)."""
        return self.held == "repeatable"

    @property
    def repeats(self):
        """May follow itself in the grammar."""
        return self.held in ("repeatable", "clusterlist") or "repeats" in self.flags

    @property
    def level1(self):
        return self.is_master and self.level == 1

    @property
    def write_form(self):
        if self.is_pseudo:
            return "none"
        if self.is_master:
            return self.opts.get("write", "all")
        return "leaf"

    def written_children(self):
        if self.write_form != "all":
            return []
        return [c for c in self.children if "skip" not in c.flags]

    def descendants(self):
        out = []
        for c in self.children:
            out.append(c)
            out.extend(c.descendants())
        return out

    def ancestors(self):
        """Parent first, up to the root."""
        out = []
        p = self.parent
        while p is not None:
            out.append(p)
            p = p.parent
        return out


class Schema:
    def __init__(self):
        self.includes = []
        self.groups = []  # (key, title, [elements])
        self.elements = []  # module order
        self.by_cls = {}
        self.likely_rules = []  # (selectors, main selectors, target or None)
        self.search_rules = []  # (bytes, selectors)

    # Derived lookups --------------------------------------------------------------
    def el(self, cls):
        try:
            return self.by_cls[cls]
        except KeyError:
            raise SchemaError(f"unknown class {cls}") from None

    @property
    def with_id(self):
        """The elements with an EBML ID (everything but the block-header fields)."""
        return [e for e in self.elements if not e.is_pseudo]

    @property
    def roots(self):
        return [e for e in self.elements if e.held == "root"]

    def select(self, selector):
        if selector.endswith("+"):
            e = self.el(selector[:-1])
            return [e] + e.descendants()
        if selector.endswith("/"):
            return self.el(selector[:-1]).descendants()
        return [self.el(selector)]

    def select_all(self, selectors):
        out = []
        for s in selectors:
            out.extend(self.select(s))
        return out

    def schema_order(self):
        """Depth first, parents before children, roots in order: the grammar's order."""
        out = []

        def walk(e):
            out.append(e)
            for c in e.children:
                walk(c)

        for r in self.roots:
            walk(r)
        return out

    # Grammar ----------------------------------------------------------------------
    def child_list(self, e):
        return list(e.children)

    def successor_list(self, e):
        out = list(e.children)
        siblings = e.parent.children if e.parent else self.roots
        out.extend(siblings[siblings.index(e) + 1:])
        for a in e.ancestors():
            sib = a.parent.children if a.parent else self.roots
            out.extend(sib[sib.index(a) + 1:])
        if e.repeats:
            out.append(e)
        return out

    def likely_map(self):
        order = self.schema_order()
        position = {e.cls: i for i, e in enumerate(order)}
        result = {}
        for selectors, main, target in self.likely_rules:
            members = self.select_all(selectors)
            main_line = self.select_all(main) if main else []
            for m in main_line:
                if m not in members:
                    raise SchemaError(f"likely: {m.cls} of the main line is outside its section")
            main_line.sort(key=lambda m: position[m.cls])
            for e in members:
                if e.cls in result:
                    raise SchemaError(f"likely: {e.cls} is in two sections")
                nxt = [m for m in main_line if position[m.cls] > position[e.cls]]
                if nxt:
                    result[e.cls] = nxt[0].id
                else:
                    result[e.cls] = 0 if target is None else self.el(target).id
        missing = [e.cls for e in self.with_id if e.cls not in result]
        if missing:
            raise SchemaError(f"likely: no section for {', '.join(missing)}")
        return result

    def search_map(self):
        result = {}
        fallback = None
        for size, selectors in self.search_rules:
            if selectors == ["*"]:
                fallback = size
                continue
            for e in self.select_all(selectors):
                if e.cls in result:
                    raise SchemaError(f"search: {e.cls} matched twice")
                result[e.cls] = size
        for e in self.with_id:
            if e.cls not in result:
                if fallback is None:
                    raise SchemaError(f"search: no length for {e.cls}")
                result[e.cls] = fallback
        return result

    def string_defaults(self):
        return [e for e in self.elements if e.type == "text"]


def _parse_default(text, etype, line):
    if text == "-":
        return None
    if text.startswith('"'):
        if not text.endswith('"') or len(text) < 2:
            raise SchemaError(f"line {line}: bad text default {text}")
        if etype != "text":
            raise SchemaError(f"line {line}: a text default for a {etype}")
        return text[1:-1]
    if text == "UNKNOWN":
        return UNKNOWN_VALUE
    if etype == "float":
        if "." not in text:
            raise SchemaError(f"line {line}: a float default needs a point")
        return float(text)
    return int(text, 0)


def parse(path):
    schema = Schema()
    group = None
    block = None  # (kind, element, lines)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        if block is not None:
            if raw.strip() == "end":
                kind, element, body = block
                if kind == "members" and element.members is not None:
                    element.members = element.members + body  # a further block adds to the first
                elif getattr(element, kind) is not None:
                    raise SchemaError(f"line {number}: second {kind} block for {element.cls}")
                else:
                    setattr(element, kind, body)
                block = None
            else:
                block[2].append(raw)
            continue
        text = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
        if not text:
            continue
        words = shlex.split(text, posix=False)
        head = words[0]
        if head == "include":
            schema.includes.append(words[1].strip('"'))
        elif head == "group":
            group = (words[1], words[2].strip('"'), [])
            schema.groups.append(group)
        elif head in ("members", "predestroy", "postdestroy"):
            block = (head if head != "members" else "members", schema.el(words[1]), [])
        elif head == "likely":
            arrow = words.index("->")
            target = words[arrow + 1]
            body = words[1:arrow]
            main = []
            if "main" in body:
                m = body.index("main")
                main = body[m + 1:]
                body = body[:m]
            schema.likely_rules.append((body, main, None if target == "0" else target))
        elif head == "search":
            schema.search_rules.append((int(words[1]), words[2:]))
        elif head.startswith("Mkv"):
            if group is None:
                raise SchemaError(f"line {number}: element outside a group")
            if len(words) < 8:
                raise SchemaError(f"line {number}: too few columns")
            cls, eid, level, etype, default, erange, parent, held = words[:8]
            if etype not in TYPES:
                raise SchemaError(f"line {number}: unknown type {etype}")
            if erange not in RANGES:
                raise SchemaError(f"line {number}: unknown range {erange}")
            if held not in HELD:
                raise SchemaError(f"line {number}: unknown holding {held}")
            if cls in schema.by_cls:
                raise SchemaError(f"line {number}: {cls} twice")
            e = Element(cls, int(eid, 16), int(level), etype, _parse_default(default, etype, number),
                        erange, None if parent == "-" else parent, held, words[8:], number)
            schema.elements.append(e)
            schema.by_cls[cls] = e
            group[2].append(e)
        else:
            raise SchemaError(f"line {number}: cannot read '{text}'")
    if block is not None:
        raise SchemaError(f"{block[0]} block of {block[1].cls} has no end")
    _link(schema)
    _check(schema)
    return schema


def _link(schema):
    for e in schema.elements:
        if e.parent_name is None:
            continue
        if e.parent_name not in schema.by_cls:
            raise SchemaError(f"line {e.line}: unknown parent {e.parent_name}")
        p = schema.by_cls[e.parent_name]
        if schema.elements.index(p) > schema.elements.index(e):
            raise SchemaError(f"line {e.line}: parent {p.cls} comes after its child")
        e.parent = p
        p.children.append(e)


def _check(schema):
    ids = {}
    for e in schema.elements:
        if not re.fullmatch(r"Mkv[A-Za-z0-9]+", e.cls):
            raise SchemaError(f"line {e.line}: bad class name {e.cls}")
        if e.is_pseudo:
            if e.id != 0 or e.parent is not None:
                raise SchemaError(f"line {e.line}: a block-header field has ID 0 and no parent")
            continue
        if e.id in ids:
            raise SchemaError(f"line {e.line}: ID {e.id:#x} also used by {ids[e.id]}")
        ids[e.id] = e.cls
        if e.held == "root":
            if e.parent is not None or e.level != 0:
                raise SchemaError(f"line {e.line}: a root has level 0 and no parent")
        elif e.parent is None:
            raise SchemaError(f"line {e.line}: {e.cls} needs a parent")
        elif e.level != e.parent.level + 1:
            raise SchemaError(f"line {e.line}: level {e.level} under level {e.parent.level}")
        if e.parent is not None and not e.parent.is_master:
            raise SchemaError(f"line {e.line}: parent {e.parent.cls} is not a master")
        if e.is_master and e.default is not None:
            raise SchemaError(f"line {e.line}: a master has no default")
        if e.type in ("bytes", "block") and e.default is not None:
            raise SchemaError(f"line {e.line}: bytes have no default")
        if not e.is_master and e.type not in ("bytes", "block") and e.default is None:
            raise SchemaError(f"line {e.line}: {e.cls} needs a default")
        if e.range == "positive" and e.type != "float":
            raise SchemaError(f"line {e.line}: the range > 0.0 is for floats")
        if e.range in ("nonzero", "01", "1..254") and e.type != "uint":
            raise SchemaError(f"line {e.line}: integer range on a {e.type}")
        if "if" in e.opts and not re.fullmatch(r"[A-Za-z0-9]+==\d+", e.opts["if"]):
            raise SchemaError(f"line {e.line}: bad condition {e.opts['if']}")
    for e in schema.elements:
        if "if" in e.opts:
            sibling = "Mkv" + e.opts["if"].split("==")[0]
            if sibling not in schema.by_cls or schema.by_cls[sibling].parent is not e.parent:
                raise SchemaError(f"line {e.line}: condition on {sibling}, not a sibling")
    for e in schema.elements:
        if e.held == "clusterlist" and (e.parent is None or e.parent.held != "root"):
            raise SchemaError(f"line {e.line}: the cluster list hangs under the segment")
