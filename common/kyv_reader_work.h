// The work of the readers of outside data, counted where it is done: every byte a byte stream
// delivers (so a rescan counts again) and every unit of parsing or decoding that reads no bytes
// (a line, an entry, a chunk walked, a row of pixels or blocks). The fuzz driver sets a watch that
// holds each input's work to its cap; the player charges it to the budget of the opening under way
// on the counting thread (common/kyv_reader_budget.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace KYV {

// Told each count as it is made, on the thread that made it.
using ReaderWorkWatch = void (*)(uint64_t units);
// Told each picture a reading is about to read (AllowReaderWorkForPicture), on its thread.
using ReaderPictureWatch = void (*)();

namespace detail {
extern std::atomic<ReaderWorkWatch> g_readerWorkWatch;
extern std::atomic<ReaderPictureWatch> g_readerPictureWatch;
extern std::atomic<int> g_readerWorkBudgets;  // budgets armed on any thread
void ChargeReaderWorkBudget(uint64_t units);
void ChargeReaderPictureMemoryBudget(uint64_t units);
}

// Null (the default) stops the watching.
void SetReaderWorkWatch(ReaderWorkWatch watch);
void SetReaderPictureWatch(ReaderPictureWatch watch);

// Two relaxed loads when nobody watches and no opening is under way. Throws reader_work_exceeded
// once the opening on this thread passes its budget.
inline void CountReaderWork(uint64_t units) {
    if (const ReaderWorkWatch watch = detail::g_readerWorkWatch.load(std::memory_order_relaxed)) watch(units);
    if (detail::g_readerWorkBudgets.load(std::memory_order_relaxed) != 0) detail::ChargeReaderWorkBudget(units);
}

// Memory a reader makes in the size its input declares (a picture's buffers, room to unpack a
// payload into) costs a unit for every four bytes, about what filling it costs: a few bytes that
// declare a huge picture cost what its memory does, not what they are. Counted before the memory is
// made, so that a budget it passes refuses the memory itself.
inline constexpr uint64_t kReaderMemoryBytesPerUnit = 4;
inline uint64_t ReaderMemoryUnits(uint64_t bytes) {
    return bytes / kReaderMemoryBytesPerUnit + (bytes % kReaderMemoryBytesPerUnit != 0 ? 1 : 0);
}
inline void CountReaderMemory(uint64_t bytes) { CountReaderWork(ReaderMemoryUnits(bytes)); }
// The same for memory that follows the picture (a decoder's buffers, the engine's slots): the
// watch is told it as work, and the budget of the opening charges it to its picture account first
// (common/kyv_reader_budget.h: AllowReaderMemoryForPictures).
inline void CountReaderPictureMemory(uint64_t bytes) {
    const uint64_t units = ReaderMemoryUnits(bytes);
    if (const ReaderWorkWatch watch = detail::g_readerWorkWatch.load(std::memory_order_relaxed)) watch(units);
    if (detail::g_readerWorkBudgets.load(std::memory_order_relaxed) != 0)
        detail::ChargeReaderPictureMemoryBudget(units);
}

}  // namespace KYV
