/*
 * Decodes the colour-fill stage of a frame plainly, giving the starting picture and the bit
 * position where the next section begins. It checks the header, rebuilds the canonical code from
 * the lengths, then reads one vector per block and copies that block from the previous picture. A
 * refused header or code ends the work with a negative result, and the picture is then not
 * complete.
 */
#include "devkit/zerovur/colour_fill_reference.h"

#include <map>
#include <utility>

namespace KYV::devkit {

namespace {

// Takes bits from the lowest of each byte upwards. It holds no end of data, so the buffer must
// cover all the bits the blocks ask for.
class BitReader {
public:
    explicit BitReader(const uint8_t* data, size_t startBit) : m_data(data), m_bit(startBit) {}
    uint32_t Bit() {
        const uint32_t b = (m_data[m_bit / 8] >> (m_bit % 8)) & 1u;
        ++m_bit;
        return b;
    }
    uint32_t Raw(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= Bit() << i;
        return v;
    }
    size_t Position() const { return m_bit; }

private:
    const uint8_t* m_data;
    size_t m_bit;
};

struct Vector {
    int dx, dy;
};

constexpr int kEscapeSymbol = -1;

}  // namespace

CfReferenceResult ReferenceColourFill(const CfGeometry& g, const std::vector<uint32_t>& previous,
                                      int frameType, const uint8_t* header) {
    CfReferenceResult out;
    const size_t pixels = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
    // Decided before the header is looked at, so a grey frame needs none.
    if (frameType == 1) {
        out.next.assign(pixels, 0x80808080u);
        return out;
    }
    if (frameType != 0 || header == nullptr) {
        out.next = previous;
        return out;
    }
    const int n = header[0];
    const int e = header[1];
    if (n >= 40 || e >= 40) {
        out.result = -6;
        return out;
    }
    // An empty table ends after its two bytes: no block codes follow, and the escape length is not
    // checked against 1 to 16.
    if (n == 0) {
        out.next = previous;
        out.bytePos = 2;
        return out;
    }

    // The code: lengths 1..16, non-decreasing, not over-subscribed (an incomplete code is taken, and
    // bits that no codeword starts refuse the frame); the escape before the first longer entry.
    std::vector<Vector> vectors;
    std::vector<std::pair<int, int>> order;  // (symbol, length) in code order
    bool escapePlaced = false;
    int previousLength = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* entry = header + 2 + 3 * i;
        const int length = entry[2];
        if (length == 0 || length > 16 || length < previousLength) {
            out.result = -7;
            return out;
        }
        previousLength = length;
        if (!escapePlaced && length > e) {
            order.emplace_back(kEscapeSymbol, e);
            escapePlaced = true;
        }
        vectors.push_back(Vector{static_cast<int8_t>(entry[0]), static_cast<int8_t>(entry[1])});
        order.emplace_back(i, length);
    }
    if (!escapePlaced) order.emplace_back(kEscapeSymbol, e);
    // Must come before the sum and the code assignment below, whose shifts rely on lengths of 1 to
    // 16.
    if (e < 1 || e > 16) {
        out.result = -7;
        return out;
    }
    // Counts the code space used in units of 2^-16: lengths 1, 2, 3, 3 take 32768 + 16384 + 8192 +
    // 8192 = 65536, exactly full.
    uint64_t kraft = 0;
    for (const auto& [symbol, length] : order) kraft += uint64_t{1} << (16 - length);
    if (kraft > (uint64_t{1} << 16)) {
        out.result = -7;
        return out;
    }
    std::map<std::pair<int, uint32_t>, int> symbolOf;  // (length, code) -> symbol
    int64_t code = -1;
    int current = 0;
    for (const auto& [symbol, length] : order) {
        // The next code is the previous one plus one, widened with zeros to the new length.
        // Starting from -1 makes the first code all zeros: lengths 2, 2, 2 give 00, 01, 10. The
        // shift is never negative, because the order is sorted by length.
        code = (code + 1) << (length - current);
        current = length;
        symbolOf[{length, static_cast<uint32_t>(code)}] = symbol;
    }

    // The block codes start right after the last entry; positions count from the header's first
    // byte, not from the Qbits byte before it.
    BitReader bits(header, static_cast<size_t>(2 + 3 * n) * 8);
    out.next.assign(pixels, 0);
    const int s = g.blockWidth;
    // Blocks are not clipped at the edges, so width and height must be multiples of the block
    // width.
    for (int by = 0; by < g.height; by += s) {
        for (int bx = 0; bx < g.width; bx += s) {
            uint32_t value = 0;
            int length = 0;
            int symbol = 0;
            for (;;) {
                // Codes arrive top bit first, so each bit is appended at the low end. The length
                // is part of the key because 0 and 00 have the same value. With codes 00, 01, 10,
                // a block starting 11 matches nothing and is refused once the length passes 16.
                value = (value << 1) | bits.Bit();
                if (++length > 16) {
                    out.result = -7;
                    return out;
                }
                const auto it = symbolOf.find({length, value});
                if (it != symbolOf.end()) {
                    symbol = it->second;
                    break;
                }
            }
            Vector v = symbol == kEscapeSymbol ? Vector{0, 0} : vectors[static_cast<size_t>(symbol)];
            if (symbol == kEscapeSymbol) {
                // The two raw bytes follow the escape code at once, dx first, and must be read in
                // that order.
                v.dx = static_cast<int8_t>(bits.Raw(8));
                v.dy = static_cast<int8_t>(bits.Raw(8));
            }
            // The frame is addressed linearly: a vector past a row's end continues on the next row.
            const int64_t shift = int64_t{v.dy} * g.zoom * g.width + int64_t{v.dx} * g.zoom;
            // With width 320, zoom 2 and vector (3, -1), the shift is -640 + 6 = -634. Reads come
            // from the previous picture only, so blocks cannot affect one another, and a source
            // before or past the whole picture gives 0.
            for (int y = by; y < by + s; ++y) {
                for (int x = bx; x < bx + s; ++x) {
                    const int64_t dst = int64_t{y} * g.width + x;
                    const int64_t src = dst + shift;
                    out.next[static_cast<size_t>(dst)] = src >= 0 && src < static_cast<int64_t>(pixels)
                                                             ? previous[static_cast<size_t>(src)]
                                                             : 0;
                }
            }
        }
    }
    out.bytePos = bits.Position() / 8;
    out.bitPos = static_cast<int>(bits.Position() % 8);
    return out;
}

}  // namespace KYV::devkit
