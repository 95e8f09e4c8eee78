/*
 * Codes pictures of the test pattern so that a decoder's result stays near the target, and keeps
 * that result as the base of the next frame. A frame starts from grey, from the last picture or
 * from motion copies of it; then each largest block gets a flag and, where it is too far off, a
 * quadtree of offset transforms and copies. Whatever is written to the bit stream is applied to
 * the picture and recorded as a zoomed operation in the same step, so the three agree. Blocks met
 * before can be replayed from a store, and Finish assembles the bytes and makes the new picture
 * current.
 */
#include "devkit/zerovur/PatternEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/static_codes.h"

namespace KYV::devkit {

namespace {

// The picture that type-1 frames start from: 128 in each lane.
constexpr uint32_t kGrey = 0x80808080u;
constexpr int kRefinementBits = 9;  // every level at Qbits 16 has the 8-bit q row
constexpr int kEscapeRawBits = 15;
constexpr size_t kRefinementBase = 72;
constexpr size_t kEscapeBase = 121;  // escape offset of the rows with refinement bits

// Lanes 0 to 2 are the ones compared and changed in this file; the top lane is left out of every
// error.
int Lane(uint32_t pixel, int k) { return static_cast<int>(pixel >> (8 * k) & 0xFF); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rounds down for negative values too, where plain division rounds towards zero: FloorDiv(-5, 8)
// is -1, not 0. The divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The work on one frame. The two pictures are borrowed: previous points at m_picture, so m_picture
// must not change until the blocks are coded.
struct PatternEncoder::Frame {
    const std::vector<uint32_t>* target = nullptr;
    const std::vector<uint32_t>* previous = nullptr;
    // The decoder's picture as far as it has been coded; the choices for later blocks and quarters
    // are made against it.
    std::vector<uint32_t> next;
    BitWriter w;
    std::vector<ZerovurOp> ops;
    const ColourFillHeader* fillCode = nullptr;  // the code methods 3 and 7 use; null: none
    // The vectors CodeBlock tries for a fill. They need not be entries of fillCode, since PutFill
    // can escape them.
    std::vector<CfVector> fillVectors;
    bool usedFill = false;
};

// Works in native pixels and scales only the recorded operations. A geometry of width 64, block 16
// and zoom 2 gives zoom shift 1, native width 32, native block 8 and top level 3, as 1 << 3 is 8.
PatternEncoder::PatternEncoder(const ZerovurGeometry& g, const ZerovurQTables& tables, int tolerance,
                               bool rememberBlocks)
    : m_g(g), m_tables(tables), m_tolerance(tolerance), m_zoom(g.zoom) {
    if (g.zoom < 1 || (g.zoom & (g.zoom - 1)) != 0 || g.blockWidth > 16 || g.blockWidth < g.zoom ||
        g.width % g.blockWidth != 0 || g.height % g.blockWidth != 0)
        throw std::invalid_argument("pattern encoder geometry");
    while ((1 << m_zoomShift) < m_zoom) ++m_zoomShift;
    m_width = g.width / m_zoom;
    m_height = g.height / m_zoom;
    m_blockWidth = g.blockWidth / m_zoom;
    while ((2 << m_topLevel) <= m_blockWidth) ++m_topLevel;
    for (int s = 0; s < 121; ++s) ZerovurQOffsets(m_tables.qv1m4[s], m_baseOffsets[s]);
    // Finds which colour lane each bit field moves by setting that field alone to 1 and taking the
    // lane with the largest offset. ChooseQ then needs no fixed lane order.
    for (int j = 0; j < 3; ++j) {
        int escape[3], refinement[3];
        ZerovurQOffsets(m_tables.qv1m4[kEscapeBase + (1u << (5 * j))], escape);
        ZerovurQOffsets(m_tables.extra[kRefinementBase + (1u << (3 * j))], refinement);
        m_escapeLane[j] = static_cast<int>(std::max_element(escape, escape + 3) - escape);
        m_refinementLane[j] = static_cast<int>(std::max_element(refinement, refinement + 3) - refinement);
    }
    m_picture.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    // Without this store CodeBlocks searches every block afresh.
    if (rememberBlocks) m_codings = std::make_unique<BlockCodings>();
}

PatternEncoder::~PatternEncoder() = default;

// Finds the cheapest coding that brings the offsets to the wanted ones: the shortest symbol whose
// base is within reach of the refinement, otherwise the escape. The result holds the offsets
// really reached, which may differ from the wanted ones after an escape.
PatternEncoder::QChoice PatternEncoder::ChooseQ(const int (&wanted)[3]) const {
    // The symbols by code length, sorted once, so the first that fits is also the shortest. The
    // stable sort settles ties by the lower symbol and keeps the output repeatable.
    static const std::vector<int> bySize = [] {
        std::vector<int> symbols(121);
        for (int s = 0; s < 121; ++s) symbols[static_cast<size_t>(s)] = s;
        std::stable_sort(symbols.begin(), symbols.end(), [](int a, int b) {
            return QCodes()[static_cast<size_t>(a)].length < QCodes()[static_cast<size_t>(b)].length;
        });
        return symbols;
    }();
    QChoice q;
    int rest[3] = {0, 0, 0};
    bool found = false;
    for (int s : bySize) {
        bool fits = true;
        for (int k = 0; k < 3 && fits; ++k) {
            rest[k] = wanted[k] - m_baseOffsets[s][k];
            // The refinement can only add 0 to 7, so the base must not lie above the wanted
            // offset: for 10, a base of 8 fits with rest 2, and a base of 12 does not.
            fits = rest[k] >= 0 && rest[k] <= 7;
        }
        if (fits) {
            q.value = static_cast<uint32_t>(s);
            q.bits = QCodes()[static_cast<size_t>(s)].length;
            found = true;
            break;
        }
    }
    uint32_t index = q.value;
    if (!found) {
        q.escape = true;
        for (int j = 0; j < 3; ++j) {
            // The field is signed and counts steps of 8: 10 gives 1, and -5 gives -1, stored as
            // 31. The limits of WantedOffsets, -128 and 123, give -16 and 15, just the range of
            // five signed bits.
            const int field = Clamp(FloorDiv(wanted[m_escapeLane[j]] + 4, 8), -16, 15);
            q.value |= static_cast<uint32_t>(field & 31) << (5 * j);
        }
        index = static_cast<uint32_t>(kEscapeBase) + q.value;
        // The base as packed: a channel above a negative one cannot reach -128 (its borrow).
        int base[3];
        ZerovurQOffsets(m_tables.qv1m4[index], base);
        for (int k = 0; k < 3; ++k) rest[k] = Clamp(wanted[k] - base[k], 0, 7);
        q.bits = QCodes()[kTestQEscape].length + kEscapeRawBits;
    }
    // Each rest goes into the field that moves its lane, as probed in the constructor.
    for (int j = 0; j < 3; ++j) q.refinement |= static_cast<uint32_t>(rest[m_refinementLane[j]]) << (3 * j);
    q.bits += kRefinementBits;
    // The offsets are read back from the sum of the packed entries, so a borrow between channels
    // shows up here and the errors computed from them are the real ones.
    ZerovurQOffsets(m_tables.qv1m4[index] + m_tables.extra[kRefinementBase + q.refinement], q.offsets);
    return q;
}

// True as soon as one lane of one pixel is further than limit from the target. It reads f.next, so
// the answer changes with each operation applied.
bool PatternEncoder::Exceeds(const Frame& f, int x, int y, int size, int limit) const {
    for (int j = y; j < y + size; ++j) {
        const size_t row = static_cast<size_t>(j) * m_width;
        for (int i = x; i < x + size; ++i) {
            const uint32_t target = (*f.target)[row + i], now = f.next[row + i];
            for (int k = 0; k < 3; ++k)
                if (std::abs(Lane(target, k) - Lane(now, k)) > limit) return true;
        }
    }
    return false;
}

// Besides the picture's edges this keeps both components within a signed byte. ErrorOfCopy and
// PutFill index the previous picture without checks of their own, so a vector must pass here
// first.
bool PatternEncoder::SourceInside(int x, int y, int size, CfVector v) const {
    return v.dx >= -128 && v.dx <= 127 && v.dy >= -128 && v.dy <= 127 && x + v.dx >= 0 && y + v.dy >= 0 &&
           x + v.dx + size <= m_width && y + v.dy + size <= m_height;
}

// Returns the largest lane difference, but gives up after a row once bound is reached. A result of
// bound or more therefore means only "not better", which is all the callers ask.
int PatternEncoder::ErrorOfCopy(const Frame& f, int x, int y, int size, CfVector v, int bound) const {
    int worst = 0;
    for (int j = y; j < y + size && worst < bound; ++j)
        for (int i = x; i < x + size; ++i) {
            const uint32_t source = (*f.previous)[static_cast<size_t>(j + v.dy) * m_width + (i + v.dx)];
            const uint32_t target = (*f.target)[static_cast<size_t>(j) * m_width + i];
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(Lane(target, k) - Lane(source, k)));
        }
    return worst;
}

// Takes the middle of the smallest and largest difference per lane, which keeps the worst
// remaining error low: differences from -3 to 10 give 3, leaving -6 and 7.
void PatternEncoder::WantedOffsets(const Frame& f, int x, int y, int size, int (&wanted)[3]) const {
    int lo[3] = {255, 255, 255}, hi[3] = {-255, -255, -255};
    for (int j = y; j < y + size; ++j)
        for (int i = x; i < x + size; ++i) {
            const size_t p = static_cast<size_t>(j) * m_width + i;
            for (int k = 0; k < 3; ++k) {
                const int d = Lane((*f.target)[p], k) - Lane(f.next[p], k);
                lo[k] = std::min(lo[k], d);
                hi[k] = std::max(hi[k], d);
            }
        }
    for (int k = 0; k < 3; ++k) wanted[k] = Clamp(FloorDiv(lo[k] + hi[k], 2), -128, 123);
}

// Clamps to 0 to 255 just as PutOp does, so the error foreseen is the one that PutOp leaves.
int PatternEncoder::ErrorAfterOffsets(const Frame& f, int x, int y, int size, const int (&offsets)[3]) const {
    int worst = 0;
    for (int j = y; j < y + size; ++j)
        for (int i = x; i < x + size; ++i) {
            const size_t p = static_cast<size_t>(j) * m_width + i;
            for (int k = 0; k < 3; ++k) {
                const int out = Clamp(Lane(f.next[p], k) + offsets[k], 0, 255);
                worst = std::max(worst, std::abs(Lane((*f.target)[p], k) - out));
            }
        }
    return worst;
}

// Writes method, address, q value and refinement in this order, applies the offsets to f.next and
// records the operation. Address 0 stands with spiral index 0, and each pixel is changed in its
// own place.
void PatternEncoder::PutOp(Frame& f, int method, int x, int y, int level, const QChoice& q) {
    PutMethod(f.w, method);
    PutAddress(f.w, 0);
    if (q.escape) {
        PutQEscape(f.w, q.value, kEscapeRawBits);
    } else {
        PutQSymbol(f.w, static_cast<int>(q.value));
    }
    f.w.PutBits(q.refinement, kRefinementBits);
    const int size = 1 << level;
    for (int j = y; j < y + size; ++j)
        for (int i = x; i < x + size; ++i) {
            uint32_t& px = f.next[static_cast<size_t>(j) * m_width + i];
            uint32_t out = 0xFF000000u;
            for (int k = 0; k < 3; ++k)
                out |= static_cast<uint32_t>(Clamp(Lane(px, k) + q.offsets[k], 0, 255)) << (8 * k);
            px = out;
        }
    // Operations are given in zoomed pixels: at zoom 2 a native block of 8 at (16, 8), level 3, is
    // recorded at (32, 16) with level 4.
    ZerovurOp op;
    op.kind = ZerovurOpKind::OneToOne;
    op.x = x * m_zoom;
    op.y = y * m_zoom;
    op.level = level + m_zoomShift;
    op.spiralIndex = 0;
    op.qEscape = q.escape;
    op.qValue = q.value;
    op.refinement = q.refinement;
    f.ops.push_back(op);
}

// Needs a fillCode and a vector that passed SourceInside. A vector among the code's entries takes
// its short code, and another is written as an escape.
void PatternEncoder::PutFill(Frame& f, int method, int x, int y, int level, CfVector v) {
    PutMethod(f.w, method);
    const std::vector<CfEntry>& entries = f.fillCode->Entries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const CfEntry& e) { return e.dx == v.dx && e.dy == v.dy; });
    if (entry != entries.end()) {
        f.fillCode->PutEntry(f.w, static_cast<int>(entry - entries.begin()));
    } else {
        f.fillCode->PutEscape(f.w, v.dx, v.dy);
    }
    const int size = 1 << level;
    // Copies from the previous picture and not from f.next, so blocks already coded in this frame
    // do not affect the source.
    for (int j = y; j < y + size; ++j)
        for (int i = x; i < x + size; ++i)
            f.next[static_cast<size_t>(j) * m_width + i] =
                (*f.previous)[static_cast<size_t>(j + v.dy) * m_width + (i + v.dx)];
    ZerovurOp op;
    op.kind = ZerovurOpKind::ColourFill;
    op.x = x * m_zoom;
    op.y = y * m_zoom;
    op.level = level + m_zoomShift;
    op.dx = v.dx * m_zoom;
    op.dy = v.dy * m_zoom;
    f.ops.push_back(op);
    f.usedFill = true;
}

