// Streams that hold fewer frames than they count: a header whose count is too high, a file cut
// short. The clip ends at the last whole frame delivered, whether the clip fits the frame cache or
// not, the player's frame count becomes the frames delivered, and the early end is told once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <utility>
#include <stdexcept>
#include <thread>

#include "player/DovivozEravere.h"
#include "player/WindowStatistics.h"
#include "support/damaged_clips.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::Carrier;
using playertest::PlaybackHarness;

namespace {

constexpr unsigned kFrames = 40;

enum class Damage { CountTooHigh, CutAtHalf, CutInFirstFrame };

struct Shortened {
    std::wstring path;
    int whole = 0;                   // frames whose bytes are all in the file
    playertest::FractalVideo video;  // the clip as written, before any cut
};

// A clip of 40 frames (or frames) at 25 fps, its header count 10 too high, or cut at half its bytes
// or one byte before the end of its first frame.
Shortened WriteShortened(const std::wstring& folder, Carrier carrier, Damage damage, unsigned frames = kFrames) {
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, frames, 4);
    recipe.stream.zoom = 2;
    recipe.carrier = carrier;
    if (damage == Damage::CountTooHigh) recipe.claimedFrames = frames + 10;
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder, L"short", recipe);
    Shortened result{video.path, static_cast<int>(frames), video};
    if (damage != Damage::CountTooHigh) {
        std::vector<unsigned char> bytes = playertest::ReadBytes(video.path);
        // A frame is whole when its last byte comes before the cut.
        const std::vector<size_t> starts = playertest::FrameStarts(video, bytes);
        std::vector<size_t> ends;
        for (size_t i = 0; i < starts.size(); ++i) ends.push_back(starts[i] + video.frames[i].sample.size());
        const size_t cut = damage == Damage::CutAtHalf ? bytes.size() / 2 : ends[0] - 1;
        result.whole =
            static_cast<int>(std::count_if(ends.begin(), ends.end(), [&](size_t end) { return end <= cut; }));
        bytes.resize(cut);
        playertest::WriteBytes(video.path, bytes);
    }
    return result;
}

// Ends the test program with a message when the scope is not left in time: a call that never
// returns shows as this test's failure, not as the runner's time-out.
class HangGuard {
public:
    HangGuard(const char* what, DWORD milliseconds) : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        watcher = std::thread([this, what, milliseconds] {
            if (WaitForSingleObject(done, milliseconds) != WAIT_TIMEOUT) return;
            std::fprintf(stderr, "%s did not return within %lu ms\n", what,
                         static_cast<unsigned long>(milliseconds));
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        });
    }
    ~HangGuard() {
        SetEvent(done);
        watcher.join();
        CloseHandle(done);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    HANDLE done;
    std::thread watcher;
};

std::vector<std::wstring> EarlyEnd(int whole) {
    return {L"The file ends early, after frame " + std::to_wstring(whole)};
}

int NoticeCount(playertest::TestVideoWindow& w) {
    return static_cast<int>(playertest::TextNotices(w).size());
}

// Plays the open clip until it ends (or, looping, into its second pass) and checks it against a
// stream that holds whole frames: every frame drawn once in order each pass, one notification 3 at
// the end of a clip that does not loop, and the frame count become the frames delivered.
void PlayToTheEnd(PlaybackHarness& h, int whole, bool loop) {
    auto& w = h.Window();
    h.step = 0.25 / w.PlayerVideoFrameRate();  // four turns a frame period
    const size_t passes = loop ? 2 : 1;
    w.Play();
    ASSERT_TRUE(h.RunUntil(
        [&] { return loop ? h.advanced.size() >= passes * whole + 1 : h.counts[kNoFramesLeft] > 0; }, 200000,
        60000))
        << playertest::Joined(h.notifications);
    for (int i = 0; i < 8; ++i) h.Turn();  // a clip that has ended stays ended
    // The pictures shown, a redraw counted once: every whole frame in order, each pass.
    const std::vector<int> shown = h.ShownSince();
    ASSERT_GE(shown.size(), passes * whole);
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], static_cast<int>(i % static_cast<size_t>(whole))) << "picture " << i;
    EXPECT_EQ(w.NumberOfVideoFrames(), whole);
    EXPECT_EQ(double(*w.statistics->Displayed().frames), whole);
    if (!loop) {
        EXPECT_EQ(shown.size(), static_cast<size_t>(whole));
        EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, whole, false))
            << playertest::Joined(h.notifications);
        EXPECT_EQ(h.counts[kNoFramesLeft], 1);
        EXPECT_EQ(w.CurrentLogicalVideoFrame(), whole);
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), whole);
        EXPECT_FALSE(w.needs_idle_events());
    } else {
        EXPECT_EQ(h.counts[kNoFramesLeft], 0);
    }
}

