/*
 * Looks up and stores block codings under the key the caller last filled through NewKey. The hash
 * only narrows the search, and the full key decides. Find and Add both read that same key, so it
 * must stay unchanged between a failed Find and the Add that follows.
 */
#include "devkit/zerovur/block_codings.h"

#include <utility>

namespace KYV::devkit {

uint64_t BlockCodings::KeyHash() const {
    // Four independent chains over pairs of words, so the multiplications overlap.
    constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    // Starting one lane from the length separates keys that differ only in trailing zero words.
    uint64_t lanes[4] = {m_key.size(), 0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull};
    const size_t n = m_key.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t k = 0; k < 4; ++k) {
            const uint64_t word = uint64_t{m_key[i + 2 * k]} | uint64_t{m_key[i + 2 * k + 1]} << 32;
            lanes[k] = (lanes[k] ^ word) * kPrime;
            lanes[k] ^= lanes[k] >> 29;
        }
    for (; i < n; ++i) lanes[i % 4] = ((lanes[i % 4] ^ m_key[i]) * kPrime) ^ (lanes[i % 4] >> 31);
    uint64_t h = 0;
    for (uint64_t lane : lanes) h = (h ^ lane) * kPrime + (h >> 31);
    return h ^ (h >> 32);
}

// The pointer leads into m_codings, so it holds only until the next Add, which may move or clear
// the codings.
const BlockCoding* BlockCodings::Find() const {
    const auto [first, last] = m_byHash.equal_range(KeyHash());
    for (auto it = first; it != last; ++it)
        if (m_codings[it->second].key == m_key) return &m_codings[it->second].coding;
    return nullptr;
}

void BlockCodings::Add(BlockCoding coding) {
    const size_t bytes = sizeof(uint32_t) * (m_key.size() + coding.result.size()) +
                         sizeof(ZerovurOp) * coding.ops.size() + coding.bits.Bytes().size() + 128;
    // A coding larger than the whole budget is still stored, alone.
    if (m_bytes + bytes > m_budget) {
        m_codings.clear();
        m_byHash.clear();
        m_bytes = 0;
    }
    m_bytes += bytes;
    // The size before the push is the new coding's index, so this must precede push_back.
    m_byHash.emplace(KeyHash(), m_codings.size());
    m_codings.push_back(Remembered{m_key, std::move(coding)});
}

}  // namespace KYV::devkit
