// The plain records, their defaults and copies, the date texts, the Info element's numbers and
// record, and the frame byte buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Records.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace {

// Checks the value types around a reading: fresh records carry fixed defaults, a copied track
// record is independent of its source, and nanoseconds counted from 2001-01-01 UTC turn into text
// and back. The Info tests set values through the element's accessors and read what it derives
// from them, seconds as doubles and a filled record. The frame buffer tests follow raw memory up
// to the code that frees it. Each test builds its own objects, so none depends on another having
// run.
constexpr long long kSecond = 1000000000LL;
constexpr long long kDay = 86400 * kSecond;

TEST(Records, TrackDefaults) {
    MKV::_TrackData t;
    EXPECT_EQ(t.language, "eng");
    EXPECT_EQ(t.flagEnabled, 1u);
    EXPECT_EQ(t.flagDefault, 1u);
    EXPECT_EQ(t.flagLacing, 1u);
    EXPECT_EQ(t.codecDecodeAll, 1u);
    // The nine fields share one loop, so a failure prints the value found but not which field held
    // it.
    for (unsigned long long v : {t.trackNumber, t.trackUID, t.trackType, t.flagForced, t.minCache, t.maxCache,
                                 t.defaultDuration, t.maxBlockAdditionID, t.attachmentLink})
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(t.trackOffset, 0);
    EXPECT_TRUE(t.name.empty() && t.codecID.empty() && t.codecName.empty() && t.codecSettings.empty());
    EXPECT_TRUE(t.codecPrivate.empty() && t.codecInfoURLs.empty() && t.codecDownloadURLs.empty());
    // Sizes start as UNKNOWN_VALUE rather than 0, so a size that was never set can be told from a
    // 0.
    EXPECT_EQ(t.video.pixelWidth, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(t.video.pixelHeight, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(t.video.displayWidth, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(t.video.displayHeight, MKV::UNKNOWN_VALUE);
    EXPECT_EQ(t.video.gamma, 1.0);
    EXPECT_EQ(t.video.frameRate, 1.0);
    EXPECT_EQ(t.video.pixelCropBottom + t.video.flagInterlaced + t.video.displayUnit + t.video.aspectRatio,
              0u);
    EXPECT_TRUE(t.video.colourSpace.empty());
    EXPECT_EQ(t.audio.samplingFreq, 8000.0);
    EXPECT_EQ(t.audio.outputSamplingFreq, 8000.0);
    EXPECT_EQ(t.audio.channels, 1u);
    EXPECT_EQ(t.audio.bitDepth, MKV::UNKNOWN_VALUE);
    EXPECT_TRUE(t.audio.position.empty());
}

TEST(Records, SegmentAndHeaderDefaults) {
    MKV::_SegmentInfo s;
    EXPECT_EQ(s.timecodeScale, 1000000u);
    // Scale over denominator gives the seconds per tick: 1000000 / 1000000000 = 0.001, one
    // millisecond.
    EXPECT_EQ(s.timecodeScaleDenominator, 1000000000u);
    EXPECT_EQ(s.duration, 0.0);
    // This default is not in the form int64ToDateString writes, so dateStringToInt64 does not read
    // it as a date; TheTextFormReadsBack includes it among its refused texts.
    EXPECT_EQ(s.dateUTC, "March 11 1960");
    EXPECT_EQ(s.title, "Segment");
    EXPECT_EQ(s.muxingApp, "ZUNK_VELOMA_KYV");
    EXPECT_EQ(s.writingApp, "ZUNK_VELOMA_KYV");
    EXPECT_TRUE(s.segmentFilename.empty());
    MKV::_EbmlHeader h;
    EXPECT_EQ(h.ebmlVersion + h.ebmlReadVersion + h.docTypeVersion + h.docTypeReadVersion, 4u);
    EXPECT_EQ(h.docType, "matroska");
}

TEST(Records, ACopySharesNothing) {
    MKV::_TrackData source;
    source.codecPrivate = {1, 2};
    source.codecInfoURLs = {"a"};
    MKV::_TrackData copy = source;
    copy.codecPrivate.push_back(3);
    copy.codecInfoURLs.push_back("b");
    // The nested video and audio records hold vectors as well, so the copy has to be deep at both
    // levels.
    copy.video.colourSpace = {9};
    copy.audio.position = {8};
    EXPECT_EQ(source.codecPrivate, (std::vector<unsigned char>{1, 2}));
    EXPECT_EQ(source.codecInfoURLs.size(), 1u);
    EXPECT_TRUE(source.video.colourSpace.empty());
    EXPECT_TRUE(source.audio.position.empty());
}

TEST(DateTexts, WorkedValues) {
    // Offsets can be checked by hand: 31 + 28 = 59 days reach March 1, 3723 s is 01:02:03, and 31
    // years of 365 days plus 8 leap days are the 11323 days back to 1970. One nanosecond before
    // the start still gives the start, yet -1.5 s gives 23:59:58, so the rule is neither
    // truncation of the seconds toward zero nor flooring them.
    struct Case {
        long long value;
        const char* text;
    } cases[] = {{0, "2001-01-01T00:00:00Z"},
                 {59 * kDay, "2001-03-01T00:00:00Z"},
                 {365 * kDay, "2002-01-01T00:00:00Z"},
                 {-1, "2001-01-01T00:00:00Z"},
                 {999999, "2001-01-01T00:00:00Z"},
                 {-kSecond, "2000-12-31T23:59:59Z"},
                 {-kSecond - kSecond / 2, "2000-12-31T23:59:58Z"},
                 {(31 + 28 + 31) * kDay + 3723 * kSecond, "2001-04-01T01:02:03Z"},
                 {-366 * kDay, "2000-01-01T00:00:00Z"},  // 2000 is a leap year
                 {-(11323LL) * kDay, "1970-01-01T00:00:00Z"}};
    for (const auto& c : cases) {
        MKV::_SegmentInfo info;
        // The conversion both returns the text and stores it in dateUTC, so the two are checked
        // separately.
        EXPECT_EQ(info.int64ToDateString(c.value), c.text) << c.value;
        EXPECT_EQ(info.dateUTC, c.text);
    }
    MKV::_SegmentInfo info;
    info.int64ToDateString(std::numeric_limits<long long>::min());  // no undefined arithmetic
    // The minimum lies about 292 years before 2001, so the year keeps four digits and the text its
    // 20 characters.
    EXPECT_EQ(info.dateUTC.size(), 20u);
}

TEST(DateTexts, TheTextFormReadsBack) {
    // Only whole seconds can make the round trip, because the text carries no fraction.
    for (long long value : {0LL, 59 * kDay, -kSecond, 123456 * kSecond, -9000000 * kSecond}) {
        MKV::_SegmentInfo info;
        EXPECT_EQ(MKV::_SegmentInfo::dateStringToInt64(info.int64ToDateString(value)), value);
    }
    // A refused text gives 1, which no accepted text can give since those yield whole seconds.
    // Refused here are a foreign form, an empty text, month 13, a missing Z and a year whose
    // nanoseconds do not fit in 64 bits.
    for (const char* other :
         {"March 11 1960", "", "2001-13-01T00:00:00Z", "2001-01-01T00:00:00", "9999-01-01T00:00:00Z"})
        EXPECT_EQ(MKV::_SegmentInfo::dateStringToInt64(other), 1) << other;
}

TEST(InfoNumbers, TimecodeScaleAndDurationInSeconds) {
    MKV::MkvInfo info;
    EXPECT_DOUBLE_EQ(info.TimecodeScaleInSeconds(), 0.001);
    // 5000 ticks of 0.001 s make 5 s.
    info.Duration()->Value() = 5000.0;
    EXPECT_DOUBLE_EQ(info.DurationInSeconds(), 5.0);
    info.TimecodeScaleDenominator()->Value() = 0;  // never a division by 0
    EXPECT_DOUBLE_EQ(info.TimecodeScaleInSeconds(), 0.001);
    // The denominator is still 0 here, but the scale falls back to 0.001, so the 0.0 comes from
    // the duration not being finite.
    info.Duration()->Value() = std::numeric_limits<double>::infinity();
    EXPECT_EQ(info.DurationInSeconds(), 0.0);
    info.Duration()->Value() = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(info.DurationInSeconds(), 0.0);
    info.Duration()->Value() = 1e308;
    info.TimecodeScale()->Value() = ~0ULL;
    info.TimecodeScaleDenominator()->Value() = 1;
    EXPECT_EQ(info.DurationInSeconds(), 0.0);  // an overflow is not finite either
}

TEST(InfoNumbers, TheSegmentRecord) {
    MKV::MkvInfo info;
    info.Title()->Value() = "t";
    info.DateUTC()->Value() = 0;
    info.Duration()->Value() = 12.5;
    MKV::_SegmentInfo& record = info.GetSegmentData();
    // Repeated calls hand out the same record, not a fresh copy.
    EXPECT_EQ(&record, &info.GetSegmentData());
    EXPECT_EQ(record.title, "t");
    EXPECT_EQ(record.dateUTC, "2001-01-01T00:00:00Z");
    // The record keeps the duration in ticks; in seconds it would be 0.0125.
    EXPECT_EQ(record.duration, 12.5);
    EXPECT_EQ(record.timecodeScale, 1000000u);
    EXPECT_EQ(record.muxingApp, "");  // the element's default, not the record's
}

TEST(FrameBytes, TheBytesBelongToWhoeverHoldsThemLast) {
    auto* frame = new MKV::MkvBlockDataVector(7);
    EXPECT_EQ(frame->size(), 7u);
    for (int i = 0; i < 7; ++i) (*frame)[i] = static_cast<unsigned char>(i);
    // The prefix overwrites the first bytes in place and shifts nothing: index 2 still holds the 2
    // from the loop.
    frame->prePend({0xAA, 0xBB});
    // The pointer has to be taken before the delete, after which the buffer object can no longer
    // be asked for it.
    unsigned char* kept = frame->data();
    delete frame;  // forgets the bytes, frees nothing
    EXPECT_EQ(kept[0], 0xAA);
    EXPECT_EQ(kept[1], 0xBB);
    EXPECT_EQ(kept[2], 2);
    std::free(kept);  // the receiver frees them with the C allocator
}

TEST(FrameBytes, ClearFreesAndEmptyDoesNothing) {
    MKV::MkvBlockDataVector empty;
    empty.clear();
    EXPECT_EQ(empty.data(), nullptr);
    empty.prePend({});
    MKV::MkvBlockDataVector frame(3);
    frame.prePend({});
    // Of the five bytes only 1, 2 and 3 fit, so index 2 holds 3.
    frame.prePend({1, 2, 3, 4, 5});  // a prefix longer than the buffer is cut
    EXPECT_EQ(frame[2], 3);
    // Unlike the destructor, clear releases the bytes, so it must not be called once a receiver
    // has taken them.
    frame.clear();
    EXPECT_EQ(frame.data(), nullptr);
    EXPECT_EQ(frame.size(), 0u);
    MKV::MkvBlockDataVector zero(0);
    // A buffer of length 0 still has an address, so a null data() means that no buffer is held,
    // not that the length is 0.
    EXPECT_NE(zero.data(), nullptr);
    zero.clear();
}

}  // namespace