// The loader held where it ends a clip whose stream ended early, between telling the end and
// lowering the clip's length, until the test lets it go on.
HANDLE g_endReached = nullptr;
HANDLE g_endGoesOn = nullptr;

void HoldTheLoaderAtTheEnd() {
    SetEvent(g_endReached);
    WaitForSingleObject(g_endGoesOn, 30000);
}

class HeldEnd {
public:
    HeldEnd() {
        g_endReached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_endGoesOn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        previous = SetClipEndSeam(&HoldTheLoaderAtTheEnd);
    }
    ~HeldEnd() {
        SetClipEndSeam(previous);
        SetEvent(g_endGoesOn);
    }
    HeldEnd(const HeldEnd&) = delete;
    HeldEnd& operator=(const HeldEnd&) = delete;
    bool Reached() const { return WaitForSingleObject(g_endReached, 0) == WAIT_OBJECT_0; }
    void GoOn() { SetEvent(g_endGoesOn); }

private:
    ClipEndSeam previous = nullptr;
};

}  // namespace

TEST(StreamEnd, AStreamShorterThanItsCountPlaysEveryFrameOnceThenEnds) {
    struct Case {
        Carrier carrier;
        Damage damage;
        bool fits;  // the whole clip fits the frame cache
        bool loop;
    };
    const Case cases[] = {
        {Carrier::Hwo, Damage::CountTooHigh, true, false},
        {Carrier::Hwo, Damage::CountTooHigh, false, false},
        {Carrier::Matroska, Damage::CountTooHigh, true, false},
        {Carrier::Matroska, Damage::CountTooHigh, false, false},
        {Carrier::Hwo, Damage::CountTooHigh, false, true},
        {Carrier::Matroska, Damage::CountTooHigh, true, true},
        {Carrier::Hwo, Damage::CutAtHalf, true, false},
        {Carrier::Hwo, Damage::CutAtHalf, false, false},
        {Carrier::Matroska, Damage::CutAtHalf, true, false},
        {Carrier::Matroska, Damage::CutAtHalf, false, false},
        {Carrier::Hwo, Damage::CutAtHalf, true, true},
        {Carrier::Matroska, Damage::CutAtHalf, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.carrier == Carrier::Hwo ? "HWO" : "Matroska") << ", "
                     << (c.damage == Damage::CutAtHalf ? "cut at half" : "count too high") << ", "
                     << (c.fits ? "fits" : "does not fit") << " the cache" << (c.loop ? ", looping" : ""));
        kyvtest::TempFolder folder;
        const Shortened file = WriteShortened(folder.path(), c.carrier, c.damage);
        ASSERT_GT(file.whole, 4);
        ASSERT_LE(file.whole, static_cast<int>(kFrames));
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(file.path);
        p.loop = c.loop;
        if (!c.fits) p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached
        h.Open(p);
        auto& w = h.Window();
        ASSERT_GT(w.NumberOfVideoFrames(), file.whole);  // the count the file claims
        ASSERT_EQ(w.MaxNumberOfVideoFramesCacheable() >= w.NumberOfVideoFrames(), c.fits);
        PlayToTheEnd(h, file.whole, c.loop);
        // A file cut short says so once, and so does one whose count says more frames than it holds.
        EXPECT_EQ(playertest::TextNotices(w), EarlyEnd(file.whole));
    }
}

