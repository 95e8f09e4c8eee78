/*
 * Replays a list of block operations on a picture and gives the pixels a decoder should end with.
 * For a transform, the block's level and the frame's q bits select a table row, the row and the
 * op's q value give a packed vector, and that vector is unpacked into three signed channel
 * offsets. Transforms read the picture being built, so the order of the ops matters; colour fills
 * read the previous picture instead. Pixels are addressed without range checks, so sources and
 * targets must lie inside the picture.
 */
#include "devkit/zerovur/ZerovurReference.h"

#include <algorithm>

namespace KYV::devkit {

namespace {

// By q row: escape offsets and the fewer-q-bits offsets of rows 0-4.
constexpr uint32_t kEscapeOffset[9] = {36359, 36956, 37376, 37227, 33373, 726, 121, 121, 121};
// Indexed by the row of the next wider level, not by the block's own row.
constexpr uint32_t kFewerOffset[9] = {605, 484, 363, 242, 121, 0, 0, 0, 0};
// Row 6 owns extra entries 0 to 7, row 7 owns 8 to 71, and row 8 starts at 72, so a refinement
// value must stay within its row's share.
constexpr uint32_t kRefinementBase[3] = {0, 8, 72};

// Each halving of the block costs one q bit: with qbits 8 and topLevel 4, a level 2 block has 8 -
// 2 = 6. Small blocks can go below zero.
int QBitsOfLevel(int qbits, int topLevel, int level) { return std::min(qbits, 16) - (topLevel - level); }

int RowOfQBits(int b) { return b < 0 ? 0 : std::min(8, b); }

struct Lanes {
    int v[4];
};

Lanes Split(uint32_t px) {
    return Lanes{{static_cast<int>(px & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                  static_cast<int>((px >> 16) & 0xFF), static_cast<int>(px >> 24)}};
}

uint32_t Join(const int (&v)[4]) {
    return static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 8) |
           (static_cast<uint32_t>(v[2]) << 16) | (static_cast<uint32_t>(v[3]) << 24);
}

int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// A negative lane borrows one from the lane above when the three are packed by plain addition.
// Offsets (-1, 0, 0) pack to 0xFFFFFFFF, so every byte reads -1 and adding the borrows back gives
// -1, 0, 0. The test for lane 2 must use the raw b1, as the corrected o[1] is already 0 here.
void ZerovurQOffsets(uint32_t q, int (&o)[3]) {
    const int b0 = static_cast<int8_t>(q & 0xFF);
    const int b1 = static_cast<int8_t>((q >> 8) & 0xFF);
    const int b2 = static_cast<int8_t>((q >> 16) & 0xFF);
    o[0] = b0;
    o[1] = b1 + (b0 < 0);
    o[2] = b2 + (b1 < 0);
}

int ZerovurQRow(int qbits, int topLevel, int level) {
    return RowOfQBits(QBitsOfLevel(qbits, topLevel, level));
}

// Walks square rings outwards, counting entries until the nth: top edge leftwards, left edge down,
// bottom edge rightwards, right edge up. Entries 1 to 4 are (0,-1), (-1,-1), (-1,0), (-1,1), and
// entry 9 opens ring 2 at (1,-2). Ring k has 8k entries, so eight rings more than cover 0 to 255.
void ZerovurSpiral(int n, int* dx, int* dy) {
    int x = 0, y = 0, i = 0;
    auto visit = [&](int px, int py) {
        if (i++ == n) {
            x = px;
            y = py;
            return true;
        }
        return false;
    };
    if (visit(0, 0)) goto done;
    for (int k = 1; k <= 8; ++k) {
        for (int px = k - 1; px >= -k + 1; --px)
            if (visit(px, -k)) goto done;
        for (int py = -k; py <= k - 1; ++py)
            if (visit(-k, py)) goto done;
        for (int px = -k; px <= k - 1; ++px)
            if (visit(px, k)) goto done;
        for (int py = k; py >= -k; --py)
            if (visit(k, py)) goto done;
    }
done:
    *dx = x;
    *dy = y;
}

uint32_t ZerovurQVector(const ZerovurQTables& t, int qbits, int topLevel, const ZerovurOp& op) {
    const int row = ZerovurQRow(qbits, topLevel, op.level);
    const uint32_t index = op.qEscape ? op.qValue + kEscapeOffset[row] : op.qValue;
    if (row <= 4) {
        // Looked up with the offset of the level twice as wide; above the
        // largest level there is none, and the offset is 0.
        if (op.level == topLevel) return t.qv1[index];
        // With qbits 4 and topLevel 4, a level 3 block is in row 3 and its wider level in row 4,
        // so 121 is added to the index.
        const int wider = RowOfQBits(QBitsOfLevel(qbits, topLevel, op.level + 1));
        return t.qv1[index + kFewerOffset[wider]];
    }
    if (row == 5) return t.qv1[index];
    // The sum is taken on whole words, so carries may cross lanes; ZerovurQOffsets undoes them
    // afterwards.
    return t.qv1m4[index] + t.extra[kRefinementBase[row - 6] + op.refinement];
}

void ZerovurApplyOps(const ZerovurGeometry& g, const ZerovurQTables& t, int qbits, uint32_t alphaByte,
                     bool alphaTwins, const std::vector<uint32_t>& previous, std::vector<uint32_t>& next,
                     const std::vector<ZerovurOp>& ops) {
    // Finds the level whose size is the largest block: a width of 16 gives 4.
    int topLevel = 0;
    while ((2 << topLevel) <= g.blockWidth) ++topLevel;
    auto at = [&](std::vector<uint32_t>& pic, int x, int y) -> uint32_t& {
        return pic[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)];
    };
    for (const ZerovurOp& op : ops) {
        const int s = 1 << op.level;
        if (op.kind == ZerovurOpKind::ColourFill) {
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                    at(next, op.x + x, op.y + y) =
                        previous[static_cast<size_t>(op.y + op.dy + y) * g.width + (op.x + op.dx + x)];
            continue;
        }
        int o[3];
        ZerovurQOffsets(ZerovurQVector(t, qbits, topLevel, op), o);
        int sx, sy;
        ZerovurSpiral(op.spiralIndex, &sx, &sy);
        sx *= g.zoom;
        sy *= g.zoom;
        // An overlapping source therefore repeats itself: with a source one pixel to the left and
        // an offset of 2, a left neighbour of 100 gives 102, 104, 106 along the row.
        if (op.kind == ZerovurOpKind::OneToOne) {
            // Reference order: each read sees the writes before it.
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) {
                    const Lanes src = Split(at(next, op.x + sx + x, op.y + sy + y));
                    int v[4] = {
                        Clamp(src.v[0] + o[0]), Clamp(src.v[1] + o[1]), Clamp(src.v[2] + o[2]),
                        alphaTwins ? static_cast<int>(src.v[3] | alphaByte) : static_cast<int>(alphaByte)};
                    at(next, op.x + x, op.y + y) = Join(v);
                }
            continue;
        }
        // Two-to-one: the area around the block, all of it read before any write.
        int cx = 0, cy = 0;
        // The source area is 2s pixels wide, so moving it back by s / 2 centres it: for s = 8 it
        // spans -4 to 11 around the block's corner. A 2 x 2 block at a larger zoom and a 1 x 1
        // block keep the area at their own corner.
        if (s >= 4) {
            cx = cy = -s / 2;
        } else if (s == 2 && g.zoom == 1) {
            cx = cy = -1;
        }
        const int ax = op.x + sx + cx, ay = op.y + sy + cy;
        // The area can cover the block itself, so writing straight into the picture would feed
        // reduced pixels into later averages.
        std::vector<uint32_t> block(static_cast<size_t>(s * s));
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                int v[4];
                for (int k = 0; k < 3; ++k) {
                    int sum = 0;
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                            sum += Split(at(next, ax + 2 * x + i, ay + 2 * y + j)).v[k];
                    // The mean is rounded before the offset is added and clamped: 1, 2, 2, 2 sum
                    // to 7, and (7 + 2) / 4 gives 2.
                    v[k] = Clamp((sum + 2) / 4 + o[k]);
                }
                v[3] = static_cast<int>(alphaByte);
                block[static_cast<size_t>(y * s + x)] = Join(v);
            }
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) at(next, op.x + x, op.y + y) = block[static_cast<size_t>(y * s + x)];
    }
}

}  // namespace KYV::devkit
