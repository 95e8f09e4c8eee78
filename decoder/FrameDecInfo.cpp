/*
 * Answers queries about the decoder and a context's last decode, changes the alpha value and fills
 * a buffer with one pixel value. Functions that use a context cast the untyped pointer through
 * asContext and check it for null before reading it. The old entry points at the end touch no
 * state.
 */
#include <cstdio>
#include <cstring>

#include "decoder/FrameDec.h"

namespace {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 7;
// The maker's short tag in front of the version text.
constexpr const char* kMakerTag = "KYV";

KYVDecodingContext* asContext(void* context) { return static_cast<KYVDecodingContext*>(context); }

}  // namespace

int DecoderMajorVersion() { return kMajorVersion; }
int DecoderMinorVersion() { return kMinorVersion; }

char* DecoderVersionFullString(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    // The minor version is padded with spaces to three characters, so 1 and 7 print as "1.  7".
    // Text that does not fit is cut off, still with its terminator.
    std::snprintf(buffer, size, "%s VELOMA Decoder Version %u.%3u (Zoom 4X)", kMakerTag,
                  static_cast<unsigned>(kMajorVersion), static_cast<unsigned>(kMinorVersion));
    return buffer;
}

const char* GetDecoderTitle() { return "VELOMA Doravel"; }

// With either pointer null, status is left untouched. DecodeFrameEX resets these exception fields
// and counts when it starts a frame, so read them before the next decode.
void GetDecoderStatus(void* context, tag_KYVDecodingStatusInfo* status) {
    const KYVDecodingContext* c = asContext(context);
    if (c == nullptr || status == nullptr) return;
    status->totalBytesDecoded = c->totalBytesDecoded;
    status->currentBitPosition = c->currentBitPosition;
    status->exceptionCode = c->exceptionCode;
    status->exceptionFlags = c->exceptionFlags;
    status->exceptionAddress = c->exceptionAddress;
    status->statsEnabled = c->statsEnabled;
}

int DrawingSurfaceBitsPerPixel() { return 32; }

uint64_t GetFrameBufferInformation(void* context, uint64_t* size, uint64_t* extra) {
    const KYVDecodingContext* c = asContext(context);
    const uint64_t e = c != nullptr ? kFrameBufferExtraBytes : 0;
    // The size already includes the extra bytes, so callers must not add them again; it is the
    // same minimum that DecodeFrameAlternateFrameBuffersEX demands. A 640 x 480 frame of 1228800
    // bytes needs 1228868.
    const uint64_t s = c != nullptr ? static_cast<uint64_t>(c->Framebufarea) + kFrameBufferExtraBytes : 0;
    if (size != nullptr) *size = s;
    if (extra != nullptr) *extra = e;
    return s;
}

int SetAlphaValue(void* context, uint8_t alpha, uint8_t* previousAlpha) {
    KYVDecodingContext* c = asContext(context);
    if (c == nullptr) return KYVDEC_INVALID_CONTEXT;
    if (previousAlpha != nullptr) *previousAlpha = static_cast<uint8_t>(c->alpha >> 24);
    // Alpha sits in the top byte with the other 24 bits zero. Widening to unsigned first keeps
    // values from 0x80 up out of the sign bit of an int.
    c->alpha = static_cast<uint32_t>(alpha) << 24;
    return KYVDEC_OK;
}

uint64_t fillFrameBufferWithMidGray(uint8_t* buffer, int width, int height, uint32_t value) {
    if (buffer == nullptr || width <= 0 || height <= 0) return 0;
    // Each word covers two 32-bit pixels and width / 2 rounds down, so width 5 and height 2 give 4
    // words. The buffer must hold 8 bytes per word, written without gaps between rows.
    const uint64_t count = static_cast<uint64_t>(height) * static_cast<uint64_t>(width / 2);
    const uint64_t word = (static_cast<uint64_t>(value) << 32) | value;
    for (uint64_t i = 0; i < count; ++i) std::memcpy(buffer + 8 * i, &word, 8);
    return count;
}

// The stubs ignore their arguments, and DecodeFrame leaves *output unwritten.
int InitDecode(const Init_decode_info_type*) { return KYVDEC_STUB_CALL; }
int DecodeFrame(const uint8_t*, int, uint8_t**) { return KYVDEC_STUB_CALL; }
int DecodeFrame(void*, const uint8_t*, int, uint8_t**) { return KYVDEC_STUB_CALL; }
void CloseDecode() {}
