// Codes given pictures (the test pattern's) as frames of the fractal codec, each of a chosen kind:
// a key frame (type 1, from grey, nothing of an earlier frame), a predicted frame (type 0 with a
// colour-fill code of its own, or with an empty one), a type-1 frame that copies blocks from the
// previous picture through the last colour-fill code (methods 3 and 7), or a repeated frame
// (type 2). Blocks are refined as a quadtree until every pixel is within the tolerance of the
// picture: a one-to-one transform of a block onto itself adds one colour offset per channel
// (q escapes and refinement bits at Qbits 16 give any offset from -128 to 123), a colour fill copies
// it from the previous picture, and a split refines its quarters.
//
// The frames decode the same at every zoom whose largest block is at most 16 pixels: blocks of one
// native pixel are never split, and every source is the block itself or a colour-fill vector, which
// the decoder scales by the zoom.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devkit/zerovur/ZerovurEncoder.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/bit_writer.h"
#include "devkit/zerovur/block_codings.h"
#include "devkit/zerovur/colour_fill_header.h"

namespace KYV::devkit {

// A colour-fill vector in native pixels: the source block lies at the destination plus (dx, dy).
struct CfVector {
    int dx = 0;
    int dy = 0;
    bool operator==(const CfVector&) const = default;
};

class PatternEncoder {
public:
    static constexpr int kQbits = 16;

    // g: the decoded frame at the zoom the returned operations are given for (as for the test
    // encoder); tables: the decoder's q vector tables. Pictures are native (g divided by its zoom).
    // rememberBlocks: a largest block is coded once for all it reads (its target and starting
    // pixels; in a frame that copies through a colour-fill code, also the code and the pixels it
    // copies from) and coded as then when it meets them again (the pattern's gradient in every
    // key frame, the blocks a frame leaves as they were): the same bytes, searched once.
    PatternEncoder(const ZerovurGeometry& g, const ZerovurQTables& tables, int tolerance = 3,
                   bool rememberBlocks = true);
    ~PatternEncoder();
    PatternEncoder(const PatternEncoder&) = delete;
    PatternEncoder& operator=(const PatternEncoder&) = delete;

    ZerovurEncodedFrame EncodeKey(const std::vector<uint32_t>& target);
    // Type 0. With a code: one colour-fill vector per largest block, (0, 0) or one of the motion
    // vectors; without: the empty header (a copy of the previous picture). Then the fractal section.
    ZerovurEncodedFrame EncodePredicted(const std::vector<uint32_t>& target,
                                        const std::vector<CfVector>& motion, bool withCode);
    // Type 1 that may copy blocks from the previous picture with the last code sent (methods 3 and
    // 7, with entries or escapes); without a code sent, it is coded as a key frame would be.
    ZerovurEncodedFrame EncodeFresh(const std::vector<uint32_t>& target, const std::vector<CfVector>& motion);
    ZerovurEncodedFrame EncodeRepeated();

    // The native picture the decoder holds after the last frame (alpha as the decoder leaves it).
    const std::vector<uint32_t>& Picture() const { return m_picture; }
    bool CodeSent() const { return m_lastCode.has_value(); }
    // How many codings of largest blocks are remembered (0 without remembering).
    size_t BlocksRemembered() const { return m_codings ? m_codings->Count() : 0; }

    // The q coding of a colour offset at Qbits 16: the offsets it really gives (lanes 0 to 2).
    struct QChoice {
        bool escape = false;
        uint32_t value = 0;       // q symbol, or the escape's 15 raw bits
        uint32_t refinement = 0;  // 9 refinement bits
        int offsets[3] = {0, 0, 0};
        int bits = 0;  // q code, raw and refinement bits
    };
    // The cheapest choice giving exactly `wanted` (each from -128 to 123), else the nearest escape.
    QChoice ChooseQ(const int (&wanted)[3]) const;

private:
    struct Frame;
    ZerovurEncodedFrame Finish(Frame& f, int frameType, const ColourFillHeader* header,
                               const std::vector<uint8_t>& rawHeader);
    void CodeBlocks(Frame& f);
    // One largest block: its flag, and when coded, its quadtree.
    void CodeLargestBlock(Frame& f, int x, int y);
    // The same through the codings remembered.
    void CodeRemembered(Frame& f, int x, int y);
    // Appends to key all that the coding of the largest block at (x, y) reads.
    void BlockKey(const Frame& f, int x, int y, std::vector<uint32_t>& key) const;
    void CodeBlock(Frame& f, int x, int y, int level);
    // Whether a pixel of the block is further than limit from the target in a lane.
    bool Exceeds(const Frame& f, int x, int y, int size, int limit) const;
    // The largest lane difference of a copy through v; once it reaches bound, some value from
    // bound up (the copy loses to one found before).
    int ErrorOfCopy(const Frame& f, int x, int y, int size, CfVector v, int bound) const;
    bool SourceInside(int x, int y, int size, CfVector v) const;
    void PutOp(Frame& f, int method, int x, int y, int level, const QChoice& q);
    void PutFill(Frame& f, int method, int x, int y, int level, CfVector v);
    // The offsets wanted for a block: mid-range of target minus picture, per lane.
    void WantedOffsets(const Frame& f, int x, int y, int size, int (&wanted)[3]) const;
    int ErrorAfterOffsets(const Frame& f, int x, int y, int size, const int (&offsets)[3]) const;

    ZerovurGeometry m_g;
    ZerovurQTables m_tables;
    int m_tolerance;
    int m_zoom;
    int m_zoomShift = 0;
    int m_width;  // native
    int m_height;
    int m_blockWidth;
    int m_topLevel = 0;
    // Where each 5-bit escape field and 3-bit refinement field lands (lane of field j, j = 0 the
    // lowest bits), read from the tables.
    int m_escapeLane[3];
    int m_refinementLane[3];
    int m_baseOffsets[121][3];  // q_vectortbl1m4 of the plain symbols, unpacked
    std::vector<uint32_t> m_picture;
    std::optional<ColourFillHeader> m_lastCode;
    std::unique_ptr<BlockCodings> m_codings;  // null: every block coded afresh
};

}  // namespace KYV::devkit
