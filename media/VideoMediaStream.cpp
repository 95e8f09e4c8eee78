/*
 * Keeps the properties of a video stream as numbered attributes in the base class's store: setters
 * write them there and getters convert them back, so the plain video stream has no fields of its
 * own. Zoom works in two steps, the list of offered levels first and then the current ratio, which
 * must be in that list. The fractal stream adds a record that points into the stored codec private
 * data. Whatever replaces those bytes must therefore drop the record first and build it again
 * afterwards, and both overridden setters do so through one helper.
 */
#include "media/VideoMediaStream.h"

#include "media/MediaThrow.h"

namespace KYV {

VideoMediaStream::VideoMediaStream(
    uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
    Ratio<unsigned int> samplesPerSecond, unsigned int displayWidth, unsigned int displayHeight,
    unsigned int pixelWidth, unsigned int pixelHeight, unsigned int pixelCropTop, unsigned int pixelCropLeft,
    unsigned int pixelAspectRatioNumerator, unsigned int pixelAspectRatioDenominator,
    KYVVideoInterlaceMode interlaceMode, const std::vector<unsigned char>& codecPrivateData, uint32_t fourCC)
    : BaseMediaStream(id, subtype, numberOfSamples, samplesPerSecond, codecPrivateData, fourCC) {
    // The levels have to be stored before the ratio: SetScalingRatio at the end looks for 1/1 in
    // this list and would throw without it.
    VideoMediaStream::SetScalingFeatures(ScalingFeatures({Ratio<unsigned long long>(1, 1)}));
    VideoMediaStream::SetDisplayWidth(displayWidth);
    VideoMediaStream::SetDisplayHeight(displayHeight);
    VideoMediaStream::SetPixelWidth(pixelWidth);
    VideoMediaStream::SetPixelHeight(pixelHeight);
    VideoMediaStream::SetPixelCropTop(pixelCropTop);
    VideoMediaStream::SetPixelCropLeft(pixelCropLeft);
    VideoMediaStream::SetPixelAspectRatioNumerator(pixelAspectRatioNumerator);
    VideoMediaStream::SetPixelAspectRatioDenominator(pixelAspectRatioDenominator);
    VideoMediaStream::SetVideoInterlaceMode(interlaceMode);
    VideoMediaStream::SetScalingRatio(Ratio<unsigned long long>(1, 1));
}

// A derived class needs its own override, or its clone would be a plain VideoMediaStream without
// the derived part.
IMediaStream* VideoMediaStream::Clone() { return new VideoMediaStream(*this); }

unsigned int VideoMediaStream::GetDisplayWidth() const {
    return static_cast<unsigned int>(ReadNumber(kStreamDisplayWidth, "GetDisplayWidth", 52, 53));
}

unsigned int VideoMediaStream::GetDisplayHeight() const {
    return static_cast<unsigned int>(ReadNumber(kStreamDisplayHeight, "GetDisplayHeight", 61, 62));
}

unsigned int VideoMediaStream::GetPixelWidth() const {
    return static_cast<unsigned int>(ReadNumber(kStreamPixelWidth, "GetPixelWidth", 70, 71));
}

unsigned int VideoMediaStream::GetPixelHeight() const {
    return static_cast<unsigned int>(ReadNumber(kStreamPixelHeight, "GetPixelHeight", 80, 81));
}

// Clamped at 0: a display larger than the coded frame must not become a crop of about 4 billion
// pixels in a file written from this stream.
unsigned int VideoMediaStream::GetPixelCropBottom() const {
    // Widening the first operand makes the whole subtraction signed. A coded height of 1088 with
    // display height 1080 and top crop 0 gives 8; a coded 1080 with display 1088 gives -8, which
    // is returned as 0.
    const long long bottom =
        static_cast<long long>(GetPixelHeight()) - GetDisplayHeight() - GetPixelCropTop();
    return bottom > 0 ? static_cast<unsigned int>(bottom) : 0;
}

unsigned int VideoMediaStream::GetPixelCropTop() const {
    return static_cast<unsigned int>(ReadNumber(kStreamPixelCropTop, "GetPixelCropTop", 89, 90));
}

unsigned int VideoMediaStream::GetPixelCropLeft() const {
    return static_cast<unsigned int>(ReadNumber(kStreamPixelCropLeft, "GetPixelCropLeft", 103, 104));
}

unsigned int VideoMediaStream::GetPixelCropRight() const {
    // Same signed arithmetic as for the bottom crop: 1920 coded, 1900 displayed and 8 cropped at
    // the left leave 12.
    const long long right = static_cast<long long>(GetPixelWidth()) - GetDisplayWidth() - GetPixelCropLeft();
    return right > 0 ? static_cast<unsigned int>(right) : 0;
}

unsigned int VideoMediaStream::GetPixelAspectRatioNumerator() const {
    return static_cast<unsigned int>(
        ReadNumber(kStreamPixelAspectRatioNumerator, "GetPixelAspectRatioNumerator", 117, 118));
}

unsigned int VideoMediaStream::GetPixelAspectRatioDenominator() const {
    return static_cast<unsigned int>(
        ReadNumber(kStreamPixelAspectRatioDenominator, "GetPixelAspectRatioDenominator", 126, 127));
}

// The number is not compared with the enumerators, so a caller that switches on the result should
// expect other values as well.
KYVVideoInterlaceMode VideoMediaStream::GetVideoInterlaceMode() const {
    return static_cast<KYVVideoInterlaceMode>(
        static_cast<int>(ReadValue(kStreamVideoInterlaceMode, "GetVideoInterlaceMode", 135, 136)));
}

Ratio<unsigned long long> VideoMediaStream::GetScalingRatio() const {
    const long long numerator = ReadNumber(kStreamScalingRatioNumerator, "GetScalingRatio", 144, 145);
    const long long denominator = ReadNumber(kStreamScalingRatioDenominator, "GetScalingRatio", 149, 150);
    Ratio<unsigned long long> ratio;
    ratio.SetNumerator(static_cast<unsigned long long>(numerator));
    ratio.SetDenominator(static_cast<unsigned long long>(denominator));
    return ratio;
}

// The levels are stored in serialized form and unpacked on each call. The result is a separate
// object: changing it has no effect on the stream until it is handed to SetScalingFeatures.
ScalingFeatures VideoMediaStream::GetScalingFeatures() const {
    ScalingFeatures features;
    features.SetFromByteVector(ReadBytes(kStreamScalingFeatures, "GetScalingFeatures", 159, 160, true));
    return features;
}

void VideoMediaStream::SetDisplayWidth(unsigned int value) { StoreNumber(kStreamDisplayWidth, value); }
void VideoMediaStream::SetDisplayHeight(unsigned int value) { StoreNumber(kStreamDisplayHeight, value); }
void VideoMediaStream::SetPixelWidth(unsigned int value) { StoreNumber(kStreamPixelWidth, value); }
void VideoMediaStream::SetPixelHeight(unsigned int value) { StoreNumber(kStreamPixelHeight, value); }
void VideoMediaStream::SetPixelCropTop(unsigned int value) { StoreNumber(kStreamPixelCropTop, value); }
void VideoMediaStream::SetPixelCropLeft(unsigned int value) { StoreNumber(kStreamPixelCropLeft, value); }

void VideoMediaStream::SetPixelAspectRatioNumerator(unsigned int value) {
    StoreNumber(kStreamPixelAspectRatioNumerator, value);
}

void VideoMediaStream::SetPixelAspectRatioDenominator(unsigned int value) {
    StoreNumber(kStreamPixelAspectRatioDenominator, value);
}

void VideoMediaStream::SetVideoInterlaceMode(KYVVideoInterlaceMode mode) {
    MediaVariant value;
    value.value = static_cast<int>(mode);
    // Goes directly to the base class instead of through the virtual SetAttributeValue. The
    // fractal stream's override treats only the codec private data specially, so nothing is
    // bypassed for this attribute.
    BaseMediaStream::SetAttributeValue(kStreamVideoInterlaceMode, &value);
}

void VideoMediaStream::SetScalingRatio(Ratio<unsigned long long> ratio) {
    bool offered = false;
    for (const auto& level : GetScalingFeatures().GetScalingLevels()) {
        if (level == ratio) {
            offered = true;
            break;
        }
    }
    // Refusal comes before either half is written, so the previous ratio stays whole. With levels
    // 1/1, 2/1 and 4/1, a ratio of 4/1 is accepted and 3/1 throws.
    if (!offered) {
        media_throw<scaling_ratio_not_supported_exception>(
            L"Video Media Stream does not support the scaling ratio", "SetScalingRatio", 281);
    }
    StoreNumber(kStreamScalingRatioNumerator, static_cast<long long>(ratio.Numerator()));
    StoreNumber(kStreamScalingRatioDenominator, static_cast<long long>(ratio.Denominator()));
}

// Replaces the whole list. To add a level, read the list, extend the copy and store it back, as
// the fractal stream's constructor does.
void VideoMediaStream::SetScalingFeatures(ScalingFeatures features) {
    StoreBytes(kStreamScalingFeatures, features.GetByteVector());
}

VELOMAVideoMediaStream::VELOMAVideoMediaStream(
    uint32_t id, MediaStreamSubtype subtype, unsigned long long numberOfSamples,
    Ratio<unsigned int> samplesPerSecond, unsigned int displayWidth, unsigned int displayHeight,
    unsigned int pixelWidth, unsigned int pixelHeight, unsigned int pixelCropTop, unsigned int pixelCropLeft,
    unsigned int pixelAspectRatioNumerator, unsigned int pixelAspectRatioDenominator,
    KYVVideoInterlaceMode interlaceMode, const std::vector<unsigned char>& codecPrivateData, uint32_t fourCC)
    : VideoMediaStream(id, subtype, numberOfSamples, samplesPerSecond, displayWidth, displayHeight,
                       pixelWidth, pixelHeight, pixelCropTop, pixelCropLeft, pixelAspectRatioNumerator,
                       pixelAspectRatioDenominator, interlaceMode, codecPrivateData, fourCC) {
    // The record views the copy the stream stored, not the caller's vector.
    m_record.reset(
        VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(*StoredBytes(kStreamCodecPrivateData)));
    // With the flag clear, the single level 1/1 and the ratio 1/1 set by the base constructor
    // remain.
    if (!m_record->GetZoomEncodedFlag()) return;
    // Levels double as 32-bit values: the list ends at 2^31, the last level that fits.
    const unsigned long long largest = m_record->GetZoomScale();
    // Only powers of two are added: a ZoomScale of 8 gives 2/1, 4/1 and 8/1, while 6 stops after
    // 4/1. The counter is 64 bits wide because doubling 2^31 in 32 bits would wrap to 0 and the
    // loop would not end.
    for (unsigned long long zoom = 2; zoom <= largest && zoom <= 0x80000000ull; zoom *= 2) {
        ScalingFeatures features = GetScalingFeatures();
        features.AddScalingFeature(Ratio<unsigned long long>(zoom, 1));
        SetScalingFeatures(features);
    }
    // Must follow the loop, since the starting level has to be among those just added or 1/1. With
    // a ZoomScale of 8, a default of 4 is accepted, but a default of 3 throws and the stream is
    // not constructed.
    SetScalingRatio(Ratio<unsigned long long>(m_record->GetZoomDefaultScale(), 1));
}

// The record cannot be copied along: the other stream's record refers to the other stream's bytes,
// so a new one is made over this stream's copy.
VELOMAVideoMediaStream::VELOMAVideoMediaStream(const VELOMAVideoMediaStream& other)
    : VideoMediaStream(other) {
    ViewStoredBytes();
}

VELOMAVideoMediaStream::~VELOMAVideoMediaStream() = default;

IMediaStream* VELOMAVideoMediaStream::Clone() { return new VELOMAVideoMediaStream(*this); }

// Dropping the old record first means that no view of former bytes survives if the factory throws.
// Without stored bytes the record stays null.
void VELOMAVideoMediaStream::ViewStoredBytes() {
    m_record.reset();
    std::vector<unsigned char>* bytes = StoredBytes(kStreamCodecPrivateData);
    if (bytes != nullptr) m_record.reset(VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(*bytes));
}

template <typename Store>
void VELOMAVideoMediaStream::ReplaceCodecPrivateData(const std::vector<unsigned char>& bytes, Store store) {
    // The factory takes a non-const vector, so the trial runs on a copy. It happens before the
    // record is dropped, which is why refused bytes change nothing.
    std::vector<unsigned char> probe(bytes);
    delete VelomaCodecPrivateDataFactory::CreateVelomaCodecPrivateData(
        probe);        // throws for bytes of no record
    m_record.reset();  // it views bytes that the store is about to destroy
    try {
        store();
    } catch (...) {
        // The store failed after the record was dropped, so the record is rebuilt over whatever
        // bytes the stream holds now before the error goes on to the caller.
        ViewStoredBytes();
        throw;
    }
    ViewStoredBytes();
}

// The qualified call inside the lambda matters: an unqualified one would dispatch back to this
// override and recurse. Zoom levels are not derived again here; only the constructor does that.
void VELOMAVideoMediaStream::SetCodecPrivateData(const std::vector<unsigned char>& codecPrivateData) {
    ReplaceCodecPrivateData(codecPrivateData,
                            [&] { VideoMediaStream::SetCodecPrivateData(codecPrivateData); });
}

void VELOMAVideoMediaStream::SetAttributeValue(MediaStreamAttributeID id, const MediaVariant* value) {
    // Other attributes cannot disturb the record, and a null value has no bytes to try out, so
    // both go straight to the base class.
    if (id != kStreamCodecPrivateData || value == nullptr) {
        VideoMediaStream::SetAttributeValue(id, value);
        return;
    }
    ReplaceCodecPrivateData(value->bytes, [&] { VideoMediaStream::SetAttributeValue(id, value); });
}

}  // namespace KYV
