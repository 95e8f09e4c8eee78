/*
 * Interprets a codec private data record in place, inside a byte vector that the caller owns, and
 * can also build a new one there. The factory chooses the class from the first little-endian word,
 * and that class's constructor then checks the exact size and the version. Later field reads and
 * writes go through Checked, which measures the vector again because its owner may have resized it
 * in the meantime. The views hold no copy of the fields, so a write shows at once to whoever else
 * reads the vector.
 */
#include "media/VelomaCodecPrivateData.h"

#include <memory>

#include "media/LittleEndian.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

// Size first, then the version word, as both version constructors check existing bytes.
void CheckLayout(const std::vector<unsigned char>& bytes, unsigned int size, unsigned int version,
                 const char* function) {
    // The size must match exactly, so a longer vector is refused too. Passing this test also
    // guarantees the four bytes that the version read needs.
    if (bytes.size() != size) media_throw<exception>(L"Invalid VELOMA private data size", function, 6);
    if (GetLE32(bytes.data()) != version)
        media_throw<exception>(L"Invalid VELOMA private data version", function, 7);
}

}  // namespace

// Const covers only the view: m_bytes is a reference, so the pointer returned is writable and
// SetWord can share this check with the readers. It goes stale when the vector reallocates, so
// fetch it anew for each access.
unsigned char* VelomaCodecPrivateData::Checked(const char* function) const {
    if (m_bytes.size() < LayoutSize())
        media_throw<exception>(L"Invalid VELOMA private data size", function, __LINE__);
    return m_bytes.data();
}

// The offset itself is not checked and must be at most LayoutSize() - 4. The last word of version
// 1, at 49, ends exactly at 53.
unsigned int VelomaCodecPrivateData::Word(unsigned int offset, const char* function) const {
    return GetLE32(Checked(function) + offset);
}

void VelomaCodecPrivateData::SetWord(unsigned int offset, unsigned int value, const char* function) {
    PutLE32(Checked(function) + offset, value);
}

// The new bytes are held against the class's own size and version, so a view never changes layout:
// 41 bytes of version 2 are refused by a version 1 view.
void VelomaCodecPrivateData::SetCodecPrivateData(const std::vector<unsigned char>& bytes) {
    CheckLayout(bytes, LayoutSize(), LayoutVersion(), "SetCodecPrivateData");
    m_bytes = bytes;
}

VelomaCodecPrivateDataVersion1::VelomaCodecPrivateDataVersion1(std::vector<unsigned char>& bytes)
    : VelomaCodecPrivateData(bytes) {
    CheckLayout(bytes, kSize, 1, "VelomaCodecPrivateDataVersion1");
}

VelomaCodecPrivateDataVersion1::VelomaCodecPrivateDataVersion1(
    std::vector<unsigned char>& bytes, unsigned int decodeFrameWidth, unsigned int decodeFrameHeight,
    unsigned int displayX, unsigned int displayY, unsigned int pixelDepth, unsigned int maxBlockWidth,
    unsigned int minBlockWidth, unsigned char zoomEncodedFlag, unsigned int zoomScale,
    unsigned int encodeMethod, unsigned int vidovudBinaryStreamVersion, unsigned int reserved1,
    unsigned int reserved2)
    : VelomaCodecPrivateData(bytes) {
    // Earlier contents are discarded. The pointer is taken only afterwards, since assign may move
    // the storage.
    bytes.assign(kSize, 0);
    unsigned char* p = bytes.data();
    PutLE32(p + 0, 1);
    PutLE32(p + 4, decodeFrameWidth);
    PutLE32(p + 8, decodeFrameHeight);
    PutLE32(p + 12, displayX);
    PutLE32(p + 16, displayY);
    PutLE32(p + 20, pixelDepth);
    PutLE32(p + 24, maxBlockWidth);
    PutLE32(p + 28, minBlockWidth);
    // The flag takes a single byte, stored as given, so the words after it start at 33 and the
    // last ends at 53.
    p[32] = zoomEncodedFlag;
    PutLE32(p + 33, zoomScale);
    PutLE32(p + 37, encodeMethod);
    PutLE32(p + 41, vidovudBinaryStreamVersion);
    PutLE32(p + 45, reserved1);
    PutLE32(p + 49, reserved2);
}

