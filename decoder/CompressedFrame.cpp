/*
 * Turns the payload of an encoded frame into coded data, by the compression type: an LZ4 block, a
 * deflate stream, or bytes taken as they are. A payload is first recorded by pointer, not copied,
 * so it must stay alive until Decompress has run. Decompress drops the previous result, picks the
 * unpacker and reports a code. The unpackers put their bytes in the shared arena and set the
 * output pointer and size only once they have succeeded.
 */
#include "decoder/CompressedFrame.h"

#include <algorithm>
#include <cstdlib>

#include "decoder/Lz4FastDecompress.h"
#include "decoder/Lz4Mt.h"
#include "decoder/minizInterface.h"

namespace Compression {
namespace {

constexpr double kDefaultAdvantage = 2.0;
// The top bit of an LZ4 block's size word marks a block stored uncompressed, and the other 31 bits
// are its length: 0x80000010 means 16 stored bytes.
constexpr uint32_t kStoredBlockFlag = 0x80000000u;
// A deflate stream cannot expand by more than about 1032 to 1.
constexpr uint64_t kDeflateMaxExpansion = 1032;

// Built byte by byte, so the address needs no alignment; the casts keep a top byte of 0x80 or more
// from being shifted into the sign bit of an int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

CompressedFrame::CompressedFrame()
    : payload_(nullptr),
      output_(nullptr),
      payloadSize_(0),
      outputSize_(0),
      compressionType_(0),
      deflateAdvantage_(kDefaultAdvantage),
      ownsOutput_(false),
      unpackLimit_(0) {}

CompressedFrame::CompressedFrame(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType)
    : CompressedFrame() {
    payload_ = payload;
    payloadSize_ = payloadSize;
    compressionType_ = compressionType;
}

CompressedFrame::~CompressedFrame() { CleanUp(); }

void CompressedFrame::Init(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType,
                           double deflateAdvantage) {
    CleanUp();
    payload_ = payload;
    payloadSize_ = payloadSize;
    compressionType_ = compressionType;
    deflateAdvantage_ = deflateAdvantage;
}

void CompressedFrame::Init(uint64_t payloadSize, double deflateAdvantage) {
    Init(nullptr, payloadSize, 0, deflateAdvantage);
    // Set after the other Init, which leaves the bound alone. A size of 1000 bounds inflating to
    // 2000 bytes; 0 means no bound of its own, used where doubling would wrap.
    unpackLimit_ = payloadSize > UINT64_MAX / 2 ? 0 : 2 * payloadSize;
}

// Results placed in the arena leave ownsOutput_ false, so an arena pointer never reaches free. The
// payload fields survive, which lets Decompress call this before it reads them.
void CompressedFrame::CleanUp() {
    if (output_ && ownsOutput_) std::free(output_);
    output_ = nullptr;
    outputSize_ = 0;
    ownsOutput_ = false;
}

int CompressedFrame::place(const uint8_t* src, uint64_t size) {
    if (!arena_.reserve(size)) return kUnpackNoMemory;
    output_ = arena_.placeAtEnd(src, size);
    outputSize_ = size;
    return kUnpackOk;
}

// The deflate bound set by an earlier Init stays in force for this payload.
int CompressedFrame::Decompress(const uint8_t* payload, uint64_t payloadSize, uint8_t compressionType,
                                uint8_t** output, uint64_t* outputSize) {
    CleanUp();
    payload_ = payload;
    payloadSize_ = payloadSize;
    compressionType_ = compressionType;
    return Decompress(output, outputSize);
}

// Both results are written on failure too, as null and 0. With the default types a null payload
// counts as success with an empty result.
int CompressedFrame::Decompress(uint8_t** output, uint64_t* outputSize) {
    CleanUp();
    int r = kUnpackOk;
    switch (compressionType_) {
        case 1:
        case 2:
            r = unpackLz4();
            break;
        case 4:
            r = unpackDeflate();
            break;
        case 3:
        case 5:
            r = kUnpackUnsupported;
            break;
        default:  // 0 and 6 to 15: the payload is the coded frame
            if (payload_)
                r = payloadSize_ > kMaxInflatedSize ? kUnpackDamaged : place(payload_, payloadSize_);
            break;
    }
    if (r != kUnpackOk) CleanUp();
    if (output) *output = output_;
    if (outputSize) *outputSize = outputSize_;
    return r;
}

// Only the first block is unpacked. The length check comes first because the size word is read
// from bytes 7 to 10.
int CompressedFrame::unpackLz4() {
    if (!payload_ || payloadSize_ < kLz4FirstBlockOffset) return kUnpackDamaged;
    const uint64_t room = payloadSize_ - kLz4FirstBlockOffset;
    const uint32_t word = le32(payload_ + 7);
    const uint64_t blockSize = word & ~kStoredBlockFlag;
    if (blockSize > room) return kUnpackDamaged;  // the block runs past the sample
    if (word & kStoredBlockFlag) return place(payload_ + kLz4FirstBlockOffset, blockSize);
    // The header's block size code bounds the block's content.
    uint64_t capacity = lz4mtBlockMaximumSize((payload_[5] >> 4) & 7);
    if (capacity == 0) capacity = kMaxLz4PayloadData;
    // A walk over the sequences gives the unpacked size, so the block unpacks straight into place.
    const uint8_t* const block = payload_ + kLz4FirstBlockOffset;
    const int64_t size = Lz4BlockContentSize(block, blockSize);
    if (size < 0 || static_cast<uint64_t>(size) > capacity) return kUnpackDamaged;
    uint8_t* at = arena_.reserveAtEnd(static_cast<uint64_t>(size));
    if (!at) return kUnpackNoMemory;
    // The decode must yield exactly the size found by the walk; output_ is set only afterwards, so
    // a half-written block is never handed out.
    if (Lz4DecodeBlock(block, blockSize, at, static_cast<uint64_t>(size)) != size) return kUnpackDamaged;
    output_ = at;
    outputSize_ = static_cast<uint64_t>(size);
    return kUnpackOk;
}

// The caller must have checked that the payload holds the container header, or the subtraction
// would wrap. A 100-byte stream gets 100 * 1032 + 64 = 103264 bytes, cut to 2000 if that is the
// frame's bound.
uint64_t CompressedFrame::inflateRoom() const {
    // The size field is only the packer's record: the stream itself decides, within what a deflate
    // stream of this size can produce, the overall cap and the frame's own bound.
    const uint64_t streamSize = payloadSize_ - kDeflateContainerHeaderSize;
    // Comparing by division keeps the multiplication from overflowing.
    uint64_t room = streamSize > kMaxInflatedSize / kDeflateMaxExpansion
                        ? kMaxInflatedSize
                        : streamSize * kDeflateMaxExpansion + 64;
    room = std::min(room, kMaxInflatedSize);
    if (unpackLimit_ != 0) room = std::min(room, unpackLimit_);
    return room;
}

int CompressedFrame::unpackDeflate() {
    if (!payload_ || payloadSize_ < kDeflateContainerHeaderSize) return kUnpackDamaged;
    const uint64_t room = inflateRoom();
    // A record that the stream bears out lets it inflate straight into place.
    const uint64_t declared = MiniZDeclaredSize(payload_, payloadSize_);
    // A declared size of 0 or beyond the room is not used, and the stream goes through the scratch
    // buffer below.
    if (declared != 0 && declared <= room) {
        uint8_t* at = arena_.reserveAtEnd(declared);
        if (!at) return kUnpackNoMemory;
        uint64_t produced = declared;
        const int r = MiniZDecompress(payload_, at, payloadSize_, &produced);
        if (r == -1 || r == -2) return kUnpackDamaged;
        // A record of 500 bytes with only 400 produced is not accepted here; the stream is
        // inflated again with the full room.
        if (r == 0 && produced == declared) {
            output_ = at;
            outputSize_ = declared;
            return kUnpackOk;
        }
    }
    uint8_t* scratch = arena_.reserve(room);
    if (!scratch) return kUnpackNoMemory;
    uint64_t produced = room;
    if (MiniZDecompress(payload_, scratch, payloadSize_, &produced) != 0) return kUnpackDamaged;
    // The source lies in the arena itself, so place relies on reserve keeping the contents when
    // asked for no more than the room already reserved.
    return place(scratch, produced);
}

}  // namespace Compression
