#pragma once
// Builder of a frame's colour-fill header: N entries (dx, dy, code length) in
// non-decreasing length order plus an escape of length E, coded canonically with the escape placed
// before the first entry longer than E.
#include <cstdint>
#include <random>
#include <vector>

#include "devkit/zerovur/bit_writer.h"
#include "devkit/zerovur/static_codes.h"

namespace KYV::devkit {

struct CfEntry {
    int dx = 0;  // pixels right, at the stream's own resolution
    int dy = 0;  // rows down
    int length = 1;
};

class ColourFillHeader {
public:
    ColourFillHeader(std::vector<CfEntry> entries, int escapeLength);

    // N, E, then 3 bytes per entry.
    std::vector<uint8_t> Bytes() const;
    const std::vector<CfEntry>& Entries() const { return m_entries; }
    int EscapeLength() const { return m_escapeLength; }
    const HuffCode& EntryCode(int index) const { return m_entryCodes[static_cast<size_t>(index)]; }
    const HuffCode& EscapeCode() const { return m_escapeCode; }

    // One block's code: entry `index`, or the escape with its 16 raw bits (dx low, dy high).
    void PutEntry(BitWriter& w, int index) const;
    void PutEscape(BitWriter& w, int dx, int dy) const;

    // A complete code of n entries and an escape with random lengths (at most maxLength bits) and
    // displacements within +-maxVector.
    static ColourFillHeader Random(std::mt19937& rng, int n, int maxLength, int maxVector);

private:
    std::vector<CfEntry> m_entries;
    int m_escapeLength;
    std::vector<HuffCode> m_entryCodes;
    HuffCode m_escapeCode;
};

}  // namespace KYV::devkit
