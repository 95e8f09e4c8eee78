// Loading a whole text file, 8-bit or UTF-16 with its byte-order mark.
#pragma once

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

class IByteStream;

enum TextEncoding : int {
    kTextEncodingDetect = 0,  // UTF-16 when the file starts with FF FE or FE FF, else 8-bit
    kTextEncoding8Bit = 1,    // like every value other than 0 and 3
    kTextEncodingUtf16 = 3,   // the file must start with a UTF-16 byte-order mark
};

// Delivers the whole text and/or its non-empty lines (split at runs of "\r" and "\n").
// 8-bit bytes become the characters of the same value; text ends at the first zero.
// Either output may be null; both are left untouched when loading fails.
void load_text_file(const string& path, string* text, std::vector<string>* lines,
                    TextEncoding encoding = kTextEncodingDetect);
// The same over the whole of a stream, from its first byte; the stream is left at its end. Reading
// errors are the stream's.
void load_text(IByteStream& stream, string* text, std::vector<string>* lines,
               TextEncoding encoding = kTextEncodingDetect);

}  // namespace KYV
