// The two leading bytes of a coded fractal frame, as every carrier holds it: the don't-display flag,
// then the frame type in the low four bits of the second byte. A key frame (type 1) decodes from its
// own bytes alone; the other types build on the picture of the frame before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KYV::coded_frame {

constexpr uint8_t kKeyFrameType = 1;

inline uint8_t Type(const unsigned char* bytes) { return bytes[1] & 0x0F; }

// Whether the bytes open a key frame; too few bytes for the type are none.
inline bool IsKeyFrame(const unsigned char* bytes, size_t size) {
    return size >= 2 && bytes != nullptr && Type(bytes) == kKeyFrameType;
}

}  // namespace KYV::coded_frame
