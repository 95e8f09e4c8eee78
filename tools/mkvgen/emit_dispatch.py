"""Emits the element dispatch of the container parser: one case per ID, reaching the receiving
object along the active path (the embedded child, or the last entry of a list child, added first
for a list child). A probing read goes to ProbeRead of the element's class instead, which reads
into nothing of the tree, so a rejected candidate leaves the tree as it was. Everything inside a
cluster is reached through the active cluster, whose absence is a read error."""

DISPATCH = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvMethods.cpp"

CUE_FIELDS = {"time": "ActiveCueTime", "track": "ActiveCueTrack", "cluster": "ActiveCueClusterPosition"}


def path_to(e):
    """C++ expression of e's object on the active path (e being a master or the root)."""
    if e.parent is None:
        return "EBML()" if e.cls == "MkvEBML" else "Segment()"
    parent = path_to(e.parent)
    if e.held == "clusterlist":
        return f"{parent}->Clusters()->ActiveClusterForRead()"
    return f"{parent}->{e.name}()"


def in_cluster(e):
    return any(a.held == "clusterlist" for a in e.ancestors())


def in_head(e):
    """Inside a level-1 element of the Segment other than a cluster."""
    holders = [a for a in e.ancestors() if a.level1]
    return bool(holders) and not in_cluster(e) and holders[0].opts.get("dispatch") != "cluster"


def read_lines(e, target):
    """Reads e into the object of the expression target. What the read makes (objects, queue
    storage, a text or bytes value) is charged to the reader's account on the way."""
    return [f"        {target}->Read(this, state);"]


def case_lines(e):
    out = [f"    case 0x{e.id:X}: {{  // {e.name}"]
    # A probe checks that the element parses and touches no object of the tree; an element of a
    # cluster cannot be read while no cluster is active, so its probe fails then.
    out.append(f"        if (state == kElementStateProbe) {{")
    if in_cluster(e):
        out.append("            if (Segment()->Clusters()->ActiveCluster() == nullptr) {")
        out.append("                EbmlRecovery()->ProbeFailed();")
        out.append("                break;")
        out.append("            }")
    out.append(f"            ProbeRead<{e.cls}>(this);")
    out.append("            break;")
    out.append("        }")
    dispatch = e.opts.get("dispatch")
    if e.level1 and dispatch != "cluster" and e.cls != "MkvCues":
        # The head read at opening stands; met among the clusters it is passed over (the Cues
        # do so in their own read).
        out.append("        if (ParserState() != 0) {")
        out.append(f"            PassOverHeadElement(0x{e.id:X});")
        out.append("            break;")
        out.append("        }")
    if in_head(e):
        # Nor does anything inside a head element change once the pre-parse has ended: a
        # resynchronisation among the clusters may land in a head element's payload, and a
        # child read there would change a track record (its number, say) under the caller.
        out.append("        if (ParserState() != 0) {")
        out.append("            SkipElement(state);")
        out.append("            break;")
        out.append("        }")
    if e.parent is None:
        out.append(f"        {path_to(e)}->Read(this, state);")
    elif dispatch == "cluster":
        out.append(f"        {path_to(e.parent)}->Clusters()->AddCluster(this);")
        out.append(f"        {path_to(e)}->Read(this, state);")
    elif dispatch == "scratch":
        cues = "Segment()->Cues()"
        cue = e.opts.get("cue")
        out.append(f"        MkvCues* cues = {cues};")
        # A new CuePoint hands the complete active cue to the flat list; so does a new
        # CueTrackPositions, keeping the cue point's time for the positions that follow.
        if cue == "flush":
            out.append("        cues->FlushActiveCue(this, false);")
        elif cue == "positions":
            out.append("        cues->FlushActiveCue(this, true);")
        out.append(f"        cues->Scratch{e.name}()->Read(this, state);")
        if cue in CUE_FIELDS:
            field = CUE_FIELDS[cue]
            out.append(f"        cues->{field}() = cues->Scratch{e.name}()->Value();")
    elif e.repeatable and dispatch != "last":
        out.append(f"        {e.parent.cls}* parent = {path_to(e.parent)};")
        if "keep-last" in e.flags:
            # Only the entry being read is kept: the earlier ones have served their purpose, and
            # their objects leave the account as they are freed.
            out.append(f"        parent->Release{e.name}s();")
            out.append(f"        parent->Add{e.name}()->Read(this, state);")
        elif "most" in e.opts:
            # The first entries are kept as read; past them a flood of entries keeps the one being
            # read only, the earlier ones having served their purpose.
            out.append(f"        if (parent->{e.name}Count() >= {e.opts['most']}) parent->Release{e.name}s();")
            out.append(f"        parent->Add{e.name}()->Read(this, state);")
        elif "join" in e.opts:
            # The first repetitions are kept as read; past them each is read into the last one,
            # whose children it joins: a flood costs what its children hold, not an object each.
            out.append(f"        {e.cls}* target =")
            out.append(f"            parent->{e.name}Count() >= {e.opts['join']} ? parent->{e.name}() : parent->Add{e.name}();")
            out.append(f"        target->Read(this, state);")
        else:
            out += read_lines(e, f"parent->Add{e.name}()")
    elif e.repeatable and dispatch == "last":
        # Read into the last entry, which the first such element adds.
        out.append(f"        {e.parent.cls}* parent = {path_to(e.parent)};")
        out += read_lines(e, f"parent->{e.name}()")
    elif e.repeats or e.type == "block" or dispatch == "last" or e.level1 or "read" in e.opts:
        out += read_lines(e, f"{path_to(e.parent)}->{e.name}()")
    else:
        # An element that its parent holds once and that was read from another place stands:
        # a repetition is damage, not a correction.
        out.append(f"        {e.cls}* target = {path_to(e.parent)}->{e.name}();")
        out.append("        if (RepeatsReadElement(target)) {")
        out.append("            SkipElement(state);")
        out.append("            break;")
        out.append("        }")
        out += read_lines(e, "target")
    out.append("        break;")
    out.append("    }")
    return out


def emit_dispatch(schema, banner):
    out = [banner,
           "// The element dispatch of the container parser. IDs outside the table are skipped by",
           "// their size.", "",
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"',
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"',
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"', "",
           "namespace MKV {", "",
           "void ContainerParser::ReadElementPayload(unsigned long long id, _elementState state) {",
           "    switch (id) {"]
    for e in schema.schema_order():
        out += case_lines(e)
    out += ["    default:",
            "        SkipElement(state);",
            "        break;",
            "    }",
            "}", "", "}  // namespace MKV", ""]
    return "\n".join(out)
