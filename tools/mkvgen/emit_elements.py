"""Emits the element classes: one header with every class (children before their parents, so
that a master can hold its single children by value) and one source per schema group with the
constructors, destructors, range checks, sizes and writes."""

from schema import UNKNOWN_VALUE

VALUE_TYPES = {
    "uint": "unsigned long long",
    "int": "long long",
    "date": "long long",
    "float": "double",
    "text": "std::string",
    "bytes": "std::vector<unsigned char>",
    "block": "std::vector<unsigned char>",
    "int16": "short",
    "vint": "unsigned long long",
    "uint8": "unsigned char",
    "flag": "bool",
    "lacing": "_FrameLacing",
}

TYPE_WORDS = {
    "master": "master",
    "uint": "unsigned integer",
    "int": "signed integer",
    "date": "date",
    "float": "float",
    "text": "text",
    "bytes": "bytes",
    "block": "block",
    "int16": "16-bit signed integer",
    "vint": "variable-length unsigned integer",
    "uint8": "8-bit unsigned integer",
    "flag": "flag",
    "lacing": "lacing kind",
}

ELEMENTS_HEADER = "ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"


def source_name(group_key):
    return f"ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements_{group_key}.cpp"


def value_type(e):
    return VALUE_TYPES[e.type]


def default_literal(e):
    d = e.default
    if e.type == "float":
        return repr(float(d))
    if e.type == "flag":
        return "true" if d else "false"
    if e.type == "lacing":
        return f"_FrameLacing({d})"
    if e.type in ("int", "date"):
        return "UNKNOWN_VALUE_SIGNED" if d == UNKNOWN_VALUE else f"{d}LL"
    if e.type == "int16":
        return f"{d}"
    if e.type == "uint8":
        return f"{d}"
    return "UNKNOWN_VALUE" if d == UNKNOWN_VALUE else f"{d}ULL"


def describe(e):
    words = [f"{e.name}: ID 0x{e.id:X}, level {e.level}, {TYPE_WORDS[e.type]}"]
    if e.default is not None:
        if e.type == "text":
            words.append(f'default "{e.default}"')
        elif e.default == UNKNOWN_VALUE:
            words.append("default UNKNOWN_VALUE")
        else:
            words.append(f"default {e.default}")
    if e.range not in ("-",):
        words.append({"accept": "range check accepts every value", "nonzero": "range not 0",
                      "01": "range 0 or 1", "positive": "range > 0.0",
                      "1..254": "range 1 to 254"}[e.range])
    return ", ".join(words) + "."


def post_order(schema):
    out = []
    seen = set()

    def visit(e):
        for c in e.children:
            visit(c)
        if e.cls not in seen:
            seen.add(e.cls)
            out.append(e)

    for e in schema.elements:
        if e.parent is None:
            visit(e)
    return out


def has_payload_charge(e):
    """A text or bytes leaf holds its value on the heap; the reads charge it to the account. A
    leaf held as its place in the file holds nothing that a read made."""
    return not e.is_master and not e.is_pseudo and e.type in ("text", "bytes") and "defer" not in e.flags


def member_name(c):
    return "m_" + c.name


def has_level1_positions(e):
    return e.level1


def has_seek_ops(e):
    return e.level1 and "noseek" not in e.flags


def emit_header(schema, banner):
    out = [banner, "#pragma once", ""]
    out += ["#include <deque>", "#include <stdexcept>", "#include <string>", "#include <unordered_map>",
            "#include <vector>", ""]
    out += ['#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementBase.h"',
            '#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"']
    out += [f'#include "{inc}"' for inc in schema.includes]
    out += ["", "namespace MKV {", "", "class ContainerParser;", "class ElementWriteContext;", ""]
    out += [f"class {e.cls};" for e in schema.elements]
    out.append("")
    out.append("// A signed leaf whose default is UNKNOWN_VALUE holds that bit pattern.")
    out.append("constexpr long long UNKNOWN_VALUE_SIGNED = static_cast<long long>(UNKNOWN_VALUE);")
    out.append("")
    for e in post_order(schema):
        out += emit_class(e)
        out.append("")
    out.append("}  // namespace MKV")
    out.append("")
    return "\n".join(out)


