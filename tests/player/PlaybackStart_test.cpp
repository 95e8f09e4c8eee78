// The start of playback bounded in time: a refill with a frame to show moves within its bound
// whatever the supply and the cache, and a loader slower than the clip's rate plays the clip at the
// rate it can, each frame drawn as it comes, late and counted, the clip never standing for a refill.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "player/PlaybackLead.h"
#include "support/playback_harness.h"
#include "support/spare_made.h"
#include "support/loader_hold.h"
#include "support/lock_taken_elsewhere.h"
#include "support/player_test_host.h"
#include "support/reference_pictures.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

// A window whose loader reports a chosen supply rate, and nothing of its groups' own (which the
// supply then stands for).
class SuppliedWindow : public playertest::TestVideoWindow {
public:
    explicit SuppliedWindow(double rate) : rate(rate) {}
    double measured_frame_supply_rate() const override { return rate; }
    double measured_chain_supply_rate() const override { return 0.0; }
    double rate;
};

// A window whose loader takes at least kCopyMs for each frame it copies out of the engine, and at
// least copy_seconds of the window's virtual clock, which the harness's turns move on: at the clips'
// 25 fps the supply stays below the rate however idle the machine, and a frame copied comes that
// late on the clock however many turns the machine's load leaves the harness meanwhile (each look
// for a message that finds none yields the processor, which on a busy machine comes back late).
constexpr DWORD kCopyMs = 60;
constexpr double kCopySeconds = 0.1;  // two and a half frame periods
class SlowSupplyWindow : public playertest::TestVideoWindow {
public:
    SlowSupplyWindow(const playertest::VirtualTime& time, double copySeconds)
        : time(time), copy_seconds(copySeconds) {}

protected:
    void copy(IMediaSample& decoded, PreparedVideoSample& target) override {
        const double until = time.Now() + copy_seconds;
        Sleep(kCopyMs);
        // Only the loader waits for the clock: the UI thread's own decodes would stop its turns.
        if (GetCurrentThreadId() == loader.ThreadId()) {
            const ULONGLONG limit = GetTickCount64() + 10000;
            while (time.Now() < until && loader.Running() && GetTickCount64() < limit) Sleep(1);
        }
        TestVideoWindow::copy(decoded, target);
    }

private:
    const playertest::VirtualTime& time;
    const double copy_seconds;
};

// A window that counts the frames its loader copied out of the engine and notes how many samples
// it had read when it copied the first.
class FirstCopyWindow : public playertest::TestVideoWindow {
public:
    std::atomic<long long> reads_at_first_copy{-1};
    std::atomic<long long> loader_copies{0};

protected:
    void copy(IMediaSample& decoded, PreparedVideoSample& target) override {
        if (GetCurrentThreadId() == loader.ThreadId()) {
            long long none = -1;
            reads_at_first_copy.compare_exchange_strong(none, passes.Reads());
            ++loader_copies;
        }
        TestVideoWindow::copy(decoded, target);
    }
};

// An engine of kPacedSlots slots, fed by the window's loader alone, that says its oldest frame is
// decoded as soon as it is (the answer waits for the decode: decoding as fast as reading feeds
// it), or never before a retrieval waits for it (decoding slower than any read). Asked to, its
// answer also waits, at most kSpareWaitMs, for a picture the loader can take the frame into (its
// own, or a spare the window's maker wrote): a maker as fast as reading. It counts the questions
// asked with nothing in flight.
constexpr unsigned short kPacedSlots = 12;
constexpr ULONGLONG kSpareWaitMs = 2000;
class PacedEngine : public KYVDecoderEx {
public:
    PacedEngine(VELOMAVideoMediaStream& stream, bool decodesAtOnce, FirstCopyWindow& window,
                bool waitsForPicture = false)
        : KYVDecoderEx(stream, 2, kPacedSlots, nullptr),
          decodes_at_once(decodesAtOnce),
          waits_for_picture(waitsForPicture),
          window(window) {}
    bool SetNextSample(IMediaSample& sample) override {
        if (!KYVDecoderEx::SetNextSample(sample)) return false;
        ++fed;
        return true;
    }
    bool IsNextSampleFinished() override {
        // The loader asks and retrieves on its own thread: nothing it fed is in flight once it
        // has copied as many as it fed.
        if (fed == window.loader_copies.load()) {
            ++asked_with_nothing_in_flight;
            return false;
        }
        if (!decodes_at_once) return false;
        // A worker decodes the frame in a moment.
        while (!KYVDecoderEx::IsNextSampleFinished()) Sleep(1);
        const ULONGLONG limit = GetTickCount64() + kSpareWaitMs;
        while (waits_for_picture && !PictureAtHand() && GetTickCount64() < limit) Sleep(1);
        return true;
    }
    const bool decodes_at_once;
    const bool waits_for_picture;
    FirstCopyWindow& window;
    std::atomic<long long> fed{0};
    std::atomic<long long> asked_with_nothing_in_flight{0};

private:
    // Asked on the loader's thread: its own picture is its to look at.
    bool PictureAtHand() {
        if (window.loader_pictures.Frame().frame.exists()) return true;
        resource_lock lock(window.frame_cache.Mutex());
        return playertest::SparesWaiting(window.frame_cache) > 0;
    }
};

