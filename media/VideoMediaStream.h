// Video streams: the geometry, interlace mode and zoom levels of a video stream, and the fractal
// video stream that also carries a view of its codec private data record.
#pragma once

#include <memory>

#include "media/MediaStream.h"
#include "media/ScalingFeatures.h"
#include "media/VelomaCodecPrivateData.h"

namespace KYV {

// Stored as its number; every container reader gives 2.
enum KYVVideoInterlaceMode : int32_t {
    kVideoInterlaceModeUndetermined = 0,
    kVideoInterlaceModeInterlaced = 1,
    kVideoInterlaceModeProgressive = 2,
};

class VideoMediaStream : public BaseMediaStream {
public:
    VideoMediaStream(uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
                     Ratio<unsigned int> samplesPerSecond, unsigned int displayWidth,
                     unsigned int displayHeight, unsigned int pixelWidth, unsigned int pixelHeight,
                     unsigned int pixelCropTop, unsigned int pixelCropLeft,
                     unsigned int pixelAspectRatioNumerator, unsigned int pixelAspectRatioDenominator,
                     KYVVideoInterlaceMode interlaceMode, const std::vector<unsigned char>& codecPrivateData,
                     uint32_t fourCC);
    VideoMediaStream(const VideoMediaStream& other) = default;
    IMediaStream* Clone() override;

    virtual unsigned int GetDisplayWidth() const;
    virtual unsigned int GetDisplayHeight() const;
    virtual unsigned int GetPixelWidth() const;
    virtual unsigned int GetPixelHeight() const;
    // Pixel height - display height - top crop, 0 when that would be negative.
    virtual unsigned int GetPixelCropBottom() const;
    virtual unsigned int GetPixelCropTop() const;
    virtual unsigned int GetPixelCropLeft() const;
    // Pixel width - display width - left crop, 0 when that would be negative.
    virtual unsigned int GetPixelCropRight() const;
    virtual unsigned int GetPixelAspectRatioNumerator() const;
    virtual unsigned int GetPixelAspectRatioDenominator() const;
    virtual KYVVideoInterlaceMode GetVideoInterlaceMode() const;
    // The current zoom level.
    virtual Ratio<unsigned long long> GetScalingRatio() const;
    // The zoom levels offered.
    virtual ScalingFeatures GetScalingFeatures() const;
    virtual void SetDisplayWidth(unsigned int value);
    virtual void SetDisplayHeight(unsigned int value);
    virtual void SetPixelWidth(unsigned int value);
    virtual void SetPixelHeight(unsigned int value);
    virtual void SetPixelCropTop(unsigned int value);
    virtual void SetPixelCropLeft(unsigned int value);
    virtual void SetPixelAspectRatioNumerator(unsigned int value);
    virtual void SetPixelAspectRatioDenominator(unsigned int value);
    virtual void SetVideoInterlaceMode(KYVVideoInterlaceMode mode);
    // Only one of the offered levels (scaling_ratio_not_supported_exception otherwise).
    virtual void SetScalingRatio(Ratio<unsigned long long> ratio);
    // Stores the levels; the current scaling ratio is not looked at.
    virtual void SetScalingFeatures(ScalingFeatures features);
};

// A fractal video stream. It owns a record viewing its own codec private data bytes and replaces
// the record whenever those bytes are replaced; bytes that do not form a record are refused
// before anything changes.
class VELOMAVideoMediaStream : public VideoMediaStream {
public:
    // Derives the zoom levels (1/1, 2/1, 4/1, ... up to the record's ZoomScale, at most 2^31)
    // and the starting level (ZoomDefaultScale/1) when the record's zoom flag is set.
    VELOMAVideoMediaStream(uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
                           Ratio<unsigned int> samplesPerSecond, unsigned int displayWidth,
                           unsigned int displayHeight, unsigned int pixelWidth, unsigned int pixelHeight,
                           unsigned int pixelCropTop, unsigned int pixelCropLeft,
                           unsigned int pixelAspectRatioNumerator, unsigned int pixelAspectRatioDenominator,
                           KYVVideoInterlaceMode interlaceMode,
                           const std::vector<unsigned char>& codecPrivateData, uint32_t fourCC);
    // Copies the attributes (levels and ratio as they are) and views the copy's own bytes.
    VELOMAVideoMediaStream(const VELOMAVideoMediaStream& other);
    ~VELOMAVideoMediaStream() override;
    IMediaStream* Clone() override;

    // The stream keeps it; writing a field changes the codec private data bytes but not the zoom
    // levels. Null only after Initialize has emptied the stream.
    VelomaCodecPrivateData* GetVELOMACodecPrivateData() const { return m_record.get(); }

    void SetCodecPrivateData(const std::vector<unsigned char>& codecPrivateData) override;
    void SetAttributeValue(MediaStreamAttributeID id, const MediaVariant* value) override;

protected:
    void AttributesCleared() override { m_record.reset(); }

private:
    // Replaces the record's bytes through store; refused bytes leave stream and record as they were.
    template <typename Store>
    void ReplaceCodecPrivateData(const std::vector<unsigned char>& bytes, Store store);
    void ViewStoredBytes();

    std::unique_ptr<VelomaCodecPrivateData> m_record;
};

}  // namespace KYV