def emit_class(e):
    out = [f"// {describe(e)}", f"class {e.cls} : public ElementBase {{", "public:"]
    out.append(f"    static constexpr unsigned long long m_id = 0x{e.id:X};")
    out.append(f'    static constexpr const wchar_t* m_name = L"{e.name}";')
    out.append(f"    static constexpr _MkvEbmlElementLevel m_level = _MkvEbmlElementLevel({e.level});")
    if e.default is not None:
        if e.type == "text":
            out.append("    static const std::string m_default;  // built at start-up, in schema order")
        else:
            out.append(f"    static constexpr {value_type(e)} m_default = {default_literal(e)};")
    out.append("")
    if "ctorarg" in e.flags:
        out.append("    // The argument (the position in the segment) is not kept.")
        out.append(f"    explicit {e.cls}(unsigned long long positionInSegment = 0);")
    else:
        out.append(f"    {e.cls}();")
    out.append(f"    virtual ~{e.cls}();")
    out.append(f"    {e.cls}(const {e.cls}&) = delete;")
    out.append(f"    {e.cls}& operator=(const {e.cls}&) = delete;")
    out.append("")
    out.append("    const unsigned long long& ID() const { return m_id; }")
    out.append("    const wchar_t* Name() const { return m_name; }")
    out.append("    const _MkvEbmlElementLevel& Level() const { return m_level; }")
    if hand_written_read(e):
        out.append("    // Written by hand beside the block reader and the cue list.")
    elif e.is_pseudo:
        out.append("    // Read by the block reader as a field of a block's header.")
    out.append("    unsigned long long Read(ContainerParser* parser, _elementState state);")
    if "defer" in e.flags:
        out.append("    // Read as its place in the file (ElementDataPosition, ElementLength): the player never uses")
        out.append("    // the value, which ReadHeldBytes reads when asked. Value() is the writer's.")
        out.append("    static constexpr bool kHeldInFile = true;")
    if not e.is_master:
        vt = value_type(e)
        out.append(f"    {vt}& Value() {{ return m_value; }}")
        if e.default is not None:
            ref = "const std::string&" if e.type == "text" else f"const {vt}&"
            out.append(f"    static {ref} Default() {{ return m_default; }}")
        if has_payload_charge(e):
            out.append("    // What the value holds on the heap, on the account of the reading that read it.")
            out.append("    ReaderCharge& PayloadCharge() { return m_payloadCharge; }")
        if e.range == "accept":
            out.append("    void CheckRange() {}  // every value is accepted")
        elif e.range != "-":
            out.append("    // An out-of-range value becomes the default; the error reaches only the trace.")
            out.append("    void CheckRange();")
    if e.write_form not in ("none",):
        out.append("")
        out.append("    unsigned long long ElementSize(ElementWriteContext* mux, bool withHeader);")
        out.append("    void ElementWrite(ElementWriteContext* mux);")
    if has_seek_ops(e):
        out.append("    unsigned long long ElementSeekSize(ElementWriteContext* mux);")
        out.append("    // UNKNOWN_VALUE writes the entry with a placeholder; DETERMINE_VALUE patches it with the")
        out.append("    // written position relative to the segment start (a Void when never written); any other")
        out.append("    // value patches it with that value.")
        out.append("    void WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long position);")
    if has_level1_positions(e):
        out.append("    unsigned long long& SeekEntryPlace() { return m_seekEntryPlace; }")
        out.append("    unsigned long long& WrittenPosition() { return m_writtenPosition; }")
    if e.is_master and e.children:
        out.append("")
        for c in e.children:
            out += emit_accessors(c)
    if has_level1_positions(e):
        out.append("")
        out.append("private:")
        out.append("    // Where the SeekPosition of this element's Seek entry was written, and where the element")
        out.append("    // itself was written.")
        out.append("    unsigned long long m_seekEntryPlace = UNKNOWN_VALUE;")
        out.append("    unsigned long long m_writtenPosition = UNKNOWN_VALUE;")
    if e.members:
        out.append("")
        out += [line.rstrip() for line in e.members]
    if not e.is_master:
        out.append("")
        out.append("private:")
        if e.default is not None:
            out.append(f"    {value_type(e)} m_value = m_default;")
        else:
            out.append(f"    {value_type(e)} m_value;")
        if has_payload_charge(e):
            out.append("    ReaderCharge m_payloadCharge;")
    elif e.children:
        out.append("")
        out.append("private:")
        for c in e.children:
            if c.held == "clusterlist":
                out.append(f"    MkvClusters {member_name(c)}s;")
            elif c.repeatable:
                out.append(f"    ElementQueue<{c.cls}>* {member_name(c)} = nullptr;  // owned, made on first use")
            elif c.lazy == "own":
                out.append(f"    {c.cls}* {member_name(c)} = nullptr;  // owned, made on first use")
            elif not c.lazy:
                out.append(f"    {c.cls} {member_name(c)};")
        out += lazy_block_lines(e)
    out.append("};")
    return out


