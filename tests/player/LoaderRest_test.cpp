// A loader with nothing to do does nothing until something changes: paused with a full cache, at the
// end of a clip that does not loop, or playing while the clock draws nothing, it makes no pass, reads
// no sample and takes no frame from the engine, however long the window is shown, repainted and
// given turns (its rest has no limit: it would not wake by itself later either), and a paused
// window, its cache full, wants no turns either; and the change that gives it work (playing, the
// clock retiring a frame) wakes it. A spare picture written while it rests does not wake it either.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/loader_hold.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/spare_made.h"
#include "support/video_test_clips.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

// What the loader did up to a moment.
struct LoaderWork {
    long long passes, reads, frames;
    bool operator==(const LoaderWork& o) const {
        return passes == o.passes && reads == o.reads && frames == o.frames;
    }
};

std::ostream& operator<<(std::ostream& os, const LoaderWork& w) {
    return os << w.passes << " passes, " << w.reads << " reads, " << w.frames << " frames";
}

LoaderWork WorkOf(playertest::TestVideoWindow& w) {
    return {w.passes.Passes(), w.passes.Reads(), w.passes.Frames()};
}

struct RestCase {
    const char* name;
    bool loop;
    int cacheMb;  // 1: fifteen of the clip's 64 x 32 frames; 768: all of them
    // Playing: a looping clip on a clock that stands still (the cache fills and nothing retires),
    // one that does not loop played to its end.
    bool play;
    bool pauseWhilePlaying = false;  // played a few frames, then paused
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class LoaderRest : public testing::TestWithParam<RestCase> {
protected:
    playertest::TestVideoWindow& Open(const RestCase& c) {
        video = playertest::WriteClip(folder.path(), L"rest", kFrames, 8);
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = c.loop;
        p.cache_size_mb = static_cast<unsigned int>(c.cacheMb);
        h.Open(p);
        if (!c.play) return h.Window();
        h.Window().Play();
        if (c.pauseWhilePlaying) {
            h.step = 1.0 / 25;
            EXPECT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }, 1LL << 40, 30000));
            h.step = 0;
            h.Window().Pause();
        }
        if (!c.loop) {
            h.step = 1.0 / 25;
            EXPECT_TRUE(h.RunUntil([&] { return h.counts[PlayerNotification::kNoFramesLeft] > 0; }));
            h.step = 0;
        }
        return h.Window();
    }
    // Until the first draw, which the loader may wait for, has come, and the loader rests with
    // the cache full (the engine's slots may have taken part of its room) or the clip read to its
    // end.
    void UntilNothingToDo(const RestCase& c, playertest::TestVideoWindow& w) {
        ASSERT_TRUE(h.RunUntil(
            [&] {
                return !h.drawn.empty() && w.loader.Resting() &&
                       (c.loop ? w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable()
                               : w.passes.ReachedEnd());
            },
            1LL << 40, 30000))
            << "the loader never rested: " << WorkOf(w) << ", " << w.NumberOfVideoFramesCached() << " cached";
        // The clock's last moves may have woken it just now: a wake-up not yet taken, or taken by a
        // loader that has not yet said that it no longer rests. Held at rest, it is woken once more
        // and let go; once it rests after a pass begun since, every wake-up before was taken.
        ASSERT_TRUE(playertest::HoldLoaderAtRest(h, w)) << WorkOf(w);
        const long long passes = w.passes.Passes();
        w.frame_cache.Wake();
        ResumeThread(w.loader.Handle());
        ASSERT_TRUE(h.RunUntil([&] { return w.passes.Passes() > passes && w.loader.Resting(); },
                               1LL << 40, 30000))
            << "the loader did not rest again: " << WorkOf(w);
    }
    // Gives the window what a shown, idle program gives it for a while: messages, repaints (a
    // paused window draws its frame again on each) and the turns it asks for.
    void Idle(playertest::TestVideoWindow& w) {
        for (int round = 0; round < 10; ++round) {
            InvalidateRect(w, nullptr, FALSE);
            h.RunUntil([] { return false; }, 1LL << 40, 30);
        }
    }

    static constexpr int kFrames = 40;
    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
};

