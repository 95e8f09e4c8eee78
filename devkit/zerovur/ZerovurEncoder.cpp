/*
 * Produces random but valid coded frames together with the list of operations a decoder should
 * carry out for them, repeatable from the seed. Encode writes the optional colour-fill vectors and
 * then the fractal section into one bit stream, and wraps it according to the frame type. The
 * fractal section walks the largest blocks in raster order, and EncodeBlock recurses into
 * quarters. Each random choice is restricted to sources inside the frame before its bits are
 * written. The last colour-fill code is kept between calls, so the order of frames matters.
 */
#include "devkit/zerovur/ZerovurEncoder.h"

#include <algorithm>

#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/static_codes.h"

namespace KYV::devkit {

namespace {

constexpr int kEscapeBits[9] = {0, 3, 6, 9, 12, 15, 15, 15, 15};
constexpr int kRefinementBits[9] = {0, 0, 0, 0, 0, 0, 3, 6, 9};

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero:
// FloorDiv(-5, 8) is -1, and CeilDiv(-5, 8) is 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

// Both levels are base-2 logarithms: a block width of 16 gives top level 4, and a zoom of 2 puts
// the native pixel at level 1.
ZerovurEncoder::ZerovurEncoder(const ZerovurGeometry& g, uint32_t seed) : m_g(g), m_rng(seed) {
    while ((2 << m_topLevel) <= g.blockWidth) ++m_topLevel;
    while ((2 << m_nativeLevel0) <= g.zoom) ++m_nativeLevel0;
}

bool ZerovurEncoder::SplitAllowed(int level) const {
    // A native 1 x 1 block splits into nothing unzoomed, but into four
    // flagged quadrants when zoomed: the two would read different bits.
    return level > m_nativeLevel0 || m_g.zoom == 1;
}

ZerovurEncodedFrame ZerovurEncoder::Encode(const ZerovurFrameOptions& options) {
    ZerovurEncodedFrame f;
    f.frameType = options.frameType;
    f.qbits = options.qbits;
    // A repeated frame carries no bytes or operations, and returning here leaves the random
    // sequence and the remembered code untouched.
    if (options.frameType == 2) return f;
    BitWriter w;
    std::vector<uint8_t> headerBytes;
    std::unique_ptr<ColourFillHeader> cf;
    if (options.frameType == 0 && options.cfEntries > 0) {
        cf = std::make_unique<ColourFillHeader>(ColourFillHeader::Random(m_rng, options.cfEntries, 10, 5));
        // One code per largest block, then the fractal section at the very next bit.
        for (int y = 0; y < m_g.height; y += m_g.blockWidth)
            for (int x = 0; x < m_g.width; x += m_g.blockWidth) {
                ZerovurOp op;
                op.x = x;
                op.y = y;
                // These vectors go only into the bit stream; op is dropped, so f.ops lists the
                // fractal section alone.
                PutColourFill(w, op, m_g.blockWidth, cf.get());
            }
    } else if (options.frameType == 0) {
        headerBytes = {0, static_cast<uint8_t>(m_rng() % 40)};  // N = 0: no code of its own
    }
    f.hasColourFillCode = cf != nullptr;
    const ColourFillHeader* methodCode = cf.get();
    // A frame with its own code uses that one; the earlier code serves only when asked for and
    // when some frame has sent one.
    if (!cf && options.reuseColourFillCode && m_lastCf) {
        methodCode = m_lastCf.get();
        f.reusesColourFillCode = true;
    }
    EncodeFractalSection(w, options, methodCode, f.ops);
    const uint8_t qbits = static_cast<uint8_t>(options.qbits);
    if (options.frameType != 0) {
        f.bytes = CodedFrameType1(qbits, w);
    } else if (cf) {
        f.bytes = CodedFrameType0(qbits, *cf, w);
    } else {
        f.bytes = CodedFrameType0Raw(qbits, headerBytes, w);
    }
    // Done last, since the frame's bytes are built from *cf above; from here on this code is the
    // one later frames may reuse.
    if (cf) m_lastCf = std::move(cf);
    return f;
}

void ZerovurEncoder::EncodeFractalSection(BitWriter& w, const ZerovurFrameOptions& options,
                                          const ColourFillHeader* cf, std::vector<ZerovurOp>& ops) {
    // Shared with the recursion through members, and cleared at the end because they point at
    // objects of the caller.
    m_options = &options;
    m_cf = cf;
    m_ops = &ops;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int y = 0; y < m_g.height; y += m_g.blockWidth)
        for (int x = 0; x < m_g.width; x += m_g.blockWidth) {
            const bool coded = percent(m_rng) < options.codedPercent;
            w.PutBits(coded ? 1 : 0, 1);
            if (coded) EncodeBlock(w, x, y, m_topLevel);
        }
    m_options = nullptr;
    m_cf = nullptr;
    m_ops = nullptr;
}

// Methods 1 to 3 code a block by one-to-one transform, two-to-one transform or colour fill; 5 to 7
// do the same and then split, and 4 only splits. A weight of zero rules a method out, and the
// weights left must not all be zero, as discrete_distribution needs a positive sum.
void ZerovurEncoder::EncodeBlock(BitWriter& w, int x, int y, int level) {
    int weights[8];
    std::copy(std::begin(m_options->methodWeight), std::end(m_options->methodWeight), weights);
    weights[0] = 0;
    if (!m_cf) weights[3] = weights[7] = 0;
    if (!SplitAllowed(level)) weights[4] = weights[5] = weights[6] = weights[7] = 0;
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    int method = pick(m_rng);
    ZerovurOp op;
    op.x = x;
    op.y = y;
    op.level = level;
    const bool twoToOne = method == 2 || method == 6;
    if (method != 3 && method != 4 && method != 7) {
        // The source is chosen before the method is written, because a failed search changes the
        // method.
        if (!PickTransformSource(x, y, level, twoToOne, &op.spiralIndex)) {
            method = method == 2 ? 1 : 5;  // no area of twice the size fits: one-to-one instead
            PickTransformSource(x, y, level, false, &op.spiralIndex);
        }
        op.kind = (method == 2 || method == 6) ? ZerovurOpKind::TwoToOne : ZerovurOpKind::OneToOne;
    }
    PutMethod(w, method);
    if (method == 3 || method == 7) {
        op.kind = ZerovurOpKind::ColourFill;
        PutColourFill(w, op, 1 << level, m_cf);
        m_ops->push_back(op);
    } else if (method != 4) {
        PutTransformFields(w, op);
        m_ops->push_back(op);
    }
    // A split at level 0 has no quarters, so no flags follow it. Otherwise each flag is followed
    // at once by its quarter's whole subtree, and the parent's operation stands before those of
    // its quarters.
    if (method < 4 || level == 0) return;
    const int h = 1 << (level - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    const int qx[4] = {x, x + h, x, x + h};
    const int qy[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        const bool coded = percent(m_rng) < m_options->splitPercent;
        w.PutBits(coded ? 1 : 0, 1);
        if (coded) EncodeBlock(w, qx[i], qy[i], level - 1);
    }
}

bool ZerovurEncoder::PickTransformSource(int x, int y, int level, bool twoToOne, int* spiralIndex) {
    const int s = 1 << level;
    const int span = twoToOne ? 2 * s : s;
    int corner = 0;
    // Centres the double-size source on the block: for s = 8 it starts 4 pixels up and left and
    // spans 16.
    if (twoToOne && s >= 4) corner = -s / 2;
    if (twoToOne && s == 2 && m_g.zoom == 1) corner = -1;
    auto fits = [&](int n) {
        int dx, dy;
        ZerovurSpiral(n, &dx, &dy);
        const int sx = x + dx * m_g.zoom + corner, sy = y + dy * m_g.zoom + corner;
        return sx >= 0 && sy >= 0 && sx + span <= m_g.width && sy + span <= m_g.height;
    };
    for (int attempt = 0; attempt < 24; ++attempt) {
        // Half of the tries favour the first 25 spiral positions, the other half range over all
        // 256.
        const int n = static_cast<int>(m_rng() % 2 ? m_rng() % 25 : m_rng() % 256);
        if (fits(n)) {
            *spiralIndex = n;
            return true;
        }
    }
    // Random tries may miss the few positions that fit near an edge, so false is returned only
    // after all 256 have failed.
    for (int n = 0; n < 256; ++n)
        if (fits(n)) {
            *spiralIndex = n;
            return true;
        }
    *spiralIndex = 0;
    return false;
}

void ZerovurEncoder::PutTransformFields(BitWriter& w, ZerovurOp& op) {
    PutAddress(w, op.spiralIndex, op.spiralIndex < kTestAddressEscape && m_rng() % 6 == 0);
    // The row fixes the field widths: row 7, for example, has 15 escape bits and 6 refinement
    // bits, and refinement follows plain symbols and escapes alike.
    const int row = ZerovurQRow(m_options->qbits, m_topLevel, op.level);
    if (m_rng() % 5 == 0) {
        op.qEscape = true;
        op.qValue = m_rng() & ((1u << kEscapeBits[row]) - 1u);
        PutQEscape(w, op.qValue, kEscapeBits[row]);
    } else {
        op.qEscape = false;
        op.qValue = m_rng() % 3 == 0 ? 0 : m_rng() % 121;
        PutQSymbol(w, static_cast<int>(op.qValue));
    }
    if (const int n = kRefinementBits[row]) {
        op.refinement = m_rng() & ((1u << n) - 1u);
        w.PutBits(op.refinement, n);
    }
}

// Vectors are coded in native pixels but recorded in op multiplied by the zoom. The code must have
// at least one entry, as the random start is taken modulo their number.
void ZerovurEncoder::PutColourFill(BitWriter& w, ZerovurOp& op, int s, const ColourFillHeader* cf) {
    const int z = m_g.zoom;
    auto fits = [&](int dx, int dy) {
        const int sx = op.x + dx * z, sy = op.y + dy * z;
        return sx >= 0 && sy >= 0 && sx + s <= m_g.width && sy + s <= m_g.height;
    };
    const std::vector<CfEntry>& entries = cf->Entries();
    if (m_rng() % 5 != 0) {
        const size_t start = m_rng() % entries.size();
        // Tries the entries in a circle from a random start; if none keeps the source inside the
        // frame, the escape below takes over.
        for (size_t k = 0; k < entries.size(); ++k) {
            const size_t i = (start + k) % entries.size();
            if (fits(entries[i].dx, entries[i].dy)) {
                cf->PutEntry(w, static_cast<int>(i));
                op.dx = entries[i].dx * z;
                op.dy = entries[i].dy * z;
                return;
            }
        }
    }
    // Limits the escape to -128 to 127 and to sources inside the frame: x = 16, s = 16, zoom 2 and
    // width 64 give -8 to 16. For a block inside the frame, 0 is in range, so the interval is
    // never empty.
    const int loX = std::max(-128, CeilDiv(-op.x, z)), hiX = std::min(127, FloorDiv(m_g.width - s - op.x, z));
    const int loY = std::max(-128, CeilDiv(-op.y, z)),
              hiY = std::min(127, FloorDiv(m_g.height - s - op.y, z));
    const int dx = std::uniform_int_distribution<int>(loX, hiX)(m_rng);
    const int dy = std::uniform_int_distribution<int>(loY, hiY)(m_rng);
    cf->PutEscape(w, dx, dy);
    op.dx = dx * z;
    op.dy = dy * z;
}

}  // namespace KYV::devkit
