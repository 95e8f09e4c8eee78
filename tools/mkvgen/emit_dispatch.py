"""Emits the element dispatch of the container parser: one case per ID, reaching the receiving
object along the active path (the embedded child, or the last entry of a list child, added first
for a list child). A probing read goes to ProbeRead of the element's class instead, which reads
into nothing of the tree, so a rejected candidate leaves the tree as it was."""

DISPATCH = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvMethods.cpp"

CUE_FIELDS = {"time": "ActiveCueTime", "track": "ActiveCueTrack", "cluster": "ActiveCueClusterPosition"}


def path_to(e):
    """C++ expression of e's object on the active path (e being a master or the root)."""
    if e.parent is None:
        return "EBML()" if e.cls == "MkvEBML" else "Segment()"
    parent = path_to(e.parent)
    if e.held == "clusterlist":
        return f"{parent}->Clusters()->ActiveCluster()"
    return f"{parent}->{e.name}()"


def case_lines(e):
    out = [f"    case 0x{e.id:X}: {{  // {e.name}"]
    # A probe checks that the element parses and touches no object of the tree.
    out.append(f"        if (state == kElementStateProbe) {{")
    out.append(f"            ProbeRead<{e.cls}>(this);")
    out.append("            break;")
    out.append("        }")
    dispatch = e.opts.get("dispatch")
    if e.parent is None:
        out.append(f"        {path_to(e)}->Read(this, state);")
    elif dispatch == "cluster":
        out.append(f"        {path_to(e.parent)}->Clusters()->AddCluster(this);")
        out.append(f"        {path_to(e)}->Read(this, state);")
    elif dispatch == "scratch":
        cues = "Segment()->Cues()"
        cue = e.opts.get("cue")
        out.append(f"        MkvCues* cues = {cues};")
        if cue == "flush":
            out.append("        if (cues->ActiveCueTime() != UNKNOWN_VALUE && cues->ActiveCueTrack() != UNKNOWN_VALUE &&")
            out.append("            cues->ActiveCueClusterPosition() != UNKNOWN_VALUE) {")
            out.append("            cues->AddCuePoint(cues->ActiveCueTime(), cues->ActiveCueTrack(),")
            out.append("                              cues->ActiveCueClusterPosition(), cues->ActiveCueCodecState());")
            out.append("        } else {")
            out.append("            cues->ActiveCueTime() = UNKNOWN_VALUE;")
            out.append("            cues->ActiveCueTrack() = UNKNOWN_VALUE;")
            out.append("            cues->ActiveCueClusterPosition() = UNKNOWN_VALUE;")
            out.append("        }")
        out.append(f"        cues->Scratch{e.name}()->Read(this, state);")
        if cue in CUE_FIELDS:
            field = CUE_FIELDS[cue]
            out.append(f"        cues->{field}() = cues->Scratch{e.name}()->Value();")
    elif e.repeatable and dispatch != "last":
        out.append(f"        {path_to(e.parent)}->Add{e.name}()->Read(this, state);")
    elif e.repeats or e.type == "block" or dispatch == "last" or e.level1 or "read" in e.opts:
        out.append(f"        {path_to(e.parent)}->{e.name}()->Read(this, state);")
    else:
        # An element that its parent holds once and that was read from another place stands:
        # a repetition is damage, not a correction.
        out.append(f"        {e.cls}* target = {path_to(e.parent)}->{e.name}();")
        out.append("        if (RepeatsReadElement(target)) {")
        out.append("            SkipElement(state);")
        out.append("            break;")
        out.append("        }")
        out.append("        target->Read(this, state);")
    out.append("        break;")
    out.append("    }")
    return out


def emit_dispatch(schema, banner):
    deferred = schema.deferred()
    out = [banner,
           "// The element dispatch of the container parser. IDs outside the table, and the branches",
           "// the schema defers, are skipped by their size.", "",
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"',
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"',
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"', "",
           "namespace MKV {", "",
           "void ContainerParser::ReadElementPayload(unsigned long long id, _elementState state) {",
           "    switch (id) {"]
    for e in schema.schema_order():
        if e.cls in deferred:
            continue
        out += case_lines(e)
    out += ["    default:",
            "        SkipElement(state);",
            "        break;",
            "    }",
            "}", "", "}  // namespace MKV", ""]
    return "\n".join(out)
