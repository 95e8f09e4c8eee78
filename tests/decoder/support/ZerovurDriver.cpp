/*
 * Drives one decoding context through whole frames. Decode resets the per-frame fields, runs the
 * passes into the next buffer and swaps, after which Picture and QTables read from the context.
 * UseKernels, Decode, Picture and QTables dereference the context, so a test must check Ok first.
 */
#include "support/ZerovurDriver.h"

#include <cstring>

#include "decoder/ColourFill.h"
#include "decoder/FrameDecZerovur.h"
#include "support/decoder_context.h"

namespace KYV::test {

ZerovurDecoder::ZerovurDecoder(const ZerovurGeometry& g, uint8_t alphaByte) : m_g(g) {
    const Init_decode_info_typeEX info = MakeInitInfo(g, alphaByte);
    void* handle = nullptr;
    if (InitDecodeEX(&info, &handle) == 0) m_ctx = static_cast<KYVDecodingContext*>(handle);
}

ZerovurDecoder::~ZerovurDecoder() { CloseDecodeEX(m_ctx); }

void ZerovurDecoder::UseKernels(KernelImpl impl) {
    FillFractalKernelTables(m_tables, impl);
    // The same flag picks the pass in Decode, so the tables and the pass are of one variant.
    m_ctx->oneToOneProcs = m_ctx->alphaIsMax ? m_tables.oneToOneAlpha : m_tables.oneToOne;
    m_ctx->zoomProcs = m_ctx->alphaIsMax ? m_tables.twoToOneAlpha : m_tables.twoToOne;
}

int ZerovurDecoder::Decode(const uint8_t* data, int frameType) {
    KYVDecodingContext* c = m_ctx;
    c->exceptionAddress = nullptr;
    c->exceptionCode = c->exceptionFlags = 0;
    c->totalBytesDecoded = c->currentBitPosition = 0;
    c->FrameType = frameType;
    const bool fractal = frameType != 2 && data != nullptr;
    c->Videocodeptr = nullptr;
    if (fractal) {
        c->Qbits = data[0];
        c->Videocodeptr = data + 1;
        c->totalBytesDecoded = 1;
    }
    c->Bit_position = 0;
    int64_t r = do_cfs(c);
    if (r == 0 && fractal) r = c->alphaIsMax ? do_fractals_alpha(c) : do_fractals(c);
    // Swapped on failure too, so Picture can show what was decoded before a fault.
    std::swap(c->Current_framebufptr, c->Next_framebufptr);
    return static_cast<int>(r);
}

std::vector<uint32_t> ZerovurDecoder::Picture() const {
    std::vector<uint32_t> out(static_cast<size_t>(m_g.width) * static_cast<size_t>(m_g.height));
    // Copies the rows as one run, which relies on there being no gap between them.
    std::memcpy(out.data(), m_ctx->Current_framebufptr, out.size() * 4);
    return out;
}

ZerovurQTables ZerovurDecoder::QTables() const {
    return ZerovurQTables{m_ctx->q_vectortbl1, m_ctx->q_vectortbl1m4, m_ctx->extraq_vect1};
}

}  // namespace KYV::test