// Overwrites both scales, so set custom scales after the flag: a ZoomScale of 8 becomes 2 when the
// flag is set again.
void VelomaCodecPrivateDataVersion1::SetZoomEncodedFlag(bool value) {
    Checked("SetZoomEncodedFlag")[32] = value ? 1 : 0;
    SetZoomScale(value ? 2 : 0);
    SetZoomDefaultScale(value ? 1 : 0);  // the Reserved1 word in this version
}

VelomaCodecPrivateDataVersion2::VelomaCodecPrivateDataVersion2(std::vector<unsigned char>& bytes)
    : VelomaCodecPrivateData(bytes) {
    CheckLayout(bytes, kSize, 2, "VelomaCodecPrivateDataVersion2");
}

VelomaCodecPrivateDataVersion2::VelomaCodecPrivateDataVersion2(
    std::vector<unsigned char>& bytes, unsigned int pixelDepth, unsigned int maxBlockWidth,
    unsigned int minBlockWidth, unsigned char zoomEncodedFlag, unsigned int zoomScale,
    unsigned int zoomDefaultScale, unsigned int encodeMethod, unsigned int vidovudBinaryStreamVersion,
    unsigned int reserved1, unsigned int reserved2)
    : VelomaCodecPrivateData(bytes) {
    bytes.assign(kSize, 0);
    unsigned char* p = bytes.data();
    PutLE32(p + 0, 2);
    PutLE32(p + 4, pixelDepth);
    PutLE32(p + 8, maxBlockWidth);
    PutLE32(p + 12, minBlockWidth);
    // This layout drops four words of version 1 (16 bytes) and gives the default zoom scale a word
    // of its own: 53 - 16 + 4 = 41.
    p[16] = zoomEncodedFlag;
    PutLE32(p + 17, zoomScale);
    PutLE32(p + 21, zoomDefaultScale);
    PutLE32(p + 25, encodeMethod);
    PutLE32(p + 29, vidovudBinaryStreamVersion);
    PutLE32(p + 33, reserved1);
    PutLE32(p + 37, reserved2);
}

// Unlike in version 1, Reserved1 keeps its value here, because the default scale lives at offset
// 21.
void VelomaCodecPrivateDataVersion2::SetZoomEncodedFlag(bool value) {
    Checked("SetZoomEncodedFlag")[16] = value ? 1 : 0;
    SetZoomScale(value ? 2 : 0);
    SetZoomDefaultScale(value ? 1 : 0);
}

VelomaCodecPrivateData* VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(
    std::vector<unsigned char>& bytes) {
    // One to three bytes hold no whole version word: refused like an empty vector.
    if (bytes.size() < 4)
        media_throw<exception>(L"Unsupported VelomaCodecPrivateData", "CreateVelomaCodecPrivateData", 5);
    // Only the version is decided here. The constructor still checks the size, so 41 bytes that
    // begin with version 1 throw.
    switch (GetLE32(bytes.data())) {
        case 1:
            return new VelomaCodecPrivateDataVersion1(bytes);
        case 2:
            return new VelomaCodecPrivateDataVersion2(bytes);
        default:
            media_throw<exception>(L"Unsupported VelomaCodecPrivateData version",
                                   "CreateVelomaCodecPrivateData", 21);
    }
}

VelomaCodecPrivateData* VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
    std::vector<unsigned char>& bytes, unsigned int pixelDepth, unsigned int maxBlockWidth,
    unsigned int minBlockWidth, unsigned char zoomEncodedFlag, unsigned int zoomScale,
    unsigned int zoomDefaultScale, unsigned int encodeMethod, unsigned int vidovudBinaryStreamVersion,
    unsigned int reserved1, unsigned int reserved2) {
    return new VelomaCodecPrivateDataVersion2(bytes, pixelDepth, maxBlockWidth, minBlockWidth,
                                              zoomEncodedFlag, zoomScale, zoomDefaultScale, encodeMethod,
                                              vidovudBinaryStreamVersion, reserved1, reserved2);
}

}  // namespace KYV