// Compares the best offsets with the best copy for one block, applies the better one and, if that
// is not near enough, goes on to the four quarters. The level falls by one each time and level 0
// does not split, so the recursion ends.
void PatternEncoder::CodeBlock(Frame& f, int x, int y, int level) {
    const int size = 1 << level;
    int wanted[3];
    WantedOffsets(f, x, y, size, wanted);
    const QChoice q = ChooseQ(wanted);
    const int opError = ErrorAfterOffsets(f, x, y, size, q.offsets);
    // One more than any lane difference can be, so when no vector fits, the transform wins the
    // comparison below.
    int fillError = 256;
    CfVector fill;
    if (f.fillCode != nullptr)
        for (const CfVector& v : f.fillVectors)
            if (SourceInside(x, y, size, v)) {
                const int e = ErrorOfCopy(f, x, y, size, v, fillError);
                if (e < fillError) {
                    fillError = e;
                    fill = v;
                }
            }
    const bool useFill = fillError <= opError;  // a fill costs fewer bits than a transform
    // A native pixel is never split: unzoomed its split reads nothing, zoomed it reads four flags.
    if (std::min(opError, fillError) <= m_tolerance || level == 0) {
        // Methods 3 and 1 finish the block; their counterparts 7 and 5 below apply the same change
        // and then split it.
        if (useFill) {
            PutFill(f, 3, x, y, level, fill);
        } else {
            PutOp(f, 1, x, y, level, q);
        }
        return;
    }
    if (useFill) {
        PutFill(f, 7, x, y, level, fill);
    } else if (std::abs(q.offsets[0]) <= 1 && std::abs(q.offsets[1]) <= 1 && std::abs(q.offsets[2]) <= 1) {
        // Offsets of at most 1 would hardly help the quarters, so this method splits the block
        // without spending bits on a q value.
        PutMethod(f.w, 4);
    } else {
        PutOp(f, 5, x, y, level, q);
    }
    const int h = size / 2;
    const int qx[4] = {x, x + h, x, x + h};
    const int qy[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        // Asked after the parent's change has reached f.next, so a quarter which that change
        // already brought within tolerance costs one 0 bit.
        const bool coded = Exceeds(f, qx[i], qy[i], h, m_tolerance);
        f.w.PutBits(coded ? 1 : 0, 1);
        if (coded) CodeBlock(f, qx[i], qy[i], level - 1);
    }
}