// Pictures that still wait for pixels kept in the engine (a layout's first frame, wherever its
// picture went: the cache's slot or the pictures drawn).
int KeptLeft(playertest::TestVideoWindow& w) {
    resource_lock lock(w.frame_cache.Mutex());
    int kept = w.current_frame.kept != nullptr ? 1 : 0;
    for (const PreparedVideoSample& drawn : w.drawn_frames) kept += drawn.kept != nullptr ? 1 : 0;
    for (int i = 0; i < w.frame_cache.Size(); ++i) kept += w.frame_cache[i].kept != nullptr ? 1 : 0;
    return kept;
}

class PlaybackStart : public testing::Test {
protected:
    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

}  // namespace

TEST_F(PlaybackStart, ARefillWithAFrameToShowMovesWithinItsBoundWhateverTheSupply) {
    // Nothing measured (a lead of the whole ring), and one frame a second (the first pair): the
    // refill ends once its bound has passed since it had a frame to show and a second frame is there.
    for (double rate : {0.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << "supply " << rate);
        h.make_window = [rate] { return std::make_unique<SuppliedWindow>(rate); };
        video = playertest::WriteClip(folder.path(), L"bound", 40, 4);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        auto& w = h.Window();
        w.Play();
        w.enable_video_frames_loader_thread(false);
        w.frame_cache.Clear();
        w.refilling = true;
        // Time with nothing to show does not count.
        w.handle_idle_event();
        h.time.Advance(5.0);
        w.handle_idle_event();
        ASSERT_TRUE(w.IsRefillingVideoFrameCache());
        w.frame_cache.MoveHead(1);
        w.handle_idle_event();  // a frame to show: the bound begins
        h.time.Advance(kLeadMostSeconds * 0.9);
        w.handle_idle_event();
        EXPECT_TRUE(w.IsRefillingVideoFrameCache());
        w.frame_cache.MoveHead(1);
        w.handle_idle_event();
        // The first pair is the lead of a supply of one a second; the unknown one waits on until
        // the bound has passed.
        if (rate <= 0.0) {
            EXPECT_TRUE(w.IsRefillingVideoFrameCache());
            h.time.Advance(kLeadMostSeconds * 0.2);
            w.handle_idle_event();
        }
        EXPECT_FALSE(w.IsRefillingVideoFrameCache());
        EXPECT_EQ(w.NumberOfVideoFramesCached(), 2);
        EXPECT_EQ(h.notifications.back(), kRedraw);
        h.Close();
    }
}

