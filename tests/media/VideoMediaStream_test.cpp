/*
 * Checks how a video stream keeps its geometry as attributes, derives crops and scaling levels
 * from them, and how the VELOMA stream ties a codec record to its private data. Plain and Fractal
 * build the streams, Record makes version 2 bytes for the latter, and Numerators reduces the
 * levels to a list that is easy to compare. The zoom levels and the current ratio are worked out
 * when a VELOMA stream is built and stay as they are when its bytes change later. The record is a
 * view of the stream's bytes, so copying, replacing or clearing those bytes has to renew or drop
 * it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/VideoMediaStream.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;

namespace {

using Level = Ratio<unsigned long long>;

// The factory writes the record into bytes and returns an object the caller owns. Only the bytes
// are wanted, so the object is deleted at once, while the vector it views still exists.
Bytes Record(unsigned char flag, uint32_t zoomScale, uint32_t zoomDefault) {
    Bytes bytes;
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
        bytes, 24, 16, 4, flag, zoomScale, zoomDefault, 1, 1, 0, 0);
    return bytes;
}

// The constructor takes display width and height, then pixel width and height, then the top and
// left crops. The defaults leave 1088 - 1080 = 8 rows to crop at the bottom.
VideoMediaStream Plain(unsigned int pixelHeight = 1088, unsigned int displayHeight = 1080) {
    return VideoMediaStream(3, kSubtypeRGB24, 10, Ratio<unsigned int>(25, 1), 1920, displayHeight, 1920,
                            pixelHeight, 0, 0, 1, 1, kVideoInterlaceModeProgressive, {}, 0);
}

VELOMAVideoMediaStream Fractal(const Bytes& record) {
    return VELOMAVideoMediaStream(1, kSubtypeFourCC, 10, Ratio<unsigned int>(25, 1), 60, 44, 64, 48, 2, 1, 1,
                                  1, kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
}

// Expects whole-number levels and keeps their order, so the callers check the order as well as the
// values.
std::vector<unsigned long long> Numerators(const VideoMediaStream& stream) {
    std::vector<unsigned long long> numerators;
    for (const Level& level : stream.GetScalingFeatures().GetScalingLevels()) {
        EXPECT_EQ(level.Denominator(), 1u);
        numerators.push_back(level.Numerator());
    }
    return numerators;
}

}  // namespace

TEST(VideoMediaStream, StoresTheGeometryUnderItsKeys) {
    // Each geometry argument equals the number of the attribute it belongs to, so one loop finds
    // any swap. 14 comes before 13 because the constructor takes the pixel width first, while the
    // height has the lower number.
    VideoMediaStream stream(3, kSubtypeRGB24, 10, Ratio<unsigned int>(25, 1), 11, 12, 14, 13, 15, 16, 17, 18,
                            kVideoInterlaceModeProgressive, {}, 0);
    for (int key : {11, 12, 13, 14, 15, 16, 17, 18}) {
        MediaVariant value = stream.GetAttributeValue(static_cast<MediaStreamAttributeID>(key));
        EXPECT_EQ(value.type, MediaVariantType::LibVariant);
        EXPECT_EQ(static_cast<long long>(value.value), key) << key;  // height (13) before width (14)
    }
    EXPECT_EQ(static_cast<int>(stream.GetAttributeValue(kStreamVideoInterlaceMode).value), 2);
    EXPECT_EQ(static_cast<long long>(stream.GetAttributeValue(kStreamScalingRatioNumerator).value), 1);
    EXPECT_EQ(static_cast<long long>(stream.GetAttributeValue(kStreamScalingRatioDenominator).value), 1);
    MediaVariant features = stream.GetAttributeValue(kStreamScalingFeatures);
    EXPECT_EQ(features.type, MediaVariantType::Vector);
    // The single level 1/1 as two little-endian eight-byte numbers, numerator and then
    // denominator.
    EXPECT_EQ(features.bytes, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stream.GetAttributeIdList().size(), 19u);
    EXPECT_EQ(stream.GetPixelWidth(), 14u);
    EXPECT_EQ(stream.GetPixelHeight(), 13u);
}

TEST(VideoMediaStream, APlainStreamOffersOnlyOneToOne) {
    VideoMediaStream stream = Plain();
    EXPECT_EQ(Numerators(stream), (std::vector<unsigned long long>{1}));
    ExpectFailure<scaling_ratio_not_supported_exception>(
        [&] { stream.SetScalingRatio(Level(2, 1)); },
        L"Video Media Stream does not support the scaling ratio", "SetScalingRatio", 281);
    EXPECT_TRUE(stream.GetScalingRatio() == Level(1, 1));
    // 2/2 equals one in value but is refused as well: a ratio has to match a listed level as
    // written, without being reduced.
    ExpectFailure<scaling_ratio_not_supported_exception>([&] { stream.SetScalingRatio(Level(2, 2)); },
                                                         L"does not support the scaling ratio");
}

TEST(VideoMediaStream, BottomAndRightCropsAreDerivedAndNeverNegative) {
    EXPECT_EQ(Plain(1088, 1080).GetPixelCropBottom(), 8u);
    EXPECT_EQ(Plain(1080, 1084).GetPixelCropBottom(), 0u);  // would be 4294967292 unclamped
    // Display 100 by 40, pixels 98 by 50, top crop 3 and left crop 2. The bottom is 50 - 40 - 3 =
    // 7; the right would be 98 - 100 - 2 = -4 and is held at 0. Once the pixel width is 110 it
    // becomes 110 - 100 - 2 = 8, so the crop follows later changes.
    VideoMediaStream stream(1, kSubtypeRGB24, 1, Ratio<unsigned int>(25, 1), 100, 40, 98, 50, 3, 2, 1, 1,
                            kVideoInterlaceModeProgressive, {}, 0);
    EXPECT_EQ(stream.GetPixelCropBottom(), 7u);
    EXPECT_EQ(stream.GetPixelCropRight(), 0u);
    stream.SetPixelWidth(110);
    EXPECT_EQ(stream.GetPixelCropRight(), 8u);
}

TEST(VideoMediaStream, WrongKindsFailWithTheirClasses) {
    VideoMediaStream stream = Plain();
    MediaVariant vector;
    vector.type = MediaVariantType::Vector;
    // Setting an attribute to a value of the wrong kind is accepted; the failure comes from the
    // getter that reads it.
    stream.SetAttributeValue(kStreamDisplayWidth, &vector);
    ExpectFailure<null_pointer_exception>([&] { stream.GetDisplayWidth(); },
                                          L"MediaVariantType is not LibVariant", "GetDisplayWidth", 53);
    MediaVariant number;
    number.value = 1LL;
    stream.SetAttributeValue(kStreamScalingFeatures, &number);
    // Written out by hand because the class matters: null_pointer_exception, which the geometry
    // getter above throws, is caught first and counted as a failure here.
    try {
        stream.GetScalingFeatures();
        ADD_FAILURE() << "no failure";
    } catch (const null_pointer_exception&) {
        ADD_FAILURE() << "the scaling features fail with the plain class";
    } catch (const exception& e) {
        EXPECT_EQ(e.line(), 160);
        EXPECT_EQ(std::wstring(e.describe_simple()), L"MediaVariantType is not vector");
    }
}

// The levels are the powers of two up to the scale, and the stream starts at the default scale. A
// scale of 6 gives 1, 2, 4, as 8 is past it. Zeros under a set flag read as 2 and 1, which gives
// the levels 1 and 2 and a start at 1; without the flag only 1 is offered, whatever the scales
// say.
TEST(VELOMAVideoMediaStream, ZoomLevelsFollowTheRecord) {
    struct Case {
        unsigned char flag;
        uint32_t scale, defaultScale;
        std::vector<unsigned long long> levels;
        unsigned long long standsAt;
    };
    for (const Case& c : std::vector<Case>{
             {0, 8, 4, {1}, 1},
             {1, 4, 0, {1, 2, 4}, 1},
             {1, 4, 2, {1, 2, 4}, 2},
             {1, 8, 8, {1, 2, 4, 8}, 8},
             {1, 6, 4, {1, 2, 4}, 4},
             {1, 0, 0, {1, 2}, 1},
         }) {
        VELOMAVideoMediaStream stream = Fractal(Record(c.flag, c.scale, c.defaultScale));
        EXPECT_EQ(Numerators(stream), c.levels) << c.scale;
        EXPECT_TRUE(stream.GetScalingRatio() == Level(c.standsAt, 1)) << c.scale;
    }
}

TEST(VELOMAVideoMediaStream, ZoomLevelsEndAtTwoToTheThirtyFirst) {
    // The largest scale a word can hold. Doubling has to end at 2^31, the 32nd level, since the
    // next step would not fit in 32 bits.
    VELOMAVideoMediaStream stream = Fractal(Record(1, 0xFFFFFFFFu, 0x80000000u));
    std::vector<unsigned long long> levels = Numerators(stream);
    ASSERT_EQ(levels.size(), 32u);
    EXPECT_EQ(levels.back(), 0x80000000ull);
    EXPECT_TRUE(stream.GetScalingRatio() == Level(0x80000000ull, 1));
}

TEST(VELOMAVideoMediaStream, RefusesRecordsThatCannotBeRead) {
    // The default scale must be one of the levels: 8 is not among 1, 2, 4, and 3 is not among 1,
    // 2. The constructor itself throws, so no stream exists afterwards.
    ExpectFailure<scaling_ratio_not_supported_exception>([] { Fractal(Record(1, 4, 8)); },
                                                         L"does not support the scaling ratio");
    ExpectFailure<scaling_ratio_not_supported_exception>([] { Fractal(Record(1, 2, 3)); },
                                                         L"does not support the scaling ratio");
    // One byte short of the 41 that version 2 needs.
    Bytes forty(40, 0);
    forty[0] = 2;
    ExpectFailure<exception>([&] { Fractal(forty); }, L"Invalid VELOMA private data size");
    ExpectFailure<exception>([] { Fractal({}); }, L"Unsupported VelomaCodecPrivateData");
}

TEST(VELOMAVideoMediaStream, TheRecordViewsTheStreamsOwnBytes) {
    VELOMAVideoMediaStream stream = Fractal(Record(0, 0, 0));
    // The change is made through the record alone, yet it shows in the stream's private data. Byte
    // 17 is the low byte of the scale, so setting the flag really stores the 2 and does not leave
    // it to the getter.
    stream.GetVELOMACodecPrivateData()->SetZoomEncodedFlag(true);
    Bytes bytes = stream.GetCodecPrivateData();
    EXPECT_EQ(bytes[16], 1);
    EXPECT_EQ(bytes[17], 2);
    EXPECT_EQ(Numerators(stream), (std::vector<unsigned long long>{1}));  // levels are not derived again
}

TEST(VELOMAVideoMediaStream, ACloneHasARecordOfItsOwn) {
    VELOMAVideoMediaStream stream = Fractal(Record(1, 4, 2));
    std::unique_ptr<IMediaStream> clone(stream.Clone());
    // Borrowed from clone, which stays the owner.
    auto* fractalClone = dynamic_cast<VELOMAVideoMediaStream*>(clone.get());
    ASSERT_NE(fractalClone, nullptr);
    EXPECT_NE(fractalClone->GetVELOMACodecPrivateData(), stream.GetVELOMACodecPrivateData());
    // Changing the clone's record has to reach the clone's bytes and leave the original's at 24. A
    // record copied along with its old view would fail one or the other.
    fractalClone->GetVELOMACodecPrivateData()->SetPixelDepth(32);
    EXPECT_EQ(stream.GetVELOMACodecPrivateData()->GetPixelDepth(), 24u);
    EXPECT_EQ(fractalClone->GetCodecPrivateData()[4], 32);
    EXPECT_TRUE(fractalClone->GetScalingRatio() == Level(2, 1));
    VELOMAVideoMediaStream copy(stream);
    EXPECT_EQ(copy.GetVELOMACodecPrivateData()->GetZoomDefaultScale(), 2u);
}

TEST(VELOMAVideoMediaStream, BytesOfNoRecordAreRefusedBeforeAnythingChanges) {
    VELOMAVideoMediaStream stream = Fractal(Record(1, 4, 2));
    const Bytes before = stream.GetCodecPrivateData();
    Bytes forty(40, 0);
    forty[0] = 2;
    // Both ways of setting the bytes, the setter of their own and the general attribute setter,
    // check them first. Storing before checking would leave the stream with bytes that no record
    // can read.
    ExpectFailure<exception>([&] { stream.SetCodecPrivateData(forty); }, L"Invalid VELOMA private data size");
    MediaVariant empty;
    ExpectFailure<exception>([&] { stream.SetAttributeValue(kStreamCodecPrivateData, &empty); },
                             L"Unsupported VelomaCodecPrivateData");
    EXPECT_EQ(stream.GetCodecPrivateData(), before);
    EXPECT_EQ(stream.GetVELOMACodecPrivateData()->GetZoomScale(), 4u);  // the record still views live bytes
}

// Unlike a record, which keeps its version, the stream may go from version 2 to version 1, because
// it makes a new record for the new bytes.
TEST(VELOMAVideoMediaStream, ReplacingTheBytesReplacesTheRecord) {
    VELOMAVideoMediaStream stream = Fractal(Record(1, 4, 2));
    Bytes version1;
    delete new VelomaCodecPrivateDataVersion1(version1, 64, 48, 0, 0, 12, 8, 2, 0, 0, 1, 1, 0, 0);
    MediaVariant value;
    value.type = MediaVariantType::Vector;
    value.bytes = version1;
    stream.SetAttributeValue(kStreamCodecPrivateData, &value);
    EXPECT_EQ(stream.GetVELOMACodecPrivateData()->GetVersion(), 1u);
    EXPECT_EQ(stream.GetVELOMACodecPrivateData()->GetPixelDepth(), 12u);
    // The argument is the very vector the stream is about to replace, reached through the record
    // it is about to drop, so the stream must not lose the content before it has taken it over.
    stream.SetCodecPrivateData(stream.GetVELOMACodecPrivateData()->GetCodecPrivateData());  // its own bytes
    EXPECT_EQ(stream.GetVELOMACodecPrivateData()->GetPixelDepth(), 12u);
    // The new record has its zoom flag clear, yet the ratio 2/1 from the first record remains.
    EXPECT_TRUE(stream.GetScalingRatio() == Level(2, 1));  // zoom is not derived again
}

TEST(VELOMAVideoMediaStream, InitializeDropsTheRecordWithTheBytes) {
    VELOMAVideoMediaStream stream = Fractal(Record(0, 0, 0));
    // Initialize empties the attributes, the private data among them, so a record kept beyond it
    // would view bytes that are gone. Callers get null from GetVELOMACodecPrivateData afterwards.
    stream.Initialize();
    EXPECT_EQ(stream.GetVELOMACodecPrivateData(), nullptr);
    EXPECT_TRUE(stream.GetAttributeIdList().empty());
}
