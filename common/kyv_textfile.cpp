/*
 * Reads a stream to its end into one byte buffer, decodes the bytes as UTF-16 or 8-bit text and
 * hands out the text, its lines or both. The path variant only opens a file stream and passes it
 * on. Two zero bytes follow the data in the buffer, and the 8-bit decoder depends on them to stop.
 * Outputs are written last, after reading, the encoding checks and decoding have succeeded.
 */
#include "common/kyv_textfile.h"

#include <cstring>
#include <vector>

#include "common/kyv_bytestream.h"
#include "common/kyv_error.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_filelib.h"

namespace KYV {

namespace {
// The stream's bytes followed by two zero bytes. A stream that allows partial reads may deliver
// its bytes in pieces, and fewer than its end promised: the text is what it delivered.
std::vector<unsigned char> read_whole_stream(IByteStream& stream) {
    stream.SetPosition(0, kSeekEnd);
    unsigned long long size = stream.GetPosition();
    stream.SetPosition(0, kSeekBegin);
    // Below this limit size + 2 still fits in 32 bits: 0xFFFFFFFD + 2 is 0xFFFFFFFF.
    if (size >= 0xFFFFFFFEull)
        throw_traced(io_exception(L"text file is too large", L"Unknown file", 557, "load_text_file"));
    std::vector<unsigned char> buffer(static_cast<size_t>(size) + 2, 0);
    unsigned long long got = 0;
    while (got < size) {
        const unsigned long long read = stream.Read(buffer.data() + got, size - got);
        // Without this exit a stream that delivers less than its end promised would loop forever.
        if (read == 0) break;
        got += read;
    }
    // If 100 bytes were promised and 60 came, 62 remain; the last two are still zero from the
    // initial fill.
    buffer.resize(static_cast<size_t>(got) + 2);
    return buffer;
}

string utf16_text(const std::vector<unsigned char>& buffer, size_t size) {
    // One byte decides, because the caller has already matched both bytes of the mark.
    EndianType order = buffer[0] == 0xFE ? kBigEndian : kLittleEndian;
    std::vector<unsigned short> units(size / 2);  // an odd last byte is no unit
    std::memcpy(units.data(), buffer.data(), units.size() * 2);
    if (order != g_endianness) byteswap_array<unsigned short>(units.data(), units.size());
    string text;
    // Unit 0 is the byte-order mark, so the text starts at 1; a file holding only the mark gives
    // empty text.
    for (size_t i = 1; i < units.size() && units[i] != 0; ++i) text += static_cast<wchar_t>(units[i]);
    return text;
}

string narrow_text(const std::vector<unsigned char>& buffer) {
    string text;
    for (size_t i = 0; buffer[i] != 0; ++i)  // the buffer ends in zeros
        text += static_cast<wchar_t>(buffer[i]);
    return text;
}
}  // namespace

void load_text_file(const string& path, string* text, std::vector<string>* lines, TextEncoding encoding) {
    FileByteStream stream(path, bytestream::mode_read);
    load_text(stream, text, lines, encoding);
}

void load_text(IByteStream& stream, string* text, std::vector<string>* lines, TextEncoding encoding) {
    std::vector<unsigned char> buffer = read_whole_stream(stream);
    size_t size = buffer.size() - 2;
    if (encoding == kTextEncodingUtf16 && size < 2)
        throw_traced(
            unexpected_eof_exception(L"file is requested to read as UTF-16 but does not have enough data",
                                     L"Unknown file", 569, "load_text_file"));
    bool marked =
        size >= 2 && ((buffer[0] == 0xFF && buffer[1] == 0xFE) || (buffer[0] == 0xFE && buffer[1] == 0xFF));
    string content;
    // With 8-bit forced, a mark is ordinary text: FF FE 41 becomes the characters 0xFF, 0xFE and
    // 'A'.
    if ((encoding == kTextEncodingDetect || encoding == kTextEncodingUtf16) && marked) {
        content = utf16_text(buffer, size);
    } else {
        if (encoding == kTextEncodingUtf16)
            throw_traced(data_exception(L"file is requested to read as UTF-16 but is not in UTF-16 format",
                                        L"Unknown file", 599, "load_text_file"));
        content = narrow_text(buffer);
    }
    // Splitting has to come before the move below, which gives the content away.
    if (lines != nullptr) explode(content, L"\r\n", *lines);
    if (text != nullptr) *text = std::move(content);
}

}  // namespace KYV
