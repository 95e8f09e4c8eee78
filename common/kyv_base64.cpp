/*
 * Converts between bytes and Base64 text by packing three bytes, or four 6-bit values, into one
 * 24-bit number and slicing it from the top. Encoding pads a short last group with "="; decoding
 * gathers characters into groups of four and flushes a shorter last group at the end.
 */
#include "common/kyv_base64.h"

#include "common/kyv_error.h"
#include "common/kyv_string.h"

namespace KYV {

namespace {
const std::wstring s_base64Chars = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1.
int sextet(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

// Appends the bytes of count (2 to 4) sextets; a group of n characters carries n - 1 bytes.
void flush_group(const int* group, int count, std::wstring& out) {
    unsigned int bits = 0;
    // Missing sextets count as zero, so the bytes stay at the top: "TQ" is 19 and 16, giving
    // 0x4D0000 and the single byte 0x4D.
    for (int i = 0; i < 4; ++i) bits = (bits << 6) | static_cast<unsigned int>(i < count ? group[i] : 0);
    for (int i = 0; i < count - 1; ++i) out += static_cast<wchar_t>((bits >> (16 - 8 * i)) & 0xFF);
}
}  // namespace

std::wstring base64_encode(const unsigned char* bytes, unsigned int length) {
    std::wstring out;
    // Widened before adding, so a length near the unsigned limit cannot wrap.
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 3 <= length; i += 3) {
        unsigned int bits = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 0; k < 4; ++k) out += s_base64Chars[(bits >> (18 - 6 * k)) & 0x3F];
    }
    unsigned int rest = length - i;
    if (rest > 0) {
        unsigned int bits = bytes[i] << 16;
        if (rest == 2) bits |= bytes[i + 1] << 8;
        // One leftover byte gives two characters and two "=", two give three and one: 0x4D becomes
        // "TQ==".
        for (unsigned int k = 0; k <= rest; ++k) out += s_base64Chars[(bits >> (18 - 6 * k)) & 0x3F];
        out.append(3 - rest, L'=');
    }
    return out;
}

std::wstring base64_decode(const std::wstring& encoded) {
    std::wstring out;
    int group[4];
    int count = 0;
    size_t i = 0;
    for (; i < encoded.size(); ++i) {
        wchar_t c = encoded[i];
        // The index stays on the "=", where the second loop takes over.
        if (c == L'=') break;
        if (is_whitespace(c)) continue;
        int value = sextet(c);
        if (value < 0) KYV_THROW(data_exception, L"invalid character in Base64 text");
        group[count++] = value;
        if (count == 4) {
            flush_group(group, 4, out);
            count = 0;
        }
    }
    // Only more padding and whitespace may follow the first "=".
    for (; i < encoded.size(); ++i) {
        if (encoded[i] != L'=' && !is_whitespace(encoded[i]))
            KYV_THROW(data_exception, L"invalid character after Base64 padding");
    }
    // Padding is not required. A lone leftover character holds 6 bits, less than a byte, and adds
    // nothing.
    if (count > 1) flush_group(group, count, out);
    return out;
}

}  // namespace KYV
