// The work of the readers of outside data, counted where it is done: every byte a byte stream
// delivers (so a rescan counts again) and every unit of parsing or decoding that reads no bytes
// (a line, an entry, a chunk walked, a row of pixels or blocks). Nobody watches it in the player;
// the fuzz driver sets a watch that holds each input's work to its cap.
#pragma once

#include <atomic>
#include <cstdint>

namespace KYV {

// Told each count as it is made, on the thread that made it.
using ReaderWorkWatch = void (*)(uint64_t units);

namespace detail {
extern std::atomic<ReaderWorkWatch> g_readerWorkWatch;
}

// Null (the default) stops the watching.
void SetReaderWorkWatch(ReaderWorkWatch watch);

// One relaxed load when nobody watches.
inline void CountReaderWork(uint64_t units) {
    if (const ReaderWorkWatch watch = detail::g_readerWorkWatch.load(std::memory_order_relaxed)) watch(units);
}

}  // namespace KYV