TEST_F(PlaybackStart, ASlowSupplyAndAHugeCacheMoveSoonAndPlayOnAtTheSupply) {
    h.make_window = [this] { return std::make_unique<SlowSupplyWindow>(h.time, kCopySeconds); };
    video = playertest::WriteClip(folder.path(), L"slow", 200, 4);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    p.cache_size_mb = 4096;
    h.Open(p);
    auto& w = h.Window();
    const int room = w.MaxNumberOfVideoFramesCacheable();
    ASSERT_GE(room, 150);  // the frames are tiny: the ring holds most of the clip
    // Virtual time runs on however slow the loader: a turn is a hundredth of a second.
    h.time_outruns_loader = true;
    h.step = 0.01;
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kRedraw] > 0; }, 1LL << 40, 60000));
    // The lead a supply of at most 1000 / kCopyMs frames a second gathers in the bound, and the one
    // the loader may have published meanwhile: nowhere near the ring.
    const int lead = w.NumberOfVideoFramesCached();
    EXPECT_LE(lead, static_cast<int>(1000.0 / kCopyMs * kLeadMostSeconds) + 3) << "of " << room;
    EXPECT_GE(lead, 2);
    // Playing on: the clock outruns the loader and draws each frame as it comes, every frame in
    // turn, with no refill.
    const int refills = h.counts[kCacheRefilling];
    const size_t first = h.advanced.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + lead + 8; }, 1LL << 40, 60000));
    EXPECT_EQ(h.counts[kCacheRefilling], refills);
    EXPECT_EQ(h.counts[kRedraw], 1);
    for (size_t i = first + 1; i < h.advanced.size(); ++i)
        EXPECT_EQ(h.advanced[i], (h.advanced[i - 1] + 1) % w.NumberOfVideoFrames()) << i;
    // A frame the loader brought after the clock's time was late, and counted: every draw at a lag
    // of more than one frame.
    long long late = 0;
    for (int lag : h.lags) late += lag > 1 ? 1 : 0;
    EXPECT_EQ(w.clock.FramesLate(), late);
    EXPECT_GE(late, 1);
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
}

TEST_F(PlaybackStart, AFrameThatComesAWholePassLateIsLate) {
    // A clip of four frames, looping, whose loader takes five and a half frame periods for each:
    // every frame after the lead comes more than a pass after the one before it, and is drawn late,
    // at once, and counted, wherever in the pass the clock then stands.
    constexpr int kFrames = 4;
    static constexpr double kPassAndAHalfPeriods = (kFrames + 1.5) / 25.0;
    h.make_window = [this] { return std::make_unique<SlowSupplyWindow>(h.time, kPassAndAHalfPeriods); };
    video = playertest::WriteClip(folder.path(), L"wrap", kFrames, kFrames);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    auto& w = h.Window();
    h.time_outruns_loader = true;
    h.step = 0.01;
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kRedraw] > 0; }, 1LL << 40, 60000));
    const size_t first = h.advanced.size() + static_cast<size_t>(w.NumberOfVideoFramesCached());
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + 8; }, 1LL << 40, 60000));
    const long long drawnAfterTheLead = static_cast<long long>(h.advanced.size() - first);
    // The lead's frames are on time; a frame the loader published while they were drawn may be too.
    EXPECT_GE(w.clock.FramesLate(), drawnAfterTheLead - 1);
    for (size_t i = first + 1; i < h.advanced.size(); ++i)
        EXPECT_EQ(h.advanced[i], (h.advanced[i - 1] + 1) % kFrames) << i;
}

TEST_F(PlaybackStart, AFrameDecodedForTheRefillIsCachedBeforeTheEngineIsFilled) {
    // Reading a frame may cost more than decoding it (an image sequence opens a file for each): a
    // refill takes a decoded frame as soon as the loader has fed one more and read the one after
    // it, and fills every slot first only while no frame is decoded yet. A loader without a
    // picture asks the maker for one before it reads, not once the slots are full.
    struct Case {
        bool decodesAtOnce;
        bool pictureAtHand;
        long long readsAtFirstCopy;
    };
    for (const Case c : {Case{true, true, 2}, Case{false, true, kPacedSlots + 1}, Case{true, false, 2}}) {
        SCOPED_TRACE(testing::Message() << "decodes at once: " << c.decodesAtOnce
                                        << ", picture at hand: " << c.pictureAtHand);
        h.make_window = [] { return std::make_unique<FirstCopyWindow>(); };
        video = playertest::WriteClip(folder.path(), L"paced", 60, 60);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        auto& w = static_cast<FirstCopyWindow&>(h.Window());
        ASSERT_GT(w.MaxNumberOfVideoFramesCacheable(), static_cast<int>(kPacedSlots));
        w.enable_video_frames_loader_thread(false);
        auto* engine = new PacedEngine(*w.content.video.stream, c.decodesAtOnce, w, !c.pictureAtHand);
        delete w.decoder;
        w.decoder = engine;
        if (c.pictureAtHand) {
            // A picture to take the first frame into is at hand, as it is once the maker has
            // written one: the loader waits for nothing else.
            w.loader_pictures.Frame().frame.create32(w.VideoFrameWidth(), w.VideoFrameHeight());
        } else {
            // None, and no spare: the maker writes one when the loader asks.
            w.loader_pictures.Frame().frame.destroy();
            resource_lock lock(w.frame_cache.Mutex());
            PreparedVideoSample taken;
            while (w.frame_cache.TakeSpare(taken)) taken.frame.destroy();
        }
        const long long before = w.passes.Reads();
        h.step = 1.0 / 25;
        w.Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 20; }));
        EXPECT_EQ(w.reads_at_first_copy.load() - before, c.readsAtFirstCopy);
        // Each pass feeds a frame before it takes one: the engine never runs dry for it.
        EXPECT_EQ(engine->asked_with_nothing_in_flight.load(), 0);
        // The frames come in order all the same.
        for (size_t i = 1; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], h.advanced[i - 1] + 1) << i;
        h.Close();
    }
}

