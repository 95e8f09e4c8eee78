#pragma once
// Reading the coded frame: bits are taken from each byte from the least significant bit upwards;
// Huffman codes are canonical and stored most significant bit first, so the lookup tables are
// indexed by the bit-reversed code. A fetch reads the little-endian 32-bit word at the byte that
// holds the next unread bit, so up to three bytes beyond the last coded bit are read: the buffer
// holding a coded frame must carry at least 4 readable bytes after it.
#include <cstdint>
#include <cstring>

#include "decoder/InitDec.h"

// Static codes of the fractal section (code values as written, most significant bit first).
constexpr int kMethodSymbols = 8;
constexpr int kAddressSymbols = 26;
constexpr int kQSymbols = 122;
constexpr uint32_t kAddressEscapeSymbol = 25;
constexpr uint32_t kQEscapeSymbol = 121;
constexpr uint32_t address_escape_huffcode = 3;
constexpr uint32_t address_escape_codelength = 3;
constexpr uint32_t q_escape_huffcode = 52;
constexpr uint32_t q_escape_codelength = 6;
// Bits of the lookup index of each code (its longest code).
constexpr int kMethodLookupBits = 5;
constexpr int kAddressLookupBits = 7;
constexpr int kQLookupBits = 12;

extern const uint16_t method_huffcodestbl[kMethodSymbols];
extern const uint8_t method_codelengthtbl[kMethodSymbols];
extern const uint16_t address_huffcodestbl[kAddressSymbols];
extern const uint8_t address_codelengthtbl[kAddressSymbols];
extern const uint16_t q_huffcodestbl[kQSymbols];
extern const uint8_t q_codelengthtbl[kQSymbols];

// The low n bits of code in reverse order.
uint32_t reverse_bits(uint32_t code, uint32_t n);

inline uint32_t KYVLoad32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The fetch of a word that reaches past the end of the coded data: bits past the end read as 0,
// and nothing beyond the 3 bytes after the end is read.
inline uint32_t KYVPeekTailBits(const KYVBitCursor& c) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(c.bytePtr);
    if (at >= c.end) return 0;
    const uint64_t bits = 8 * uint64_t{c.end - at};  // fewer than 32
    if (bits <= c.bitOffset) return 0;
    return (KYVLoad32(c.bytePtr) >> c.bitOffset) & ((1u << (bits - c.bitOffset)) - 1u);
}

// The next 32 - bitOffset bits, first bit in bit 0. bitOffset must be below 32.
inline uint32_t KYVPeekBits(const KYVBitCursor& c) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(c.bytePtr);
    if (at < c.end && c.end - at >= 4) return KYVLoad32(c.bytePtr) >> c.bitOffset;
    return KYVPeekTailBits(c);
}

// Whether the cursor has taken bits beyond the end of the coded data.
inline bool KYVCursorPastEnd(const KYVBitCursor& c) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(c.bytePtr) + (c.bitOffset >> 3);
    return at > c.end || (at == c.end && (c.bitOffset & 7) != 0);
}

// The cursor limit for a context's coded data (unbounded without one).
inline uintptr_t KYVCodeEnd(const KYVDecodingContext* ctx) {
    return ctx->codeEnd != nullptr ? reinterpret_cast<uintptr_t>(ctx->codeEnd) : UINTPTR_MAX;
}

// Takes n raw bits (n + bitOffset at most 32).
inline uint32_t KYVTakeBits(KYVBitCursor& c, uint32_t n) {
    const uint32_t v = n >= 32 ? KYVPeekBits(c) : KYVPeekBits(c) & ((1u << n) - 1u);
    c.bitOffset += n;
    return v;
}

// Moves the whole bytes of the bit offset into the byte pointer; returns how many moved.
inline uint32_t KYVNormalizeCursor(KYVBitCursor& c) {
    const uint32_t bytes = c.bitOffset >> 3;
    c.bytePtr += bytes;
    c.bitOffset &= 7;
    return bytes;
}

// Method symbol 1..7 of a normalised cursor; advances by its code length.
inline uint32_t KYVDecodeMethod(const KYVDecodingContext* ctx, KYVBitCursor& c) {
    const uint32_t s = ctx->method_huffinvtbl[KYVPeekBits(c) & ((1u << kMethodLookupBits) - 1u)];
    c.bitOffset += method_codelengthtbl[s];
    return s;
}

