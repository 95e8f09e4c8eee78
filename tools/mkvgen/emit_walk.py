"""Emits the walk over an element tree: every element that a file gave (it has a position), in
member order, parents before their children, handed to a visitor. Debug dumps and the tests'
comparisons with other Matroska readers use it."""

from emit_elements import ELEMENTS_HEADER

WALK = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvWalk.cpp"


def walk_lines(e):
    out = [f"void Walk({e.cls}* e, ElementVisitor& v) {{"]
    if e.held != "root":  # a root is walked also when its own header was not read
        out.append("    if (e->Position() == UNKNOWN_VALUE) return;")
    out += [
           f"    v.Enter({e.cls}::m_id, {e.cls}::m_name, {e.cls}::m_level, *e);"]
    for c in e.children:
        if c.held == "clusterlist":
            continue  # the cluster list walks its own clusters
        if c.repeatable:
            out.append(f"    if (e->{c.name}Container() != nullptr)")
            out.append(f"        for ({c.cls}* child : *e->{c.name}Container()) Walk(child, v);")
        elif c.lazy:
            out.append(f"    if (e->Has{c.name}()) Walk(e->{c.name}(), v);")
        else:
            out.append(f"    Walk(e->{c.name}(), v);")
    out.append(f"    v.Leave({e.cls}::m_id, {e.cls}::m_name, {e.cls}::m_level, *e);")
    out.append("}")
    out.append("")
    return out


def emit_walk(schema, banner):
    # The clusters belong to the cluster list, not to a master's members.
    masters = [e for e in schema.elements if e.is_master and e.held != "clusterlist"
               and not any(a.held == "clusterlist" for a in e.ancestors())]
    out = [banner, "// The walk over an element tree.", "",
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementWalk.h"',
           f'#include "mkv/generated/{ELEMENTS_HEADER}"', "",
           "namespace MKV {", "", "namespace {", "",
           "template <typename Leaf>",
           "void Walk(Leaf* e, ElementVisitor& v) {",
           "    if (e->Position() == UNKNOWN_VALUE) return;",
           "    if constexpr (requires { Leaf::kHeldInFile; })",
           "        v.Held(Leaf::m_id, Leaf::m_name, Leaf::m_level, *e);",
           "    else",
           "        v.Value(Leaf::m_id, Leaf::m_name, Leaf::m_level, *e, e->Value());",
           "}", ""]
    out += [f"void Walk({e.cls}* e, ElementVisitor& v);" for e in masters]
    out.append("")
    for e in masters:
        out += walk_lines(e)
    out += ["}  // namespace", "",
            "void WalkElements(MkvEBML* ebml, MkvSegment* segment, ElementVisitor& visitor) {",
            "    Walk(ebml, visitor);",
            "    Walk(segment, visitor);",
            "}", "",
            "}  // namespace MKV", ""]
    return "\n".join(out)
