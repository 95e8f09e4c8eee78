/*
 * Recycles frame buffers through a list that owns them while they are in it: Keep appends at the
 * back and trims from the front, Take searches from the back and gives ownership to its caller.
 * Under the lock, m_bytes follows the sum of the kept capacities, and Keep, Take and MoveTo
 * republish m_count before letting go.
 */
#include "mkv/ZUNK_VELOMA_KYV_MKV_SpareFrames.h"

namespace MKV {

namespace {

void Free(MkvBlockDataVector* frame) {
    frame->clear();
    delete frame;
}

}  // namespace

MkvSpareFrames::~MkvSpareFrames() {
    std::lock_guard<std::mutex> hold(m_lock);
    while (!m_frames.empty()) DropOldest();
}

void MkvSpareFrames::Keep(MkvBlockDataVector* frame) {
    if (frame == nullptr) return;
    // Admitted, an oversized frame would make the trimming loop below empty the whole list, itself
    // included.
    if (frame->data() == nullptr || frame->capacity() > kBytes) {
        Free(frame);
        return;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_frames.push_back(frame);
    m_bytes += frame->capacity();
    while (m_frames.size() > kCount || m_bytes > kBytes) DropOldest();
    m_count.store(m_frames.size(), std::memory_order_relaxed);
}

MkvBlockDataVector* MkvSpareFrames::Take(unsigned long long count) {
    // A frame kept meanwhile by another thread may be missed; the caller makes a new one then.
    if (m_count.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = m_frames.size(); i-- > 0;) {
        MkvBlockDataVector* frame = m_frames[i];
        const unsigned long long capacity = frame->capacity();
        // The first test keeps the unsigned subtraction from wrapping. For count 1000, capacities
        // 1000 to 6096 fit.
        if (capacity < count || capacity - count > count + 4096) continue;
        m_frames.erase(m_frames.begin() + static_cast<long long>(i));
        m_bytes -= capacity;
        m_count.store(m_frames.size(), std::memory_order_relaxed);
        frame->reuse(count);
        return frame;
    }
    return nullptr;
}

void MkvSpareFrames::MoveTo(MkvSpareFrames& other) {
    std::vector<MkvBlockDataVector*> frames;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        frames.swap(m_frames);
        m_bytes = 0;
        m_count.store(0, std::memory_order_relaxed);
    }
    // This list's lock is already released, so two lists moving into each other cannot deadlock.
    for (MkvBlockDataVector* frame : frames) other.Keep(frame);
}

size_t MkvSpareFrames::Count() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames.size();
}

// Leaves m_count to the caller.
void MkvSpareFrames::DropOldest() {
    MkvBlockDataVector* oldest = m_frames.front();
    m_frames.erase(m_frames.begin());
    m_bytes -= oldest->capacity();
    Free(oldest);
}

}  // namespace MKV