def lazy_block_lines(e):
    """The children made on first use together, held through one pointer: absent until the file
    holds (or a writer sets) one of them, so that an entry of a long list without them costs one
    pointer for all. One of them made means all are (the others at their defaults)."""
    lazy = [c for c in e.children if c.lazy == "shared"]
    if not lazy:
        return []
    out = ["    // The children made on first use, together (owned).",
           "    struct SharedLazy {"]
    out += [f"        {c.cls} {member_name(c)};" for c in lazy]
    out += ["        static void* operator new(size_t size) { return ReaderMemory::Allocate(size); }",
            "        static void operator delete(void* memory) noexcept { ReaderMemory::Free(memory); }",
            "    };",
            "    SharedLazy* m_sharedLazyChildren = nullptr;",
            "    SharedLazy* SharedLazyChildren() {",
            "        return m_sharedLazyChildren != nullptr ? m_sharedLazyChildren : MakeChild(m_sharedLazyChildren);",
            "    }"]
    return out


def emit_accessors(c):
    n, t, m = c.name, c.cls, member_name(c)
    if c.held == "clusterlist":
        return [f"    MkvClusters* {n}s() {{ return &{m}s; }}"]
    if c.lazy:
        # Made when the file holds it (or a writer sets it): an entry without it costs a pointer.
        # Readers that must not make it ask Has first; absent, its values are its defaults.
        if c.lazy == "own":
            return [f"    {t}* {n}() {{ return {m} != nullptr ? {m} : MakeChild({m}); }}  // made when absent",
                    f"    bool Has{n}() const {{ return {m} != nullptr; }}"]
        out = [f"    {t}* {n}() {{ return &SharedLazyChildren()->{m}; }}  // made when absent",
               f"    bool Has{n}() const {{ return m_sharedLazyChildren != nullptr; }}"]
        if not c.is_master and c.default is not None:
            # A reader's look at the value: the default while the block is absent, which it
            # does not make.
            ref = "const std::string&" if c.type == "text" else f"const {value_type(c)}&"
            out.append(f"    {ref} {n}Value() const {{")
            out.append(f"        return m_sharedLazyChildren != nullptr ? m_sharedLazyChildren->{m}.Value() : {t}::Default();")
            out.append("    }")
        return out
    if not c.repeatable:
        return [f"    {t}* {n}() {{ return &{m}; }}"]
    if "gather" in c.flags:
        return [
            f"    // The first one, which holds the children of every one; added when there is none.",
            f"    {t}* {n}() {{ return queue_first({m}); }}",
            f"    {t}* {n}(unsigned long long index) {{ return queue_at({m}, index); }}",
            f"    {t}* Add{n}() {{ return queue_add({m}); }}",
            f"    ElementQueue<{t}>* {n}Container() {{ return {m}; }}",
            f"    unsigned long long {n}Count() const {{ return queue_count({m}); }}",
        ]
    release = []
    if "keep-last" in c.flags or "most" in c.opts:
        release = [f"    void Release{n}s() {{ erase_ptrdeque({m}); }}  // frees every entry"]
    return release + [
        f"    {t}* {n}() {{ return queue_last({m}); }}  // the last one, added when there is none",
        f"    {t}* {n}(unsigned long long index) {{ return queue_at({m}, index); }}",
        f"    {t}* Add{n}() {{ return queue_add({m}); }}",
        f"    ElementQueue<{t}>* {n}Container() {{ return {m}; }}",
        f"    unsigned long long {n}Count() const {{ return queue_count({m}); }}",
    ]


# Sources -----------------------------------------------------------------------------------

