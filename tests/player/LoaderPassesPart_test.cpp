// The loader's passes through their own face, with a real engine over a small generated stream and
// no window: frames published at the cache's head in the stream's order with the engine's pixels,
// the frames after a frame lost neither fed nor published, a full cache resting the loader, the
// UI thread woken for each frame only while the clock waits for frames, the end found once, and
// the start's one frame fed beside a layout's first frame kept in the engine.
#include "player/LoaderPasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devkit/media/ZerovurStream.h"
#include "support/EngineTestSupport.h"

using namespace KYV;

namespace {

constexpr int kFrames = 12;
constexpr int kKeyInterval = 4;  // key frames 1, 5, 9
constexpr int kWidth = 32;
constexpr int kHeight = 16;

class FakeSlots : public EngineSlotGrowth::Window {
public:
    explicit FakeSlots(KYVDecoderEx& engine) : engine(engine) {}
    KYVDecoderEx* Engine() const override { return &engine; }
    int ClipFrames() const override { return kFrames; }
    int Workers() const override { return 2; }
    size_t OwnSlots() const override { return 4; }

private:
    KYVDecoderEx& engine;
};

// The window: the stream's frames read in the order of `order` (numbers from 1; a number left out
// is a frame lost), its own pictures copied from the engine's (they do not circulate), and the
// wakes of the UI thread counted.
class FakeWindow : public LoaderPasses::Window {
public:
    FakeWindow(const std::vector<devkit::ZerovurStreamFrame>& frames, KYVDecoderEx& engine,
               LoaderPasses& part)
        : frames(frames), engine(engine), part(part), slots(engine) {
        for (int n = 1; n <= kFrames; ++n) order.push_back(n);
    }

    KYVDecoderEx* Engine() const override { return &engine; }
    IMediaSample* NextVideoFrame() override {
        ++reads;
        if (next >= order.size()) return nullptr;
        return devkit::MakeZerovurSample(frames[order[next++] - 1], {25, 1});
    }
    int FrameWidth() const override { return kWidth; }
    int FrameHeight() const override { return kHeight; }
    bool Refilling() const override { return refilling; }
    bool ClockStarved() const override { return false; }
    bool Running() const override { return true; }
    void Wake() override { ++wakes; }
    bool PicturesCirculate() const override { return false; }
    bool EngineFedEnough() override { return part.FedEnough(kFrames, engine); }
    void Copy(IMediaSample& decoded, PreparedVideoSample& target) override {
        const size_t bytes = static_cast<size_t>(target.frame.rowbytes()) * target.frame.height();
        ASSERT_EQ(decoded.GetDataSize(), bytes);
        std::memcpy(target.frame.pixel_addr(), decoded.GetData(), bytes);
        target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
    }
    const EngineSlotGrowth::Window& Slots() const override { return slots; }

    std::vector<int> order;
    bool refilling = false;
    int wakes = 0;
    long long reads = 0;

private:
    const std::vector<devkit::ZerovurStreamFrame>& frames;
    KYVDecoderEx& engine;
    LoaderPasses& part;
    FakeSlots slots;
    size_t next = 0;
};

struct Passes {
    explicit Passes(int room = 20)
        : s(enginetest::SmallStreamOptions(kFrames, kKeyInterval, 7)), engine(*s.stream, 2, 4, nullptr) {
        cache.SetBudgetMB(64);
        cache.SetSize(room);
        cache.Allocate(FrameCache::Picture{kWidth, kHeight, false, kFrames}, kWidth, kHeight);
        account.Reset(kFrames);
        chains.Restart(true);
        records.Reset(kFrames);
    }
    ~Passes() { engine.Flush(); }

    // Passes until one asks to rest until woken (at most a thousand); what the last one asked.
    unsigned long UntilRest() {
        unsigned long rest = LoaderPasses::kGoesOn;
        for (int i = 0; i < 1000 && rest != LoaderPasses::kRestsUntilWoken; ++i) rest = part.Pass(window);
        return rest;
    }
    // The frames cached from the tail, numbered from 1, each checked against the engine's decode.
    std::vector<int> Cached() {
        const std::vector<enginetest::Picture> reference = enginetest::DecodeSingleThreaded(engine, s.frames);
        std::vector<int> numbers;
        VideoFramesCache& ring = cache.Ring();
        for (int i = 0; i < ring.Count(); ++i) {
            const PreparedVideoSample& slot = ring[(ring.Tail() + i) % ring.Size()];
            numbers.push_back(slot.frame_number + 1);
            if (slot.frame_number < 0 || slot.frame_number >= kFrames || !slot.frame.exists()) continue;
            const enginetest::Picture& want = reference[static_cast<size_t>(slot.frame_number)];
            EXPECT_EQ(std::memcmp(slot.frame.pixel_addr(), want.data(), want.size() * 4), 0)
                << "frame " << slot.frame_number + 1 << " has not its own pixels";
        }
        return numbers;
    }