TEST_P(LoaderRest, NothingToDoIsNothingDone) {
    const RestCase& c = GetParam();
    playertest::TestVideoWindow& w = Open(c);
    UntilNothingToDo(c, w);
    if (HasFatalFailure()) return;
    // What follows changes nothing.
    const int cached = w.NumberOfVideoFramesCached();
    const LoaderWork before = WorkOf(w);
    Idle(w);
    EXPECT_EQ(WorkOf(w), before);
    EXPECT_TRUE(w.loader.Resting());
    // The look above is short: a loader that woke every half second to look about would pass it.
    // The rest it takes says how long it would rest: until woken.
    EXPECT_EQ(w.loader.RestLimitMs(), static_cast<unsigned long>(INFINITE));
    EXPECT_EQ(w.NumberOfVideoFramesCached(), cached);
    // Paused, the shell's loop waits for messages alone.
    if (!c.play || c.pauseWhilePlaying) {
        EXPECT_FALSE(w.needs_idle_events());
    }

    // Nor does a spare that the maker writes while it rests, as when the loader asked for one before
    // the frame that filled the cache came. The loader is held where it rests, so that a wake-up
    // stays on the cache's room event instead of being taken, and the maker's thread is joined
    // once the spare is there: no timing decides what is seen.
    ASSERT_TRUE(playertest::HoldLoaderAtRest(h, w)) << WorkOf(w);
    const HANDLE room = w.frame_cache.RoomEvent();
    // What the maker was given before (new slots, asked for while playing) is done, and the wake-up
    // that goes with it stays for the loader.
    w.picture_maker.Stop();
    const bool earlier = WaitForSingleObject(room, 0) == WAIT_OBJECT_0;
    w.picture_maker.Start(w.frame_cache, w.loader_pictures.Layout(w.NativeVideoFrameWidth(), w.NativeVideoFrameHeight()));
    const bool made = playertest::MakeOneSpareThenStop(w.picture_maker, w.frame_cache);
    const bool woken = WaitForSingleObject(room, 0) == WAIT_OBJECT_0;
    w.picture_maker.Start(w.frame_cache, w.loader_pictures.Layout(w.NativeVideoFrameWidth(), w.NativeVideoFrameHeight()));
    if (earlier) SetEvent(room);
    ResumeThread(w.loader.Handle());
    ASSERT_TRUE(made) << "the maker wrote no spare";
    EXPECT_FALSE(woken) << "the spare woke the loader, which had nothing to do";
}

TEST_P(LoaderRest, AFrameRetiredWakesIt) {
    const RestCase& c = GetParam();
    if (!c.loop) { GTEST_SKIP() << "a clip read to its end gives the loader nothing more"; }
    playertest::TestVideoWindow& w = Open(c);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            return w.loader.Resting() && w.NumberOfVideoFramesCached() >= w.MaxNumberOfVideoFramesCacheable();
        },
        1LL << 40, 30000))
        << WorkOf(w);
    const LoaderWork before = WorkOf(w);
    // The clock draws and retires frames, the loader reads and decodes the frames after them.
    if (!c.play || c.pauseWhilePlaying) w.Play();
    const size_t advanced = h.advanced.size();
    h.step = 1.0 / 25;
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= advanced + 3; }, 1LL << 40, 30000));
    h.step = 0;
    ASSERT_TRUE(h.RunUntil([&] { return w.loader.Resting() && WorkOf(w).reads > before.reads; },
                           1LL << 40, 30000))
        << WorkOf(w);
    EXPECT_GT(WorkOf(w).frames, before.frames);
}

const RestCase kRestCases[] = {
    {"paused, the whole looping clip cached", true, 768, false},
    {"paused, a cache smaller than the clip full", true, 1, false},
    {"a clip that does not loop played to its end", false, 768, true},
    {"playing on a clock that stands still, the cache full", true, 1, true},
    {"paused while playing, the cache refilled", true, 1, true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, LoaderRest, testing::ValuesIn(kRestCases));

}  // namespace