// The UI thread turning while the loader is half-way through ending a cut clip (the turns a busy
// machine gives it there) still tells the cut once, with the clip's new length. The clip fits the
// cache: the loader reaches the cut while the window waits, paused.
TEST(StreamEnd, ACutFoundWhileTheWindowTurnsIsToldOnce) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::Matroska}) {
        SCOPED_TRACE(carrier == Carrier::Hwo ? "HWO" : "Matroska");
        kyvtest::TempFolder folder;
        const Shortened file = WriteShortened(folder.path(), carrier, Damage::CutAtHalf);
        ASSERT_GT(file.whole, 4);
        HeldEnd held;
        PlaybackHarness h;
        h.Open(playertest::OpenParameters(file.path));
        auto& w = h.Window();
        ASSERT_TRUE(h.RunUntil([&] { return held.Reached(); }, 200000, 60000));
        for (int i = 0; i < 8; ++i) h.Turn();
        held.GoOn();
        ASSERT_TRUE(h.RunUntil([&] { return w.NumberOfVideoFrames() == file.whole; }, 200000, 60000));
        for (int i = 0; i < 8; ++i) h.Turn();
        EXPECT_EQ(NoticeCount(w), 1);
        EXPECT_EQ(double(*w.statistics->Displayed().frames), file.whole);
    }
}

TEST(StreamEnd, AFileCutBeforeItsFirstWholeFrameIsRefused) {
    for (Carrier carrier : {Carrier::Hwo, Carrier::Matroska}) {
        SCOPED_TRACE(carrier == Carrier::Hwo ? "HWO" : "Matroska");
        kyvtest::TempFolder folder;
        const Shortened file = WriteShortened(folder.path(), carrier, Damage::CutInFirstFrame);
        ASSERT_EQ(file.whole, 0);
        PlaybackHarness h;
        EXPECT_THROW(h.Open(playertest::OpenParameters(file.path)), std::exception);
    }
}

TEST(StreamEnd, AHeaderCountNearIntMaxEndsAtTheFramesDeliveredAndCostsRecordsOnlyForThem) {
    struct Case {
        Carrier carrier;
        bool loop;
        bool fits;  // the frames delivered fit the frame cache
    };
    const Case cases[] = {
        {Carrier::Hwo, false, true},  {Carrier::Matroska, false, true}, {Carrier::Hwo, true, true},
        {Carrier::Matroska, true, true}, {Carrier::Hwo, false, false}, {Carrier::Matroska, false, false},
        {Carrier::Hwo, true, false},  {Carrier::Matroska, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.carrier == Carrier::Hwo ? "HWO" : "Matroska")
                                        << (c.loop ? ", looping" : "") << (c.fits ? "" : ", small cache"));
        kyvtest::TempFolder folder;
        playertest::FractalVideoRecipe recipe;
        recipe.stream = playertest::SmallStream(64, 32, kFrames, 4);
        recipe.carrier = c.carrier;
        // About 80 GiB of timing records if they were made for every frame counted.
        recipe.claimedFrames = INT_MAX - 1;
        const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"huge", recipe);
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
        p.loop = c.loop;
        if (!c.fits) p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached
        h.Open(p);
        auto& w = h.Window();
        ASSERT_GT(w.NumberOfVideoFrames(), 1000000000);
        EXPECT_EQ(w.VideoFrameStatistics().size(), static_cast<size_t>(w.NumberOfVideoFrames()));
        // Played from opening on: the loader finds the stream's end while the clip plays, and the
        // clip is then the frames delivered.
        PlayToTheEnd(h, static_cast<int>(kFrames), c.loop);
        // The frames delivered have their records (an HWO sample keeps its pad and slack bytes),
        // all in one page.
        const FrameRecords& records = w.VideoFrameStatistics();
        EXPECT_EQ(records.PagesMade(), 1u);
        for (unsigned i = 0; i < kFrames; ++i)
            EXPECT_GE(records[i].data_size.load(), video.frames[i].sample.size()) << "frame " << i;
        // The count says far more frames than the file holds: its early end is told once.
        EXPECT_EQ(playertest::TextNotices(w), EarlyEnd(static_cast<int>(kFrames)));
    }
}