// Spiral index 0..255: an address code, or its escape followed by 8 raw bits. Then normalises.
// Returns the index; the caller adds the bytes moved (*bytesMoved) to its count.
inline uint32_t KYVDecodeAddressIndex(const KYVDecodingContext* ctx, KYVBitCursor& c, uint32_t* bytesMoved) {
    uint32_t a = ctx->address_huffinvtbl[KYVPeekBits(c) & ((1u << kAddressLookupBits) - 1u)];
    c.bitOffset += address_codelengthtbl[a];
    if (a == kAddressEscapeSymbol) a = KYVTakeBits(c, 8);
    *bytesMoved = KYVNormalizeCursor(c);
    return a;
}

// q index at block level L: a q symbol, or for the escape (after normalising) qbits_esc3[L] raw
// bits masked by qbits_esc3and[L] plus qbits_esc_offset[L]. The cursor must hold at most 7 bits of
// offset on entry. *bytesMoved receives the bytes a normalisation moved (0 without escape).
inline uint32_t KYVDecodeQIndex(const KYVDecodingContext* ctx, KYVBitCursor& c, int level,
                                uint32_t* bytesMoved) {
    const uint32_t s = ctx->q_huffinvtbl[KYVPeekBits(c) & ((1u << kQLookupBits) - 1u)];
    c.bitOffset += q_codelengthtbl[s];
    *bytesMoved = 0;
    if (s != kQEscapeSymbol) return s;
    *bytesMoved = KYVNormalizeCursor(c);
    const uint32_t n = static_cast<uint32_t>(ctx->qbits_esc3[level]);
    const uint32_t raw = KYVPeekBits(c) & static_cast<uint32_t>(ctx->qbits_esc3and[level]);
    c.bitOffset += n;
    return raw + static_cast<uint32_t>(ctx->qbits_esc_offset[level]);
}

// Cells of the colour-fill lookup tables: an entry index below kCfUnreached, or one of these.
constexpr uint8_t kCfUnreached = 253;    // no codeword of the frame's code starts with these bits
constexpr uint8_t kCfLookFurther = 254;  // a code longer than 8 bits: look in the long table
constexpr uint8_t kCfEscape = 255;

// One colour-fill code of the frame's colour-fill code: the byte displacement from a block of the
// next frame to its source in the previous frame (currentmnext, the distance between the two
// buffers at this decode, included). An escape reads 16 raw bits (dx, then dy, signed) after
// normalising and leaves the cursor 2 bytes further on. *bytesMoved receives the bytes moved by the
// escape (0 otherwise). The cursor's bit offset must be at most complement_max_cfcodelength on
// entry. Returns false for bits that no codeword of an incomplete code reaches.
inline bool KYVDecodeColourFill(const KYVDecodingContext* ctx, KYVBitCursor& c, int64_t* displacement,
                                uint32_t* bytesMoved) {
    const uint32_t w = KYVPeekBits(c);
    uint32_t s = ctx->cf_shorthuffinvtbl[w & 0xFF];
    if (s == kCfLookFurther) s = ctx->cf_longhuffinvtbl[w & static_cast<uint32_t>(ctx->longcf_mask)];
    *bytesMoved = 0;
    if (s < kCfUnreached) {
        c.bitOffset += ctx->cf_codelengthtbl[s];
        *displacement = ctx->currentmnext + ctx->cf_offsettbl[s];
        return true;
    }
    if (s != kCfEscape) return false;
    c.bitOffset += ctx->cf_escape_codelength;
    uint32_t moved = KYVNormalizeCursor(c);
    const uint32_t v = KYVPeekBits(c);
    const int dx = static_cast<int8_t>(v & 0xFF);
    const int dy = static_cast<int8_t>((v >> 8) & 0xFF);
    c.bytePtr += 2;
    moved += 2;
    *bytesMoved = moved;
    *displacement =
        ctx->currentmnext + ctx->Multframebufwidthtbl[256 + dy] + ctx->Multframebytesperpixeltbl[256 + dx];
    return true;
}
