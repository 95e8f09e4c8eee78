// Playing a fractal clip as the shell does: the notification sequence, every frame drawn once per
// pass in order, looping and not, and the drawn pixels equal to a reference decode of each frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/playback_harness.h"
#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "support/video_test_clips.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

TEST(VideoPlayback, AClipPlaysWithoutLoopingInOrderAndEndsWithNotification3) {
    const playertest::TempClip video(L"clip", 12, 4);
    PlaybackHarness h;
    h.OpenFile(video.path, [](auto& p) { p.loop = false; });
    h.step = 1.0 / 25;
    h.capture = true;
    h.Window().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] >= 1; }));
    for (int i = 0; i < 8; ++i) h.Turn();
    EXPECT_EQ(h.counts[kNoFramesLeft], 1);  // the end is told once
    EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, 12, false))
        << playertest::Joined(h.notifications);
    std::vector<int> frames(12);
    for (int i = 0; i < 12; ++i) frames[static_cast<size_t>(i)] = i;
    EXPECT_EQ(h.advanced, frames);
    EXPECT_EQ(h.Window().CurrentLogicalVideoFrame(), 12);
    EXPECT_EQ(h.Window().NumberOfVideoFramesLeft(), 0);

    // The pixels on screen are the reference decode of each frame.
    unsigned long long bytes = 0;
    std::vector<std::vector<uint8_t>> samples;
    for (const auto& f : video.frames) samples.push_back(f.sample);
    const auto reference = playertest::ReferenceFrames(*h.Window().decoder, samples, bytes);
    const int w = h.Window().width(), hgt = h.Window().height();
    int compared = 0;
    for (const playertest::DrawnFrame& d : h.drawn) {
        ASSERT_GE(d.frame_number, 0);
        ASSERT_FALSE(d.pixels.empty());
        EXPECT_TRUE(playertest::SamePixels(d.pixels.data(), 4LL * w, w, hgt,
                                           reference[static_cast<size_t>(d.frame_number)],
                                           static_cast<int>(h.Window().content.video.stream->GetPixelWidth() *
                                                            h.Window().CurrentZoomScale())))
            << "frame " << d.frame_number;
        ++compared;
    }
    EXPECT_GE(compared, 12);
}

TEST(VideoPlayback, ALoopingClipDrawsEveryFrameOncePerPass) {
    const playertest::TempClip video(L"loop", 10, 5);
    PlaybackHarness h;
    h.OpenFile(video.path, [](auto& p) { p.loop = true; });
    h.step = 1.0 / 25;
    h.Window().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 35; }));
    EXPECT_EQ(h.counts[kNoFramesLeft], 0);
    EXPECT_TRUE(playertest::WellFormedPlay(h.notifications, 35, true)) << playertest::Joined(h.notifications);
    for (size_t i = 0; i < 35; ++i) EXPECT_EQ(h.advanced[i], static_cast<int>(i % 10)) << i;
    EXPECT_EQ(h.Window().NumberOfVideoFramesLeft(), INT_MAX);
}

TEST(VideoPlayback, APlayerSmallerThanTheVideoDrawsTheScaledPictureAndKeepsNativeCopies) {
    const playertest::TempClip video(L"small", 12, 4);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path);
    // The clip plays at zoom 2: copies are kept below the native (zoom 1) size.
    const int width = w.NativeVideoFrameWidth(), height = w.NativeVideoFrameHeight();
    MoveWindow(w, 0, 0, width / 2, height / 2, TRUE);
    ASSERT_TRUE(w.UnscaledFramesAvailable());
    h.step = 1.0 / 25;
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 2 && w.NumberOfVideoFramesCached() > 0; }));
    dibsection* picture = nullptr;
    const PreparedVideoSample* pending = w.GetCurrentPendingFrame(&picture);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(picture, &pending->frame);
    EXPECT_EQ(picture->width(), width / 2);  // the whole picture scaled, not a crop of the native one
    dibsection native;
    ASSERT_TRUE(w.GetLastDrawnUnscaledFrame(native));
    EXPECT_EQ(native.width(), width);
    EXPECT_EQ(native.height(), height);
    dibsection scaled;
    ASSERT_TRUE(w.GetLastDrawnFrame(scaled));
    EXPECT_EQ(scaled.width(), width / 2);
}
