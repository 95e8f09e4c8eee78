/*
 * Passes non-zero requests on to malloc unless an atomically swapped gate refuses them.
 */
#include "media/MediaMemory.h"

#include <atomic>
#include <cstdlib>

namespace KYV {

namespace {
std::atomic<MediaAllocationGate> g_gate{nullptr};
}  // namespace

void* media_malloc(size_t size) {
    if (size == 0) return nullptr;
    // Loaded once, so a swap during the call cannot null the pointer between test and use.
    const MediaAllocationGate gate = g_gate.load(std::memory_order_acquire);
    if (gate != nullptr && !gate(size)) return nullptr;
    return std::malloc(size);
}

MediaAllocationGate SetMediaAllocationGate(MediaAllocationGate gate) {
    return g_gate.exchange(gate, std::memory_order_acq_rel);
}

}  // namespace KYV
