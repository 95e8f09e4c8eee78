// What a track's content encodings mean for its frames and its codec private data: header
// stripping puts bytes back in front of them; any other compression, and encryption, leave them
// as the player cannot use them. An encoding counts for what its scope covers: the frames (1),
// the codec private data (2); one of the next encoding's settings (4) changes neither.

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

constexpr unsigned long long kCompression = 0;      // ContentEncodingType
constexpr unsigned long long kHeaderStripping = 3;  // ContentCompAlgo
constexpr unsigned long long kScopeFrames = 1;      // ContentEncodingScope bits
constexpr unsigned long long kScopeCodecPrivate = 2;

// An element that the parser has read (a new one has no position).
template <typename Element>
bool WasRead(Element* element) {
    return element->Position() != UNKNOWN_VALUE;
}

std::string CompressionName(unsigned long long algorithm) {
    switch (algorithm) {
        case 0:
            return "zlib-compressed";
        case 1:
            return "bzlib-compressed";
        case 2:
            return "lzo1x-compressed";
        default:
            return "compressed with algorithm " + std::to_string(algorithm);
    }
}

}  // namespace

void MkvTrackEntry::ResolveContentEncodings() {
    if (m_encodingsSettled) return;
    m_encodingsSettled = true;
    m_headerStrippingData.clear();
    m_codecPrivateStripping.clear();
    m_unsupportedContentEncoding.clear();
    ElementQueue<MkvContentEncoding>* encodings = ContentEncodings()->ContentEncodingContainer();
    if (encodings != nullptr) {
        ReaderMemory::CountWork(encodings->size());
        // Judged as a whole, so the order of the elements in the file does not matter and the
        // last header stripping read wins.
        for (MkvContentEncoding* encoding : *encodings) {
            const unsigned long long scope = encoding->ContentEncodingScope()->Value();
            const bool frames = (scope & kScopeFrames) != 0;
            const bool codecPrivate = (scope & kScopeCodecPrivate) != 0;
            if (!frames && !codecPrivate) continue;
            const char* what = frames ? "frames" : "codec private data";
            // Encryption names the track's trouble whatever came before it; of compressions, the
            // first does.
            // Children the file does not hold are not made: absent, they read as their defaults.
            if (encoding->ContentEncodingType()->Value() != kCompression ||
                (encoding->HasContentEncryption() && WasRead(encoding->ContentEncryption()))) {
                m_unsupportedContentEncoding = std::string("encrypted ") + what;
                continue;
            }
            MkvContentCompression* compression =
                encoding->HasContentCompression() ? encoding->ContentCompression() : nullptr;
            const unsigned long long algorithm =
                compression != nullptr ? compression->ContentCompAlgo()->Value() : MkvContentCompAlgo::m_default;
            if (algorithm == kHeaderStripping && compression != nullptr) {
                const std::vector<unsigned char>& settings = compression->ContentCompSettings()->Value();
                if (frames) m_headerStrippingData = settings;
                if (codecPrivate) m_codecPrivateStripping = settings;
            } else if (m_unsupportedContentEncoding.empty()) {
                m_unsupportedContentEncoding = CompressionName(algorithm) + " " + what;
            }
        }
    }
    m_strippingCharge.Set(m_headerStrippingData.capacity() + m_codecPrivateStripping.capacity());
}

std::vector<unsigned char> MkvTrackEntry::CodecPrivateData() {
    ResolveContentEncodings();
    const std::vector<unsigned char>& stored = CodecPrivate()->Value();
    if (m_codecPrivateStripping.empty()) return stored;
    std::vector<unsigned char> data;
    data.reserve(m_codecPrivateStripping.size() + stored.size());
    data.insert(data.end(), m_codecPrivateStripping.begin(), m_codecPrivateStripping.end());
    data.insert(data.end(), stored.begin(), stored.end());
    return data;
}

}  // namespace MKV
