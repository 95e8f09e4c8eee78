/*
 * Checks media streams, which hold their description as numbered attributes, each a plain variant
 * or a byte vector, and work out rates and durations from them on request. The kind of a value is
 * tested when a typed getter reads it, not when it is set. The remaining tests cover the
 * arithmetic underneath: ratios, alignment and the byte form of scaling levels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "media/AudioMediaStream.h"
#include "media/ScalingFeatures.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;

namespace {

// Expected values in the tests are built on these numbers: 250 samples at 25 per second last 10 s,
// and the private data is a 53-byte pattern that the tests generate again to compare.
AudioMediaStream MakeStream(Ratio<unsigned int> rate = Ratio<unsigned int>(25, 1)) {
    return AudioMediaStream(7, kSubtypeFourCC, 250, rate, mediatest::Pattern(53, 3),
                            KYV2_Payload_FOURCC_CODE);
}

MediaVariant Number(long long n) {
    MediaVariant v;
    v.value = n;
    return v;
}

MediaVariant Vector(Bytes bytes) {
    MediaVariant v;
    v.type = MediaVariantType::Vector;
    v.bytes = std::move(bytes);
    return v;
}

}  // namespace

TEST(MediaStream, ConstructorStoresTheCommonKeysByteForByte) {
    AudioMediaStream stream = MakeStream();
    EXPECT_EQ(stream.GetAttributeIdList(),
              (std::vector<MediaStreamAttributeID>{
                  kStreamId, kStreamSubtype, kStreamNumberOfSamples, kStreamSamplesPerSecondNumerator,
                  kStreamSamplesPerSecondDenominator, kStreamFourCC, kStreamCodecPrivateData}));
    struct Expected {
        MediaStreamAttributeID key;
        long long value;
    };
    for (const Expected& e :
         {Expected{kStreamId, 7}, Expected{kStreamSubtype, 0}, Expected{kStreamNumberOfSamples, 250},
          Expected{kStreamSamplesPerSecondNumerator, 25}, Expected{kStreamSamplesPerSecondDenominator, 1},
          Expected{kStreamFourCC, 0x3256594B}}) {
        MediaVariant v = stream.GetAttributeValue(e.key);
        EXPECT_EQ(v.type, MediaVariantType::LibVariant) << e.key;
        EXPECT_EQ(static_cast<long long>(v.value), e.value) << e.key;
        EXPECT_TRUE(v.bytes.empty());
    }
    MediaVariant record = stream.GetAttributeValue(kStreamCodecPrivateData);
    EXPECT_EQ(record.type, MediaVariantType::Vector);
    EXPECT_EQ(record.bytes, mediatest::Pattern(53, 3));
    EXPECT_EQ(stream.GetAttributeValue(kStreamSubtype).value.GetVariantType(), kVariantInt);
}

// The two lists are matched by position, so a new key has to go into both at the same place. The
// numbers have gaps, and a later test uses 2 as a key that is absent. Pixel height comes before
// pixel width, the reverse of the display pair.
TEST(MediaStream, KeyNumbersAreThoseOfStoredHeaders) {
    const int keys[] = {kStreamId,
                        kStreamSubtype,
                        kStreamNumberOfSamples,
                        kStreamSamplesPerSecondNumerator,
                        kStreamSamplesPerSecondDenominator,
                        kStreamDisplayWidth,
                        kStreamDisplayHeight,
                        kStreamPixelHeight,
                        kStreamPixelWidth,
                        kStreamPixelCropTop,
                        kStreamPixelCropLeft,
                        kStreamPixelAspectRatioNumerator,
                        kStreamPixelAspectRatioDenominator,
                        kStreamScalingRatioNumerator,
                        kStreamScalingRatioDenominator,
                        kStreamVideoInterlaceMode,
                        kStreamFourCC,
                        kStreamCodecPrivateData,
                        kStreamScalingFeatures};
    EXPECT_EQ(std::vector<int>(std::begin(keys), std::end(keys)),
              (std::vector<int>{0, 1, 3, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 45, 80, 92}));
    EXPECT_EQ(KYV2_Payload_FOURCC_CODE, 0x3256594Bu);  // 'K' 'Y' 'V' '2', lowest byte first
    EXPECT_EQ(kSubtypeWAVE, 5);
    EXPECT_EQ(kSubtypePNG32, 13);
}

TEST(MediaStream, DurationsFollowTheRate) {
    AudioMediaStream stream = MakeStream();
    EXPECT_EQ(stream.GetDuration().TotalNanoseconds(), 10000000000u);
    EXPECT_EQ(stream.GetSampleDuration().TotalNanoseconds(), 40000000u);
    // The duration follows the new rate at once. 1001/30000 s is 33,366,666.67 ns, so the expected
    // 33,366,667 is rounded up, not truncated.
    stream.SetNumberOfSamplesPerSecond(Ratio<unsigned int>(30000, 1001));
    EXPECT_EQ(stream.GetSampleDuration().TotalNanoseconds(), 33366667u);
}

// The numerator is 0 here, so the ratio itself is valid, but a duration would divide by it; zero
// is returned instead.
TEST(MediaStream, AZeroRateGivesZeroDurations) {
    AudioMediaStream stream = MakeStream(Ratio<unsigned int>(0, 1));
    EXPECT_EQ(stream.GetDuration().TotalNanoseconds(), 0u);
    EXPECT_EQ(stream.GetSampleDuration().TotalNanoseconds(), 0u);
}

TEST(MediaStream, CodecPrivateDataIsACopyAndMayBeEmpty) {
    AudioMediaStream stream = MakeStream();
    Bytes copy = stream.GetCodecPrivateData();
    copy[0] ^= 0xFF;
    EXPECT_EQ(stream.GetCodecPrivateData(), mediatest::Pattern(53, 3));
    stream.SetCodecPrivateData({});
    EXPECT_TRUE(stream.GetCodecPrivateData().empty());
}

TEST(MediaStream, WrongKindsAndMissingKeysFailWithTheirClassesAndLines) {
    AudioMediaStream stream = MakeStream();
    MediaVariant vector = Vector({1, 2});
    // The setter accepts a byte vector under a numeric key. The mismatch surfaces in GetId, while
    // GetAttributeValue still returns the vector.
    stream.SetAttributeValue(kStreamId, &vector);
    ExpectFailure<null_pointer_exception>([&] { stream.GetId(); }, L"MediaVariantType is not LibVariant",
                                          "GetId", 57);
    EXPECT_EQ(stream.GetAttributeValue(kStreamId).bytes, (Bytes{1, 2}));
    MediaVariant number = Number(4);
    stream.SetAttributeValue(kStreamCodecPrivateData, &number);
    ExpectFailure<null_pointer_exception>([&] { stream.GetCodecPrivateData(); },
                                          L"MediaVariantType is not vector", "GetCodecPrivateData", 99);
    ExpectFailure<exception>([&] { stream.GetAttributeValue(static_cast<MediaStreamAttributeID>(2)); },
                             L"Attribute not found", "GetAttributeValue", 132);
    EXPECT_FALSE(stream.IsAttributeAvailable(static_cast<MediaStreamAttributeID>(2)));
    // A zero denominator is stored without complaint and fails once the getter builds a Ratio from
    // the two keys, so the failure names Ratio and not the getter.
    MediaVariant zero = Number(0);
    stream.SetAttributeValue(kStreamSamplesPerSecondDenominator, &zero);
    ExpectFailure<divide_by_zero_exception>([&] { stream.GetNumberOfSamplesPerSecond(); },
                                            L"Denominator cannot be 0", "Ratio", 116);
}

// The original is destroyed before the clone is read, so storage shared between them would be read
// after its release. Clone returns a raw pointer that the caller owns, and typeid on the
// dereferenced base pointer gives the dynamic type.
TEST(MediaStream, CopiesShareNothing) {
    auto original = std::make_unique<AudioMediaStream>(MakeStream());
    std::unique_ptr<IMediaStream> clone(original->Clone());
    EXPECT_EQ(typeid(*clone), typeid(AudioMediaStream));
    original.reset();
    EXPECT_EQ(clone->GetId(), 7u);
    EXPECT_EQ(clone->GetCodecPrivateData(), mediatest::Pattern(53, 3));
    SubtitleMediaStream subtitle(3, kSubtypeWAVE, 0, Ratio<unsigned int>(0, 1), {}, 0);
    std::unique_ptr<IMediaStream> subtitleClone(subtitle.Clone());
    EXPECT_EQ(typeid(*subtitleClone), typeid(SubtitleMediaStream));
}

// The constructor accepts mismatched pairs; Initialize is where they are refused. With
// kSubtypeWAVE a code of 5 is rejected, and with kSubtypeFourCC a code of 0 is. A valid pair
// passes and leaves the attribute list empty, so values that are to be kept must be set after the
// call.
TEST(MediaStream, InitializeChecksSubtypeAgainstFourCCAndEmptiesTheList) {
    AudioMediaStream both(1, kSubtypeWAVE, 0, Ratio<unsigned int>(1, 1), {}, 5);
    ExpectFailure<exception>([&] { both.Initialize(); }, L"Invalid FourCC uses", "Initialize", 42);
    AudioMediaStream neither(1, kSubtypeFourCC, 0, Ratio<unsigned int>(1, 1), {}, 0);
    ExpectFailure<exception>([&] { neither.Initialize(); }, L"Invalid FourCC value", "Initialize", 41);
    AudioMediaStream wave(1, kSubtypeWAVE, 0, Ratio<unsigned int>(1, 1), {}, 0);
    wave.Initialize();
    EXPECT_TRUE(wave.GetAttributeIdList().empty());
}

TEST(MediaStream, AttributeValuesAreCopiedInAndOut) {
    AudioMediaStream stream = MakeStream();
    MediaVariant value = Vector({5, 6});
    stream.SetAttributeValue(kStreamScalingFeatures, &value);
    value.bytes[0] = 0;
    EXPECT_EQ(stream.GetAttributeValue(kStreamScalingFeatures).bytes, (Bytes{5, 6}));
    ExpectFailure<bad_pointer_exception>([&] { stream.SetAttributeValue(kStreamId, nullptr); },
                                         L"value cannot be null");
}

// Ratios with a zero on either side are left as they are: dividing 0/5 by its greatest common
// divisor would give 0/1. The pair 4000000000/4000000001 lies above the signed 32-bit range and,
// being consecutive numbers, shares no divisor but 1.
TEST(Ratio, SimplifyDividesByTheGreatestCommonDivisor) {
    struct Case {
        unsigned int n, d, n2, d2;
    };
    for (const Case& c : {Case{6, 4, 3, 2}, Case{7, 0, 7, 0}, Case{0, 5, 0, 5}, Case{0, 1000000, 0, 1000000},
                          Case{4000000000u, 4000000001u, 4000000000u, 4000000001u}, Case{17, 17, 1, 1}}) {
        // Built through the setters because the two-argument constructor throws on the denominator
        // of 0 that the 7/0 case needs.
        Ratio<unsigned int> r;
        r.SetNumerator(c.n);
        r.SetDenominator(c.d);
        r.Simplify();
        EXPECT_EQ(r.Numerator(), c.n2) << c.n << "/" << c.d;
        EXPECT_EQ(r.Denominator(), c.d2) << c.n << "/" << c.d;
    }
}

// The value is multiplied by ten to the power of digits and put over that same power: 29.97 with 3
// digits gives 29970/1000, which reduces by 10 to 2997/100. Zero stays at 0/1000000 because
// Simplify leaves a zero numerator alone.
TEST(Ratio, SetFromDoubleScalesTruncatesAndSimplifies) {
    struct Case {
        double value;
        unsigned int digits, n, d;
    };
    for (const Case& c : {Case{29.97, 3, 2997, 100}, Case{25.0, 6, 25, 1}, Case{23.976, 6, 2997, 125},
                          Case{0.0, 6, 0, 1000000}}) {
        Ratio<unsigned int> r;
        r.SetFromDouble(c.value, c.digits);
        EXPECT_EQ(r.Numerator(), c.n) << c.value;
        EXPECT_EQ(r.Denominator(), c.d) << c.value;
    }
}

TEST(Ratio, DefaultIsOneAndEqualityIsComponentWise) {
    Ratio<unsigned long long> one;
    EXPECT_EQ(one.Numerator(), 1u);
    EXPECT_EQ(one.Denominator(), 1u);
    // Equality does not reduce its operands, so 2/2 differs from 1/1 until Simplify has been
    // called on it.
    EXPECT_FALSE(Ratio<unsigned long long>(2, 2) == one);
    EXPECT_TRUE(Ratio<unsigned long long>(1, 1) == one);
    EXPECT_DOUBLE_EQ(Ratio<unsigned int>(30000, 1001).AsDouble(), 30000.0 / 1001.0);
    ExpectFailure<divide_by_zero_exception>([] { Ratio<unsigned int>(7, 0); }, L"Denominator cannot be 0",
                                            "Ratio", 116);
}

// An alignment of 0 has no multiples to round to, and the value comes back unchanged instead of
// causing a division by zero. The last case needs the 64-bit type: in 32 bits, rounding 0xFFFFFFFF
// up to a multiple of 4 would wrap to 0.
TEST(AlignUp, RoundsUpToAMultipleAndLeavesAZeroAlignmentAlone) {
    EXPECT_EQ(AlignUp<unsigned int>(176400, 4), 176400u);
    EXPECT_EQ(AlignUp<unsigned int>(10, 4), 12u);
    EXPECT_EQ(AlignUp<unsigned int>(0, 4), 0u);
    EXPECT_EQ(AlignUp<unsigned int>(10, 0), 10u);
    EXPECT_EQ(AlignUp<unsigned long long>(0xFFFFFFFFull, 4), 0x100000000ull);
}

// A level is written as numerator then denominator, eight bytes apiece. The value
// 0x0102030405060708 has eight different bytes, so it comes out as 8, 7, 6 down to 1 and a swapped
// order would show.
TEST(ScalingFeatures, ByteFormIsSixteenLittleEndianBytesPerLevel) {
    ScalingFeatures features;
    features.AddScalingFeature(Ratio<unsigned long long>(1, 1));
    features.AddScalingFeature(Ratio<unsigned long long>(2, 1));
    features.AddScalingFeature(Ratio<unsigned long long>(0x0102030405060708ull, 3));
    Bytes expected = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                      1, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(features.GetByteVector(), expected);
    ScalingFeatures read;
    // Forty bytes hold 40 / 16 = 2 whole levels; the half level left over is dropped without an
    // error, although its numerator is complete.
    read.SetFromByteVector(Bytes(expected.begin(), expected.begin() + 40));  // the last 8 bytes are no level
    ASSERT_EQ(read.GetScalingLevels().size(), 2u);
    EXPECT_EQ(read.GetScalingLevels()[1].Numerator(), 2u);
    EXPECT_TRUE(ScalingFeatures().GetByteVector().empty());
}
