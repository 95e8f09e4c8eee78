// What makes a Matroska track a fractal one. The container reader makes its fractal streams from
// exactly these tracks and the in-place record rewrite counts them the same way: if the two
// disagreed, a rewrite would change another track's record.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace KYV {

// A "V_MS/VFW/FOURCC" track's CodecPrivate starts with a bitmap header of this size (the codec's
// own record follows it), with the compression code at this offset.
inline constexpr size_t kBitmapHeaderSize = 40;
inline constexpr size_t kBitmapCompressionOffset = 16;

// A video track (type 1) "V_MS/VFW/FOURCC" (in any case) whose CodecPrivate holds a whole bitmap
// header with the compression "KYV2".
bool IsFractalTrack(unsigned long long trackType, const std::string& codecID,
                    const std::vector<unsigned char>& codecPrivate);

}  // namespace KYV
