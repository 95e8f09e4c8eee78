// The text of an SRT file, whatever its encoding.
#pragma once

#include <cstddef>

#include "common/kyv_string.h"

namespace KYV {

class IByteStream;

// The whole stream from its first byte: UTF-16 with a byte-order mark in either order; UTF-8 after
// its byte-order mark (bad sequences become U+FFFD); without a mark, UTF-8 when the bytes are valid
// UTF-8, else 8-bit text widened byte by byte. The text ends at its first zero character. Fails
// like load_text.
string load_srt_text(IByteStream& stream);

// The UTF-8 reading of bytes held one per character (every character below 256). Returns false,
// leaving text alone, when strict is set and the bytes are not valid UTF-8.
bool decode_utf8(const string& bytes, bool strict, string& text);
// The same over size bytes; the work counts a chunk of bytes at a time.
bool decode_utf8(const unsigned char* bytes, size_t size, bool strict, string& text);

}  // namespace KYV
