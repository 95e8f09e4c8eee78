"""Emits the constant tables: the element catalog behind the name and level lookups, the text
defaults, and the recovery grammar (child and successor lists, likely successors, search
lengths)."""

from schema import UNKNOWN_VALUE

TYPE_ENUM = {
    "master": "Master", "uint": "UInt", "int": "Int", "float": "Float", "text": "Text",
    "bytes": "Bytes", "date": "Date", "block": "Block", "int16": "Int16", "vint": "VInt",
    "uint8": "UInt8", "flag": "Flag", "lacing": "Lacing",
}

CONSTANTS = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvRecoveryConstants.cpp"
STATIC_INITIALIZERS = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvStaticInitializers.cpp"
GRAMMAR = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvRecoveryGrammar.cpp"
RECOVERY = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvRecovery.cpp"


def hexid(value):
    return "UNKNOWN_VALUE" if value == UNKNOWN_VALUE else f"0x{value:X}"


def list_name(e, kind):
    return f"MKV{e.name.upper()}{kind}"


def emit_constants(schema, banner):
    """The catalog (sorted by ID) behind MkvEbmlRecoveryTables::Name and Level."""
    out = [banner, "// The element catalog: every element with an ID, sorted by ID.", "",
           '#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"',
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"', "",
           "namespace MKV {", "", "namespace {", "",
           "constexpr ElementInfo kCatalog[] = {"]
    for e in sorted(schema.with_id, key=lambda e: e.id):
        parent = f"0x{e.parent.id:X}" if e.parent else "0"
        out.append(f"    {{0x{e.id:X}, &{e.cls}::m_name, {e.cls}::m_level, ElementType::{TYPE_ENUM[e.type]}, "
                   f"{parent}}},")
    out += ["};", "", "const wchar_t* const DEFAULTname = L\"unknown\";", "", "}  // namespace", "",
            "const ElementInfo* FindElementInfo(unsigned long long id) {",
            "    return FindSorted(kCatalog, id);",
            "}", "",
            "const ElementInfo* ElementCatalog(unsigned long long* count) {",
            "    *count = sizeof(kCatalog) / sizeof(kCatalog[0]);",
            "    return kCatalog;",
            "}", "",
            "const wchar_t* const* MkvEbmlRecoveryTables::Name(unsigned long long id) {",
            "    const ElementInfo* info = FindElementInfo(id);",
            "    return info != nullptr ? info->name : &DEFAULTname;",
            "}", "",
            "_MkvEbmlElementLevel MkvEbmlRecoveryTables::Level(unsigned long long id) {",
            "    const ElementInfo* info = FindElementInfo(id);",
            "    return info != nullptr ? info->level : kLevelUnknown;",
            "}", "", "}  // namespace MKV", ""]
    return "\n".join(out)


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit_static_initializers(schema, banner):
    out = [banner, "// The text defaults, built at start-up in this order and destroyed in the reverse.", "",
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"', "",
           "namespace MKV {", ""]
    for e in schema.string_defaults():
        out.append(f"const std::string {e.cls}::m_default = {cpp_string(e.default)};")
    out += ["", "}  // namespace MKV", ""]
    return "\n".join(out)


