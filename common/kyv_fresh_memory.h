// Memory written for the first time ahead of its use, by a thread that may be told to stop.
#pragma once

#include <cstddef>
#include <functional>

namespace KYV {

// The part written between two asks of stop: a few hundredths of a second on a loaded machine that
// hands out fresh pages slowly.
inline constexpr size_t kFreshMemoryPart = size_t(1) << 20;

// Writes zeros over the bytes at memory a part at a time, and asks stop (when given) before each
// part: the system hands out a page on its first write, which makes hundreds of megabytes take
// seconds on a loaded machine, and a thread told to stop meanwhile ends within a part. True once
// every byte is written; false when stop said to stop, the rest left as it was.
bool WriteFreshMemory(void* memory, size_t bytes, const std::function<bool()>& stop);

}  // namespace KYV