void PatternEncoder::CodeLargestBlock(Frame& f, int x, int y) {
    const bool coded = Exceeds(f, x, y, m_blockWidth, m_tolerance);
    f.w.PutBits(coded ? 1 : 0, 1);
    if (coded) CodeBlock(f, x, y, m_topLevel);
}

// Collects what the coding of a block depends on: the target, the starting pixels and, with a fill
// code, its lengths and the reachable source pixels. The block's position is left out, so equal
// content elsewhere in the picture finds the same coding. Anything new that influences CodeBlock
// must be added here, or a wrong coding would be replayed.
void PatternEncoder::BlockKey(const Frame& f, int x, int y, std::vector<uint32_t>& key) const {
    const auto rows = [&](const std::vector<uint32_t>& picture, int left, int top, int width, int height) {
        for (int j = top; j < top + height; ++j) {
            const auto row = picture.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(j) * m_width + left);
            key.insert(key.end(), row, row + width);
        }
    };
    rows(*f.target, x, y, m_blockWidth, m_blockWidth);
    rows(f.next, x, y, m_blockWidth, m_blockWidth);
    // Keys with a fill code carry at least three more numbers, so the two sorts cannot be equal.
    if (f.fillCode == nullptr) return;
    // The code (what its entries cost), then each vector with the part of its source inside the
    // picture (which blocks of the quadtree it may copy) and that part's pixels.
    const auto number = [&](int v) { key.push_back(static_cast<uint32_t>(v)); };
    number(f.fillCode->EscapeLength());
    number(static_cast<int>(f.fillCode->Entries().size()));
    for (const CfEntry& e : f.fillCode->Entries()) {
        number(e.dx);
        number(e.dy);
        number(e.length);
    }
    number(static_cast<int>(f.fillVectors.size()));
    for (const CfVector& v : f.fillVectors) {
        number(v.dx);
        number(v.dy);
        const int left = std::max(0, x + v.dx), top = std::max(0, y + v.dy);
        const int right = std::min(m_width, x + v.dx + m_blockWidth);
        const int bottom = std::min(m_height, y + v.dy + m_blockWidth);
        if (right <= left || bottom <= top) {
            // Marks a source wholly outside the picture. The number that otherwise stands here is
            // at least 0, so the two cases stay apart.
            number(-1);
            continue;
        }
        // Says how the source is clipped: a block of 8 at x = 4 with dx = -6 starts at -2, so 2
        // columns are cut and 6 remain.
        number(left - (x + v.dx));
        number(top - (y + v.dy));
        number(right - left);
        number(bottom - top);
        rows(*f.previous, left, top, right - left, bottom - top);
    }
}

