#include "media/IndependentFrameProbe.h"

#include <new>

#include "common/kyv_reader_budget.h"
#include "decoder/BinaryDecoder.h"
#include "decoder/DebugTools.h"
#include "media/CodedFrame.h"
#include "media/KYVDecoderEx.h"

namespace KYV {

namespace {

// Pictures of more pixels than an 8K frame are not probed: the decoder's buffers for one would pass
// what a reader may hold; such a sequence has its first frame alone for a key frame.
constexpr unsigned long long kMostProbedPixels = 8192ull * 4352ull;

}  // namespace

IndependentFrameProbe::IndependentFrameProbe(const VELOMAVideoMediaStream& stream) : m_stream(stream) {}

IndependentFrameProbe::~IndependentFrameProbe() = default;

bool IndependentFrameProbe::DecodesAlone(const unsigned char* bytes, size_t size) {
    if (!coded_frame::IsKeyFrame(bytes, size) || m_unusable) return false;
    try {
        if (!m_decoder) {
            if (static_cast<unsigned long long>(m_stream.GetPixelWidth()) * m_stream.GetPixelHeight() >
                kMostProbedPixels) {
                m_unusable = true;
                return false;
            }
            // A picture of the stream's: its memory, charged as the decoder makes it, is allowed for.
            AllowReaderWorkForPicture();
            Init_decode_info_typeEX info;
            unsigned long long frameBytes = 0;
            KYVDecoderEx::BuildInitDecodeInfo(m_stream, 1, info, frameBytes);
            auto decoder = std::make_unique<BinaryDecoder>();
            decoder->Init(&info);
            ForgoPostMortems(static_cast<KYVDecodingContext*>(decoder->GetContext()));
            m_decoder = std::move(decoder);
        }
    } catch (const exception&) {
        m_unusable = true;
        return false;
    } catch (const std::bad_alloc&) {
        m_unusable = true;
        return false;
    }
    // The decoder is kept from one probe to the next: a key frame starts from grey, and a frame's
    // colour-fill code is built whole from its own header, so nothing a frame probed before left is
    // read by this one.
    try {
        // A frame that does not decode alone is the common answer: its failure is a code, not an
        // exception, whose logging and tracing cost far more than the decode (its post-mortem is
        // forgone as well).
        uint8_t* pixels = nullptr;
        return m_decoder->DecodeReturningCode(bytes, size, &pixels) == KYVDEC_OK && pixels != nullptr;
    } catch (const exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace KYV
