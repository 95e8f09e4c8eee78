#pragma once
// Where unpacked coded frames live: one reusable block of pages followed by
// an inaccessible page. A coded frame is placed so that its last byte is
// followed by kUnpackPadding zero bytes and then the inaccessible page, so a
// pass that reads on past the padding faults at once (its fault guard turns
// that into a result code) instead of reading stale memory.
#include <cstdint>

namespace Compression {

class PayloadArena {
public:
    PayloadArena() = default;
    ~PayloadArena();
    PayloadArena(const PayloadArena&) = delete;
    PayloadArena& operator=(const PayloadArena&) = delete;

    // Scratch room for at least `bytes` bytes plus the padding, or null when
    // it cannot be had. Grows the block when needed (earlier pointers die).
    uint8_t* reserve(uint64_t bytes);
    // Moves `size` bytes from src (which may lie inside the arena) so that
    // they end at the padding, zeroes the padding and returns their start.
    // The arena must have room for them (reserve first).
    uint8_t* placeAtEnd(const uint8_t* src, uint64_t size);
    // Room for `size` bytes that end at the padding, for unpacking straight into place: reserves,
    // zeroes the padding and returns where the bytes start, or null without memory.
    uint8_t* reserveAtEnd(uint64_t size);
    void release();

    uint64_t capacity() const { return usable_; }

private:
    uint8_t* base_ = nullptr;  // start of the reserved block
    uint64_t usable_ = 0;      // bytes before the inaccessible page
};

}  // namespace Compression
