// The synchronous fetch and decode through its own face, with a real engine over a small generated
// stream and no window: samples fetched in turn, wrapping to the clip's start only when asked;
// frames decoded into the target with their own pixels, in order from a key frame; a frame after a
// frame lost passed over and told to the account; a frame the window may keep left in the engine,
// its number alone in the target, and written into its picture before the engine decodes again.
#include "player/SynchronousDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "devkit/media/ZerovurStream.h"
#include "support/EngineTestSupport.h"

using namespace KYV;

namespace {

constexpr int kFrames = 8;
constexpr int kKeyInterval = 4;  // key frames 1 and 5
constexpr int kWidth = 32;
constexpr int kHeight = 16;

// The stream's frames read in the order of `order` (numbers from 1; a number left out is a frame
// lost), positioned back at the first on a wrap; pictures copied whole from the engine's.
class FakeWindow : public SynchronousDecoding::Window {
public:
    FakeWindow(const std::vector<devkit::ZerovurStreamFrame>& frames, KYVDecoderEx& engine)
        : frames(frames), engine(engine) {
        for (int n = 1; n <= kFrames; ++n) order.push_back(n);
    }

    KYVDecoderEx& Engine() const override { return engine; }
    IMediaSample* NextVideoFrame() override {
        if (next >= order.size()) return nullptr;
        return devkit::MakeZerovurSample(frames[order[next++] - 1], {25, 1});
    }
    void PositionAtStart() override {
        ++positionings;
        next = 0;
    }
    void WriteKept(PreparedVideoSample& target) override {
        if (!target.kept) return;
        ++kept_written;
        target.kept->Read([&](IMediaSample& decoded) {
            std::memcpy(target.frame.pixel_addr(), decoded.GetData(), decoded.GetDataSize());
        });
        target.kept.reset();
    }
    bool MayKeep(const PreparedVideoSample&) const override { return may_keep; }
    void Copy(IMediaSample& decoded, PreparedVideoSample& target) override {
        const size_t bytes = static_cast<size_t>(target.frame.rowbytes()) * target.frame.height();
        ASSERT_EQ(decoded.GetDataSize(), bytes);
        std::memcpy(target.frame.pixel_addr(), decoded.GetData(), bytes);
        target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
        ++copies;
    }

    std::vector<int> order;
    bool may_keep = false;
    int positionings = 0;
    int kept_written = 0;
    int copies = 0;

private:
    const std::vector<devkit::ZerovurStreamFrame>& frames;
    KYVDecoderEx& engine;
    size_t next = 0;
};

struct Decoding {
    Decoding()
        : s(enginetest::SmallStreamOptions(kFrames, kKeyInterval, 11)), engine(*s.stream, 2, 4, nullptr) {
        cache.SetSize(4);
        account.Reset(kFrames);
        chains.Restart(true);
        records.Reset(kFrames);
        target.frame.create32(kWidth, kHeight);
        reference = enginetest::DecodeSingleThreaded(engine, s.frames);
    }
    ~Decoding() {
        target.kept.reset();
        engine.Flush();
    }
    bool HasPixelsOf(int number) const {
        const enginetest::Picture& want = reference[static_cast<size_t>(number - 1)];
        return std::memcmp(target.frame.pixel_addr(), want.data(), want.size() * 4) == 0;
    }
    std::string Damage() const {
        std::string runs;
        for (const FrameAccount::Run& run : account.Damage())
            runs += (runs.empty() ? "" : " ") + std::to_string(run.first) + "-" + std::to_string(run.last);
        return runs;
    }

    enginetest::SmallStream s;
    KYVDecoderEx engine;
    std::vector<enginetest::Picture> reference;
    FrameCache cache;
    PictureMaker maker;
    LoaderSupply supply;
    EngineSlotGrowth growth{cache, maker, supply};
    LoaderPictures pictures{cache, maker};
    FrameAccount account;
    FrameChains chains{account};
    FrameRecords records;
    std::unique_ptr<IMediaSample> fetched;
    LoaderPasses passes{cache, maker, growth, supply, pictures, chains, records, fetched};
    FakeWindow window{s.frames, engine};
    SynchronousDecoding part{window, cache.Ring(), passes, chains, records, fetched};
    PreparedVideoSample target;
};

}  // namespace

TEST(SynchronousDecodingPart, SamplesAreFetchedInTurnAndWrapToTheStartOnlyWhenAsked) {
    Decoding d;
    for (int n = 1; n <= kFrames; ++n) {
        d.part.Fetch(false);
        ASSERT_TRUE(d.fetched);
        EXPECT_EQ(d.fetched->GetNumber(), static_cast<unsigned long long>(n));
        EXPECT_GT(d.records[static_cast<size_t>(n - 1)].data_size, 0u) << "the read recorded";
    }
    EXPECT_THROW(d.part.Fetch(false), unexpected_eof_exception);
    EXPECT_EQ(d.window.positionings, 0);
    d.part.Fetch(true);
    EXPECT_EQ(d.window.positionings, 1);
    ASSERT_TRUE(d.fetched);
    EXPECT_EQ(d.fetched->GetNumber(), 1u);
    // A stream empty even from its start.
    d.window.order.clear();
    EXPECT_THROW(d.part.Fetch(true), unexpected_eof_exception);
}

TEST(SynchronousDecodingPart, FramesDecodeInOrderIntoTheTargetWithTheirOwnPixels) {
    Decoding d;
    EXPECT_THROW(d.part.Decode(false, d.target), exception) << "nothing fetched";
    for (int n = 1; n <= kFrames; ++n) {
        SCOPED_TRACE(n);
        d.part.Fetch(false);
        EXPECT_TRUE(d.part.DecodeOrPass(n % 2 == 0, d.target));
        EXPECT_EQ(d.target.frame_number, n - 1);
        EXPECT_TRUE(d.HasPixelsOf(n));
        // Released, or kept for the loader to read on from.
        EXPECT_EQ(d.fetched != nullptr, n % 2 != 0);
    }
    EXPECT_EQ(d.window.copies, kFrames);
    EXPECT_EQ(d.Damage(), "");
}

TEST(SynchronousDecodingPart, AFrameAfterAFrameLostIsPassedOverAndTold) {
    Decoding d;
    d.window.order = {1, 2, 4, 5};
    const bool shown[] = {true, true, false, true};
    for (const bool s : shown) {
        d.part.Fetch(false);
        const int number = static_cast<int>(d.fetched->GetNumber());
        EXPECT_EQ(d.part.DecodeOrPass(true, d.target), s) << number;
    }
    EXPECT_TRUE(d.HasPixelsOf(5)) << "the key frame after it decodes whole";
    EXPECT_EQ(d.Damage(), "4-4");
}

TEST(SynchronousDecodingPart, AFrameTheWindowMayKeepStaysInTheEngineUntilTheNextDecode) {
    Decoding d;
    d.window.may_keep = true;
    d.part.Fetch(false);
    d.part.Decode(true, d.target);
    ASSERT_TRUE(d.target.kept) << "kept in the engine";
    EXPECT_EQ(d.target.frame_number, 0) << "its number alone";
    EXPECT_EQ(d.window.copies, 0);
    EXPECT_EQ(enginetest::ReadKept(*d.target.kept), d.reference[0]);
    // The next decode writes the kept pixels into the picture first, then decodes on.
    d.window.may_keep = false;
    d.part.Fetch(false);
    d.part.Decode(true, d.target);
    EXPECT_EQ(d.window.kept_written, 1);
    EXPECT_FALSE(d.target.kept);
    EXPECT_TRUE(d.HasPixelsOf(2));
}
