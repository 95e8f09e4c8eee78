/*
 * Wraps the context-based decoder functions in a class that owns the decoding context and the
 * unpacker for frame payloads. Init sets up both and has to come before decoding. A packed frame
 * has a two-byte header; its payload is unpacked, passed to the decoder, and the unpacker is
 * cleaned up before a decoding error is raised. The Decode overloads send their result to
 * ThrowException, while DecodeReturningCode hands it back. Overloads with a frameType parameter
 * take data that is already unpacked.
 */
#include "decoder/BinaryDecoder.h"

#include <new>

#include "decoder/DebugTools.h"

namespace KYV {
namespace {

constexpr double kDeflateAdvantage = 2.0;
// The alpha byte of a context made from the older record, which has none:
// opaque, as the player asks for.
constexpr uint8_t kOldRecordAlpha = 255;
// Smallest encoded frame: the display flag and the type byte.
constexpr uint64_t kFrameHeaderBytes = 2;
constexpr int kRepeatedFrame = 2;

// A template, so that the older and the newer record pass the same checks. Null is tested before
// any field is read.
template <typename Record>
bool validRecord(const Record* info) {
    return info != nullptr && (info->bgrFlag == 0 || info->bgrFlag == 1) && info->height > 0 &&
           info->width > 0 && info->maxBlockWidth > 0;
}

// The header's four bits give types 0 to 15, of which 0 and 6 to 15 count as stored. An empty
// payload of types 1 to 5 still goes to the unpacker.
bool passesThrough(int compressionType) { return compressionType == 0 || compressionType >= 6; }

}  // namespace

BinaryDecoder::BinaryDecoder() : context_(nullptr), compressedFrame_(nullptr) {}

// The text argument is not used.
BinaryDecoder::BinaryDecoder(const char*) : BinaryDecoder() {}

BinaryDecoder::~BinaryDecoder() {
    CloseDecodeEX(context_);
    delete compressedFrame_;
}

// The previous unpacker is deleted first, so its buffers must no longer be in use. If the
// allocation fails the pointer stays null, and unpacking a payload then gives KYVDEC_MEMORY_ERROR.
int BinaryDecoder::replaceCompressedFrame(uint64_t payloadSize) {
    delete compressedFrame_;
    compressedFrame_ = new (std::nothrow) Compression::CompressedFrame();
    if (compressedFrame_ == nullptr) return KYVDEC_MEMORY_ERROR;
    compressedFrame_->Init(payloadSize, kDeflateAdvantage);
    return KYVDEC_OK;
}

int BinaryDecoder::Init(Init_decode_info_typeEX* info) {
    int code = KYVDEC_INVALID_CONTEXT;
    if (validRecord(info)) {
        // This changes the caller's own record.
        if (info->zoomFactor < 1) info->zoomFactor = 1;
        code = InitDecodeEX(info, &context_);
        // Three bytes for each pixel: 640 x 480 gives 921600. Both factors are widened first, so
        // the product is not computed in int.
        const uint64_t size = static_cast<uint64_t>(info->width) * static_cast<uint64_t>(info->height) * 3;
        const int replaced = replaceCompressedFrame(size);
        // An error from the decoder takes precedence over a failed allocation.
        if (code == KYVDEC_OK) code = replaced;
    }
    ThrowException(static_cast<short>(code));
    return code;
}

int BinaryDecoder::Init(Init_decode_info_type* info) {
    if (!validRecord(info)) ThrowException(KYVDEC_INVALID_CONTEXT);
    // An existing context is kept: a second call with the older record succeeds without applying
    // its values. The overload for the newer record has no such check.
    if (context_ != nullptr) return KYVDEC_OK;
    Init_decode_info_typeEX ex{};
    ex.width = info->width;
    ex.height = info->height;
    ex.bitsPerPixel = info->bitsPerPixel;
    ex.maxBlockWidth = info->maxBlockWidth;
    ex.minBlockWidth = info->minBlockWidth;
    ex.subsampleFlag = info->subsampleFlag;
    // Corrected in the new record only; the caller's older record stays as it was.
    ex.zoomFactor = info->zoomFactor < 1 ? 1 : info->zoomFactor;
    ex.bgrFlag = info->bgrFlag;
    ex.alphaValue = kOldRecordAlpha;
    Init(&ex);
    const int replaced =
        replaceCompressedFrame(static_cast<uint64_t>(info->width) * static_cast<uint64_t>(info->height) * 3);
    ThrowException(static_cast<short>(replaced));
    return KYVDEC_OK;
}

int BinaryDecoder::Decode(const uint8_t* data, uint64_t dataSize, int frameType, uint8_t** output) {
    const int code = DecodeFrameEX(context_, data, dataSize, frameType, output);
    ThrowException(static_cast<short>(code));
    return code;
}

int BinaryDecoder::Decode(const uint8_t* data, uint64_t dataSize, int frameType, uint8_t* first,
                          uint64_t firstSize, uint8_t* second, uint64_t secondSize) {
    // The decoder's output pointer is not passed on; this overload gives the caller only the code.
    uint8_t* output = nullptr;
    const int code = DecodeFrameAlternateFrameBuffersEX(context_, data, dataSize, frameType, first, firstSize,
                                                        second, secondSize, &output);
    ThrowException(static_cast<short>(code));
    return code;
}

void BinaryDecoder::unpack(const uint8_t* frame, uint64_t frameSize, const uint8_t** data,
                           uint64_t* dataSize) {
    ThrowException(static_cast<short>(unpackReturningCode(frame, frameSize, data, dataSize)));
}

int BinaryDecoder::unpackReturningCode(const uint8_t* frame, uint64_t frameSize, const uint8_t** data,
                                       uint64_t* dataSize) {
    *data = nullptr;
    *dataSize = 0;
    // Both header readers look at frame[1] without a check of their own, so a shorter frame has to
    // be refused before they are called.
    if (frame == nullptr || frameSize < kFrameHeaderBytes) return KYVDEC_MINOR_CONTINUABLE_ERROR;
    const int compression = GetCompressionType(frame);
    const uint64_t payloadSize = frameSize - kFrameHeaderBytes;
    // A repeated frame reads no coded data, so its payload, whatever it
    // holds, is not unpacked (nor refused).
    if (GetFrameType(frame) == kRepeatedFrame) return KYVDEC_OK;
    // An empty stored payload is a frame without a fractal section.
    if (payloadSize == 0 && passesThrough(compression)) return KYVDEC_OK;
    if (compressedFrame_ == nullptr) return KYVDEC_MEMORY_ERROR;  // never initialised
    uint8_t* out = nullptr;
    const int r = compressedFrame_->Decompress(frame + kFrameHeaderBytes, payloadSize,
                                               static_cast<uint8_t>(compression), &out, dataSize);
    if (r != Compression::kUnpackOk) {
        // Callers return or throw at once when unpacking fails, so the cleanup has to happen here.
        compressedFrame_->CleanUp();
        // Only a lack of memory keeps its own code; other unpacking failures are reported as minor
        // and continuable.
        return r == Compression::kUnpackNoMemory ? KYVDEC_MEMORY_ERROR : KYVDEC_MINOR_CONTINUABLE_ERROR;
    }
    *data = out;
    return KYVDEC_OK;
}

int BinaryDecoder::DecodeReturningCode(const uint8_t* frame, uint64_t frameSize, uint8_t** output) {
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    *output = nullptr;
    const int unpacked = unpackReturningCode(frame, frameSize, &data, &dataSize);
    if (unpacked != KYVDEC_OK) return unpacked;
    // For a repeated frame, or an empty stored one, data is null and dataSize 0 here.
    const int code = DecodeFrameEX(context_, data, dataSize, GetFrameType(frame), output);
    // Comes after decoding because data points to the unpacker's output.
    if (compressedFrame_ != nullptr) compressedFrame_->CleanUp();
    return code;
}

int BinaryDecoder::Decode(const uint8_t* frame, uint64_t frameSize, uint8_t** output) {
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    unpack(frame, frameSize, &data, &dataSize);
    const int code = DecodeFrameEX(context_, data, dataSize, GetFrameType(frame), output);
    // Must precede ThrowException, or an error would leave the unpacked data behind until a later
    // cleanup.
    if (compressedFrame_ != nullptr) compressedFrame_->CleanUp();
    ThrowException(static_cast<short>(code));
    return code;
}

int BinaryDecoder::Decode(const uint8_t* frame, uint64_t frameSize, uint8_t* first, uint64_t firstSize,
                          uint8_t* second, uint64_t secondSize) {
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    unpack(frame, frameSize, &data, &dataSize);
    uint8_t* output = nullptr;
    const int code = DecodeFrameAlternateFrameBuffersEX(context_, data, dataSize, GetFrameType(frame), first,
                                                        firstSize, second, secondSize, &output);
    if (compressedFrame_ != nullptr) compressedFrame_->CleanUp();
    ThrowException(static_cast<short>(code));
    return code;
}

// The context's buffer pointer is given out only while frameBufferOwnerFlag is 0; otherwise, and
// without a context, the result is null.
const uint8_t* BinaryDecoder::LastPicture() const {
    const auto* c = static_cast<const KYVDecodingContext*>(context_);
    return c != nullptr && c->frameBufferOwnerFlag == 0 ? c->Current_framebufptr : nullptr;
}

const uint8_t* BinaryDecoder::NextPictureBuffer() const {
    const auto* c = static_cast<const KYVDecodingContext*>(context_);
    return c != nullptr && c->frameBufferOwnerFlag == 0 ? c->Next_framebufptr : nullptr;
}

KYVDecodingContextStats* BinaryDecoder::GetStatsBlock() const { return ::GetStatsBlock(context_); }

// Clears the counters before returning the block, so earlier figures are lost.
KYVDecodingContextStats* BinaryDecoder::InitStats() {
    if (context_ == nullptr) return nullptr;
    ZeroStatsCounters(context_);
    return ::GetStatsBlock(context_);
}

// False means either that there is no context or that EnableStatsCollection returned 0, also when
// switching off.
bool BinaryDecoder::EnableStats(bool on) {
    if (context_ == nullptr) return false;
    return EnableStatsCollection(context_, on ? 1 : 0) != 0;
}

const char* BinaryDecoder::GetErrorDescription(int code) { return GetDecoderErrorDescription(code); }

void* BinaryDecoder::GetContext() { return context_; }

// Without a context the result is 0, and size and extra keep the caller's values.
uint64_t BinaryDecoder::GetFrameBufferInfo(uint64_t& size, uint64_t& extra) {
    if (context_ == nullptr) return 0;
    return GetFrameBufferInformation(context_, &size, &extra);
}

// Returns the caller's own pointer; null means there was no context and info was left untouched.
tag_KYVDecodingStatusInfo* BinaryDecoder::GetStatusInfo(tag_KYVDecodingStatusInfo* info) {
    if (context_ == nullptr) return nullptr;
    GetDecoderStatus(context_, info);
    return info;
}

// Changes the context: alpha is handed to SetAlphaValue together with previousAlpha.
int BinaryDecoder::GetAlpha(uint8_t alpha, uint8_t* previousAlpha) {
    if (context_ == nullptr) return KYVDEC_INVALID_CONTEXT;
    return SetAlphaValue(context_, alpha, previousAlpha);
}

char* BinaryDecoder::GetVersion(char* buffer, size_t size) {
    // The smallest size accepted is 81; a refused buffer is left unchanged.
    if (buffer == nullptr || size <= 80) return nullptr;
    return DecoderVersionFullString(buffer, size);
}

int BinaryDecoder::OutputBBP() { return DrawingSurfaceBitsPerPixel(); }

// The second byte holds both types: 0x25 means frame type 5 and, in the upper half, compression
// type 2.
int BinaryDecoder::GetFrameType(const uint8_t* frame) const { return frame[1] & 0x0F; }

int BinaryDecoder::GetCompressionType(const uint8_t* frame) const { return frame[1] >> 4; }

// The object keeps ownership, and an Init that replaces the unpacker makes this pointer invalid.
Compression::CompressedFrame* BinaryDecoder::GetCompressedFramePtr() const { return compressedFrame_; }

}  // namespace KYV