def emit_source(schema, group, banner):
    key, title, elements = group
    out = [banner, f"// {title}.", ""]
    out += ["#include <cmath>", "", f'#include "mkv/generated/{ELEMENTS_HEADER}"',
            '#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"',
            '#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"',
            '#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"',
            '#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"', "", "namespace MKV {", ""]
    for e in elements:
        out += emit_definitions(e)
    out.append("}  // namespace MKV")
    out.append("")
    return "\n".join(out)


def emit_definitions(e):
    out = []
    if "ctorarg" in e.flags:
        out.append(f"{e.cls}::{e.cls}(unsigned long long) {{}}")
    else:
        out.append(f"{e.cls}::{e.cls}() {{}}")
    out.append("")
    queues = [c for c in e.children if c.repeatable]
    owned = [c for c in e.children if c.lazy]
    if e.predestroy or e.postdestroy or queues or owned:
        out.append(f"{e.cls}::~{e.cls}() {{")
        out += [line.rstrip() for line in (e.predestroy or [])]
        for c in queues:
            out.append(f"    erase_ptrdeque({member_name(c)});")
        for c in reversed(owned):
            if c.lazy == "own":
                out.append(f"    delete {member_name(c)};")
        if any(c.lazy == "shared" for c in owned):
            out.append("    delete m_sharedLazyChildren;")
        out += [line.rstrip() for line in (e.postdestroy or [])]
        out.append("}")
    else:
        out.append(f"{e.cls}::~{e.cls}() {{}}")
    out.append("")
    out += emit_read(e)
    if e.range not in ("-", "accept"):
        out += emit_check_range(e)
    if e.write_form == "leaf":
        out += emit_leaf_size_write(e)
    elif e.write_form in ("all", "empty"):
        out += emit_master_size_write(e)
    if has_seek_ops(e):
        out.append(f"unsigned long long {e.cls}::ElementSeekSize(ElementWriteContext* mux) {{")
        out.append("    return MKV::ElementSeekSize(mux, m_id);")
        out.append("}")
        out.append("")
        out.append(f"void {e.cls}::WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long position) {{")
        out.append("    WriteLevel1SeekEntry(mux, m_seekEntryPlace, m_writtenPosition, m_id, position);")
        out.append("}")
        out.append("")
    return out


def hand_written_read(e):
    """The cluster, cue and block reads come with the block reader and the cue list."""
    return e.opts.get("read") in ("cluster", "cues", "block")


def hook_function(e):
    """The step a normal read runs after the typed read, or None."""
    hook = e.opts.get("hook")
    if hook is None:
        return None
    if hook == "display-size":
        return "HookDisplayWidth" if e.cls == "MkvVideoPixelWidth" else "HookDisplayHeight"
    return {"seek-location": "HookSeekLocation", "output-frequency": "HookOutputFrequency",
            "content-encoding": "HookContentEncoding", "reference-block": "HookReferenceBlock",
            "track-number": "HookTrackNumber"}[hook]


def master_form(e):
    if e.opts.get("read") == "segment":
        return "MasterReadForm::kSegment"
    if e.level1:
        return "MasterReadForm::kLevel1"
    return "MasterReadForm::kVerify" if "verify" in e.flags else "MasterReadForm::kPlain"


def emit_read(e):
    if hand_written_read(e):
        return []
    hook = hook_function(e)
    hook_arg = f", &{hook}" if hook else ""
    out = [f"unsigned long long {e.cls}::Read(ContainerParser* parser, _elementState state) {{"]
    if e.is_pseudo:
        # A block's track number is a variable-length integer without a size field.
        form = "<FieldForm::kVariable>" if e.type == "vint" else ""
        out.append(f"    return ReadBlockField{form}(this, parser, state);")
    elif e.is_master:
        out.append(f"    return ReadMaster(this, parser, state, {master_form(e)}{hook_arg});")
    elif "defer" in e.flags:
        out.append("    return ReadHeldLeaf(this, parser, state);")
    else:
        out.append(f"    return ReadLeaf(this, parser, state{hook_arg});")
    out.append("}")
    out.append("")
    return out


def emit_check_range(e):
    test = {
        "nonzero": "m_value == 0",
        "01": "m_value > 1",
        "1..254": "m_value < 1 || m_value > 254",
        # NaN and the infinities fail too: a duration or scale must be a finite positive number.
        "positive": "!(std::isfinite(m_value) && m_value > 0.0)",
    }[e.range]
    return [f"void {e.cls}::CheckRange() {{",
            f"    if ({test}) {{",
            "        m_value = m_default;",
            "        ReportInvalidValue(__LINE__);",
            "    }",
            "}", ""]


