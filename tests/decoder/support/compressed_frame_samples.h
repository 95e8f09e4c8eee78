/*
 * Makes repeatable byte buffers of a chosen redundancy and packs them for the payload tests.
 * makeSample turns a kind, a size and a seed into bytes, deflateContainer compresses such a
 * buffer, and sampleKindName labels the kind. The same arguments give the same bytes, so a failing
 * case can be repeated.
 */
#pragma once
// Sample data for the payload tests and benchmarks: buffers with the kinds
// of redundancy that exercise LZ4 and deflate differently.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoder/minizInterface.h"

namespace kyv_test {

// A new kind needs a case in both switches below; without one makeSample returns zeros and
// sampleKindName a question mark.
enum class SampleKind { Zeros, Random, Text, Periodic3, Periodic7, Mixed };

inline const char* sampleKindName(SampleKind k) {
    switch (k) {
        case SampleKind::Zeros:
            return "Zeros";
        case SampleKind::Random:
            return "Random";
        case SampleKind::Text:
            return "Text";
        case SampleKind::Periodic3:
            return "Periodic3";
        case SampleKind::Periodic7:
            return "Periodic7";
        case SampleKind::Mixed:
            return "Mixed";
    }
    return "?";
}

// Deterministic bytes of the given kind; Mixed resembles a coded frame:
// runs, short repeats and noise.
inline std::vector<uint8_t> makeSample(SampleKind kind, size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> v(size);
    std::mt19937 rng(seed);
    static const char* const words[] = {"fractal ", "block ", "range ", "domain ", "colour ",
                                        "fill ",    "zoom ",  "q ",     "vector ", "huffman "};
    size_t i = 0;
    switch (kind) {
        case SampleKind::Zeros:
            break;
        case SampleKind::Random:
            for (auto& b : v) b = static_cast<uint8_t>(rng());
            break;
        case SampleKind::Text:
            while (i < size) {
                // The divisor must match the number of words in the table.
                const std::string w = words[rng() % 10];
                for (char c : w) {
                    // The last word is cut where the buffer ends: size 10 can hold "fractal " and
                    // two letters more.
                    if (i == size) break;
                    v[i++] = static_cast<uint8_t>(c);
                }
            }
            break;
        case SampleKind::Periodic3:
        case SampleKind::Periodic7: {
            const size_t period = kind == SampleKind::Periodic3 ? 3 : 7;
            // Period 3 repeats 1, 18, 35; period 7 climbs to 17 * 6 + 1 = 103, so the values
            // within a period differ and fit a byte.
            for (; i < size; ++i) v[i] = static_cast<uint8_t>(17 * (i % period) + 1);
            break;
        }
        case SampleKind::Mixed:
            while (i < size) {
                const uint32_t r = rng() % 4;
                const size_t run = 1 + rng() % 40;
                for (size_t k = 0; k < run && i < size; ++k, ++i) {
                    // The copying kinds read bytes this run has just written: after 7, 8 the
                    // two-back kind goes on 7, 8, 7, 8. The constants 5 and 9 serve only where
                    // nothing lies far enough back.
                    if (r == 0)
                        v[i] = 0;
                    else if (r == 1)
                        v[i] = static_cast<uint8_t>(rng());
                    else if (r == 2)
                        v[i] = i >= 2 ? v[i - 2] : 5;
                    else
                        v[i] = i >= 9 ? v[i - 9] : 9;
                }
            }
            break;
    }
    return v;
}

// The packer's deflate container of data; empty when packing fails.
inline std::vector<uint8_t> deflateContainer(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> container(MiniZCompressBound(data.size()));
    // Capacity going in; the resize below takes it as the packed length.
    uint64_t size = container.size();
    if (MiniZCompress(data.data(), container.data(), data.size(), &size) != 0) return {};
    container.resize(size);
    return container;
}

}  // namespace kyv_test
