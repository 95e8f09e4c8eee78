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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KYV::fuzz {

using Bytes = std::vector<uint8_t>;

struct TargetInfo {
    std::string name;
    std::string description;
    void (*run)(const uint8_t* data, size_t size) = nullptr;
    std::vector<Bytes> (*seeds)() = nullptr;
    // Inputs of one brief run (CI), with the fixed seed.
    unsigned long long ciIterations = 1000;
    // Mutations that edit EBML IDs and sizes as well as bytes.
    bool ebmlAware = false;
    // Mutated inputs are cut to this many bytes.
    size_t maxInputSize = 1 << 20;
};

// Registers a target; targets are listed in name order.
void RegisterTarget(const TargetInfo& target);
const std::vector<TargetInfo>& Targets();
const TargetInfo* FindTarget(const std::string& name);

struct TargetRegistrar {
    explicit TargetRegistrar(const TargetInfo& target) { RegisterTarget(target); }
};

}  // namespace KYV::fuzz

#define KYV_FUZZ_TARGET(name, description, run, seeds, ciIterations, ebmlAware) \
    const ::KYV::fuzz::TargetRegistrar kyvFuzzTarget_##name(                    \
        ::KYV::fuzz::TargetInfo{#name, description, run, seeds, ciIterations, ebmlAware})