namespace {

// A FirstCopyWindow whose supply is slower than any clip's rate: a cache run dry under the clock
// is played at the supply (the clock draws each frame as it comes), never refilled.
class DryCacheWindow : public FirstCopyWindow {
public:
    using VovudivOvavaWindow::paused;
    double measured_frame_supply_rate() const override { return 1.0; }
    double measured_chain_supply_rate() const override { return 1.0; }
};

// A window whose loader reports its supply and the rate of frames in order from one group.
class RatesWindow : public playertest::TestVideoWindow {
public:
    double measured_frame_supply_rate() const override { return supply; }
    double measured_chain_supply_rate() const override { return chain; }
    double supply = 0.0;
    double chain = 0.0;
};

}  // namespace

TEST_F(PlaybackStart, ACacheRunDryWhilePlayingAsksForThePictureBeforeTheReading) {
    // As for a refill: while the clock plays on a dry cache that grows into slots without pictures,
    // the loader asks the maker for the next frame's picture before it reads, and takes the first
    // frame decoded into it instead of filling every slot first.
    h.make_window = [] { return std::make_unique<DryCacheWindow>(); };
    video = playertest::WriteClip(folder.path(), L"dry", 60, 60);
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    auto& w = static_cast<DryCacheWindow&>(h.Window());
    ASSERT_GT(w.MaxNumberOfVideoFramesCacheable(), static_cast<int>(kPacedSlots));
    w.enable_video_frames_loader_thread(false);
    auto* engine = new PacedEngine(*w.content.video.stream, true, w, true);
    delete w.decoder;
    w.decoder = engine;
    {
        // The clock plays, and has drawn every frame cached: the cache is dry, the ring's next
        // slot has no picture, and neither the loader nor the maker has one.
        resource_lock lock(w.frame_cache.Mutex());
        w.frame_cache.MoveTail(w.frame_cache.Count());
        ASSERT_FALSE(w.frame_cache.NewestFrame().frame.exists());
        w.loader_pictures.Frame().frame.destroy();
        PreparedVideoSample taken;
        while (w.frame_cache.TakeSpare(taken)) taken.frame.destroy();
    }
    w.paused = false;
    w.refilling = false;
    w.clock_sum();  // the clock runs, and its cache ran dry at the count 0
    w.clock.RunDry(0, 0);
    const long long before = w.passes.Reads();
    h.step = 1.0 / 25;
    w.enable_video_frames_loader_thread(true);
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 4; }));
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_EQ(w.reads_at_first_copy.load() - before, 2);
    EXPECT_EQ(engine->asked_with_nothing_in_flight.load(), 0);
}

TEST_F(PlaybackStart, AFrameAfterTheCacheRanDryIsLateByTheTimeSinceThenAcrossTheWrap) {
    // A looping clip of six frames: the cache ran dry as its last frame was drawn on time, and the
    // first frame comes next. It is due one frame period after that, across the wrap, however far
    // its number lies behind the last one's: on time within that period, late after three.
    constexpr int kFrames = 6;
    for (const int periods : {1, 3}) {
        SCOPED_TRACE(testing::Message() << periods << " periods after the cache ran dry");
        video = playertest::WriteClip(folder.path(), L"drywrap", kFrames, kFrames);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        auto& w = h.Window();
        w.Play();
        w.enable_video_frames_loader_thread(false);
        {
            // Only the clip's first frame is cached, the last one on screen.
            resource_lock lock(w.frame_cache.Mutex());
            w.frame_cache.Clear();
            w.frame_cache.NewestFrame().frame_number = 0;
            w.frame_cache.MoveHead(1);
        }
        w.refilling = false;
        w.reset_clock(kFrames);
        w.clock.RunDry(w.clock_sum(), 0);
        const long long late = w.clock.FramesLate();
        h.lags.clear();
        h.time.Advance((periods + 0.5) / w.PlayerVideoFrameRate());
        w.handle_idle_event();
        ASSERT_EQ(h.lags.size(), 1u);
        EXPECT_EQ(h.lags.back(), periods);
        EXPECT_EQ(w.clock.FramesLate() - late, periods > 1 ? 1 : 0);
        EXPECT_EQ(w.CurrentLogicalVideoFrame(), 1);
        h.Close();
    }
}

