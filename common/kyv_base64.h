// Base64 (RFC 4648 alphabet, "=" padding) between bytes and wide text.
#pragma once

#include <string>

namespace KYV {

// No line breaks are inserted.
std::wstring base64_encode(const unsigned char* bytes, unsigned int length);

// Each character of the result carries one byte (0 to 255). Whitespace is skipped; decoding ends
// at "=" padding. Any other character outside the alphabet throws KYV::data_exception.
std::wstring base64_decode(const std::wstring& encoded);

}  // namespace KYV
