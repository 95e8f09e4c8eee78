/*
 * Supplies what the decoder tests share: an initialisation record, frames moved in and out as
 * 32-bit pixels, a seeded picture and a single colour-fill run. Frame sizes come from the
 * context's Framebufarea, which counts bytes, so a pixel vector has a quarter as many elements and
 * the context must be initialised first.
 */
#include "support/decoder_context.h"

#include <cstring>
#include <random>

#include "decoder/ColourFill.h"

namespace KYV::test {

Init_decode_info_typeEX MakeInitInfo(int width, int height, int maxBlockWidth, int zoom, uint8_t alpha,
                                     int bgrFlag) {
    Init_decode_info_typeEX info{};
    info.width = width;
    info.height = height;
    info.bitsPerPixel = 32;
    info.maxBlockWidth = maxBlockWidth;
    info.minBlockWidth = 1;
    info.zoomFactor = zoom;
    info.bgrFlag = bgrFlag;
    info.alphaValue = alpha;
    return info;
}

Init_decode_info_typeEX MakeInitInfo(const devkit::ZerovurGeometry& g, uint8_t alpha) {
    Init_decode_info_typeEX info = MakeInitInfo(g.width, g.height, g.blockWidth, g.zoom, alpha);
    // One stream pixel covers zoom decoded pixels, so at zoom 2 the smallest block is 2 wide, not
    // the 1 set by the other overload.
    info.minBlockWidth = g.zoom;
    return info;
}

std::string StreamGeometry::Name() const {
    return std::to_string(nativeWidth) + "x" + std::to_string(nativeHeight) + "B" +
           std::to_string(nativeBlock) + "Zoom" + std::to_string(zoom);
}

std::vector<uint32_t> ReadFrame(const KYVDecodingContext* ctx, const uint8_t* frame) {
    std::vector<uint32_t> pixels(static_cast<size_t>(ctx->Framebufarea) / 4);
    std::memcpy(pixels.data(), frame, pixels.size() * 4);
    return pixels;
}

void WriteFrame(const KYVDecodingContext* ctx, uint8_t* frame, const std::vector<uint32_t>& pixels) {
    // Copies Framebufarea bytes whatever the vector holds, so pixels needs at least Framebufarea /
    // 4 elements.
    std::memcpy(frame, pixels.data(), static_cast<size_t>(ctx->Framebufarea));
}

std::vector<uint32_t> PatternFrame(const KYVDecodingContext* ctx, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(ctx->Framebufarea) / 4);
    for (uint32_t& p : pixels) p = static_cast<uint32_t>(rng());
    return pixels;
}

int64_t RunColourFillPass(KYVDecodingContext* ctx, const uint8_t* data, int frameType) {
    ctx->exceptionCode = ctx->exceptionFlags = 0;
    ctx->exceptionAddress = nullptr;
    ctx->totalBytesDecoded = 0;
    ctx->currentBitPosition = 0;
    ctx->FrameType = frameType;
    ctx->Videocodeptr = nullptr;
    // Without data Qbits keeps its earlier value and Videocodeptr stays null.
    if (frameType != 2 && data != nullptr) {
        ctx->Qbits = data[0];
        ctx->Videocodeptr = data + 1;
        ctx->totalBytesDecoded = 1;
    }
    ctx->Bit_position = 0;
    // The buffers are not swapped here, unlike in ZerovurDecoder::Decode.
    return do_cfs(ctx);
}

}  // namespace KYV::test