def emit_grammar(schema, banner):
    order = schema.schema_order()
    likely = schema.likely_map()
    search = schema.search_map()
    out = [banner, "// The recovery grammar: child and successor lists (each ends with UNKNOWN_VALUE),",
           "// likely successors and search lengths, as constant tables sorted by ID.", "",
           '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvRecoveryGrammar.h"', "",
           "namespace MKV {", "", "namespace {", ""]
    for e in order:
        if e.is_master:
            ids = [f"0x{c.id:X}" for c in schema.child_list(e)] + ["UNKNOWN_VALUE"]
            out.append(f"constexpr unsigned long long {list_name(e, 'CHILDREN')}[] = {{{', '.join(ids)}}};")
    out.append("")
    for e in order:
        ids = [f"0x{s.id:X}" for s in schema.successor_list(e)] + ["UNKNOWN_VALUE"]
        out.append(f"constexpr unsigned long long {list_name(e, 'SUCCESSORS')}[] = {{{', '.join(ids)}}};")
    out.append("")
    by_id = sorted(order, key=lambda e: e.id)
    out.append("}  // namespace")
    out.append("")
    out.append("const IdList kChildLists[] = {")
    for e in by_id:
        if e.is_master:
            n = list_name(e, "CHILDREN")
            out.append(f"    {{0x{e.id:X}, {n}, sizeof({n}) / sizeof({n}[0])}},")
    out.append("};")
    out.append("const unsigned long long kChildListCount = sizeof(kChildLists) / sizeof(kChildLists[0]);")
    out.append("")
    out.append("const IdList kSuccessorLists[] = {")
    for e in by_id:
        n = list_name(e, "SUCCESSORS")
        out.append(f"    {{0x{e.id:X}, {n}, sizeof({n}) / sizeof({n}[0])}},")
    out.append("};")
    out.append("const unsigned long long kSuccessorListCount = sizeof(kSuccessorLists) / sizeof(kSuccessorLists[0]);")
    out.append("")
    out.append("// 0: no likely successor is known.")
    out.append("const IdValue kNextLikelySuccessors[] = {")
    for e in by_id:
        out.append(f"    {{0x{e.id:X}, 0x{likely[e.cls]:X}}},  // {e.name}")
    out.append("};")
    out.append("const unsigned long long kNextLikelySuccessorCount =")
    out.append("    sizeof(kNextLikelySuccessors) / sizeof(kNextLikelySuccessors[0]);")
    out.append("")
    out.append("const IdValue kSearchLengths[] = {")
    for e in by_id:
        out.append(f"    {{0x{e.id:X}, {search[e.cls]}}},  // {e.name}")
    out.append("};")
    out.append("const unsigned long long kSearchLengthCount = sizeof(kSearchLengths) / sizeof(kSearchLengths[0]);")
    out += ["", "}  // namespace MKV", ""]
    return "\n".join(out)


def emit_grammar_header(banner):
    return "\n".join([
        banner, "#pragma once", "",
        '#include "mkv/ZUNK_VELOMA_KYV_MKV_RecoveryTables.h"', "",
        "namespace MKV {", "",
        "extern const IdList kChildLists[];",
        "extern const unsigned long long kChildListCount;",
        "extern const IdList kSuccessorLists[];",
        "extern const unsigned long long kSuccessorListCount;",
        "extern const IdValue kNextLikelySuccessors[];",
        "extern const unsigned long long kNextLikelySuccessorCount;",
        "extern const IdValue kSearchLengths[];",
        "extern const unsigned long long kSearchLengthCount;", "",
        "}  // namespace MKV", ""])


def emit_recovery(banner):
    return "\n".join([
        banner, "// The grammar lookups of the recovery over the constant tables.", "",
        '#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvRecoveryGrammar.h"', "",
        "namespace MKV {", "",
        "namespace {", "",
        "unsigned long long ListEntry(const IdList* lists, unsigned long long count, unsigned long long id, int i) {",
        "    const IdList* list = FindSorted(lists, count, id);",
        "    // Past the end marker (or before the start) there is nothing but the end marker.",
        "    if (list == nullptr || i < 0 || static_cast<unsigned long long>(i) >= list->count) return UNKNOWN_VALUE;",
        "    return list->ids[i];",
        "}", "",
        "unsigned long long MapValue(const IdValue* map, unsigned long long count, unsigned long long id) {",
        "    const IdValue* entry = FindSorted(map, count, id);",
        "    return entry != nullptr ? entry->value : UNKNOWN_VALUE;",
        "}", "",
        "}  // namespace", "",
        "unsigned long long MkvEbmlRecoveryTables::ChildID(unsigned long long id, int i) {",
        "    return ListEntry(kChildLists, kChildListCount, id, i);",
        "}", "",
        "unsigned long long MkvEbmlRecoveryTables::SuccessorID(unsigned long long id, int i) {",
        "    return ListEntry(kSuccessorLists, kSuccessorListCount, id, i);",
        "}", "",
        "unsigned long long MkvEbmlRecoveryTables::NextLikelySuccessorID(unsigned long long id) {",
        "    return MapValue(kNextLikelySuccessors, kNextLikelySuccessorCount, id);",
        "}", "",
        "unsigned long long MkvEbmlRecoveryTables::SearchLength(unsigned long long id) {",
        "    return MapValue(kSearchLengths, kSearchLengthCount, id);",
        "}", "",
        "}  // namespace MKV", ""])
