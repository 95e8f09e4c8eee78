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

}  // namespace KYV::fuzz