TEST_F(PlaybackStart, MoreDecodingThreadsNeverStartTheClockLater) {
    // The frames after the first come in order from one group, one every decode time, however many
    // threads decode other groups meanwhile (the engine serves the frame waited for first); the
    // engine's supply is the threads' over the decode time. The clock starts once its lead is
    // cached, or on the second frame once kLeadMostSeconds have passed: with more threads never
    // later than with fewer, and within a second of the first frame while a frame decodes in less.
    // Decode times of a 3840 x 2160 frame on a quiet and on a busy machine.
    video = playertest::WriteClip(folder.path(), L"rates", 40, 8);
    for (const double decode : {0.05, 0.1, 0.15, 0.3, 0.6, 0.9}) {
        double before = 1e9;
        for (const int threads : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << "decode " << decode << " s, " << threads << " threads");
            h.make_window = [decode, threads] {
                auto w = std::make_unique<RatesWindow>();
                w->chain = 1.0 / decode;
                w->supply = threads / decode;
                return w;
            };
            DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
            p.loop = true;
            h.Open(p);
            auto& w = h.Window();
            w.Play();
            w.enable_video_frames_loader_thread(false);
            w.frame_cache.Clear();
            w.refilling = true;
            const int room = w.MaxNumberOfVideoFramesCacheable();
            ASSERT_GE(room, 20);
            // The first frame on screen; each next one a decode time after the one before.
            w.frame_cache.MoveHead(1);
            w.handle_idle_event();
            constexpr double kStep = 0.01;
            double since = 0.0;
            int cached = 1;
            while (w.IsRefillingVideoFrameCache() && since < 10.0) {
                h.time.Advance(kStep);
                since += kStep;
                for (; cached < room && cached * decode <= since + 1e-9; ++cached) w.frame_cache.MoveHead(1);
                w.handle_idle_event();
            }
            EXPECT_FALSE(w.IsRefillingVideoFrameCache());
            EXPECT_LE(since, before + 1e-9) << "with fewer threads " << before << " s";
            if (decode < 1.0) { EXPECT_LE(since, 1.0 + kStep); }
            before = since;
            h.Close();
        }
    }
}

namespace {

// An engine that notes whether it was told to serve the oldest frame first when the loader fed it
// its first frame.
class OrderNotingEngine : public KYVDecoderEx {
public:
    explicit OrderNotingEngine(VELOMAVideoMediaStream& stream) : KYVDecoderEx(stream, 4, 8, nullptr) {}
    void ServeOldestFirst(bool on) override {
        serving = on;
        KYVDecoderEx::ServeOldestFirst(on);
    }
    bool SetNextSample(IMediaSample& sample) override {
        int none = -1;
        serving_at_first_feed.compare_exchange_strong(none, serving.load() ? 1 : 0);
        return KYVDecoderEx::SetNextSample(sample);
    }
    std::atomic<bool> serving{false};
    std::atomic<int> serving_at_first_feed{-1};
};

}  // namespace

TEST_F(PlaybackStart, TheEngineServesTheFrameTheClockWaitsForFirstOnlyWhilePlayingRefills) {
    // A playing refill stands until its lead is cached, frame after frame in order: the engine
    // serves the oldest frame first. A paused window's refill waits for no frame in particular.
    video = playertest::WriteClip(folder.path(), L"order", 40, 8);
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        auto& w = h.Window();
        w.enable_video_frames_loader_thread(false);
        auto* engine = new OrderNotingEngine(*w.content.video.stream);
        delete w.decoder;
        w.decoder = engine;
        {
            resource_lock lock(w.frame_cache.Mutex());
            w.frame_cache.Clear();
        }
        w.refilling = true;
        if (playing)
            w.Play();  // starts the loader
        else
            w.enable_video_frames_loader_thread(true);
        ASSERT_TRUE(h.RunUntil([&] { return engine->serving_at_first_feed.load() >= 0; }));
        EXPECT_EQ(engine->serving_at_first_feed.load(), playing ? 1 : 0);
        h.Close();
    }
}

