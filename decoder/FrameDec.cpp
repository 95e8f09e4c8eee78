#include "decoder/FrameDec.h"

#include "decoder/ColourFill.h"
#include "decoder/DebugTools.h"
#include "decoder/FrameDecZerovur.h"

namespace {

KYVDecodingContext* asContext(void* context) { return static_cast<KYVDecodingContext*>(context); }

}  // namespace

int DecodeFrameEX(void* context, const uint8_t* data, uint64_t dataSize, int frameType, uint8_t** output) {
    KYVDecodingContext* c = asContext(context);
    if (c == nullptr) return KYVDEC_MEMORY_ERROR;
    // A context left without a buffer to decode into (first caller buffer
    // missing, then swapped in) cannot decode.
    if (c->Next_framebufptr == nullptr) return KYVDEC_INVALID_USER_FRAME_BUFFERS;
    InstallDecoderFaultClassifier();

    c->exceptionAddress = nullptr;
    c->exceptionCode = 0;
    c->exceptionFlags = 0;
    c->totalBytesDecoded = 0;
    c->currentBitPosition = 0;
    c->FrameType = frameType;

    const bool fractalSection = frameType != 2 && data != nullptr;
    if (fractalSection && dataSize == 0) {
        // Not even the q-precision byte: nothing is decoded and the buffers stay as they are, so
        // the next frame is predicted from the last picture, not from the one before it.
        c->Videocodeptr = nullptr;
        c->Bit_position = 0;
        if (output != nullptr) *output = c->Current_framebufptr;
        return KYVDEC_MINOR_CONTINUABLE_ERROR;
    }
    // The passes read no further than this and fail once they pass it.
    c->codeEnd = data != nullptr ? data + dataSize : nullptr;
    int result = KYVDEC_OK;
    if (fractalSection) {
        c->Qbits = data[0];
        c->Videocodeptr = data + 1;
        c->totalBytesDecoded = 1;
    } else {
        c->Videocodeptr = nullptr;
    }
    c->Bit_position = 0;

    if (result == KYVDEC_OK) {
        result = static_cast<int>(do_cfs(c));
        if (result != KYVDEC_OK && result != KYVDEC_CRITICAL_ERROR)
            DumpDecoderInformation(c, "do_cfs() failed");
    }
    if (result == KYVDEC_OK && fractalSection) {
        result = static_cast<int>(c->alphaIsMax == 1 ? do_fractals_alpha(c) : do_fractals(c));
        if (result != KYVDEC_OK) DumpDecoderInformation(c, "do_fractals_alpha() failed");
    }

    c->codeEnd = nullptr;
    if (output != nullptr) *output = c->Next_framebufptr;
    uint8_t* const previous = c->Current_framebufptr;
    c->Current_framebufptr = c->Next_framebufptr;
    c->Next_framebufptr = previous;
    return result;
}

int DecodeFrameAlternateFrameBuffersEX(void* context, const uint8_t* data, uint64_t dataSize, int frameType,
                                       uint8_t* first, uint64_t firstSize, uint8_t* second,
                                       uint64_t secondSize, uint8_t** output) {
    KYVDecodingContext* c = asContext(context);
    if (c == nullptr) return KYVDEC_INVALID_CONTEXT;
    const uint64_t need = static_cast<uint64_t>(c->Framebufarea) + kFrameBufferExtraBytes;
    if (second == nullptr) return KYVDEC_INVALID_USER_FRAME_BUFFERS;
    if (secondSize < need) return KYVDEC_INSUFFICIENT_FRAME_BUFFER_MEMORY;
    // Every type but 1 starts from the previous frame, which is in first.
    if (frameType != 1) {
        if (first == nullptr) return KYVDEC_INVALID_USER_FRAME_BUFFERS;
        if (firstSize < need) return KYVDEC_INSUFFICIENT_FRAME_BUFFER_MEMORY;
    } else if (first != nullptr && firstSize < need) {
        return KYVDEC_INSUFFICIENT_FRAME_BUFFER_MEMORY;
    }

    if (c->frameBufferOwnerFlag == 0) {
        for (int i = 0; i < c->Numallocs && i < 6; ++i) {
            if (c->frameBufferSlots[i].ptr != nullptr) {
                GuardedTableFree(c->frameBufferSlots[i].ptr, c->frameBufferSlots[i].size);
                c->frameBufferSlots[i].ptr = nullptr;
            }
        }
        c->Numallocs = 0;
    }
    c->frameBufferOwnerFlag = 1;
    c->frameBufferSlots[0] = KYVFrameBufferSlot{first, firstSize};
    c->frameBufferSlots[1] = KYVFrameBufferSlot{second, secondSize};
    c->Current_framebufptr = first;
    c->Next_framebufptr = second;
    return DecodeFrameEX(context, data, dataSize, frameType, output);
}
