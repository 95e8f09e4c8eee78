// A frame decoded as part of a reading (SetNextSampleOfReading, an opening's first picture): the
// decode is charged to the reading's budget, and the reading's stop ends it at its next count, in
// the fill of the whole picture or between two rows of blocks, with no picture handed out. The stop
// is set by the work watch at a chosen count of the decode itself, so nothing here depends on time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "decoder/BinaryDecoder.h"
#include "devkit/media/ZerovurStream.h"
#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"

using namespace KYV;
using namespace KYV::devkit;

namespace {

// 64 rows of 64 blocks of 16 pixels; the picture is 4 MiB, which the gray start of a key frame
// writes in several bands.
constexpr unsigned kSide = 1024;
constexpr unsigned kBlock = 16;
constexpr uint64_t kRows = kSide / kBlock;
constexpr uint64_t kRowBlocks = kSide / kBlock;
constexpr uint32_t kMarker = 0x11111111u;
constexpr uint32_t kGray = 0x80808080u;

// What the watch saw of the decode (it runs on the worker, at each count, before the budget).
struct Seen {
    std::atomic<bool>* stop = nullptr;
    // Stops at the count of this row of blocks (1 the first); 0: at the decode's first count of
    // nothing (between two bands of the gray start).
    uint64_t stopAtRow = 0;
    bool never = false;  // the stop is never set
    std::atomic<uint64_t> counts{0};
    std::atomic<uint64_t> rows{0};
    std::atomic<uint64_t> countsAfterStop{0};
};
Seen* g_seen = nullptr;

void Watch(uint64_t units) {
    Seen& seen = *g_seen;
    if (seen.stop->load()) {
        seen.countsAfterStop.fetch_add(1);
        return;
    }
    seen.counts.fetch_add(1);
    // A row of blocks of the fractal pass counts its blocks; a band of the gray start counts
    // nothing; the payload's room is counted as memory.
    const bool row = units == kRowBlocks;
    const uint64_t rows = row ? seen.rows.fetch_add(1) + 1 : seen.rows.load();
    if (seen.never) return;
    if (seen.stopAtRow == 0 ? units == 0 : (row && rows == seen.stopAtRow)) seen.stop->store(true);
}

class WatchSet {
public:
    explicit WatchSet(Seen& seen) {
        g_seen = &seen;
        SetReaderWorkWatch(&Watch);
    }
    ~WatchSet() {
        SetReaderWorkWatch(nullptr);
        g_seen = nullptr;
    }
    WatchSet(const WatchSet&) = delete;
    WatchSet& operator=(const WatchSet&) = delete;
};

struct StopCase {
    const char* name;
    bool never;
    uint64_t stopAtRow;
};

const StopCase kStopCases[] = {
    {"stop_in_the_gray_start", false, 0},
    {"stop_at_the_fifth_row", false, 5},
    {"no_stop", true, 0},
};

class KYVDecoderExReading : public ::testing::TestWithParam<StopCase> {};

}  // namespace

