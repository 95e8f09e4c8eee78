#pragma once
// Decoder of the first block of an LZ4 frame (7-byte header, 32-bit block
// size, block). Only the packing side uses the LZ4 library itself.
#include <cstdint>

// Byte offset of the first block inside a frame with the 7-byte header.
constexpr uint64_t kLz4FirstBlockOffset = 11;

// Unpacks the first block of the LZ4 frame of frameSize bytes into output
// (room for outputCapacity bytes) and stores the produced count in
// *outputSize. Returns 0, or -1 for a damaged or truncated block, a block
// that unpacks to more than outputCapacity, a match reaching before the
// output start, or a stored block (top bit of the size set), which the
// caller uses in place. Every read stays inside the frame and every write
// inside the output.
int Lz4FastDecompress(const uint8_t* frame, uint64_t frameSize, uint8_t* output, uint64_t outputCapacity,
                      uint64_t* outputSize);

// Unpacks one bare LZ4 block with the same checks. Returns the produced
// count, or -1.
int64_t Lz4DecodeBlock(const uint8_t* block, uint64_t blockSize, uint8_t* output, uint64_t outputCapacity);

// The number of bytes a bare LZ4 block unpacks to, found by walking its
// sequences without copying, or -1 for a block whose lengths run past its
// end or that does not end with a literal run. Match offsets are checked
// by the decoding itself.
int64_t Lz4BlockContentSize(const uint8_t* block, uint64_t blockSize);

// The literal-length nibble of a token: entry i is i >> 4.
extern const uint8_t SHR4table[256];
