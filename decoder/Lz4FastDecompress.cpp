#include "decoder/Lz4FastDecompress.h"

#include <emmintrin.h>

#include <cstring>

namespace {

inline void copy16(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 16); }

// Adds extension bytes to a length of 15: bytes are added up to and
// including the first one that is not 255. False when the block ends first.
inline bool readLengthExtension(const uint8_t*& ip, const uint8_t* iend, uint64_t& length) {
    for (;;) {
        if (ip >= iend) return false;
        const uint8_t b = *ip++;
        length += b;
        if (b != 255) return true;
    }
}

// Writes a match whose offset O is below 16 from registers only. Copying it
// 8 or 16 bytes at a time would read bytes that the previous store has just
// written, which the processor cannot forward from a store of another size or
// place: every step would stall. Instead the last O bytes are loaded once and
// repeated into a 16-byte vector; each next vector is taken from the two
// vectors before it at a distance D, the smallest multiple of O that is at
// least 16 (D - 16 <= O, so the first step only needs the loaded O bytes).
// The first 64 bytes are written whatever the length, so short matches take
// no branch on it. The caller guarantees 16 bytes before op and room for
// max(64, length + 16) bytes from it.
template <int O>
inline void repeatPattern(uint8_t* op, uint8_t* const cpyEnd) {
    constexpr int D = (16 + O - 1) / O * O;
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op - 16));
    __m128i v = _mm_srli_si128(last, 16 - O);  // the O bytes, zeros above
    if constexpr (O < 16) v = _mm_or_si128(v, _mm_slli_si128(v, O));
    if constexpr (2 * O < 16) v = _mm_or_si128(v, _mm_slli_si128(v, 2 * O));
    if constexpr (4 * O < 16) v = _mm_or_si128(v, _mm_slli_si128(v, 4 * O));
    if constexpr (8 * O < 16) v = _mm_or_si128(v, _mm_slli_si128(v, 8 * O));
    __m128i before = last;
    for (int step = 0;; ++step) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(op), v);
        op += 16;
        if (step >= 3 && op >= cpyEnd) return;
        // Bytes D back: the top D - 16 bytes of `before`, then `v`.
        const __m128i next = _mm_or_si128(_mm_srli_si128(before, 32 - D), _mm_slli_si128(v, D - 16));
        before = v;
        v = next;
    }
}

// Forward copy of a match that lies offset bytes behind op. An offset below
// the length repeats the last offset bytes, as a byte-by-byte copy would.
// The caller guarantees offset <= produced bytes and op + length <= oend.
// Away from the ends of the output at least 64 bytes are written; the slack
// past the match is overwritten in order by what follows it.
inline void copyMatch(uint8_t* const output, uint8_t* op, uint64_t offset, uint64_t length, uint8_t* oend) {
    const uint8_t* match = op - offset;
    uint8_t* const cpyEnd = op + length;
    if (oend - cpyEnd < 16 || oend - op < 64 || (offset < 16 && op - output < 16)) {
        // Near either end of the output: exact byte copy.
        while (op < cpyEnd) *op++ = *match++;
        return;
    }
    switch (offset) {
        case 1:
            return repeatPattern<1>(op, cpyEnd);
        case 2:
            return repeatPattern<2>(op, cpyEnd);
        case 3:
            return repeatPattern<3>(op, cpyEnd);
        case 4:
            return repeatPattern<4>(op, cpyEnd);
        case 5:
            return repeatPattern<5>(op, cpyEnd);
        case 6:
            return repeatPattern<6>(op, cpyEnd);
        case 7:
            return repeatPattern<7>(op, cpyEnd);
        case 8:
            return repeatPattern<8>(op, cpyEnd);
        case 9:
            return repeatPattern<9>(op, cpyEnd);
        case 10:
            return repeatPattern<10>(op, cpyEnd);
        case 11:
            return repeatPattern<11>(op, cpyEnd);
        case 12:
            return repeatPattern<12>(op, cpyEnd);
        case 13:
            return repeatPattern<13>(op, cpyEnd);
        case 14:
            return repeatPattern<14>(op, cpyEnd);
        case 15:
            return repeatPattern<15>(op, cpyEnd);
        default:
            // 16 bytes per step read only bytes written before it.
            copy16(op, match);
            copy16(op + 16, match + 16);
            copy16(op + 32, match + 32);
            copy16(op + 48, match + 48);
            for (uint64_t done = 64; done < length; done += 16) copy16(op + done, match + done);
    }
}