// Gives the same bits, operations and pixels as CodeLargestBlock, either replayed from the store
// or coded now and stored.
void PatternEncoder::CodeRemembered(Frame& f, int x, int y) {
    const size_t side = static_cast<size_t>(m_blockWidth);
    const auto row = [&](size_t j) {
        return static_cast<ptrdiff_t>((static_cast<size_t>(y) + j) * static_cast<size_t>(m_width) +
                                      static_cast<size_t>(x));
    };
    const auto at = [&](size_t j) { return static_cast<ptrdiff_t>(j * side); };
    // A block already within the tolerance costs its flag alone: looking it up would cost more.
    if (!Exceeds(f, x, y, m_blockWidth, m_tolerance)) {
        f.w.PutBits(0, 1);
        return;
    }
    // Find and Add take no key of their own, so the key must be filled in before either is called.
    BlockKey(f, x, y, m_codings->NewKey());
    if (const BlockCoding* known = m_codings->Find()) {
        f.w.Append(known->bits);
        // Stored operations are relative to the block's corner and are moved to this block's place
        // in zoomed pixels.
        for (ZerovurOp op : known->ops) {
            op.x += x * m_zoom;
            op.y += y * m_zoom;
            f.ops.push_back(op);
        }
        for (size_t j = 0; j < side; ++j) std::copy_n(known->result.begin() + at(j), side, f.next.begin() + row(j));
        f.usedFill = f.usedFill || known->usedFill;
        return;
    }
    BlockCoding coding;
    // The frame's writer is set aside so that this block's bits gather alone; usedFill is cleared
    // below for the same reason and merged again afterwards.
    BitWriter whole = std::exchange(f.w, BitWriter{});
    const size_t firstOp = f.ops.size();
    const bool usedFill = std::exchange(f.usedFill, false);
    CodeLargestBlock(f, x, y);
    coding.usedFill = f.usedFill;
    f.usedFill = f.usedFill || usedFill;
    // Takes the block's bits out and puts the frame's writer back in one step; the next line then
    // adds those bits to the frame.
    coding.bits = std::exchange(f.w, std::move(whole));
    f.w.Append(coding.bits);
    for (size_t i = firstOp; i < f.ops.size(); ++i) {
        ZerovurOp op = f.ops[i];
        op.x -= x * m_zoom;
        op.y -= y * m_zoom;
        coding.ops.push_back(op);
    }
    coding.result.resize(side * side);
    for (size_t j = 0; j < side; ++j) std::copy_n(f.next.begin() + row(j), side, coding.result.begin() + at(j));
    m_codings->Add(std::move(coding));
}

