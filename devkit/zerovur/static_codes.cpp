#include "devkit/zerovur/static_codes.h"

#include <stdexcept>

namespace KYV::devkit {

std::vector<HuffCode> CanonicalCodes(const std::vector<int>& symbolsInOrder, const std::vector<int>& lengths,
                                     int symbolCount) {
    std::vector<HuffCode> codes(static_cast<size_t>(symbolCount));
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

// Appends the symbols first..last, all of one length.
void Run(std::vector<int>& symbols, std::vector<int>& lengths, int first, int last, int length) {
    for (int s = first; s <= last; ++s) {
        symbols.push_back(s);
        lengths.push_back(length);
    }
}

}  // namespace

const std::vector<HuffCode>& MethodCodes() {
    static const std::vector<HuffCode> codes = [] {
        std::vector<int> s, l;
        Run(s, l, 1, 1, 1);
        Run(s, l, 2, 3, 3);
        Run(s, l, 5, 5, 3);
        Run(s, l, 4, 4, 4);
        Run(s, l, 6, 7, 5);
        return CanonicalCodes(s, l, 8);
    }();
    return codes;
}

const std::vector<HuffCode>& AddressCodes() {
    static const std::vector<HuffCode> codes = [] {
        std::vector<int> s, l;
        Run(s, l, 0, 0, 2);
        Run(s, l, 1, 1, 3);
        Run(s, l, 25, 25, 3);
        Run(s, l, 2, 3, 4);
        Run(s, l, 4, 9, 5);
        Run(s, l, 10, 18, 6);
        Run(s, l, 19, 24, 7);
        return CanonicalCodes(s, l, 26);
    }();
    return codes;
}

const std::vector<HuffCode>& QCodes() {
    static const std::vector<HuffCode> codes = [] {
        std::vector<int> s, l;
        Run(s, l, 0, 0, 1);
        Run(s, l, 1, 2, 4);
        Run(s, l, 3, 14, 6);
        Run(s, l, 121, 121, 6);
        Run(s, l, 15, 16, 7);
        Run(s, l, 17, 46, 8);
        Run(s, l, 47, 48, 9);
        Run(s, l, 49, 72, 10);
        Run(s, l, 73, 120, 12);
        return CanonicalCodes(s, l, 122);
    }();
    return codes;
}

void PutMethod(BitWriter& w, int symbol) {
    if (symbol < 1 || symbol > 7) throw std::invalid_argument("method symbol");
    const HuffCode& c = MethodCodes()[static_cast<size_t>(symbol)];
    w.PutCode(c.value, c.length);
}

void PutAddress(BitWriter& w, int spiralIndex, bool forceEscape) {
    if (spiralIndex < 0 || spiralIndex > 255) throw std::invalid_argument("spiral index");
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
