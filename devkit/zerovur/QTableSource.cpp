/*
 * Initialises a real decoder for the geometry and hands its context's three q vector tables to the
 * reference model and the pattern coder.
 */
#include "devkit/zerovur/QTableSource.h"

#include "decoder/BinaryDecoder.h"

namespace KYV::devkit {

QTableSource::QTableSource(const ZerovurGeometry& g) : m_decoder(std::make_unique<BinaryDecoder>()) {
    Init_decode_info_typeEX info{};
    info.width = g.width;
    info.height = g.height;
    info.bitsPerPixel = 32;
    info.maxBlockWidth = g.blockWidth;
    info.minBlockWidth = g.zoom;
    info.zoomFactor = g.zoom;
    info.bgrFlag = 1;
    info.alphaValue = 255;
    m_decoder->Init(&info);
    const auto* ctx = static_cast<const KYVDecodingContext*>(m_decoder->GetContext());
    m_tables = ZerovurQTables{ctx->q_vectortbl1, ctx->q_vectortbl1m4, ctx->extraq_vect1};
}

// Defined here because destroying the unique_ptr needs the complete BinaryDecoder, which the
// header only declares.
QTableSource::~QTableSource() = default;

}  // namespace KYV::devkit