// Goes row by row from the left, which fixes the order of the blocks in the bit stream.
void PatternEncoder::CodeBlocks(Frame& f) {
    for (int y = 0; y < m_height; y += m_blockWidth)
        for (int x = 0; x < m_width; x += m_blockWidth) {
            if (m_codings != nullptr) {
                CodeRemembered(f, x, y);
            } else {
                CodeLargestBlock(f, x, y);
            }
        }
}

// Picks the byte layout by type: type 1 has no colour-fill header, and type 0 has either a coded
// one or the raw bytes given.
ZerovurEncodedFrame PatternEncoder::Finish(Frame& f, int frameType, const ColourFillHeader* header,
                                           const std::vector<uint8_t>& rawHeader) {
    ZerovurEncodedFrame out;
    out.frameType = frameType;
    out.qbits = kQbits;
    if (frameType == 1) {
        out.bytes = CodedFrameType1(kQbits, f.w);
    } else if (header != nullptr) {
        out.bytes = CodedFrameType0(kQbits, *header, f.w);
    } else {
        out.bytes = CodedFrameType0Raw(kQbits, rawHeader, f.w);
    }
    out.ops = std::move(f.ops);
    out.hasColourFillCode = header != nullptr;
    out.reusesColourFillCode = f.usedFill;
    // Done last, since f.previous points at m_picture and the next frame must start from what this
    // one decodes to. The frame's picture and operations are moved out, so f is spent afterwards.
    m_picture = std::move(f.next);
    return out;
}

