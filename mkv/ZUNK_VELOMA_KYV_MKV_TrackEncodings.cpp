// What a track's content encodings mean for its frames: header stripping puts bytes back in
// front of every frame; any other compression, and encryption, leave frames that the player
// cannot use as stored. Only encodings whose scope covers the frames count.

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

constexpr unsigned long long kCompression = 0;      // ContentEncodingType
constexpr unsigned long long kHeaderStripping = 3;  // ContentCompAlgo
constexpr unsigned long long kScopeFrames = 1;      // ContentEncodingScope bit: the frames' contents

// An element that the parser has read (a new one has no position).
template <typename Element>
bool WasRead(Element* element) {
    return element->Position() != UNKNOWN_VALUE;
}

std::string CompressionName(unsigned long long algorithm) {
    switch (algorithm) {
        case 0:
            return "zlib-compressed frames";
        case 1:
            return "bzlib-compressed frames";
        case 2:
            return "lzo1x-compressed frames";
        default:
            return "frames compressed with algorithm " + std::to_string(algorithm);
    }
}

}  // namespace

void MkvTrackEntry::ResolveContentEncodings() {
    m_headerStrippingData.clear();
    m_unsupportedContentEncoding.clear();
    std::deque<MkvContentEncoding*>* encodings = ContentEncodings()->ContentEncodingContainer();
    if (encodings == nullptr) return;
    // Judged as a whole each time, so the order of the elements in the file does not matter and
    // the last header stripping read wins.
    for (MkvContentEncoding* encoding : *encodings) {
        // An encoding of the codec private data only (scope 2), or of the next encoding's
        // settings (4), leaves the frames as stored.
        if ((encoding->ContentEncodingScope()->Value() & kScopeFrames) == 0) continue;
        if (encoding->ContentEncodingType()->Value() != kCompression ||
            WasRead(encoding->ContentEncryption())) {
            m_unsupportedContentEncoding = "encrypted frames";
            continue;
        }
        MkvContentCompression* compression = encoding->ContentCompression();
        unsigned long long algorithm = compression->ContentCompAlgo()->Value();
        if (algorithm == kHeaderStripping)
            m_headerStrippingData = compression->ContentCompSettings()->Value();
        else if (m_unsupportedContentEncoding.empty())
            m_unsupportedContentEncoding = CompressionName(algorithm);
    }
}

}  // namespace MKV
