// Little-endian fields appended to a byte vector: the writers of test and sample files.
#pragma once

#include <cstdint>
#include <vector>

namespace KYV::devkit {

using Bytes = std::vector<unsigned char>;

inline void AppendLE16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

inline void AppendLE32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline void AppendText(Bytes& b, const char* text) {
    for (const char* p = text; *p != 0; ++p) b.push_back(static_cast<unsigned char>(*p));
}

}  // namespace KYV::devkit
