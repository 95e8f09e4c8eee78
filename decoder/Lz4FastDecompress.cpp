#include "decoder/Lz4FastDecompress.h"

#include <cstring>

namespace {

inline void copy8(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 8); }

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

// Steps that turn a match of offset 1 to 7 into one of offset 8 or more
// after its first 8 bytes (the published LZ4 decoders use the same ones).
constexpr unsigned kInc32[8] = {0, 1, 2, 1, 0, 4, 4, 4};
constexpr int kDec64[8] = {0, 0, 0, -1, -4, 1, 2, 3};

// Forward copy of a match that lies offset bytes behind op. An offset below
// the length repeats the last offset bytes, as a byte-by-byte copy would.
// The caller guarantees offset <= produced bytes and op + length <= oend.
inline void copyMatch(uint8_t* op, uint64_t offset, uint64_t length, uint8_t* oend) {
    const uint8_t* match = op - offset;
    uint8_t* const cpyEnd = op + length;
    if (cpyEnd + 16 > oend) {
        // Near the end of the output: exact byte copy.
        while (op < cpyEnd) *op++ = *match++;
        return;
    }
    // Room for 8- and 16-byte steps past the match's end.
    if (offset == 1 || offset == 2 || offset == 4) {
        // Offsets that divide 8: the pattern repeats within one 8-byte word.
        uint64_t pattern;
        if (offset == 1) {
            pattern = 0x0101010101010101ull * match[0];
        } else if (offset == 2) {
            uint16_t two;
            std::memcpy(&two, match, 2);
            pattern = 0x0001000100010001ull * two;
        } else {
            uint32_t four;
            std::memcpy(&four, match, 4);
            pattern = 0x0000000100000001ull * four;
        }
        do {
            std::memcpy(op, &pattern, 8);
            op += 8;
        } while (op < cpyEnd);
        return;
    }
    if (offset >= 16) {
        do {
            copy16(op, match);
            op += 16;
            match += 16;
        } while (op < cpyEnd);
        return;
    }
    if (offset < 8) {
        op[0] = match[0];
        op[1] = match[1];
        op[2] = match[2];
        op[3] = match[3];
        match += kInc32[offset];
        std::memcpy(op + 4, match, 4);
        match -= kDec64[offset];
    } else {
        copy8(op, match);
        match += 8;
    }
    op += 8;
    while (op < cpyEnd) {
        copy8(op, match);
        op += 8;
        match += 8;
    }
}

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
        if (ip >= iend) return -1;  // the block ended after a match
        const unsigned token = *ip++;

        // Short sequences with room around them (most of a block): fixed-size
        // copies, no length extensions.
        if (token < 0xF0 && iend - ip >= 18 && oend - op >= 48) {
            if ((token & 15) == 15) {
                // Literals as above, then a long match.
                const uint64_t lit = SHR4table[token];
                copy16(op, ip);
                ip += lit;
                op += lit;
                uint64_t offset = static_cast<uint64_t>(ip[0]) | (static_cast<uint64_t>(ip[1]) << 8);
                ip += 2;
                if (offset == 0) offset = 1;
                if (offset > static_cast<uint64_t>(op - output)) return -1;
                uint64_t matchLength = 15;
                if (!readLengthExtension(ip, iend, matchLength)) return -1;
                matchLength += 4;
                if (matchLength > static_cast<uint64_t>(oend - op)) return -1;
                copyMatch(op, offset, matchLength, oend);
                op += matchLength;
                continue;
            }
            const uint64_t lit = SHR4table[token];
            copy16(op, ip);
            ip += lit;
            op += lit;
            uint64_t offset = static_cast<uint64_t>(ip[0]) | (static_cast<uint64_t>(ip[1]) << 8);
            ip += 2;
            if (offset == 0) offset = 1;
            if (offset > static_cast<uint64_t>(op - output)) return -1;
            const uint64_t length = (token & 15) + 4;
            if (offset >= 8) {
                const uint8_t* match = op - offset;
                copy8(op, match);
                copy8(op + 8, match + 8);
                copy8(op + 16, match + 16);
            } else {
                copyMatch(op, offset, length, oend);
            }
            op += length;
            continue;
        }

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
        copyMatch(op, offset, matchLength, oend);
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
