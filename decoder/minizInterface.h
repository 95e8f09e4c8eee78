#pragma once
// The "DEF0" deflate container of frame payloads: magic, a zlib-header flag
// byte, the unpacked size (8 bytes, little-endian), then the stream.
#include <cstdint>

constexpr uint64_t kDeflateContainerHeaderSize = 13;

// Inflates the container of containerSize bytes into output, whose room is
// *outputSize on entry; *outputSize becomes the number of bytes produced.
// Returns 0 when the whole stream was inflated, -1 for a wrong magic or a
// container too short for its header, -2 when the inflater cannot start,
// -3 for a damaged, truncated or over-long stream.
int MiniZDecompress(const uint8_t* container, uint8_t* output, uint64_t containerSize, uint64_t* outputSize);

// Packs dataSize bytes into a container with a zlib stream (level 7, window
// bits 15, memory level 9). *containerSize is the room on entry and the
// container size on return. Returns 0, or -1 for null or empty input, or a
// container without room for the whole stream.
int MiniZCompress(const uint8_t* data, uint8_t* container, uint64_t dataSize, uint64_t* containerSize);

// The unpacked size that a container's header declares (the packer's
// record; 0 when the container is too short).
uint64_t MiniZDeclaredSize(const uint8_t* container, uint64_t containerSize);

// Room a container for dataSize bytes may need at worst.
uint64_t MiniZCompressBound(uint64_t dataSize);
