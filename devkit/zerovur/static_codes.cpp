/*
 * Builds three static code tables from runs of symbols and lengths, and writes symbols with them
 * to a BitWriter. CodesOfRuns expands the runs, CanonicalCodes numbers them, and each table is
 * built on first use and then shared. The Put functions look up a symbol's code and write it; an
 * address or q escape is followed by raw bits.
 */
#include "devkit/zerovur/static_codes.h"

#include <initializer_list>
#include <stdexcept>

namespace KYV::devkit {

std::vector<HuffCode> CanonicalCodes(const std::vector<int>& symbolsInOrder, const std::vector<int>& lengths,
                                     int symbolCount) {
    std::vector<HuffCode> codes(static_cast<size_t>(symbolCount));
    // Starting at -1 makes the first code 0 at any length. Lengths must not decrease, since a
    // negative shift is undefined. The method runs give 0 for symbol 1, then 100, 101, 110 for 2,
    // 3, 5 and (6 + 1) << 1 = 1110 for 4.
    int64_t code = -1;
    int current = 0;
    for (size_t i = 0; i < symbolsInOrder.size(); ++i) {
        code = (code + 1) << (lengths[i] - current);
        current = lengths[i];
        codes[static_cast<size_t>(symbolsInOrder[i])] = HuffCode{static_cast<uint32_t>(code), current};
    }
    return codes;
}

namespace {

// Symbols first..last, all of one length.
struct CodeRun {
    int first;
    int last;
    int length;
};

// The canonical codes of the runs, listed in code order.
std::vector<HuffCode> CodesOfRuns(std::initializer_list<CodeRun> runs, int symbolCount) {
    std::vector<int> symbols, lengths;
    for (const CodeRun& run : runs) {
        for (int s = run.first; s <= run.last; ++s) {
            symbols.push_back(s);
            lengths.push_back(run.length);
        }
    }
    return CanonicalCodes(symbols, lengths, symbolCount);
}

}  // namespace

const std::vector<HuffCode>& MethodCodes() {
    static const std::vector<HuffCode> codes =
        CodesOfRuns({{1, 1, 1}, {2, 3, 3}, {5, 5, 3}, {4, 4, 4}, {6, 7, 5}}, 8);
    return codes;
}

const std::vector<HuffCode>& AddressCodes() {
    static const std::vector<HuffCode> codes = CodesOfRuns(
        {{0, 0, 2}, {1, 1, 3}, {25, 25, 3}, {2, 3, 4}, {4, 9, 5}, {10, 18, 6}, {19, 24, 7}}, 26);
    return codes;
}

// Runs follow code order, not symbol order: 121 takes the last 6-bit code, and moving its run
// would renumber its neighbours.
const std::vector<HuffCode>& QCodes() {
    static const std::vector<HuffCode> codes =
        CodesOfRuns({{0, 0, 1}, {1, 2, 4}, {3, 14, 6}, {121, 121, 6}, {15, 16, 7}, {17, 46, 8}, {47, 48, 9},
                     {49, 72, 10}, {73, 120, 12}},
                    122);
    return codes;
}

void PutMethod(BitWriter& w, int symbol) {
    if (symbol < 1 || symbol > 7) throw std::invalid_argument("method symbol");
    const HuffCode& c = MethodCodes()[static_cast<size_t>(symbol)];
    w.PutCode(c.value, c.length);
}

void PutAddress(BitWriter& w, int spiralIndex, bool forceEscape) {
    if (spiralIndex < 0 || spiralIndex > 255) throw std::invalid_argument("spiral index");
    // Index 25 already needs the long form, as that symbol is the escape itself. Index 30 goes out
    // as 011 and then 30 in 8 bits, 11 bits in all.
    if (spiralIndex < kTestAddressEscape && !forceEscape) {
        const HuffCode& c = AddressCodes()[static_cast<size_t>(spiralIndex)];
        w.PutCode(c.value, c.length);
        return;
    }
    const HuffCode& e = AddressCodes()[kTestAddressEscape];
    w.PutCode(e.value, e.length);
    w.PutBits(static_cast<uint32_t>(spiralIndex), 8);
}

void PutQSymbol(BitWriter& w, int symbol) {
    // 121 is refused because the escape needs raw bits behind it; PutQEscape writes both.
    if (symbol < 0 || symbol > 120) throw std::invalid_argument("q symbol");
    const HuffCode& c = QCodes()[static_cast<size_t>(symbol)];
    w.PutCode(c.value, c.length);
}

void PutQEscape(BitWriter& w, uint32_t raw, int rawBits) {
    const HuffCode& e = QCodes()[kTestQEscape];
    w.PutCode(e.value, e.length);
    w.PutBits(raw, rawBits);
}

}  // namespace KYV::devkit
