// Targets with planted faults, for the driver's own test: each misbehaves on an input that holds
// its trigger byte, which mutations of the seed soon produce. The work target without its
// trigger is one that the work cap lets through.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "fuzz/driver/FuzzTarget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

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

// More than the input rule allows (64 MiB and 32 bytes an input byte), far less than the fixed cap.
void Amplify(const uint8_t* data, size_t size) {
    if (!Holds(data, size, 0xAB)) return;
    g_block = static_cast<char*>(std::malloc((size_t(80) << 20) + 33 * size));
    if (g_block != nullptr) g_block[0] = 1;
    std::free(g_block);
}

// Within the input rule for every input, also after many inputs: what the process held before an
// input does not count against it.
void Within(const uint8_t*, size_t size) {
    static std::vector<char*> kept;
    kept.push_back(static_cast<char*>(std::malloc(1 << 20)));  // held across inputs
    g_block = static_cast<char*>(std::malloc((size_t(48) << 20) + 16 * size));
    if (g_block != nullptr) g_block[0] = 1;
    std::free(g_block);
}

// Work counted where it is done, as the Matroska reader counts its own: in the square of the
// input's size on 0x5A (over the work cap for inputs of a few kilobytes), else a few units a byte.
void Work(const uint8_t* data, size_t size) {
    MKV::ReaderMemory account(1 << 20);
    MKV::ReaderMemory::Scope scope(&account);
    const size_t rounds = Holds(data, size, 0x5A) ? size : 8;
    for (size_t round = 0; round < rounds; ++round)
        for (size_t i = 0; i < size; ++i) MKV::ReaderMemory::CountWork(1);
}

void Throw(const uint8_t* data, size_t size) {
    if (Holds(data, size, 0xDD)) throw std::runtime_error("planted");
}

void Clean(const uint8_t*, size_t) {}

std::vector<Bytes> Seeds() { return {Bytes{1, 2, 3, 4, 5, 6, 7, 8}}; }

// 4 KiB without the work target's trigger.
std::vector<Bytes> WorkSeeds() {
    Bytes seed(4096);
    for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i % 0x50);
    return {seed};
}

KYV_FUZZ_TARGET(planted_crash, "writes through a null pointer on 0xCC", Crash, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_hang, "loops for ever on 0xAA", Hang, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_alloc, "allocates 1 GiB on 0xBB", Allocate, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_new, "allocates 1 GiB with operator new on 0xEE", AllocateNew, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_amplify, "allocates 80 MiB and 33 bytes an input byte on 0xAB", Amplify, Seeds, 100,
                false, ::KYV::fuzz::kMemoryFollowsInput);
KYV_FUZZ_TARGET(planted_within, "holds 48 MiB and 16 bytes an input byte", Within, Seeds, 100, false,
                ::KYV::fuzz::kMemoryFollowsInput);
KYV_FUZZ_TARGET(planted_quadratic, "counts work in the square of the input's size on 0x5A", Work, WorkSeeds,
                100, false, ::KYV::fuzz::kMemoryFixed, ::KYV::fuzz::kWorkFollowsInput);
KYV_FUZZ_TARGET(planted_throw, "throws an unexpected exception on 0xDD", Throw, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_clean, "does nothing", Clean, Seeds, 100, false);

}  // namespace
