#pragma once
// The decoder object: one decoding context and one frame-compression object,
// with every failure code of the procedural decoder thrown as its own
// KYV::decoder_exception subclass. One object is used by one thread.
#include <cstddef>
#include <cstdint>

#include "decoder/CompressedFrame.h"
#include "decoder/DecoderExceptions.h"
#include "decoder/FrameDec.h"
#include "decoder/InitDec.h"

namespace KYV {

class BinaryDecoder {
public:
    BinaryDecoder();
    explicit BinaryDecoder(const char* name);  // the name is not used
    virtual ~BinaryDecoder();
    BinaryDecoder(const BinaryDecoder&) = delete;
    BinaryDecoder& operator=(const BinaryDecoder&) = delete;

    // Creates or re-initialises the context. The record is refused (-4)
    // when null, with a channel-order flag other than 0 or 1, or without a
    // positive width, height and largest block width; a zoom factor below 1
    // is raised to 1 in the caller's record. Throws on any failure.
    virtual int Init(Init_decode_info_type* info);
    virtual int Init(Init_decode_info_typeEX* info);
    // Coded data (after header and unpacking) of dataSize bytes.
    virtual int Decode(const uint8_t* data, uint64_t dataSize, int frameType, uint8_t** output);
    virtual int Decode(const uint8_t* data, uint64_t dataSize, int frameType, uint8_t* first,
                       uint64_t firstSize, uint8_t* second, uint64_t secondSize);
    // A whole encoded frame of frameSize bytes: display flag, frame type and
    // compression type, payload. *output receives the decoded frame, valid
    // until the next decode but one. A payload that cannot be unpacked
    // throws without decoding (-1 when memory ran out, else -7).
    virtual int Decode(const uint8_t* frame, uint64_t frameSize, uint8_t** output);
    virtual int Decode(const uint8_t* frame, uint64_t frameSize, uint8_t* first, uint64_t firstSize,
                       uint8_t* second, uint64_t secondSize);
    // The same decode of a whole encoded frame, its failure told by its code alone (KYVDEC_OK when
    // the frame decoded): for a caller that only asks whether a frame decodes, to which a thrown
    // exception, logged and traced, would cost far more than the decode itself.
    int DecodeReturningCode(const uint8_t* frame, uint64_t frameSize, uint8_t** output);
    // The decoder's own two frame buffers, which decodes write in turn: the picture decoded last
    // (the next decode predicts from it and leaves it as it is) and the buffer the next decode
    // writes into (it holds the picture decoded before the last). Null without a context, or for
    // buffers the caller gave (DecodeFrameAlternateFrameBuffersEX).
    const uint8_t* LastPicture() const;
    const uint8_t* NextPictureBuffer() const;
    virtual KYVDecodingContextStats* GetStatsBlock() const;
    virtual KYVDecodingContextStats* InitStats();
    virtual bool EnableStats(bool on);
    virtual const char* GetErrorDescription(int code);
    virtual void* GetContext();
    virtual uint64_t GetFrameBufferInfo(uint64_t& size, uint64_t& extra);
    virtual tag_KYVDecodingStatusInfo* GetStatusInfo(tag_KYVDecodingStatusInfo* info);
    // Sets the alpha byte and reports the previous one.
    virtual int GetAlpha(uint8_t alpha, uint8_t* previousAlpha);

    // The version text into buffer; null when buffer is null or size <= 80.
    static char* GetVersion(char* buffer, size_t size);
    int OutputBBP();
    // Throws the exception class of a code from -1 to -13; returns otherwise.
    void ThrowException(short code) const;
    int GetFrameType(const uint8_t* frame) const;
    int GetCompressionType(const uint8_t* frame) const;
    Compression::CompressedFrame* GetCompressedFramePtr() const;

private:
    // Unpacks the payload of an encoded frame into coded data; throws when
    // it cannot.
    void unpack(const uint8_t* frame, uint64_t frameSize, const uint8_t** data, uint64_t* dataSize);
    // The same, the failure returned as its code (KYVDEC_OK when unpacked).
    int unpackReturningCode(const uint8_t* frame, uint64_t frameSize, const uint8_t** data, uint64_t* dataSize);
    int replaceCompressedFrame(uint64_t payloadSize);

    void* context_;
    Compression::CompressedFrame* compressedFrame_;
};

}  // namespace KYV
