#include "media/SrtText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_work.h"

namespace KYV {

namespace {

// The bytes or characters walked between two counts: well under a millisecond's work, so that a
// stop or a refusal lands at once wherever the text is.
constexpr size_t kTextChunk = 256 * 1024;

// The whole stream from its first byte, read a chunk at a time (each read counts, so that a
// stop or a refusal lands between two chunks).
std::vector<unsigned char> read_counted(IByteStream& stream) {
    const unsigned long long size = file_size(stream);
    if (size >= 0xFFFFFFFEull)
        throw_traced(io_exception(L"text file is too large", L"Unknown file", 557, "load_text_file"));
    stream.SetPosition(0, kSeekBegin);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes.size()) {
        const unsigned long long read =
            stream.Read(bytes.data() + got, std::min(bytes.size() - got, kTextChunk));
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

bool decode_utf8(const string& bytes, bool strict, string& text) {
    std::vector<unsigned char> held(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) held[i] = static_cast<unsigned char>(bytes[i] & 0xFF);
    return decode_utf8(held.data(), held.size(), strict, text);
}

bool decode_utf8(const unsigned char* bytes, size_t size, bool strict, string& text) {
    string decoded;
    // Appended through the standard string, whose appending is inline: one call per character
    // otherwise.
    std::wstring& out = decoded;
    out.reserve(size);
    auto byte = [&](size_t i) { return static_cast<unsigned>(bytes[i]); };
    size_t counted = 0;  // the bytes charged so far
    for (size_t i = 0; i < size;) {
        if (i >= counted) {
            const size_t chunk = std::min(size - counted, kTextChunk);
            CountReaderWork(chunk);
            counted += chunk;
        }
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
    std::vector<unsigned char> bytes = read_counted(stream);
    const DisposedAtEnd<std::vector<unsigned char>> freedElsewhere(bytes);
    const size_t size = bytes.size();
    string text;
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        // The units after the mark up to the first zero one; an odd last byte is no unit.
        const bool bigEndian = bytes[0] == 0xFE;
        std::wstring& out = text;
        out.reserve((size - 2) / 2);
        for (size_t from = 2; from + 1 < size;) {
            const size_t to = std::min(size - (size - from) % 2, from + kTextChunk);
            CountReaderWork(to - from);
            for (size_t i = from; i < to; i += 2) {
                const wchar_t unit = static_cast<wchar_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1]
                                                                    : bytes[i + 1] << 8 | bytes[i]);
                if (unit == 0) return text;
                out += unit;
            }
            from = to;
        }
        return text;
    }
    // The bytes up to the first zero byte, which no mark holds.
    size_t end = 0;
    while (end < size) {
        const size_t to = std::min(size, end + kTextChunk);
        CountReaderWork(to - end);
        const void* zero = std::memchr(bytes.data() + end, 0, to - end);
        if (zero != nullptr) {
            end = static_cast<const unsigned char*>(zero) - bytes.data();
            break;
        }
        end = to;
    }
    const bool marked = end >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (marked) {
        decode_utf8(bytes.data() + 3, end - 3, false, text);
        return text;
    }
    if (decode_utf8(bytes.data(), end, true, text)) return text;
    // 8-bit text, widened byte by byte.
    std::wstring& out = text;
    out.clear();
    out.reserve(end);
    for (size_t from = 0; from < end; from += kTextChunk) {
        const size_t to = std::min(end, from + kTextChunk);
        CountReaderWork(to - from);
        for (size_t i = from; i < to; ++i) out += static_cast<wchar_t>(bytes[i]);
    }
    return text;
}

}  // namespace KYV