TEST_F(PlaybackStart, TheFrameAfterAnOpeningsFirstIsFedBeforeTheFirstIsCopiedIntoTheCache) {
    // An opening's first frame goes from its decoder's picture to the screen, and only then into
    // the cache's picture, which that copy writes for the first time (for a large frame a good part
    // of a second, under the cache's lock). The frame after it is fed first, so that it decodes
    // meanwhile instead of after the copy. The copy is held here by the cache's lock, which the UI
    // thread keeps: the next frame is in the engine all the same, and once the lock is let go the
    // clip plays on in order, from the first frame's picture.
    video = playertest::WriteClip(folder.path(), L"beside", 40, 8);
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "played at once" : "paused");
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = true;
        h.Open(p);
        h.step = 1.0 / 25;
        auto& w = h.Window();
        const std::vector<std::vector<uint8_t>> reference = [&] {
            unsigned long long bytes = 0;
            return playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
        }();
        {
            resource_lock held(w.frame_cache.Mutex());
            if (playing) w.Play();
            ASSERT_TRUE(h.RunUntil([&] { return !h.drawn.empty(); }));
            const bool fed = h.RunUntil([&] { return w.decoder->GetNumberOfSamplesInFlight() > 0; }, 1LL << 40, 20000);
            EXPECT_TRUE(fed) << "the next frame waited for the first one's copy into the cache";
        }
        ASSERT_TRUE(h.RunUntil([&] { return KeptLeft(w) == 0; }));
        {
            resource_lock lock(w.frame_cache.Mutex());
            EXPECT_TRUE(playertest::ShowsReference(w, w.shown_frame().frame, reference, w.shown_frame().frame_number))
                << "the picture on screen";
        }
        if (!playing) w.Play();
        const size_t first = h.advanced.size();
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + 4; }, 1LL << 40, 60000));
        EXPECT_EQ(h.ShownSince(0).front(), 0);
        for (size_t i = first + 1; i < h.advanced.size(); ++i)
            EXPECT_EQ(h.advanced[i], h.advanced[i - 1] + 1) << i;
        h.Close();
    }
}

namespace {

// A window that notes, as it writes the back buffer and the spare picture after its first frame,
// whether another thread could take the cache's lock meanwhile; with circulate false, its pictures
// are taken for another size than the frame's (a player window not of the frame's size): they are
// copied, not exchanged.
class SpareWritingWindow : public playertest::TestVideoWindow {
public:
    explicit SpareWritingWindow(bool circulate) : circulate(circulate) {}

protected:
    bool pictures_circulate() const override { return circulate && TestVideoWindow::pictures_circulate(); }
    void write_black_picture(dibsection& picture) override {
        if (!playertest::TakenElsewhereWithin(frame_cache.Mutex(), 10000)) written_under_lock = true;
        TestVideoWindow::write_black_picture(picture);
        ++(&picture == &m_dib ? back_buffers_written : spares_written);
    }

public:
    using TestVideoWindow::double_buffered;
    const bool circulate;
    std::atomic<int> back_buffers_written{0};
    std::atomic<int> spares_written{0};
    std::atomic<bool> written_under_lock{false};
};

}  // namespace

TEST_F(PlaybackStart, TheBackBufferAndASpareAfterTheFirstFrameAreWrittenWithoutTheCachesLock) {
    // Once an opening's first frame is on screen, pictures that are copied rather than exchanged
    // with the cache's get a spare for the draws after it, which the UI thread writes for the
    // first time: for a large frame a good part of a second, while the loader takes the cache's
    // lock for every frame it caches and the clock waits for them. The lock is free meanwhile,
    // and the spare joins black at the frame's size.
    video = playertest::WriteClip(folder.path(), L"spare", 40, 8);
    h.make_window = [] { return std::make_unique<SpareWritingWindow>(false); };
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    h.step = 1.0 / 25;
    auto& w = static_cast<SpareWritingWindow&>(h.Window());
    ASSERT_TRUE(h.RunUntil([&] { return w.spares_written.load() > 0; }));
    EXPECT_FALSE(w.written_under_lock.load()) << "a picture was written under the cache's lock";
    EXPECT_EQ(w.back_buffers_written.load(), w.double_buffered ? 1 : 0);
    {
        resource_lock lock(w.frame_cache.Mutex());
        const dibsection& spare = w.pending_frame().frame;
        const dibsection& shown = w.shown_frame().frame;
        ASSERT_TRUE(spare.exists());
        EXPECT_NE(spare.pixel_addr(), shown.pixel_addr());
        EXPECT_EQ(spare.width(), shown.width());
        EXPECT_EQ(spare.height(), shown.height());
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(spare.pixel_addr());
        EXPECT_EQ(std::count(pixels, pixels + size_t(spare.width()) * spare.height(), 0u),
                  static_cast<long long>(spare.width()) * spare.height());
    }
    w.Play();
    const size_t first = h.advanced.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + 4; }, 1LL << 40, 60000));
    EXPECT_EQ(w.spares_written.load(), 1);
}

