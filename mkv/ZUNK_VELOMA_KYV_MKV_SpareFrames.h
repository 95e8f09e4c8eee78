#pragma once
// Frame buffers handed back by their receivers, kept for later frames: a frame read into one
// costs no allocation, and no first touches of new pages, which under the system's heap cost
// more than reading the frame. At most kCount of them and kBytes bytes in all are kept; the
// oldest go when more come. Any thread may use a list, also while another does.

#include <atomic>
#include <mutex>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"

namespace MKV {

class MkvSpareFrames {
public:
    static constexpr size_t kCount = 256;
    static constexpr unsigned long long kBytes = 16ULL << 20;

    MkvSpareFrames() = default;
    // Frees what is kept.
    ~MkvSpareFrames();
    MkvSpareFrames(const MkvSpareFrames&) = delete;
    MkvSpareFrames& operator=(const MkvSpareFrames&) = delete;

    // Keeps the frame (object and bytes). Null is ignored; one without bytes, or larger than
    // kBytes alone, is freed at once.
    void Keep(MkvBlockDataVector* frame);
    // A kept frame that holds count bytes without wasting more than it uses (plus a page), the
    // most recently kept first (its bytes are the likeliest to be in the cache), made count
    // bytes long; null when none fits.
    MkvBlockDataVector* Take(unsigned long long count);
    // Hands every kept frame to another list, oldest first, within that list's limits.
    void MoveTo(MkvSpareFrames& other);
    size_t Count() const;

private:
    // Frees the oldest kept frame; the lock is held.
    void DropOldest();

    mutable std::mutex m_lock;
    std::vector<MkvBlockDataVector*> m_frames;  // oldest first
    unsigned long long m_bytes = 0;
    // How many are kept, for a Take that finds none without taking the lock: a receiver that
    // frees its frames leaves the list empty, and each frame it is handed asks.
    std::atomic<size_t> m_count{0};
};

}  // namespace MKV
