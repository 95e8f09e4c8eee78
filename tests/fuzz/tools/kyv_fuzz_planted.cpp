// Targets with planted faults, for the driver's own test: each misbehaves on an input that holds
// its trigger byte, which mutations of the seed soon produce.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "fuzz/driver/FuzzTarget.h"

namespace {

using KYV::fuzz::Bytes;

bool Holds(const uint8_t* data, size_t size, uint8_t trigger) {
    return std::find(data, data + size, trigger) != data + size;
}

volatile int* volatile g_nowhere = nullptr;
volatile int g_spin = 0;
char* volatile g_block = nullptr;

void Crash(const uint8_t* data, size_t size) {
    if (Holds(data, size, 0xCC)) *g_nowhere = 1;
}

void Hang(const uint8_t* data, size_t size) {
    if (Holds(data, size, 0xAA))
        for (;;) g_spin = g_spin + 1;
}

void Allocate(const uint8_t* data, size_t size) {
    if (!Holds(data, size, 0xBB)) return;
    g_block = static_cast<char*>(std::malloc(size_t(1) << 30));  // over a cap of 512 MiB
    if (g_block != nullptr) g_block[0] = 1;
    std::free(g_block);
}

// Through operator new: the cap sees every allocation, not only malloc's.
void AllocateNew(const uint8_t* data, size_t size) {
    if (!Holds(data, size, 0xEE)) return;
    std::vector<char> big(size_t(1) << 30);
    g_block = big.data();
    g_block[0] = 1;
}

void Throw(const uint8_t* data, size_t size) {
    if (Holds(data, size, 0xDD)) throw std::runtime_error("planted");
}

void Clean(const uint8_t*, size_t) {}

std::vector<Bytes> Seeds() { return {Bytes{1, 2, 3, 4, 5, 6, 7, 8}}; }

KYV_FUZZ_TARGET(planted_crash, "writes through a null pointer on 0xCC", Crash, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_hang, "loops for ever on 0xAA", Hang, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_alloc, "allocates 1 GiB on 0xBB", Allocate, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_new, "allocates 1 GiB with operator new on 0xEE", AllocateNew, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_throw, "throws an unexpected exception on 0xDD", Throw, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_clean, "does nothing", Clean, Seeds, 100, false);

}  // namespace