TEST_P(KYVDecoderExReading, TheReadingsStopEndsTheDecodeAtItsNextCount) {
    const StopCase& c = GetParam();
    ZerovurStreamOptions o = enginetest::SmallStreamOptions(1, 1, 9);
    o.width = kSide;
    o.height = kSide;
    o.blockWidth = kBlock;
    o.minBlockWidth = 4;
    enginetest::SmallStream s(o);
    ASSERT_EQ(s.frames.size(), 1u);
    ASSERT_EQ(s.frames[0].frameType, 1);  // a key frame: the picture starts gray

    BinaryDecoder* made = nullptr;
    KYVDecoderEx engine(*s.stream, 1, 2, nullptr, [&made] { return made = new BinaryDecoder(); });
    ASSERT_NE(made, nullptr);
    // The picture the decode writes, marked: what of it the decode reached is seen afterwards.
    auto* target = const_cast<uint8_t*>(made->NextPictureBuffer());
    ASSERT_NE(target, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(target);
    const size_t area = size_t{kSide} * kSide;
    for (size_t i = 0; i < area; ++i) pixels[i] = kMarker;

    std::atomic<bool> stop{false};
    Seen seen;
    seen.stop = &stop;
    seen.stopAtRow = c.stopAtRow;
    seen.never = c.never;
    ReaderWorkBudget reading(L"a reading's picture");
    reading.StopWhen(stop);
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[0], {25, 1}));
    {
        const WatchSet watch(seen);
        ASSERT_TRUE(engine.SetNextSampleOfReading(*sample, reading));
        sample.release();
        enginetest::Picture picture;
        if (c.never) {
            std::unique_ptr<BaseMediaSample> decoded(
                engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture));
            ASSERT_NE(decoded, nullptr);
            // Whole and exact through the reading's budget.
            EXPECT_EQ(picture, s.frames[0].reference);
        } else {
            EXPECT_THROW(engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture),
                         frame_decoding_exception);
            // No picture of the stopped decode is handed out.
            EXPECT_TRUE(picture.empty());
        }
    }
    // The decode's rows are the reading's work, charged to it up to where it ended.
    const uint64_t rowsDone = c.never ? kRows : (c.stopAtRow == 0 ? 0 : c.stopAtRow - 1);
    EXPECT_GE(reading.Spent(), rowsDone * kRowBlocks);
    if (c.never) {
        EXPECT_EQ(seen.rows.load(), kRows);
        return;
    }
    // The count that saw the stop ended the decode: nothing was counted after it.
    EXPECT_EQ(seen.countsAfterStop.load(), 0u);
    EXPECT_EQ(seen.rows.load(), c.stopAtRow);
    if (c.stopAtRow == 0) {
        // Stopped inside the gray start: its first pixels are written, its last are not, and no
        // row of blocks was walked.
        EXPECT_EQ(seen.rows.load(), 0u);
        EXPECT_EQ(pixels[0], kGray);
        EXPECT_EQ(pixels[area - 1], kMarker);
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, KYVDecoderExReading, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(KYVDecoderExReadingBudget, AFrameNotOfAReadingIgnoresTheStopOfTheBudgetOnItsSubmitter) {
    // The loader's frames are submitted where no reading's budget is carried: their decode ends
    // only at its own budget, whatever the submitter's stop.
    ZerovurStreamOptions o = enginetest::SmallStreamOptions(1, 1, 9);
    o.width = 128;
    o.height = 128;
    o.blockWidth = kBlock;
    o.minBlockWidth = 4;
    enginetest::SmallStream s(o);
    KYVDecoderEx engine(*s.stream, 1, 2, nullptr);
    std::atomic<bool> stop{true};
    ReaderWorkBudget reading(L"a reading");
    reading.StopWhen(stop);
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[0], {25, 1}));
    ASSERT_TRUE(engine.SetNextSample(*sample));
    sample.release();
    enginetest::Picture picture;
    std::unique_ptr<BaseMediaSample> decoded(
        engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(picture, s.frames[0].reference);
    EXPECT_EQ(reading.Spent(), 0u);
}

namespace {

struct DependentCase {
    const char* name;
    ZerovurFrameKind kind;
};

// Each writes the picture by another way before its fractal section (if any): the colour fill of
// a code of its own row by row, or the previous picture copied whole in bands.
const DependentCase kDependentCases[] = {
    {"colour_fill_rows", ZerovurFrameKind::Predicted},
    {"copy_without_a_code", ZerovurFrameKind::PredictedNoCode},
    {"repeated_picture", ZerovurFrameKind::Repeated},
};

class KYVDecoderExReadingDependent : public ::testing::TestWithParam<DependentCase> {};

}  // namespace

TEST_P(KYVDecoderExReadingDependent, TheStopEndsTheDecodeBeforeAnyRowOfBlocks) {
    ZerovurStreamOptions o = enginetest::SmallStreamOptions(2, 2, 11);
    o.width = kSide;
    o.height = kSide;
    o.blockWidth = kBlock;
    o.minBlockWidth = 4;
    o.groupPattern = {GetParam().kind};
    enginetest::SmallStream s(o);
    ASSERT_EQ(s.frames.size(), 2u);
    ASSERT_EQ(s.frames[1].kind, GetParam().kind);
    KYVDecoderEx engine(*s.stream, 1, 2, nullptr);
    // The key frame is decoded as the loader's frames are.
    std::unique_ptr<BaseMediaSample> key(MakeZerovurSample(s.frames[0], {25, 1}));
    ASSERT_TRUE(engine.SetNextSample(*key));
    key.release();
    ASSERT_TRUE(enginetest::RetrieveOne(engine).has_value());

    std::atomic<bool> stop{false};
    Seen seen;
    seen.stop = &stop;
    ReaderWorkBudget reading(L"a reading's picture");
    reading.StopWhen(stop);
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[1], {25, 1}));
    const WatchSet watch(seen);
    ASSERT_TRUE(engine.SetNextSampleOfReading(*sample, reading));
    sample.release();
    enginetest::Picture picture;
    EXPECT_THROW(engine.GetNextSample(nullptr, &picture, enginetest::CopyPicture), frame_decoding_exception);
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(seen.countsAfterStop.load(), 0u);
    EXPECT_EQ(seen.rows.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KYVDecoderExReadingDependent, ::testing::ValuesIn(kDependentCases),
                         [](const ::testing::TestParamInfo<DependentCase>& info) {
                             return std::string(info.param.name);
                         });