TEST_F(PlaybackStart, WhileTheLoaderRunsTheFirstFramesCopyIntoTheCacheIsTheLoaders) {
    // The opening's first frame, kept in its decoder's picture, is copied into the cache's picture
    // under the cache's lock. The UI thread's work after the first frame leaves that to a loader
    // that runs, which copies it beside the next frame's decode: done on the UI thread it would
    // hold the lock as long while the loader stands. The loader is held here before it starts on
    // the frames after the first; once let go it copies the frame, and the clip plays in order.
    video = playertest::WriteClip(folder.path(), L"kept", 40, 8);
    h.make_window = playertest::WindowHeldUntilItsFirstDraw;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    h.step = 1.0 / 25;
    auto& w = h.Window();
    const std::vector<std::vector<uint8_t>> reference = [&] {
        unsigned long long bytes = 0;
        return playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    }();
    ASSERT_TRUE(w.loader.Running());
    playertest::HeldLoader held(w);
    ASSERT_NE(SuspendThread(w.loader.Handle()), static_cast<DWORD>(-1));
    ASSERT_TRUE(h.RunUntil([&] {
        resource_lock lock(w.frame_cache.Mutex());
        return !h.drawn.empty() && w.pending_frame().frame.exists();
    }));
    EXPECT_EQ(KeptLeft(w), 1) << "the UI thread copied the first frame out of the engine";
    held.LetGo();
    ASSERT_TRUE(h.RunUntil([&] { return KeptLeft(w) == 0; }));
    {
        resource_lock lock(w.frame_cache.Mutex());
        EXPECT_TRUE(playertest::ShowsReference(w, w.shown_frame().frame, reference, 0));
    }
    w.Play();
    const size_t first = h.advanced.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + 4; }, 1LL << 40, 60000));
    for (size_t i = first + 1; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], h.advanced[i - 1] + 1) << i;
}

TEST_F(PlaybackStart, PicturesThatCirculateGetNoSpareFromTheUIThreadAfterTheFirstFrame) {
    // Playing, pictures of the frame's size change places between the cache and the screen as the
    // clock draws: the UI thread writes no spare after the first frame (for a large frame it would
    // stand for a good part of a second, and the clock's start with it). The first hand-over leaves
    // a slot without a picture, whose picture the maker writes; the clip plays on in order.
    video = playertest::WriteClip(folder.path(), L"circulate", 40, 8);
    h.make_window = [] { return std::make_unique<SpareWritingWindow>(true); };
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    h.Open(p);
    h.step = 1.0 / 25;
    auto& w = static_cast<SpareWritingWindow&>(h.Window());
    const std::vector<std::vector<uint8_t>> reference = [&] {
        unsigned long long bytes = 0;
        return playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    }();
    ASSERT_TRUE(w.double_buffered);
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return w.back_buffer_written; })) << "no work after the first frame";
    EXPECT_EQ(w.spares_written.load(), 0);
    EXPECT_EQ(w.back_buffers_written.load(), 1);
    EXPECT_FALSE(w.written_under_lock.load()) << "the back buffer was written under the cache's lock";
    const size_t first = h.advanced.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= first + 12; }, 1LL << 40, 60000));
    for (size_t i = first + 1; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], h.advanced[i - 1] + 1) << i;
    w.Pause();
    resource_lock lock(w.frame_cache.Mutex());
    EXPECT_TRUE(playertest::ShowsReference(w, w.shown_frame().frame, reference, w.shown_frame().frame_number));
    EXPECT_EQ(w.spares_written.load(), 0);
}
