#pragma once
// Test helpers around a procedural decoding context: ownership, the initialisation record, frame
// contents as pixel vectors, and running the colour-fill pass the way DecodeFrameEX sets it up.
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/InitDec.h"
#include "devkit/zerovur/ZerovurReference.h"

namespace KYV::test {

// width, height and maxBlockWidth at the decoded resolution (already multiplied by zoom).
Init_decode_info_typeEX MakeInitInfo(int width, int height, int maxBlockWidth, int zoom = 1,
                                     uint8_t alpha = 255, int bgrFlag = 1);
// The record of a test geometry: zoom and smallest block width both g.zoom.
Init_decode_info_typeEX MakeInitInfo(const devkit::ZerovurGeometry& g, uint8_t alpha = 255);
// A stream's geometry at its own resolution, as parameterised decode tests list them.
struct StreamGeometry {
    int nativeWidth, nativeHeight, nativeBlock, zoom;

    // The decoded frame: every size multiplied by the zoom.
    devkit::ZerovurGeometry Decoded() const {
        return {nativeWidth * zoom, nativeHeight * zoom, nativeBlock * zoom, zoom};
    }
    // "64x48B16Zoom1", as test listings show it.
    std::string Name() const;
};

// Owns one context made by InitDecodeEX; Init() reports the result code.
class DecoderContext {
public:
    DecoderContext() = default;
    explicit DecoderContext(const Init_decode_info_typeEX& info) { m_result = Init(info); }
    ~DecoderContext() { CloseDecodeEX(m_handle); }
    DecoderContext(const DecoderContext&) = delete;
    DecoderContext& operator=(const DecoderContext&) = delete;

    int Init(const Init_decode_info_typeEX& info) { return InitDecodeEX(&info, &m_handle); }
    int Result() const { return m_result; }
    KYVDecodingContext* get() const { return static_cast<KYVDecodingContext*>(m_handle); }
    KYVDecodingContext* operator->() const { return get(); }
    void** handle() { return &m_handle; }

private:
    void* m_handle = nullptr;
    int m_result = 0;
};

std::vector<uint32_t> ReadFrame(const KYVDecodingContext* ctx, const uint8_t* frame);
void WriteFrame(const KYVDecodingContext* ctx, uint8_t* frame, const std::vector<uint32_t>& pixels);
// Distinct pseudo-random pixels.
std::vector<uint32_t> PatternFrame(const KYVDecodingContext* ctx, uint32_t seed);

// Resets the per-frame fields as DecodeFrameEX does (Qbits read from the first byte when the frame
// has data and is not of type 2) and runs do_cfs. data may be null.
int64_t RunColourFillPass(KYVDecodingContext* ctx, const uint8_t* data, int frameType);

}  // namespace KYV::test
