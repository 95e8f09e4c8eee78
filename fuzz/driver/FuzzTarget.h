#pragma once
// The registration interface of fuzz targets. A target is one function that takes an input and
// runs the code under test on it, catching the errors that code reports for bad input; anything
// else that escapes, a crash, a hang or an allocation over the memory cap is a finding.
//
//     namespace {
//     void Run(const uint8_t* data, size_t size) { ... }
//     std::vector<std::vector<uint8_t>> Seeds() { ... }  // the corpus, built by code
//     KYV_FUZZ_TARGET(ebml, "EBML primitives and typed element reads", Run, Seeds, 20000, true);
//     }
//
// A seventh argument, kMemoryFollowsInput, holds the target to the memory rule of the readers
// that must keep what they hold in proportion to their input (InputMemoryCap) instead of the
// driver's fixed cap. Every target is held to the work rule (InputWorkCap) unless it says
// otherwise: an eighth argument kWorkUnbounded frees it, and a ninth names a cap of its own for a
// reader whose work one rule of the input's size cannot bound (a picture its input declares).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KYV::fuzz {

using Bytes = std::vector<uint8_t>;

enum MemoryCap : uint8_t {
    kMemoryFixed,         // the driver's cap (--memcap-bytes, 512 MiB unless told)
    kMemoryFollowsInput,  // InputMemoryCap of each input's size
};

// What a reader may hold while it reads an input of that many bytes: 64 MiB plus 32 bytes for each
// byte of the input, never above the 700 MiB that the Matroska reader accounts for at most.
constexpr uint64_t InputMemoryCap(uint64_t inputBytes) {
    constexpr uint64_t kBase = 64ULL << 20;
    constexpr uint64_t kCeiling = 700ULL << 20;
    return inputBytes >= (kCeiling - kBase) / 32 ? kCeiling : kBase + 32 * inputBytes;
}

enum WorkCap : uint8_t {
    kWorkUnbounded,     // only the watchdog's time
    kWorkFollowsInput,  // the target's cap of each input: InputWorkCap of its size unless it names one
};

// The work a reader may do for an input of that many bytes: a million units plus 64 a byte. The
// units are those the readers count where they work (common/kyv_reader_work.h: every byte a byte
// stream delivers, every line, entry, chunk walked, row of pixels or of blocks) and the Matroska
// reader's element reads and other work that follows the file (MKV::ReaderMemory's count). A
// reader goes over its input a few times (a demuxer's opening, a pull of each track, the cue
// seeks; a side file read as a stream and again as a file), so a reading that follows the input
// stays far below; a quadratic path passes it once the input is a few ten kilobytes long.
constexpr uint64_t InputWorkCap(uint64_t inputBytes) { return 1000000 + 64 * inputBytes; }

// The work a reader may do more for every picture it reads or makes (KYV::AllowReaderWorkForPicture:
// a sample the player asks for, the decoder a key-frame probe makes): a picture's memory is counted
// as it is made (KYV::CountReaderPictureMemory, a unit for four bytes, told to the watch as work),
// so a picture of up to a million units of memory (two buffers of 640 by 480 and more) passes, and
// a few bytes that declare a huge one do not. The cap of the input under way grows by this much as
// each picture is told.
constexpr uint64_t kPictureWorkAllowance = 1ULL << 20;

struct TargetInfo {
    std::string name;
    std::string description;
    void (*run)(const uint8_t* data, size_t size) = nullptr;
    std::vector<Bytes> (*seeds)() = nullptr;
    // Inputs of one brief run (CI), with the fixed seed.
    unsigned long long ciIterations = 1000;
    // Mutations that edit EBML IDs and sizes as well as bytes.
    bool ebmlAware = false;
    MemoryCap memoryCap = kMemoryFixed;
    WorkCap workCap = kWorkFollowsInput;
    // The work cap of one input when InputWorkCap of its size is not the reader's rule.
    uint64_t (*inputWorkCap)(const uint8_t* data, size_t size) = nullptr;
    // Mutated inputs are cut to this many bytes.
    size_t maxInputSize = 1 << 20;
    // Run once by each worker before its first input and before its caps are set: a cost of the
    // process that no input causes more than another (the decoder's symbol help, started by the
    // first processor fault it classifies).
    void (*prepare)() = nullptr;
};

// The work the target may do for that input (0: no cap).
inline uint64_t WorkCapOf(const TargetInfo& target, const uint8_t* data, size_t size) {
    if (target.workCap == kWorkUnbounded) return 0;
    return target.inputWorkCap != nullptr ? target.inputWorkCap(data, size) : InputWorkCap(size);
}

// Registers a target; targets are listed in name order.
void RegisterTarget(const TargetInfo& target);
const std::vector<TargetInfo>& Targets();
const TargetInfo* FindTarget(const std::string& name);

struct TargetRegistrar {
    explicit TargetRegistrar(const TargetInfo& target) { RegisterTarget(target); }
};

}  // namespace KYV::fuzz

#define KYV_FUZZ_TARGET(name, description, run, seeds, ciIterations, ebmlAware, ...) \
    const ::KYV::fuzz::TargetRegistrar kyvFuzzTarget_##name(::KYV::fuzz::TargetInfo{ \
        #name, description, run, seeds, ciIterations, ebmlAware __VA_OPT__(, ) __VA_ARGS__})
