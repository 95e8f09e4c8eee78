/*
 * Builds a decoding context around a 64 x 64 frame, the q vector tables, a scratch block and the
 * statistics, all owned by one object. A test paints source pixels with Fill or Set, runs a kernel
 * on ctx and reads the result with Get. The constructor stores raw pointers into the vectors, so
 * resizing one can leave ctx with a stale pointer.
 */
#pragma once
// A decoding context assembled by hand for kernel tests: only the fields the
// fractal kernels read, with tables the test fills itself. No InitDecodeEX.
#include "decoder/InitDec.h"

#include <cstring>
#include <vector>

namespace zerovur_test {

struct BareContext {
    static constexpr int kWidth = 64;  // pixels; frame rows follow each other
    static constexpr int kHeight = 64;

    KYVDecodingContext ctx{};
    KYVDecodingContextStats stats{};
    std::vector<uint32_t> qv1 = std::vector<uint32_t>(38175, 0);
    std::vector<uint32_t> qv1m4 = std::vector<uint32_t>(32889, 0);
    std::vector<uint32_t> extra = std::vector<uint32_t>(584, 0);
    std::vector<uint8_t> scratch = std::vector<uint8_t>(4096, 0);
    std::vector<uint8_t> frame = std::vector<uint8_t>(kWidth * 4 * kHeight, 0);

    explicit BareContext(uint8_t alphaByte = 0xFF) {
        ctx.Framebufwidth = kWidth * 4;
        ctx.Framewidth = kWidth;
        ctx.Frameheight = kHeight;
        ctx.Framebufarea = kWidth * 4 * kHeight;
        ctx.Framebytesperpixel = 4;
        ctx.Zoomflg = 1;
        // One pixel left and one row up, in bytes: -4 - 256 = -260.
        ctx.two_to_one2x2rangecorner_offset = -4 - ctx.Framebufwidth;
        ctx.alpha = static_cast<uint32_t>(alphaByte) << 24;
        ctx.alphaIsMax = alphaByte == 0xFF;
        ctx.q_vectortbl1 = qv1.data();
        ctx.q_vectortbl1m4 = qv1m4.data();
        ctx.extraq_vect1 = extra.data();
        ctx.scratchblock = scratch.data();
        ctx.stats = &stats;
        ctx.Next_framebufptr = frame.data();
    }
    // A copy would keep pointers into the vectors of the object it came from.
    BareContext(const BareContext&) = delete;
    BareContext& operator=(const BareContext&) = delete;

    // No bounds check: x and y must lie in 0 to 63. At(2, 1) is byte 256 + 8 = 264.
    uint8_t* At(int x, int y) { return frame.data() + y * ctx.Framebufwidth + 4 * x; }
    void Fill(uint32_t px) {
        for (size_t i = 0; i < frame.size(); i += 4) std::memcpy(&frame[i], &px, 4);
    }
    uint32_t Get(int x, int y) {
        uint32_t v;
        std::memcpy(&v, At(x, y), 4);
        return v;
    }
    void Set(int x, int y, uint32_t v) { std::memcpy(At(x, y), &v, 4); }
};

}  // namespace zerovur_test