TEST(StreamEnd, ASeekBeforeTheEndIsFoundLandsOnTheTargetOrTheLastWholeFrame) {
    struct Case {
        Carrier carrier;
        Damage damage;
        bool playing;
        int beyond;  // the target's distance past the last whole frame; <= 0 a frame that exists
    };
    const Case cases[] = {
        {Carrier::Hwo, Damage::CutAtHalf, false, -1},       {Carrier::Matroska, Damage::CutAtHalf, false, -1},
        {Carrier::Hwo, Damage::CutAtHalf, true, -2},        {Carrier::Matroska, Damage::CutAtHalf, true, -2},
        {Carrier::Hwo, Damage::CutAtHalf, false, 3},        {Carrier::Matroska, Damage::CutAtHalf, false, 3},
        {Carrier::Hwo, Damage::CutAtHalf, true, 3},         {Carrier::Matroska, Damage::CutAtHalf, true, 3},
        {Carrier::Hwo, Damage::CountTooHigh, false, 5},     {Carrier::Matroska, Damage::CountTooHigh, true, 5},
        {Carrier::Hwo, Damage::CountTooHigh, true, 0},      {Carrier::Matroska, Damage::CountTooHigh, false, 0},
    };
    // Each file is written once: the cases only read it.
    kyvtest::TempFolder folder;
    std::map<std::pair<Carrier, Damage>, Shortened> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.carrier == Carrier::Hwo ? "HWO" : "Matroska") << ", "
                     << (c.damage == Damage::CutAtHalf ? "cut at half" : "count too high") << ", "
                     << (c.playing ? "playing" : "paused") << ", " << c.beyond << " past the end");
        const std::pair<Carrier, Damage> key(c.carrier, c.damage);
        if (files.count(key) == 0) {
            const std::wstring sub = folder.path(std::to_wstring(files.size()));
            CreateDirectoryW(sub.c_str(), nullptr);
            files[key] = WriteShortened(sub, c.carrier, c.damage, 2 * kFrames);
        }
        const Shortened& file = files[key];
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(file.path);
        p.loop = false;
        p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached, so the loader is far from the end
        h.Open(p);
        auto& w = h.Window();
        h.step = 0.25 / w.PlayerVideoFrameRate();
        ASSERT_GT(file.whole, w.MaxNumberOfVideoFramesCacheable() + 2);
        if (c.playing) {
            w.Play();
            ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }, 200000, 60000));
        }
        ASSERT_GT(w.NumberOfVideoFrames(), file.whole);  // the end is not known yet
        const int target = file.whole + c.beyond;
        const int landed = std::min(target, file.whole);
        const size_t before = h.drawn.size();
        try {
            w.SeekToVideoFrameHighLevel(target);
        } catch (const KYV::exception& e) {
            const KYV::string& text = e.describe();
            FAIL() << "the seek failed: " << std::string(text.begin(), text.end());
        }
        if (!c.playing) {
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), landed);
            ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
            for (int i = 0; i < 8; ++i) h.Turn();  // the redraw of the paused picture
            ASSERT_GT(h.drawn.size(), before);
            EXPECT_EQ(h.drawn.back().frame_number, landed - 1);
            EXPECT_EQ(w.CurrentPhysicalVideoFrame(), landed);
            w.Play();
        }
        ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 20000))
            << "frames " << w.NumberOfVideoFrames() << ", at " << w.CurrentLogicalVideoFrame() << ", cached "
            << w.NumberOfVideoFramesCached() << ", the loader at the end " << w.passes.ReachedEnd();
        // From the frame landed on, every frame to the last whole one, once each. Playing, the
        // redraws before the clock draws the target show the frame that was on screen.
        std::vector<int> shown;
        const int previous = before > 0 ? h.drawn[before - 1].frame_number : -1;
        for (size_t i = before; i < h.drawn.size(); ++i) {
            if (c.playing && shown.empty() && h.drawn[i].frame_number == previous) continue;
            if (shown.empty() || shown.back() != h.drawn[i].frame_number) shown.push_back(h.drawn[i].frame_number);
        }
        std::vector<int> expected;
        for (int f = landed - 1; f < file.whole; ++f) expected.push_back(f);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(h.counts[kNoFramesLeft], 1);
        EXPECT_EQ(w.NumberOfVideoFrames(), file.whole);
        EXPECT_EQ(w.CurrentPhysicalVideoFrame(), file.whole);
    }
}

