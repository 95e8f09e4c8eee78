#pragma once
// Plain reference model of the fractal pass: applies the block operations
// that the test encoder wrote, in decode order, to a picture of 32-bit
// pixels. Written from the codec's description with its own spiral, its own
// q-index arithmetic and per-lane pixel code; only the contents of the q
// vector tables are taken from the decoder (their builder has tests of its own).
#include <cstdint>
#include <vector>

namespace KYV::devkit {

struct ZerovurGeometry {
    int width = 0;  // pixels of the decoded (zoomed) frame
    int height = 0;
    int blockWidth = 0;  // largest block, zoomed
    int zoom = 1;
};

enum class ZerovurOpKind { OneToOne, TwoToOne, ColourFill };

// One block rebuilt by a method, in the order the decoder meets it.
struct ZerovurOp {
    ZerovurOpKind kind = ZerovurOpKind::OneToOne;
    int x = 0;  // top-left pixel of the range block
    int y = 0;
    int level = 0;  // S = 1 << level, zoomed
    // Transforms: the spiral index. Colour fill: the source offset in
    // pixels of the zoomed frame (zoom already applied).
    int spiralIndex = 0;
    int dx = 0;
    int dy = 0;
    bool qEscape = false;
    uint32_t qValue = 0;      // q symbol, or the escape's raw bits
    uint32_t refinement = 0;  // raw refinement bits of q rows 6 to 8
};

// The q row of a block level: min(8, q bits), 0 for negative q bits.
int ZerovurQRow(int qbits, int topLevel, int level);

// (dx, dy) of spiral entry n (0 to 255), in pixels of the stream's own resolution.
void ZerovurSpiral(int n, int* dx, int* dy);

struct ZerovurQTables {
    const uint32_t* qv1 = nullptr;    // q_vectortbl1
    const uint32_t* qv1m4 = nullptr;  // q_vectortbl1m4
    const uint32_t* extra = nullptr;  // extraq_vect1
};

// The signed channel offsets (lanes 0 to 2) of a packed q vector, borrows undone.
void ZerovurQOffsets(uint32_t q, int (&o)[3]);

// The packed q vector of an op at a frame's Qbits and largest level.
uint32_t ZerovurQVector(const ZerovurQTables& t, int qbits, int topLevel, const ZerovurOp& op);

// Applies ops to `next` (the starting picture of the frame). alphaTwins:
// the alpha byte was 255 at initialisation, so the one-to-one kernels keep
// the source's lane 3 OR-ed with the alpha byte.
void ZerovurApplyOps(const ZerovurGeometry& g, const ZerovurQTables& t, int qbits, uint32_t alphaByte,
                     bool alphaTwins, const std::vector<uint32_t>& previous, std::vector<uint32_t>& next,
                     const std::vector<ZerovurOp>& ops);

}  // namespace KYV::devkit
