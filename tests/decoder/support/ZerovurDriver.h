#pragma once
// Test-only decoder harness: one decoding context made by InitDecodeEX, fed
// coded frames through the two passes as a frame decode runs them, with the
// kernel tables of the test's choice.
#include <cstdint>
#include <vector>

#include "decoder/InitDec.h"
#include "decoder/Kernels.h"
#include "devkit/zerovur/ZerovurReference.h"
#include "devkit/zerovur/ZerovurEncoder.h"

namespace KYV::test {

using devkit::ZerovurEncodedFrame;
using devkit::ZerovurGeometry;
using devkit::ZerovurQTables;

class ZerovurDecoder {
public:
    ZerovurDecoder(const ZerovurGeometry& g, uint8_t alphaByte);
    ~ZerovurDecoder();
    ZerovurDecoder(const ZerovurDecoder&) = delete;
    ZerovurDecoder& operator=(const ZerovurDecoder&) = delete;

    bool Ok() const { return m_ctx != nullptr; }
    KYVDecodingContext* Context() { return m_ctx; }

    // Points the context at another implementation's kernel tables.
    void UseKernels(KernelImpl impl);

    // Colour-fill pass, then (on success, for a frame with data) the fractal
    // pass of the context's variant; the buffers swap whatever the result.
    int Decode(const std::vector<uint8_t>& bytes, int frameType) {
        return Decode(bytes.empty() ? nullptr : bytes.data(), frameType);
    }
    int Decode(const uint8_t* data, int frameType);
    int Decode(const ZerovurEncodedFrame& f) { return Decode(f.bytes, f.frameType); }

    // The frame decoded last, one 32-bit value per pixel.
    std::vector<uint32_t> Picture() const;
    // Its q vector tables, for the reference model.
    ZerovurQTables QTables() const;

private:
    ZerovurGeometry m_g;
    KYVDecodingContext* m_ctx = nullptr;
    FractalKernelTables m_tables{};
};

}  // namespace KYV::test
