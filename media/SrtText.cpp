#include "media/SrtText.h"

#include "common/kyv_textfile.h"

namespace KYV {

namespace {

bool starts_with_utf16_mark(const string& bytes) {
    return bytes.size() >= 2 &&
           ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

}  // namespace

bool decode_utf8(const string& bytes, bool strict, string& text) {
    string decoded;
    // Appended through the standard string, whose appending is inline: one call per character
    // otherwise.
    std::wstring& out = decoded;
    out.reserve(bytes.size());
    const size_t size = bytes.size();
    auto byte = [&](size_t i) { return static_cast<unsigned>(bytes[i] & 0xFF); };
    for (size_t i = 0; i < size;) {
        const unsigned lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        // Length and the smallest code point of the form, which rules out overlong forms.
        size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
        unsigned code = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        size_t taken = 1;
        while (length != 0 && taken < length && i + taken < size && (byte(i + taken) & 0xC0) == 0x80) {
            code = (code << 6) | (byte(i + taken) & 0x3F);
            ++taken;
        }
        const unsigned smallest = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
        const bool valid = length != 0 && taken == length && code >= smallest && code <= 0x10FFFF &&
                           (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            if (strict) return false;
            out += L'\uFFFD';
            i += taken;
            continue;
        }
        if (code >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code);
        }
        i += taken;
    }
    text = std::move(decoded);
    return true;
}

string load_srt_text(IByteStream& stream) {
    // The bytes one per character, up to the first zero byte, which no mark holds.
    string bytes;
    load_text(stream, &bytes, nullptr, kTextEncoding8Bit);
    string text;
    if (starts_with_utf16_mark(bytes)) {
        load_text(stream, &text, nullptr, kTextEncodingDetect);
        return text;
    }
    if (bytes.compare(0, 3, L"\xEF\xBB\xBF") == 0) {
        decode_utf8(bytes.substr(3), false, text);
        return text;
    }
    if (decode_utf8(bytes, true, text)) return text;
    return bytes;
}

}  // namespace KYV
