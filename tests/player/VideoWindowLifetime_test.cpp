// The video window's layouts and lifetime: resizes and zoom changes while playing and paused, a
// failed engine build, a loader error reported through the error path, and destruction while
// playing leaving no thread behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using playertest::PlaybackHarness;

namespace {

bool ShowsReference(const dibsection& picture, const std::vector<uint8_t>& reference, int decodedWidth) {
    GdiFlush();
    return playertest::SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(), picture.height(),
                                  reference, decodedWidth);
}

}  // namespace

TEST(VideoWindowLifetime, ResizesWhilePlayingAndPausedKeepThePlaceInTheClip) {
    const playertest::TempClip video(L"resize", 30, 5);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path, [](auto& p) { p.loop = false; });
    h.step = 1.0 / 25;
    unsigned long long bytes = 0;
    const auto reference = playertest::ReferenceFrames(*w.decoder, playertest::Samples(video), bytes);
    const int width = w.VideoFrameWidth(), height = w.VideoFrameHeight();

    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 5; }));
    MoveWindow(w, 0, 0, width / 2, height / 2, TRUE);
    EXPECT_TRUE(w.loader_running());
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 10; }));
    // The slots' pictures, made as frames came, are of the new size.
    int pictures = 0;
    for (int i = 0; i < w.frame_cache.Size(); ++i) {
        if (!w.frame_cache[i].frame.exists()) continue;
        ++pictures;
        EXPECT_EQ(w.frame_cache[i].frame.width(), width / 2) << "slot " << i;
    }
    EXPECT_GT(pictures, 0);
    for (size_t i = 1; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], h.advanced[i - 1] + 1) << i;
    ASSERT_FALSE(h.drawn.empty());

    // Paused: the frame shown before is shown again, found by decoding from just before it.
    w.Pause();
    kyvtest::PumpMessages();
    const int shown = w.CurrentLogicalVideoFrame();
    w.enable_video_frames_loader_thread(false);
    MoveWindow(w, 0, 0, width, height, TRUE);
    EXPECT_FALSE(w.loader_running());  // stopped before, stopped after
    EXPECT_EQ(w.current_frame.frame_number, shown - 1);
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), shown);
    EXPECT_TRUE(ShowsReference(w.current_frame.frame, reference[static_cast<size_t>(shown - 1)], width));
}

TEST(VideoWindowLifetime, ZoomTwoDoublesTheOutputWithANewEngine) {
    // The stream kit of this tree codes colour fills for the coded zoom alone, so frames decoded at
    // another zoom are not compared here: the layout and the engine are.
    const playertest::TempClip video(L"zoom", 30, 5, 64, 32, 1);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path);
    h.step = 1.0 / 25;
    ASSERT_EQ(w.CurrentZoomScale(), 1.0);
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    KYVDecoderEx* before = w.decoder;
    w.SetCurrentZoomScale(2.7);  // applied as 2
    EXPECT_EQ(w.CurrentZoomScale(), 2.0);
    EXPECT_NE(w.decoder, before);
    EXPECT_EQ(w.VideoFrameWidth(), 128);
    EXPECT_EQ(w.VideoFrameHeight(), 64);
    EXPECT_EQ(w.width(), 128);
    EXPECT_EQ(w.height(), 64);
    EXPECT_EQ(w.NumberOfVideoFramesCached(), 0);
    EXPECT_TRUE(w.loader_running());
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return w.NumberOfVideoFramesCached() > 0; }));
    {
        resource_lock lock(w.frame_cache.Mutex());
        EXPECT_EQ(w.frame_cache.OldestFrame().frame.width(), 128);
    }
    Init_decode_info_typeEX info;
    unsigned long long bytes = 0;
    w.decoder->BuildInitDecodeInfo(info, bytes);
    EXPECT_EQ(bytes, 128ull * 64 * 4);
    // The same zoom again does nothing.
    before = w.decoder;
    w.SetCurrentZoomScale(2.0);
    EXPECT_EQ(w.decoder, before);
}

TEST(VideoWindowLifetime, AFailedZoomChangeKeepsTheOldEngineAndPlaybackGoesOn) {
    const playertest::TempClip video(L"zoomfail", 30, 5, 64, 32, 1);
    PlaybackHarness h;
    auto& w = h.OpenFile(video.path);
    h.step = 1.0 / 25;
    w.Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
    KYVDecoderEx* before = w.decoder;
    // A level the stream does not offer fails before the new engine exists; the same path undoes
    // a failed engine build.
    EXPECT_THROW(w.SetCurrentZoomScale(1024), exception);
    EXPECT_EQ(w.decoder, before);
    EXPECT_EQ(w.CurrentZoomScale(), 1.0);
    EXPECT_TRUE(w.loader_running());
    const size_t played = h.advanced.size();
    ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= played + 5; }));
    EXPECT_FALSE(w.ErrorOccurred());
}

TEST(VideoWindowLifetime, ALoaderErrorIsRaisedThroughTheErrorPathWithoutHangOrCrash) {
    kyvtest::TempFolder folder;
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, 6, 3);
    recipe.carrier = playertest::Carrier::XmlSequence;
    const playertest::FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"gone", recipe);

    wchar_t buffer[1024] = {};
    PlaybackHarness h;
    // Only the first draw starts the loader: until the harness turns, it reads nothing, so it
    // neither holds the first frame's file while it goes nor reads ahead past the wrap.
    h.make_window = playertest::WindowHeldUntilItsFirstDraw;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(video.path);
    p.loop = true;
    p.error_buffer = buffer;
    p.error_buffer_length = 1024;
    h.Open(p);
    ASSERT_TRUE(h.drawn.empty());
    // Every frame's file goes: the sequence ends after the frame the opening read, and the loader
    // fails where the clip starts again, with nothing to read even there.
    for (const std::wstring& file : video.frameFiles) ASSERT_TRUE(DeleteFileW(file.c_str()));
    h.step = 1.0 / 25;
    h.Window().Play();
    std::wstring raised;
    try {
        h.RunUntil([&] { return h.advanced.size() > 20; });
    } catch (const playertest::PlaybackError& e) {
        raised = e.text;
    }
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised, std::wstring(buffer));
    EXPECT_EQ(std::wstring(h.Window().ErrorMessage()), raised);
    EXPECT_FALSE(h.Window().loader_running());
    // The frames of the first pass were played in order.
    for (size_t i = 0; i < h.advanced.size(); ++i) EXPECT_EQ(h.advanced[i], static_cast<int>(i));
    EXPECT_LE(h.advanced.size(), 6u);
    // A window holding an error paints red.
    kyvtest::CapturedImage image;
    InvalidateRect(h.Window(), nullptr, FALSE);
    kyvtest::CaptureClientArea(h.Window(), image);
    EXPECT_TRUE(image.uniform(image.whole(), RGB(255, 0, 0)));
}

TEST(VideoWindowLifetime, DestroyingAPlayingWindowLeavesNoThreadBehind) {
    const playertest::TempClip video(L"destroy", 30, 5);
    playertest::StartGdiplus();
    const auto before = playertest::ProgramThreads();
    {
        PlaybackHarness h;
        h.OpenFile(video.path, [](auto& p) { p.threads = 3; });
        h.step = 1.0 / 25;
        h.Window().Play();
        ASSERT_TRUE(h.RunUntil([&] { return h.advanced.size() >= 3; }));
        EXPECT_TRUE(h.Window().loader_running());
        EXPECT_GE(playertest::ThreadsStartedSince(before).size(), 4u);  // loader and three workers at least
    }
    EXPECT_EQ(playertest::ThreadsStartedSince(before).size(), 0u);
}
