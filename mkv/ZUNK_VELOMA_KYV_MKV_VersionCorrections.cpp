// Picture geometry of early fractal tracks. The first version of the fractal codec coded 540 and
// 1080 line pictures at the next multiple of 16 lines (544, 1088) and its files say so in the
// pixel height only; the lines below the picture are cropped off here, in the element tree, so
// every track record filled later shows them.

#include <cstring>

#include "common/kyv_error.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

constexpr const char* kBitmapCodecId = "V_MS/VFW/FOURCC";
constexpr size_t kBitmapHeaderSize = 40;
constexpr size_t kCompressionOffset = 16;
constexpr size_t kVersionSize = 4;

}  // namespace

void ContainerParser::ApplyVersionSpecificCorrections() {
    Segment()->Tracks()->ApplyVersionSpecificCorrections();
}

void MkvTracks::ApplyVersionSpecificCorrections() {
    for (unsigned long long index = 0; index < TrackEntryCount(); ++index) {
        MkvTrackEntry* entry = TrackEntry(index);
        if (entry->KYVTrackVersion() == 1) entry->CorrectKYVTrackVersion1();
    }
}

unsigned long long MkvTrackEntry::KYVTrackVersion() {
    if (CodecID()->Value() != kBitmapCodecId) return UNKNOWN_VALUE;
    const std::vector<unsigned char> data = CodecPrivateData();
    if (data.size() < kBitmapHeaderSize) KYV_THROW(KYV::exception, L"Invalid codec data");
    if (std::memcmp(data.data() + kCompressionOffset, "KYV2", 4) != 0) return UNKNOWN_VALUE;
    // A fractal header without its complete version word is refused like a short header: the
    // track's record cannot be told.
    if (data.size() < kBitmapHeaderSize + kVersionSize) KYV_THROW(KYV::exception, L"Invalid codec data");
    const unsigned char* word = data.data() + kBitmapHeaderSize;
    return static_cast<unsigned long long>(word[0]) | static_cast<unsigned long long>(word[1]) << 8 |
           static_cast<unsigned long long>(word[2]) << 16 | static_cast<unsigned long long>(word[3]) << 24;
}

bool MkvTrackEntry::IsFractalTrack() {
    if (CodecID()->Value() != kBitmapCodecId) return false;
    const std::vector<unsigned char> data = CodecPrivateData();
    return data.size() >= kBitmapHeaderSize && std::memcmp(data.data() + kCompressionOffset, "KYV2", 4) == 0;
}

void MkvTrackEntry::CorrectKYVTrackVersion1() {
    MkvTrackVideo* video = TrackVideo();
    const unsigned long long height = video->VideoPixelHeight()->Value();
    if (height == 544) {
        video->VideoDisplayHeight()->Value() = 540;
        video->VideoPixelCropBottom()->Value() = 4;
    } else if (height == 1088) {
        video->VideoDisplayHeight()->Value() = 1080;
        video->VideoPixelCropBottom()->Value() = 8;
    }
}

}  // namespace MKV
