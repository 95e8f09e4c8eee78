// Targets with planted faults, for the driver's own test: each misbehaves on an input that holds
// its trigger byte, which mutations of the seed soon produce. The work targets, one for each way
// a reader counts its work, are without their trigger ones that the work cap lets through.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_work.h"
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

// A reader over a byte stream that reads its input again for every byte of it on 0x5B (a rescan
// counts again), else eight times.
void Rescan(const uint8_t* data, size_t size) {
    KYV::MemoryByteStream stream(Bytes(data, data + size));
    std::vector<unsigned char> buffer(size);
    const size_t passes = Holds(data, size, 0x5B) ? size : 8;
    for (size_t pass = 0; pass < passes; ++pass) {
        stream.SetPosition(0, KYV::kSeekBegin);
        stream.Read(buffer.data(), buffer.size());
    }
}

// A parser that counts a unit for each byte it takes as a line; on 0x5C every line looks back at
// every line before it.
void Parse(const uint8_t* data, size_t size) {
    const bool quadratic = Holds(data, size, 0x5C);
    for (size_t line = 0; line < size; ++line)
        for (size_t back = quadratic ? 0 : line; back <= line; ++back) KYV::CountReaderWork(1);
}

// A decoder whose input declares a picture of 64 by 64 pixels a first byte's worth: its cap
// follows the picture. It counts the picture's rows once, or once for each input byte on 0x5D.
size_t PicturePixels(const uint8_t* data, size_t size) { return size == 0 ? 0 : 4096 * (1 + data[0] % 4); }
uint64_t PictureWorkCap(const uint8_t* data, size_t size) {
    return KYV::fuzz::InputWorkCap(size) + 64 * PicturePixels(data, size);
}
void Decode(const uint8_t* data, size_t size) {
    const size_t rows = PicturePixels(data, size) / 64;
    const size_t pictures = Holds(data, size, 0x5D) ? size : 1;
    for (size_t picture = 0; picture < pictures; ++picture)
        for (size_t row = 0; row < rows; ++row) KYV::CountReaderWork(64);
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
KYV_FUZZ_TARGET(planted_rescan, "reads its byte stream again for every byte of it on 0x5B", Rescan, WorkSeeds,
                100, false);
KYV_FUZZ_TARGET(planted_parse, "a parse loop in the square of its lines on 0x5C", Parse, WorkSeeds, 100, false);
KYV_FUZZ_TARGET(planted_picture, "decodes its declared picture once a byte on 0x5D", Decode, WorkSeeds, 100,
                false, ::KYV::fuzz::kMemoryFixed, ::KYV::fuzz::kWorkFollowsInput, &PictureWorkCap);
KYV_FUZZ_TARGET(planted_throw, "throws an unexpected exception on 0xDD", Throw, Seeds, 100, false);
KYV_FUZZ_TARGET(planted_clean, "does nothing", Clean, Seeds, 100, false);

}  // namespace