// Starts from grey without a fill code, so CodeBlock has only the transform and plain split
// methods and the frame depends on no earlier one.
ZerovurEncodedFrame PatternEncoder::EncodeKey(const std::vector<uint32_t>& target) {
    Frame f;
    f.target = &target;
    f.previous = &m_picture;
    f.next.assign(m_picture.size(), kGrey);
    CodeBlocks(f);
    return Finish(f, 1, nullptr, {});
}

// Works in two passes: first each largest block copies the best source in the last picture, then
// CodeBlocks corrects what is still off. fillCode stays null, so the correction uses no fills.
ZerovurEncodedFrame PatternEncoder::EncodePredicted(const std::vector<uint32_t>& target,
                                                    const std::vector<CfVector>& motion, bool withCode) {
    Frame f;
    f.target = &target;
    f.previous = &m_picture;
    f.next = m_picture;
    if (!withCode) {
        CodeBlocks(f);
        return Finish(f, 0, nullptr, {0, 0});  // N = 0: a copy of the previous picture
    }
    // (0, 0) in one bit, up to two motion vectors, and an escape that completes the code.
    std::vector<CfEntry> entries{CfEntry{0, 0, 1}};
    for (const CfVector& v : motion)
        if (entries.size() < 3 && !(v == CfVector{}) && std::abs(v.dx) <= 127 && std::abs(v.dy) <= 127 &&
            std::none_of(entries.begin(), entries.end(),
                         [&](const CfEntry& e) { return e.dx == v.dx && e.dy == v.dy; }))
            entries.push_back(CfEntry{v.dx, v.dy, static_cast<int>(entries.size()) + 1});
    // The escape shares the length of the last entry. Two motion vectors give lengths 1, 2 and 3
    // with escape 3, and 1/2 + 1/4 + 1/8 + 1/8 = 1, so no code word is left over; with no motion
    // both lengths are 1.
    const int escapeLength = static_cast<int>(entries.size());
    ColourFillHeader header(entries, escapeLength);
    for (int y = 0; y < m_height; y += m_blockWidth)
        for (int x = 0; x < m_width; x += m_blockWidth) {
            // Entry 0 is the zero vector, whose source is inside the picture for any block, so a
            // valid choice always exists. On a tie the earlier entry with the shorter code stays.
            int best = 0, bestError = 256;
            for (size_t i = 0; i < entries.size(); ++i) {
                const CfVector v{entries[i].dx, entries[i].dy};
                if (!SourceInside(x, y, m_blockWidth, v)) continue;
                const int e = ErrorOfCopy(f, x, y, m_blockWidth, v, bestError);
                if (e < bestError) {
                    bestError = e;
                    best = static_cast<int>(i);
                }
            }
            // The entries of all blocks go out in this loop, ahead of the first bit of CodeBlocks.
            header.PutEntry(f.w, best);
            const CfVector v{entries[static_cast<size_t>(best)].dx, entries[static_cast<size_t>(best)].dy};
            for (int j = y; j < y + m_blockWidth; ++j)
                for (int i = x; i < x + m_blockWidth; ++i)
                    f.next[static_cast<size_t>(j) * m_width + i] =
                        m_picture[static_cast<size_t>(j + v.dy) * m_width + (i + v.dx)];
        }
    CodeBlocks(f);
    ZerovurEncodedFrame out = Finish(f, 0, &header, {});
    // Kept for EncodeFresh. The move must wait until Finish has written the header.
    m_lastCode = std::move(header);
    return out;
}