// Room the fast loop needs: input for a token, a literal-length byte, 48
// literal bytes read whole, an offset and a match-length byte; output for 48
// literal bytes and the 64 match bytes written whole.
constexpr ptrdiff_t kFastInput = 64;
constexpr ptrdiff_t kFastOutput = 128;
constexpr uint64_t kFastLiterals = 48;

}  // namespace

const uint8_t SHR4table[256] = {
#define KYV_SHR4_ROW(h) h, h, h, h, h, h, h, h, h, h, h, h, h, h, h, h
    KYV_SHR4_ROW(0),  KYV_SHR4_ROW(1),  KYV_SHR4_ROW(2),  KYV_SHR4_ROW(3),
    KYV_SHR4_ROW(4),  KYV_SHR4_ROW(5),  KYV_SHR4_ROW(6),  KYV_SHR4_ROW(7),
    KYV_SHR4_ROW(8),  KYV_SHR4_ROW(9),  KYV_SHR4_ROW(10), KYV_SHR4_ROW(11),
    KYV_SHR4_ROW(12), KYV_SHR4_ROW(13), KYV_SHR4_ROW(14), KYV_SHR4_ROW(15),
#undef KYV_SHR4_ROW
};

int64_t Lz4DecodeBlock(const uint8_t* block, uint64_t blockSize, uint8_t* output, uint64_t outputCapacity) {
    if (blockSize == 0) return 0;  // an empty block unpacks to nothing
    if (!block || !output) return -1;
    const uint8_t* ip = block;
    const uint8_t* const iend = block + blockSize;
    uint8_t* op = output;
    uint8_t* const oend = output + outputCapacity;

    for (;;) {
        // Sequences with room around them (nearly all of a block): literal
        // runs up to 48 bytes and matches up to 64 bytes are copied with a
        // fixed number of 16-byte steps, whatever their length, so the copies
        // take no branch on it; the slack they write past a run is
        // overwritten in order by what follows it.
        while (iend - ip >= kFastInput && oend - op >= kFastOutput) {
            const unsigned token = ip[0];
            const uint8_t* p = ip + 1;
            uint64_t literals = SHR4table[token];
            {
                // One length byte without a branch on it: 255 (a longer
                // run) takes the checked path.
                const uint64_t extended = literals == 15;
                const uint64_t next = *p;
                if (extended & (next == 255)) break;
                literals += next & (0 - extended);
                p += extended;
            }
            if (literals <= kFastLiterals) {
                copy16(op, p);
                copy16(op + 16, p + 16);
                copy16(op + 32, p + 32);
            } else {
                if (static_cast<uint64_t>(iend - p) < literals + kFastInput ||
                    static_cast<uint64_t>(oend - op) < literals + kFastOutput)
                    break;  // near the end of the block or the output
                copy16(op, p);
                for (uint64_t done = 16; done < literals; done += 16) copy16(op + done, p + done);
            }
            p += literals;
            op += literals;
            // The offset lies inside the block, and 64 bytes of room remain.
            uint64_t offset = static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[1]) << 8);
            p += 2;
            offset += offset == 0;  // offset 0 repeats the last byte
            if (offset > static_cast<uint64_t>(op - output)) return -1;
            uint64_t matchLength = token & 15;
            {
                const uint64_t extended = matchLength == 15;
                const uint64_t next = *p;  // inside the block, as above
                matchLength += next & (0 - extended);
                p += extended;
                if ((extended & (next == 255)) && !readLengthExtension(p, iend, matchLength)) return -1;
            }
            matchLength += 4;
            ip = p;
            if (matchLength > static_cast<uint64_t>(oend - op)) return -1;
            copyMatch(output, op, offset, matchLength, oend);
            op += matchLength;
        }

        if (ip >= iend) return -1;  // the block ended after a match
        const unsigned token = *ip++;

        uint64_t literals = SHR4table[token];
        if (literals == 15 && !readLengthExtension(ip, iend, literals)) return -1;
        if (literals > static_cast<uint64_t>(iend - ip) || literals > static_cast<uint64_t>(oend - op))
            return -1;
        if (static_cast<uint64_t>(iend - ip) >= literals + 16 &&
            static_cast<uint64_t>(oend - op) >= literals + 16) {
            // Over-copying into slack that later steps overwrite in order.
            uint8_t* d = op;
            const uint8_t* s = ip;
            uint8_t* const e = op + literals;
            do {
                copy16(d, s);
                d += 16;
                s += 16;
            } while (d < e);
        } else {
            std::memcpy(op, ip, literals);
        }
        ip += literals;
        op += literals;
        if (ip >= iend) break;  // a valid block ends with its literal run

        if (iend - ip < 2) return -1;
        uint64_t offset = static_cast<uint64_t>(ip[0]) | (static_cast<uint64_t>(ip[1]) << 8);
        ip += 2;
        if (offset == 0) offset = 1;  // offset 0 repeats the last byte
        if (offset > static_cast<uint64_t>(op - output)) return -1;

        uint64_t matchLength = token & 15;
        if (matchLength == 15 && !readLengthExtension(ip, iend, matchLength)) return -1;
        matchLength += 4;
        if (matchLength > static_cast<uint64_t>(oend - op)) return -1;
        copyMatch(output, op, offset, matchLength, oend);
        op += matchLength;
    }
    return op - output;
}

