"""Emits the element dispatch of the container parser: one case per ID, reaching the receiving
object along the active path (the embedded child, or the last entry of a list child) and
undoing a probing read. Compiled once the parser and the element reads exist."""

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
            out.append(f"        if (state == kElementStateProbe) cues->{field}() = UNKNOWN_VALUE;")
    elif e.repeatable and dispatch != "last":
        out.append(f"        {e.parent.cls}* parent = {path_to(e.parent)};")
        out.append(f"        {e.cls}* target = parent->Add{e.name}();")
        out.append("        target->Read(this, state);")
        out.append("        if (state == kElementStateProbe) {")
        out.append(f"            delete parent->{e.name}Container()->back();")
        out.append(f"            parent->{e.name}Container()->pop_back();")
        out.append("        }")
    else:
        out.append(f"        {e.cls}* target = {path_to(e.parent)}->{e.name}();")
        out.append("        target->Read(this, state);")
        if not e.is_master and e.default is not None:
            out.append(f"        if (state == kElementStateProbe) target->Value() = {e.cls}::Default();")
    out.append("        break;")
    out.append("    }")
    return out


def emit_dispatch(schema, banner):
    deferred = schema.deferred()
    out = [banner,
           "// The element dispatch of the container parser. IDs outside the table, and the branches",
           "// the schema defers, are skipped by their size.", "",
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"',
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"', "",
           "namespace MKV {", "",
           "void ContainerParser::ReadElementPayload(unsigned long long id, _elementState state) {",
           "    switch (id) {"]
    for e in schema.schema_order():
        if e.cls in deferred:
            continue
        out += case_lines(e)
    out += ["    default: {",
            "        try {",
            "            unsigned long long size = 0;",
            "            unsigned long long payloadStart = Reader()->ReadVInt(size, false);",
            "            Reader()->SetCurrentPosition(payloadStart + size, false);",
            "        } catch (...) {",
            "            EbmlRecovery()->RecoverFromReadError(this, 0);",
            "        }",
            "        break;",
            "    }",
            "    }",
            "}", "", "}  // namespace MKV", ""]
    return "\n".join(out)