ZerovurEncodedFrame PatternEncoder::EncodeFresh(const std::vector<uint32_t>& target,
                                                const std::vector<CfVector>& motion) {
    // Before the first code there is nothing to copy through, so the frame becomes an independent
    // one.
    if (!m_lastCode) return EncodeKey(target);
    Frame f;
    f.target = &target;
    f.previous = &m_picture;
    f.next.assign(m_picture.size(), kGrey);
    f.fillCode = &*m_lastCode;
    // The candidates are the zero vector, the code's entries and the new motion. A duplicate does
    // no harm, because CodeBlock changes its choice only for a smaller error.
    f.fillVectors.push_back(CfVector{});
    for (const CfEntry& e : m_lastCode->Entries()) f.fillVectors.push_back(CfVector{e.dx, e.dy});
    f.fillVectors.insert(f.fillVectors.end(), motion.begin(), motion.end());
    CodeBlocks(f);
    return Finish(f, 1, nullptr, {});
}

// No bytes and no operations; m_picture stays, so the next predicted frame builds on the picture
// still shown.
ZerovurEncodedFrame PatternEncoder::EncodeRepeated() {
    ZerovurEncodedFrame out;
    out.frameType = 2;
    out.qbits = kQbits;
    return out;
}

}  // namespace KYV::devkit