int64_t Lz4BlockContentSize(const uint8_t* block, uint64_t blockSize) {
    if (blockSize == 0) return 0;
    if (!block) return -1;
    const uint8_t* ip = block;
    const uint8_t* const iend = block + blockSize;
    uint64_t produced = 0;
    for (;;) {
        if (ip >= iend) return -1;
        const unsigned token = *ip++;
        uint64_t literals = token >> 4;
        if (literals == 15 && !readLengthExtension(ip, iend, literals)) return -1;
        if (literals > static_cast<uint64_t>(iend - ip)) return -1;
        ip += literals;
        produced += literals;
        if (ip >= iend) return static_cast<int64_t>(produced);
        if (iend - ip < 2) return -1;
        ip += 2;
        uint64_t matchLength = token & 15;
        if (matchLength == 15 && !readLengthExtension(ip, iend, matchLength)) return -1;
        produced += matchLength + 4;
        // An LZ4 block cannot describe more than its input times 255.
        if (produced > (uint64_t{1} << 40)) return -1;
    }
}

int Lz4FastDecompress(const uint8_t* frame, uint64_t frameSize, uint8_t* output, uint64_t outputCapacity,
                      uint64_t* outputSize) {
    if (outputSize) *outputSize = 0;
    if (!frame || !outputSize || frameSize < kLz4FirstBlockOffset) return -1;
    const uint32_t word = static_cast<uint32_t>(frame[7]) | (static_cast<uint32_t>(frame[8]) << 8) |
                          (static_cast<uint32_t>(frame[9]) << 16) | (static_cast<uint32_t>(frame[10]) << 24);
    if (word & 0x80000000u) return -1;  // stored blocks are used in place
    if (word > frameSize - kLz4FirstBlockOffset) return -1;
    const int64_t produced = Lz4DecodeBlock(frame + kLz4FirstBlockOffset, word, output, outputCapacity);
    if (produced < 0) return -1;
    *outputSize = static_cast<uint64_t>(produced);
    return 0;
}
