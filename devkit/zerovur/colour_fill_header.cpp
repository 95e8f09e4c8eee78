/*
 * Builds a colour-fill header and the prefix code it implies, and writes block codes with it. The
 * constructor fixes the codes, which PutEntry and PutEscape then emit, while Bytes stores only
 * lengths and vectors, so a reader must rebuild the same codes from the same ordering rule.
 */
#include "devkit/zerovur/colour_fill_header.h"

#include <algorithm>

namespace KYV::devkit {

// Entry lengths 1, 3, 3 with an escape of 2 are ordered as entry 0, escape, entry 1, entry 2,
// giving codes 0, 10, 110, 111. On equal lengths the escape follows the entries, because the test
// is strictly greater.
ColourFillHeader::ColourFillHeader(std::vector<CfEntry> entries, int escapeLength)
    : m_entries(std::move(entries)), m_escapeLength(escapeLength) {
    // Symbols 0..N-1 are the entries, N the escape.
    const int n = static_cast<int>(m_entries.size());
    std::vector<int> order, lengths;
    bool escapePlaced = false;
    for (int i = 0; i < n; ++i) {
        if (!escapePlaced && m_entries[static_cast<size_t>(i)].length > escapeLength) {
            order.push_back(n);
            lengths.push_back(escapeLength);
            escapePlaced = true;
        }
        order.push_back(i);
        lengths.push_back(m_entries[static_cast<size_t>(i)].length);
    }
    if (!escapePlaced) {
        order.push_back(n);
        lengths.push_back(escapeLength);
    }
    m_entryCodes = CanonicalCodes(order, lengths, n + 1);
    // The escape is symbol n, the last one, so removing it leaves m_entryCodes indexed by entry.
    m_escapeCode = m_entryCodes.back();
    m_entryCodes.pop_back();
}

std::vector<uint8_t> ColourFillHeader::Bytes() const {
    std::vector<uint8_t> out{static_cast<uint8_t>(m_entries.size()), static_cast<uint8_t>(m_escapeLength)};
    for (const CfEntry& e : m_entries) {
        // Vectors are stored as two's complement bytes, -3 as 0xFD, so they must lie within -128
        // to 127.
        out.push_back(static_cast<uint8_t>(e.dx));
        out.push_back(static_cast<uint8_t>(e.dy));
        out.push_back(static_cast<uint8_t>(e.length));
    }
    return out;
}

void ColourFillHeader::PutEntry(BitWriter& w, int index) const {
    const HuffCode& c = EntryCode(index);
    w.PutCode(c.value, c.length);
}

void ColourFillHeader::PutEscape(BitWriter& w, int dx, int dy) const {
    w.PutCode(m_escapeCode.value, m_escapeCode.length);
    w.PutBits(static_cast<uint8_t>(dx), 8);
    w.PutBits(static_cast<uint8_t>(dy), 8);
}

// Replacing a leaf of depth d by two of depth d + 1 keeps the code complete: {0} becomes {1, 1},
// then for example {2, 1, 2}. A tree of depth maxLength has at most 2^maxLength leaves, so n + 1
// must not exceed that, or no leaf is left to split.
ColourFillHeader ColourFillHeader::Random(std::mt19937& rng, int n, int maxLength, int maxVector) {
    // Grow a complete prefix code by splitting random leaves until there are n + 1 of them.
    std::vector<int> leaves{0};
    while (static_cast<int>(leaves.size()) < n + 1) {
        std::vector<size_t> splittable;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i] < maxLength) splittable.push_back(i);
        const size_t pick = splittable[std::uniform_int_distribution<size_t>(0, splittable.size() - 1)(rng)];
        const int depth = leaves[pick] + 1;
        leaves[pick] = depth;
        leaves.push_back(depth);
    }
    std::sort(leaves.begin(), leaves.end());
    const size_t escapeAt = std::uniform_int_distribution<size_t>(0, leaves.size() - 1)(rng);
    const int escapeLength = leaves[escapeAt];
    // Removing one leaf from the sorted list keeps the entries in the non-decreasing order the
    // constructor needs.
    leaves.erase(leaves.begin() + static_cast<std::ptrdiff_t>(escapeAt));
    std::uniform_int_distribution<int> vec(-maxVector, maxVector);
    std::vector<CfEntry> entries;
    // Braces evaluate left to right, so dx is drawn before dy and a seed gives the same header
    // each time.
    for (int length : leaves) entries.push_back(CfEntry{vec(rng), vec(rng), length});
    return ColourFillHeader(std::move(entries), escapeLength);
}

}  // namespace KYV::devkit
