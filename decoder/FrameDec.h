#pragma once
// The procedural decoding interface: frame decode into the context's own or
// the caller's frame buffers, statistics, status, version and alpha. Every
// function takes the context as an untyped pointer and returns a result
// code of KYVDecoderResult (0 success).
#include <cstddef>
#include <cstdint>

#include "decoder/InitDec.h"

// Copies of the context fields that describe the last frame decode.
struct tag_KYVDecodingStatusInfo {
    uint64_t totalBytesDecoded;
    uint64_t currentBitPosition;
    uint32_t exceptionCode;
    uint32_t exceptionFlags;
    void* exceptionAddress;
    int32_t statsEnabled;
};

// Decodes one coded frame (after its two header bytes and payload
// unpacking) of dataSize bytes; data must be followed by at least 4
// readable bytes. Null data (or frame type 2) means no fractal section.
// *output receives the decoded frame, which stays intact through the next
// decode. A pass that needs more than dataSize bytes ends the frame with -7
// and reads at most the 3 bytes after them. A failed frame still swaps the
// buffers, except for empty data (non-null, dataSize 0): -7 with nothing
// decoded, *output the last frame and the buffers as they were.
int DecodeFrameEX(void* context, const uint8_t* data, uint64_t dataSize, int frameType, uint8_t** output);
// Makes first/second the context's frame buffers (from now on for good) and
// decodes into second. first may be null only for frame type 1.
int DecodeFrameAlternateFrameBuffersEX(void* context, const uint8_t* data, uint64_t dataSize, int frameType,
                                       uint8_t* first, uint64_t firstSize, uint8_t* second,
                                       uint64_t secondSize, uint8_t** output);

// Statistics: counting switch (returns the previous value), the block, reset.
int EnableStatsCollection(void* context, int value);
KYVDecodingContextStats* GetStatsBlock(void* context);
void ZeroStatsCounters(void* context);

// One getter per counter (none for one16_24_6bitq); 0 for a null context.
// clang-format off
#define KYV_STATS_COUNTERS_EXCEPT_ONE16_6(X) \
    X(do_cfs) X(cfblock1) X(cfblock2) X(do_fractals) X(cfblock4_2) X(cfblock8_2) X(cf_block16_2)         \
    X(cf_block1_3) X(cfblock2_3) X(cfblock4_3) X(cfblock8_3) X(cfblock16_3) X(do_static_cf)              \
    X(start_from_gray) X(splitblock) X(method_1) X(method_2) X(method_3) X(method_5) X(method_6)         \
    X(method_7) X(check_block) X(one_to_one16x16_15_eq5) X(one_to_one16x16_15_lt5)                       \
    X(one_to_one8x8_15_eq5) X(one_to_one8x8_15_lt5) X(one_to_one4x4_15_eq5) X(one_to_one4x4_15_lt5)      \
    X(one_to_one2x2_15_eq5) X(one_to_one2x2_15_lt5) X(one_to_one1x1_15_eq5) X(one_to_one1x1_15_lt5)      \
    X(two_to_one16x16_15_a_eq5) X(two_to_one16x16_15_a_lt5) X(two_to_one8x8_15_a_eq5)                    \
    X(two_to_one8x8_15_a_lt5) X(two_to_one4x4_15_a_eq5) X(two_to_one4x4_15_a_lt5)                        \
    X(two_to_one2x2_15_a_eq5) X(two_to_one2x2_15_a_lt5) X(two_to_one1x1_15_a_eq5)                        \
    X(two_to_one1x1_15_a_lt5) X(two_to_one16x16_15_s) X(two_to_one8x8_15_s) X(two_to_one4x4_15_s)        \
    X(two_to_one2x2_15_s) X(two_to_one1x1_15_s) X(one_to_one_16x16_24) X(one16_24_8bitq)                 \
    X(one16_24_7bitq) X(one8_24_8bitq) X(one8_24_7bitq) X(one8_24_6bitq) X(one4_24_8bitq)                \
    X(one4_24_7bitq) X(one4_24_6bitq) X(one2_24_8bitq) X(one2_24_7bitq) X(one2_24_6bitq)                 \
    X(one1_24_8bitq) X(one1_24_7bitq) X(one1_24_6bitq) X(two16_24a_8bitq) X(two16_24a_7bitq)             \
    X(two16_24a_6bitq) X(two8_24a_8bitq) X(two8_24a_7bitq) X(two8_24a_6bitq) X(two4_24a_8bitq)           \
    X(two4_24a_7bitq) X(two4_24a_6bitq) X(two16_16a_lt5_eq5) X(two8_16a_lt5_eq5) X(two4_16a_lt5_eq5)     \
    X(two2_16a_lt5_eq5) X(two1_16a_lt5_eq5) X(xhandler_do_cfs) X(xhandler_do_fractals)                   \
    X(xhandler_do_one24_16) X(xhandler_do_one24_8) X(xhandler_do_one24_4) X(xhandler_do_one24_2)         \
    X(xhandler_do_one24_1) X(xhandler_do_two24a_16) X(xhandler_do_two24a_8) X(xhandler_do_two24a_4)      \
    X(xhandler_do_two24a_2) X(xhandler_do_two24a_1) X(B16_YesCollision) X(B16_NoCollision)               \
    X(B8_YesCollision) X(B8_NoCollision) X(SameSourceDest) X(B16_SplitBlock0) X(B16_SplitBlock1)         \
    X(B16_SplitBlock2) X(B16_SplitBlock3) X(B8_SplitBlock0) X(B8_SplitBlock1) X(B8_SplitBlock2)          \
    X(B8_SplitBlock3) X(B4_SplitBlock0) X(B4_SplitBlock1) X(B4_SplitBlock2) X(B4_SplitBlock3)            \
    X(B2_SplitBlock0) X(B2_SplitBlock1) X(B2_SplitBlock2) X(B2_SplitBlock3)
// clang-format on

#define KYV_DECLARE_STATS_GETTER(name) uint32_t Get_##name(void* context);
KYV_STATS_COUNTERS_EXCEPT_ONE16_6(KYV_DECLARE_STATS_GETTER)
#undef KYV_DECLARE_STATS_GETTER

// Queries and settings.
int DecoderMajorVersion();
int DecoderMinorVersion();
// Writes the version text into buffer (size characters, terminator
// included); returns the buffer.
char* DecoderVersionFullString(char* buffer, size_t size);
const char* GetDecoderTitle();
void GetDecoderStatus(void* context, tag_KYVDecodingStatusInfo* status);
int DrawingSurfaceBitsPerPixel();
// Size a caller's frame buffer needs (the frame plus 68 bytes); 0 without a context.
uint64_t GetFrameBufferInformation(void* context, uint64_t* size, uint64_t* extra);
// Sets the alpha byte of later frames; the plain or alpha kernels chosen at
// initialisation stay.
int SetAlphaValue(void* context, uint8_t alpha, uint8_t* previousAlpha);
// Writes height x (width / 2) 64-bit words of value twice; returns the count.
uint64_t fillFrameBufferWithMidGray(uint8_t* buffer, int width, int height, uint32_t value);

// Older entry points: they only answer with -3.
int InitDecode(const Init_decode_info_type* info);
int DecodeFrame(const uint8_t* data, int frameType, uint8_t** output);
int DecodeFrame(void* context, const uint8_t* data, int frameType, uint8_t** output);
void CloseDecode();

// Bytes every frame buffer holds beyond the frame.
constexpr uint64_t kFrameBufferExtraBytes = 68;
