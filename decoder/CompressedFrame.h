#pragma once
// The payload of an encoded frame: stored, a single-block LZ4 frame or a
// "DEF0" deflate container. Unpacks payloads for the decoder object and
// packs them on the encoding side.
#include <cstdint>

#include "decoder/CompressedFrameArena.h"

namespace Compression {

// Results of Decompress.
constexpr int kUnpackOk = 0;
constexpr int kUnpackNoMemory = -1;
constexpr int kUnpackDamaged = -2;      // truncated or corrupt payload
constexpr int kUnpackUnsupported = -3;  // compression types 3 and 5

// Largest unpacked payload accepted from a deflate container; an LZ4
// payload is bounded by its block size code (4 MiB at most).
constexpr uint64_t kMaxInflatedSize = 64ull << 20;
// Largest coded frame an LZ4 payload can carry: the unpacker reads one block.
constexpr uint64_t kMaxLz4PayloadData = 4ull << 20;
// Zero bytes behind every coded frame this object hands out.
constexpr uint64_t kUnpackPadding = 8;

class CompressedFrame {
public:
    CompressedFrame();
    CompressedFrame(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType);
    virtual ~CompressedFrame();
    CompressedFrame(const CompressedFrame&) = delete;
    CompressedFrame& operator=(const CompressedFrame&) = delete;

    virtual void Init(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType,
                      double deflateAdvantage);
    // Also makes twice payloadSize (the size of the frame the payloads
    // describe) the bound of what a deflate container may unpack to.
    virtual void Init(uint64_t payloadSize, double deflateAdvantage);
    // Releases an output this object allocated; in-place results stay.
    virtual void CleanUp();
    // kind 0: fast LZ4 (type 2), 1: the smaller of high-ratio LZ4 and deflate
    // (type 2 or 4), 2: fast LZ4 (type 1). Returns 0 or -1 (null or empty
    // data, bad kind, data too large for one LZ4 block, allocation or packing
    // failure). The packed bytes belong to this object.
    virtual int Compress(int kind, const uint8_t* data, uint8_t** output, uint64_t dataSize,
                         uint64_t* outputSize);
    // Unpacks the stored payload; *output and *outputSize give the coded
    // frame and its true length, valid until the next Decompress, Init or
    // destruction. Every coded frame handed out (stored ones included) is a
    // copy followed by kUnpackPadding zero bytes and an inaccessible page.
    // A deflate container unpacks to what its stream produces, whatever its
    // size field says, up to kMaxInflatedSize and the bound set by Init.
    // Returns a kUnpack result; on failure *output is null.
    virtual int Decompress(uint8_t** output, uint64_t* outputSize);
    virtual int Decompress(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType,
                           uint8_t** output, uint64_t* outputSize);

    // Whether deflate wins over LZ4: it must save at least deflateAdvantage
    // percentage points of dataSize.
    static bool PreferDeflate(uint64_t lz4Size, uint64_t deflateSize, uint64_t dataSize,
                              double deflateAdvantage);

    const uint8_t* payload() const { return payload_; }
    const uint8_t* output() const { return output_; }
    uint64_t payloadSize() const { return payloadSize_; }
    uint64_t outputSize() const { return outputSize_; }
    uint8_t compressionType() const { return compressionType_; }
    double deflateAdvantage() const { return deflateAdvantage_; }
    bool ownsOutput() const { return ownsOutput_; }

private:
    int unpackLz4();
    int unpackDeflate();
    int packLz4(int kind, const uint8_t* data, uint64_t dataSize);
    int packBest(const uint8_t* data, uint64_t dataSize);
    int place(const uint8_t* src, uint64_t size);
    uint64_t inflateRoom() const;

    const uint8_t* payload_;  // not owned
    uint8_t* output_;         // packed or unpacked result
    uint64_t payloadSize_;
    uint64_t outputSize_;
    uint8_t compressionType_;
    double deflateAdvantage_;
    bool ownsOutput_;       // packed output from malloc
    uint64_t unpackLimit_;  // bound of an inflated payload (0: kMaxInflatedSize only)
    PayloadArena arena_;    // unpacked output
};

}  // namespace Compression
