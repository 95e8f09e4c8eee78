#pragma once
// Inputs of a run: the corpus entries themselves first, then mutated copies. The input of an
// iteration depends only on the corpus, the seed and the iteration, so a finding replays from
// its seed and iteration.

#include <cstdint>

#include "fuzz/driver/FuzzRandom.h"
#include "fuzz/driver/FuzzTarget.h"

namespace KYV::fuzz {

Bytes MakeInput(const std::vector<Bytes>& corpus, const TargetInfo& target, uint64_t seed,
                uint64_t iteration);

// One mutation of data: bit flips, overwrites with random or boundary values, inserts,
// deletes, duplicated ranges, splices with another corpus entry, truncation, and with
// ebmlAware edits of element IDs and sizes.
void Mutate(Bytes& data, Rng& rng, const std::vector<Bytes>& corpus, bool ebmlAware);

// EBML-aware edits; false when data holds no element header to edit.
bool MutateEbml(Bytes& data, Rng& rng);

// One element header found in data.
struct EbmlElementHeader {
    size_t start;  // the ID's first byte
    size_t idLength;
    size_t sizeLength;
    uint64_t size;
    size_t payload;  // the first payload byte
};

// The element headers of data, walking into known masters; at most a few thousand.
std::vector<EbmlElementHeader> EbmlHeaders(const Bytes& data);

// Sets the size field of the element at h to value, in the field's own width.
void WriteEbmlSize(Bytes& data, const EbmlElementHeader& h, uint64_t value);

// Mutations that amplify what a reader does per byte: a structure repeated many times, offsets
// aimed at one place, a structure nested in copies of its head; with ebmlAware on whole elements
// and their size fields. The input grows by at most maxGrowth bytes. False when data is too small
// to amplify.
bool Amplify(Bytes& data, Rng& rng, bool ebmlAware, size_t maxGrowth);

}  // namespace KYV::fuzz
