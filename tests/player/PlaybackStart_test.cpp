// The start of playback bounded in time: a refill with a frame to show moves within its bound
// whatever the supply and the cache, and a loader slower than the clip's rate plays the clip at the
// rate it can, each frame drawn as it comes, late and counted, the clip never standing for a refill.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "media/KYVDecoderEx.h"
#include "player/PlaybackLead.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

// A window whose loader reports a chosen supply rate.
class SuppliedWindow : public playertest::TestVideoWindow {
public:
    explicit SuppliedWindow(double rate) : rate(rate) {}
    double measured_frame_supply_rate() const override { return rate; }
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
        if (GetCurrentThreadId() == loader_thread.GetThreadID()) {
            const ULONGLONG limit = GetTickCount64() + 10000;
            while (time.Now() < until && loader_thread.IsRunning() && GetTickCount64() < limit) Sleep(1);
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
        if (GetCurrentThreadId() == loader_thread.GetThreadID()) {
            long long none = -1;
            reads_at_first_copy.compare_exchange_strong(none, loader_reads.load());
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
        if (window.loader_frame.frame.exists()) return true;
        resource_lock lock(window.frame_cache.Mutex());
        return window.frame_cache.Spares() > 0;
    }
};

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
    EXPECT_EQ(w.frames_late, late);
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
    EXPECT_GE(w.frames_late, drawnAfterTheLead - 1);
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
            w.loader_frame.frame.create32(w.VideoFrameWidth(), w.VideoFrameHeight());
        } else {
            // None, and no spare: the maker writes one when the loader asks.
            w.loader_frame.frame.destroy();
            resource_lock lock(w.frame_cache.Mutex());
            PreparedVideoSample taken;
            while (w.frame_cache.TakeSpare(taken)) taken.frame.destroy();
        }
        const long long before = w.loader_reads.load();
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
