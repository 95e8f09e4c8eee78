#pragma once
// Encoder of whole coded frames with a fractal section: random
// valid frames of every type, with every method at every level, every q row
// with and without escapes, refinement bits, address escapes and splits.
// Beside the bytes it returns the block operations it coded, in decode
// order, for the reference model (ZerovurReference.h).
//
// It stays inside defined behaviour: sources lie inside the frame, native
// 1 x 1 blocks are split only when decoding unzoomed, and methods 3 and 7
// appear only in frames that carry their own colour-fill code, or, when
// asked for, in frames that reuse the code of the last frame that had one.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/bit_writer.h"
#include "devkit/zerovur/colour_fill_header.h"

namespace KYV::devkit {

struct ZerovurFrameOptions {
    int frameType = 0;  // 0 predicted (with a colour-fill code), 1 from grey, 2 repeated, 3 copy + fractal
    int qbits = 8;      // the Qbits byte; above 16 counts as 16
    int codedPercent = 60;  // share of largest blocks with a method
    int splitPercent = 35;  // share of quadrants with a method inside a split
    int cfEntries = 6;      // colour-fill code size for type 0 (0: a header with N = 0)
    // Method weights 1..7 (index 0 unused); methods 3 and 7 are dropped without a colour-fill code.
    int methodWeight[8] = {0, 4, 4, 2, 2, 2, 2, 1};
    // A frame without a colour-fill code of its own (types 1 and 3, type 0 with cfEntries 0) codes
    // methods 3 and 7 with the code of the last frame this encoder made with one, as the decoder
    // keeps that code. Without such a frame before, they are dropped.
    bool reuseColourFillCode = false;
};

struct ZerovurEncodedFrame {
    int frameType = 0;
    int qbits = 0;
    std::vector<uint8_t> bytes;         // as the frame decode receives them (empty for type 2), padded
    std::vector<ZerovurOp> ops;         // fractal-section operations in decode order
    bool hasColourFillCode = false;     // the frame carries a colour-fill code of its own
    bool reusesColourFillCode = false;  // its methods 3 and 7 use an earlier frame's code
};

class ZerovurEncoder {
public:
    ZerovurEncoder(const ZerovurGeometry& g, uint32_t seed);

    ZerovurEncodedFrame Encode(const ZerovurFrameOptions& options);

    // The fractal section alone, for a frame whose colour-fill code (if any)
    // is `cf`; appends its bits to w and its operations to ops.
    void EncodeFractalSection(BitWriter& w, const ZerovurFrameOptions& options, const ColourFillHeader* cf,
                              std::vector<ZerovurOp>& ops);

    std::mt19937& Rng() { return m_rng; }

private:
    void EncodeBlock(BitWriter& w, int x, int y, int level);
    bool PickTransformSource(int x, int y, int level, bool twoToOne, int* spiralIndex);
    void PutTransformFields(BitWriter& w, ZerovurOp& op);
    void PutColourFill(BitWriter& w, ZerovurOp& op, int blockWidth, const ColourFillHeader* cf);
    bool SplitAllowed(int level) const;

    ZerovurGeometry m_g;
    int m_topLevel = 0;
    int m_nativeLevel0 = 0;  // zoomed level of a native 1 x 1 block
    std::mt19937 m_rng;
    // Per frame:
    const ZerovurFrameOptions* m_options = nullptr;
    const ColourFillHeader* m_cf = nullptr;
    std::vector<ZerovurOp>* m_ops = nullptr;
    // The code of the last frame made with one, for frames that reuse it.
    std::unique_ptr<ColourFillHeader> m_lastCf;
};

}  // namespace KYV::devkit
