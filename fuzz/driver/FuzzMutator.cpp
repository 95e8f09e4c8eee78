/*
 * Builds an iteration's input from the corpus: the entries unchanged at first, then a randomly
 * chosen entry put through a handful of mutations and, now and then, an amplification. MakeInput
 * seeds one Rng from the seed and the iteration and passes it to each step, and Mutate draws its
 * edit from it. Replay rests on the exact sequence of draws, so adding, dropping or reordering one
 * changes the input that an old seed and iteration give.
 */
#include "fuzz/driver/FuzzMutator.h"

#include <algorithm>

namespace KYV::fuzz {

namespace {

const uint64_t kBoundaries[] = {0,
                                1,
                                0x7F,
                                0x80,
                                0xFF,
                                0x7FFF,
                                0x8000,
                                0xFFFF,
                                0x7FFFFFFF,
                                0x80000000ULL,
                                0xFFFFFFFFULL,
                                0x7FFFFFFFFFFFFFFFULL,
                                0x8000000000000000ULL,
                                ~0ULL};

// One input in kAmplifyOneIn is amplified after its mutations, growing by kAmplifiedGrowth at most.
constexpr uint64_t kAmplifyOneIn = 8;
constexpr size_t kAmplifiedGrowth = 64 * 1024;

// Writes the low width bytes of value, highest first, and stops at the end of data, which never
// grows here. 0x7FFF in 4 bytes becomes 00 00 7F FF; 0x8000 in 1 byte becomes 00.
void Overwrite(Bytes& data, size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width && at + i < data.size(); ++i)
        data[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

}  // namespace

// The corpus must hold an entry, because the splice indexes it; MakeInput ensures this by
// returning early on an empty corpus. When MutateEbml finds nothing to edit, the call falls
// through to a byte edit.
void Mutate(Bytes& data, Rng& rng, const std::vector<Bytes>& corpus, bool ebmlAware) {
    if (ebmlAware && rng.OneIn(3) && MutateEbml(data, rng)) return;
    size_t size = data.size();
    // Edits such as the bit flip index an existing byte, so an empty input is held to case 0.
    switch (rng.Below(size == 0 ? 1 : 9)) {
        case 0: {  // insert random bytes (the only mutation of an empty input)
            size_t at = static_cast<size_t>(rng.Below(size + 1));
            size_t count = 1 + static_cast<size_t>(rng.Below(16));
            Bytes bytes(count);
            for (auto& b : bytes) b = static_cast<uint8_t>(rng.Next());
            data.insert(data.begin() + static_cast<long long>(at), bytes.begin(), bytes.end());
            break;
        }
        case 1:  // flip a bit
            data[rng.Below(size)] ^= static_cast<uint8_t>(1u << rng.Below(8));
            break;
        case 2:  // a random byte
            data[rng.Below(size)] = static_cast<uint8_t>(rng.Next());
            break;
        case 3: {  // a boundary value of 1, 2, 4 or 8 bytes
            size_t width = size_t(1) << rng.Below(4);
            Overwrite(data, static_cast<size_t>(rng.Below(size)),
                      kBoundaries[rng.Below(std::size(kBoundaries))], width);
            break;
        }
        case 4: {  // delete a range
            size_t at = static_cast<size_t>(rng.Below(size));
            // Bounded by the bytes left after at, so the range ends within data: with size 10 and
            // at 7, count is 1 to 3.
            size_t count = 1 + static_cast<size_t>(rng.Below(std::min<size_t>(size - at, 64)));
            data.erase(data.begin() + static_cast<long long>(at),
                       data.begin() + static_cast<long long>(at + count));
            break;
        }
        case 5: {  // duplicate a range
            size_t at = static_cast<size_t>(rng.Below(size));
            size_t count = 1 + static_cast<size_t>(rng.Below(std::min<size_t>(size - at, 256)));
            // Copied out first, since inserting a vector's own range into itself is not allowed.
            Bytes copy(data.begin() + static_cast<long long>(at),
                       data.begin() + static_cast<long long>(at + count));
            size_t to = static_cast<size_t>(rng.Below(size + 1));
            data.insert(data.begin() + static_cast<long long>(to), copy.begin(), copy.end());
            break;
        }
        case 6: {  // splice: this input's head, another's tail
            const Bytes& other = corpus[rng.Below(corpus.size())];
            size_t head = static_cast<size_t>(rng.Below(size + 1));
            size_t from = static_cast<size_t>(rng.Below(other.size() + 1));
            data.resize(head);
            data.insert(data.end(), other.begin() + static_cast<long long>(from), other.end());
            break;
        }
        case 7:  // truncate
            // Below(size) is at most size - 1, so at least one byte goes and the result may be
            // empty.
            data.resize(static_cast<size_t>(rng.Below(size)));
            break;
        default: {  // overwrite a run with one value
            size_t at = static_cast<size_t>(rng.Below(size));
            size_t count = 1 + static_cast<size_t>(rng.Below(std::min<size_t>(size - at, 64)));
            std::fill_n(data.begin() + static_cast<long long>(at), count, rng.OneIn(2) ? 0 : 0xFF);
            break;
        }
    }
}

Bytes MakeInput(const std::vector<Bytes>& corpus, const TargetInfo& target, uint64_t seed,
                uint64_t iteration) {
    if (corpus.empty()) return {};
    if (iteration < corpus.size()) return corpus[iteration];
    Rng rng(IterationSeed(seed, iteration));
    Bytes data = corpus[rng.Below(corpus.size())];
    int count = 1 + static_cast<int>(rng.Below(4));
    while (count < 16 && rng.OneIn(3)) ++count;
    for (int i = 0; i < count; ++i) {
        Mutate(data, rng, corpus, target.ebmlAware);
        // Cut after each mutation, so that repeated duplicates and splices cannot pile up beyond
        // the limit.
        if (data.size() > target.maxInputSize) data.resize(target.maxInputSize);
    }
    // Now and then the mutated input is amplified, by up to kAmplifiedGrowth bytes: the shapes
    // whose cost grows faster than their bytes are those of many copies and many references.
    if (rng.OneIn(kAmplifyOneIn) && data.size() < target.maxInputSize) {
        // The condition above keeps this subtraction from wrapping. With a limit of 1048576 and
        // 1040000 bytes in data, the room is 8576 rather than the full 65536.
        Amplify(data, rng, target.ebmlAware, std::min(kAmplifiedGrowth, target.maxInputSize - data.size()));
        if (data.size() > target.maxInputSize) data.resize(target.maxInputSize);
    }
    return data;
}

}  // namespace KYV::fuzz