def emit_leaf_size_write(e):
    out = [f"unsigned long long {e.cls}::ElementSize(ElementWriteContext*, bool) {{"]
    if e.type in ("text", "bytes", "block"):
        out.append("    if (m_value.empty()) return 0;")
        out.append("    return GetElementSize(m_id, m_value.data(), m_value.size());")
    elif e.type == "date":
        out.append("    return GetElementSize(m_id, UNKNOWN_VALUE);  // always 8 value bytes")
    else:
        if "zero-omits" in e.flags:
            out.append("    if (m_value == 0) return 0;")
        out.append("    return GetElementSize(m_id, m_value);")
    out.append("}")
    out.append("")
    out.append(f"void {e.cls}::ElementWrite(ElementWriteContext* mux) {{")
    if e.type in ("text", "bytes", "block"):
        out.append("    if (m_value.empty()) return;")
    if "zero-omits" in e.flags:
        out.append("    if (m_value == 0) return;")
    width = "1" if e.type == "date" else "0"
    out.append(f"    Write<{value_type(e)}>(mux, m_id, m_value, m_level, m_name, Position(), printXml, {width});")
    out.append("}")
    out.append("")
    return out


def child_size_lines(c, indent="    "):
    n, m = c.name, member_name(c)
    if c.repeatable:
        body = [f"{indent}if ({m} != nullptr)",
                f"{indent}    for ({c.cls}* child : *{m}) size += child->ElementSize(mux, true);"]
    elif c.lazy:
        # Written whether or not it was made, as its defaults when absent: the accessor makes it.
        body = [f"{indent}size += {n}()->ElementSize(mux, true);"]
    else:
        body = [f"{indent}size += {m}.ElementSize(mux, true);"]
    return body


def child_write_lines(c, indent="    "):
    m = member_name(c)
    if c.repeatable:
        return [f"{indent}if ({m} != nullptr)",
                f"{indent}    for ({c.cls}* child : *{m}) child->ElementWrite(mux);"]
    if c.lazy:
        return [f"{indent}{c.name}()->ElementWrite(mux);"]
    return [f"{indent}{m}.ElementWrite(mux);"]


def condition(c):
    sibling, value = c.opts["if"].split("==")
    if any(s.name == sibling and s.lazy for s in c.parent.children):
        raise ValueError(f"{c.cls}: the sibling its writing depends on is made on first use")
    return f"m_{sibling}.Value() == {value}"


def written_children_lines(e, child_lines):
    """child_lines of each child its parent sizes and writes, under the child's condition if any."""
    out = []
    for c in e.written_children():
        if "if" in c.opts:
            out.append(f"    if ({condition(c)})")
            out += child_lines(c, "        ")
        else:
            out += child_lines(c)
    return out


def emit_master_size_write(e):
    out = [f"unsigned long long {e.cls}::ElementSize(ElementWriteContext* mux, bool withHeader) {{"]
    if e.write_form == "empty":
        out.append("    (void)mux;")
        out.append("    return withHeader ? GetContainerSize(m_id, 0) : 0;  // written as an empty master")
    else:
        out.append("    unsigned long long size = 0;")
        out += written_children_lines(e, child_size_lines)
        out.append("    if (withHeader) size += GetContainerSize(m_id, size);")
        out.append("    return size;")
    out.append("}")
    out.append("")
    out.append(f"void {e.cls}::ElementWrite(ElementWriteContext* mux) {{")
    if e.level1 and "nowritepos" not in e.flags:
        out.append("    if (m_writtenPosition == UNKNOWN_VALUE) m_writtenPosition = mux->Writer()->GetCurrentPosition();")
    out.append("    ElementLength() = ElementSize(mux, false);")
    out.append("    Write(mux, m_id, ElementLength(), m_level, m_name, Position(), ElementDataPosition(), printXml, 0);")
    if e.write_form == "all":
        out += written_children_lines(e, child_write_lines)
    out.append("    PrintCloseContainer(m_level, m_name);")
    out.append("}")
    out.append("")
    return out
