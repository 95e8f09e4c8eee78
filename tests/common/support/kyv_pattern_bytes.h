// Deterministic test content shared by the stream, file and container tests.
#pragma once

#include <cstddef>
#include <vector>

namespace kyvtest {

// Pseudo-random bytes from a seed: byte i differs from its neighbours.
inline std::vector<unsigned char> pattern_bytes(size_t size, unsigned seed = 1) {
    std::vector<unsigned char> bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

}  // namespace kyvtest
