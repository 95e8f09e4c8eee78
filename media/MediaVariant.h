// The value of one stream attribute (a variant or a byte vector) and the attribute map that owns
// such values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/kyv_variant.h"

namespace KYV {

enum MediaStreamAttributeID : int32_t {
    kStreamId = 0,
    kStreamSubtype = 1,
    kStreamNumberOfSamples = 3,
    kStreamSamplesPerSecondNumerator = 4,
    kStreamSamplesPerSecondDenominator = 5,
    kStreamDisplayWidth = 11,
    kStreamDisplayHeight = 12,
    kStreamPixelHeight = 13,  // height before width, as stored files and peers number them
    kStreamPixelWidth = 14,
    kStreamPixelCropTop = 15,
    kStreamPixelCropLeft = 16,
    kStreamPixelAspectRatioNumerator = 17,
    kStreamPixelAspectRatioDenominator = 18,
    kStreamScalingRatioNumerator = 19,
    kStreamScalingRatioDenominator = 20,
    kStreamVideoInterlaceMode = 21,
    kStreamFourCC = 45,
    kStreamCodecPrivateData = 80,
    kStreamScalingFeatures = 92,  // the byte form of ScalingFeatures
};

enum class MediaVariantType : int32_t {
    LibVariant = 0,  // the value field holds the attribute
    Vector = 1,      // the bytes field holds it
};

// Whoever makes one sets the kind; the field the kind does not name stays empty.
class MediaVariant {
public:
    LiberalVariant value;
    std::vector<unsigned char> bytes;
    MediaVariantType type = MediaVariantType::LibVariant;
};

// Owns every value it holds. Keys iterate in ascending numeric order.
class MediaStreamAttributeList {
public:
    using Map = std::map<MediaStreamAttributeID, std::unique_ptr<MediaVariant>>;

    MediaStreamAttributeList() = default;
    MediaStreamAttributeList(const MediaStreamAttributeList&) = delete;
    MediaStreamAttributeList& operator=(const MediaStreamAttributeList&) = delete;

    // Takes value over; the value stored under key before is destroyed. Returns the stored value.
    MediaVariant* SetValue(MediaStreamAttributeID key, MediaVariant* value);
    // The stored value, or null when the key is absent.
    MediaVariant* Find(MediaStreamAttributeID key) const;
    void Clear() { m_values.clear(); }

    Map::const_iterator begin() const { return m_values.begin(); }
    Map::const_iterator end() const { return m_values.end(); }

private:
    Map m_values;
};

}  // namespace KYV