    enginetest::SmallStream s;
    KYVDecoderEx engine;
    FrameCache cache;
    PictureMaker maker;
    LoaderSupply supply;
    EngineSlotGrowth growth{cache, maker, supply};
    LoaderPictures pictures{cache, maker};
    FrameAccount account;
    FrameChains chains{account};
    FrameRecords records;
    std::unique_ptr<IMediaSample> fetched;
    LoaderPasses part{cache, maker, growth, supply, pictures, chains, records, fetched};
    FakeWindow window{s.frames, engine, part};
};

using Numbers = std::vector<int>;

}  // namespace

TEST(LoaderPassesPart, PassesPublishEveryFrameInOrderWithItsPixelsThenFindTheEndOnce) {
    Passes p;
    EXPECT_EQ(p.UntilRest(), LoaderPasses::kRestsUntilWoken);
    EXPECT_TRUE(p.part.ReachedEnd());
    EXPECT_EQ(p.Cached(), (Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Every frame, then the end, which each pass after it looks for again.
    EXPECT_GT(p.part.Reads(), kFrames);
    EXPECT_EQ(p.part.Reads(), p.window.reads);
    EXPECT_EQ(p.part.Frames(), kFrames);
    EXPECT_EQ(p.part.PicturesMade(), 1) << "its own picture, made once and copied from";
    EXPECT_GT(p.supply.Rate(), 0.0) << "the supply measured";
    for (int i = 0; i < kFrames; ++i) EXPECT_GT(p.records[static_cast<size_t>(i)].data_size, 0u) << i;
    // Not refilling: the UI thread is woken for the end alone, and only once.
    EXPECT_EQ(p.window.wakes, 1);
    EXPECT_EQ(p.part.Pass(p.window), LoaderPasses::kRestsUntilWoken);
    EXPECT_EQ(p.window.wakes, 1);
    EXPECT_TRUE(p.account.Damage().empty());
}

TEST(LoaderPassesPart, WhileARefillWaitsEachFramePublishedWakesTheUIThread) {
    Passes p;
    p.window.refilling = true;
    p.UntilRest();
    EXPECT_EQ(p.Cached().size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(p.window.wakes, kFrames + 1) << "each frame, and the end";
}

TEST(LoaderPassesPart, TheFramesAfterAFrameLostAreNeitherFedNorPublished) {
    struct Case {
        const char* what;
        Numbers read;
        Numbers cached;
        const char* unshowable;  // the account's runs
    };
    const Case cases[] = {
        {"6 lost: 7 and 8 follow it in its group",
         {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 9, 10, 11, 12},
         "7-8"},
        {"the key frame 5 lost", {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 9, 10, 11, 12}, "6-8"},
        {"the last frame lost", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Passes p;
        p.window.order = c.read;
        p.UntilRest();
        EXPECT_TRUE(p.part.ReachedEnd());
        EXPECT_EQ(p.Cached(), c.cached);
        EXPECT_EQ(p.part.Frames(), static_cast<long long>(c.cached.size())) << "nothing else was fed";
        std::string runs;
        for (const FrameAccount::Run& run : p.account.Damage())
            runs += (runs.empty() ? "" : " ") + std::to_string(run.first) + "-" + std::to_string(run.last);
        EXPECT_EQ(runs, c.unshowable);
    }
}

TEST(LoaderPassesPart, AFullCacheRestsTheLoaderUntilAFrameRetires) {
    Passes p(4);
    EXPECT_EQ(p.UntilRest(), LoaderPasses::kRestsUntilWoken);
    EXPECT_FALSE(p.part.ReachedEnd());
    EXPECT_EQ(p.Cached(), (Numbers{1, 2, 3, 4}));
    EXPECT_EQ(p.part.Pass(p.window), LoaderPasses::kRestsUntilWoken);
    EXPECT_EQ(p.Cached(), (Numbers{1, 2, 3, 4})) << "nothing published beyond the room";
    // The clock retires two: the passes go on with the frames after them.
    {
        resource_lock lock(p.cache.Ring().Mutex());
        p.cache.Ring().MoveTail(2);
    }
    p.UntilRest();
    EXPECT_EQ(p.Cached(), (Numbers{3, 4, 5, 6}));
}

TEST(LoaderPassesPart, TheStartFeedsOneFrameBesideAKeptFirstFrameOnlyOnce) {
    Passes p;
    p.part.FeedBesideKept(p.window);
    EXPECT_EQ(p.part.Reads(), 0) << "no frame was kept in the engine";
    p.part.KeptInEngine();
    p.part.FeedBesideKept(p.window);
    EXPECT_EQ(p.part.Reads(), 1);
    EXPECT_EQ(p.engine.GetNumberOfSamplesInFlight(), 1u);
    EXPECT_EQ(p.fetched.get(), nullptr) << "the sample went to the engine";
    p.part.FeedBesideKept(p.window);
    EXPECT_EQ(p.part.Reads(), 1) << "once";
    // The passes go on from the frame after it.
    p.UntilRest();
    EXPECT_EQ(p.Cached(), (Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}