namespace {

// Steps Right from well before the end of a stream shorter than its count, past its last whole
// frame: each step goes one frame on, from the cache and then decoded, until the end is found; a
// step there is refused like a step at the last frame, and playing goes on from it.
void StepPastTheLastWholeFrame(bool loop) {
    struct Case {
        Carrier carrier;
        Damage damage;
    };
    const Case cases[] = {{Carrier::Hwo, Damage::CutAtHalf},
                          {Carrier::Matroska, Damage::CutAtHalf},
                          {Carrier::Hwo, Damage::CountTooHigh},
                          {Carrier::Matroska, Damage::CountTooHigh}};
    kyvtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.carrier == Carrier::Hwo ? "HWO" : "Matroska") << ", "
                                        << (c.damage == Damage::CutAtHalf ? "cut at half" : "count too high"));
        const std::wstring sub = folder.path(std::to_wstring(static_cast<int>(&c - cases)));
        CreateDirectoryW(sub.c_str(), nullptr);
        const Shortened file = WriteShortened(sub, c.carrier, c.damage, 2 * kFrames);
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(file.path);
        p.loop = loop;
        p.cache_size_mb = 1;  // 16 frames of 64 KiB: 15 cached, far fewer than the clip
        p.threads = 1;        // the engine holds at most 4 frames beyond the cache
        h.Open(p);
        auto& w = h.Window();
        h.step = 0.25 / w.PlayerVideoFrameRate();
        std::vector<std::vector<uint8_t>> reference;
        {
            std::vector<std::vector<uint8_t>> samples;
            for (int i = 0; i < file.whole; ++i) samples.push_back(file.video.frames[static_cast<size_t>(i)].sample);
            unsigned long long bytes = 0;
            reference = playertest::ReferenceFrames(*w.decoder, samples, bytes);
        }
        // Paused well before the end: the paused refill fills the cache, and the loader stops
        // with the cache and the engine's slots (at most 15 + 4 frames) short of the end.
        const int start = file.whole - 30;
        w.SeekToVideoFrameHighLevel(start);
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
        ASSERT_GT(w.NumberOfVideoFrames(), file.whole);  // the end is not known yet
        ASSERT_EQ(w.CurrentPhysicalVideoFrame(), start);
        // Right to the last whole frame and three times more: each step one frame on, from the
        // cache and then decoded, until the end is found; there a step is refused.
        const int width = static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
        {
            HangGuard guard("a Right step", 60000);
            for (int from = start; from < file.whole + 3; ++from) {
                SCOPED_TRACE(testing::Message() << "Right from frame " << from);
                long long result = 0;
                try {
                    w.handle_keydown_event(VK_RIGHT, result);
                } catch (const KYV::exception& e) {
                    const KYV::string& text = e.describe();
                    FAIL() << "the step failed: " << std::string(text.begin(), text.end());
                }
                const int expected = std::min(from + 1, file.whole);
                ASSERT_EQ(w.CurrentPhysicalVideoFrame(), expected);
                ASSERT_EQ(w.current_frame.frame_number, expected - 1);
                GdiFlush();
                const dibsection& picture = w.current_frame.frame;
                ASSERT_TRUE(playertest::SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(),
                                                   picture.height(), reference[static_cast<size_t>(expected - 1)],
                                                   width));
            }
        }
        EXPECT_EQ(w.NumberOfVideoFrames(), file.whole);
        EXPECT_TRUE(w.IsPaused());
        EXPECT_FALSE(w.ErrorOccurred());
        // The picture on screen after the refused steps is the last whole frame.
        ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }, 200000, 60000));
        kyvtest::PumpMessages();
        ASSERT_FALSE(h.drawn.empty());
        EXPECT_EQ(h.drawn.back().frame_number, file.whole - 1);
        // Played from there: a looping clip goes on with its first frame, one that does not loop
        // has ended.
        h.advanced.clear();
        w.Play();
        if (loop) {
            ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }, 200000, 60000));
            EXPECT_EQ(h.advanced, std::vector<int>({0, 1, 2}));
        } else {
            ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }, 200000, 60000));
            EXPECT_TRUE(h.advanced.empty());
        }
        EXPECT_EQ(w.NumberOfVideoFrames(), file.whole);
        // A file cut short says so once, and so does one whose count says more frames than it holds.
        EXPECT_EQ(playertest::TextNotices(w), EarlyEnd(file.whole));
    }
}

}  // namespace

TEST(StreamEnd, ARightStepPastTheLastWholeFrameOfALoopingClipIsRefused) { StepPastTheLastWholeFrame(true); }

TEST(StreamEnd, ARightStepPastTheLastWholeFrameOfAClipThatDoesNotLoopIsRefused) {
    StepPastTheLastWholeFrame(false);
}
