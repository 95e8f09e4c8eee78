/*
 * Holds the fixed code tables for the method, address and q symbols of the fractal section, and
 * the bit reversal that turns a written code into the order in which the cursor delivers its bits.
 */
#include "decoder/FrameUtils.h"

// Symbol 0 never occurs: its length 0 fills nothing that the complete code does not overwrite.
const uint16_t method_huffcodestbl[kMethodSymbols] = {0, 0, 4, 5, 14, 6, 30, 31};
// The cursor advances by these lengths, so they must match the codes entry by entry. Symbol 2 has
// code 4 in 3 bits, 100; reversed it is 001, so the four 5-bit lookup indexes ending in 001 belong
// to it.
const uint8_t method_codelengthtbl[kMethodSymbols] = {0, 1, 3, 3, 4, 3, 5, 5};

// Symbol 25 is the escape: 8 raw bits of spiral index follow.
const uint16_t address_huffcodestbl[kAddressSymbols] = {
    0, 2, 8, 9, 20, 21, 22, 23, 24, 25, 52, 53, 54, 55, 56, 57, 58, 59, 60, 122, 123, 124, 125, 126, 127, 3,
};
// The code is complete, so each 7-bit lookup index starts with exactly one codeword.
const uint8_t address_codelengthtbl[kAddressSymbols] = {
    2, 3, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 3,
};

// Symbol 121 is the escape: raw bits as many as the level's q row gives follow.
const uint16_t q_huffcodestbl[kQSymbols] = {
    0,    8,    9,    40,   41,   42,   43,   44,   45,   46,   47,   48,   49,   50,   51,   106,
    107,  216,  217,  218,  219,  220,  221,  222,  223,  224,  225,  226,  227,  228,  229,  230,
    231,  232,  233,  234,  235,  236,  237,  238,  239,  240,  241,  242,  243,  244,  245,  492,
    493,  988,  989,  990,  991,  992,  993,  994,  995,  996,  997,  998,  999,  1000, 1001, 1002,
    1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 4048, 4049, 4050, 4051, 4052, 4053, 4054,
    4055, 4056, 4057, 4058, 4059, 4060, 4061, 4062, 4063, 4064, 4065, 4066, 4067, 4068, 4069, 4070,
    4071, 4072, 4073, 4074, 4075, 4076, 4077, 4078, 4079, 4080, 4081, 4082, 4083, 4084, 4085, 4086,
    4087, 4088, 4089, 4090, 4091, 4092, 4093, 4094, 4095, 52,
};
// The longest length, 12, must equal kQLookupBits.
const uint8_t q_codelengthtbl[kQSymbols] = {
    1,  4,  4,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  7,  7,  8,  8,  8,  8,  8,  8,  8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  9,  9,  10,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 6,
};

uint32_t reverse_bits(uint32_t code, uint32_t n) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The bit taken first ends up highest: code 14 in 4 bits, 1110, takes r through 0, 1, 3
        // and 7.
        r = (r << 1) | (code & 1u);
        code >>= 1;
    }
    return r;
}
