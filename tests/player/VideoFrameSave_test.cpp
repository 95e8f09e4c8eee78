// Saving the video window's current frame: a 24-bit BMP of the output size with the frame's pixels
// and no overlays; a one-frame ZOM file holding the key frame's encoded bytes that reopens as a
// still image of the same picture; a frame that is not a key frame refused without a file; the
// open file never overwritten; the properties texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/kyv_filelib.h"
#include "player/DovivozEravereWindowFactory.h"
#include "player/RorevirOduveWindow.h"
#include "support/bmp_file_reading.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/still_image_files.h"
#include "support/test_player_window.h"
#include "support/video_test_clips.h"
#include "tests/common/support/kyv_file_faults_check.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::PlaybackHarness;

namespace {

class StillProbe : public RorevirOduveWindow {
public:
    using RorevirOduveWindow::encoded_frame;
};

class VideoFrameSave : public testing::Test {
protected:
    void SetUp() override {
        video = playertest::WriteClip(folder.path(), L"save", kFrames, 4);
        h.OpenFile(video.path, [](auto& p) { p.loop = false; });
        h.step = 1.0 / 25;
        unsigned long long bytes = 0;
        reference = playertest::ReferenceFrames(*W().decoder, playertest::Samples(video), bytes);
        // Let the paused window fill its cache, as it does before the user saves.
        ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }));
    }
    playertest::TestVideoWindow& W() { return h.Window(); }
    int DecodedWidth() {
        return static_cast<int>(W().content.video.stream->GetPixelWidth() * W().CurrentZoomScale());
    }
    std::wstring In(const std::wstring& name) { return folder.path() + L"\\" + name; }
    bool Shows(const dibsection& picture, int zeroBased) {
        GdiFlush();
        return playertest::SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(),
                                      picture.height(), reference[size_t(zeroBased)], DecodedWidth());
    }
    // Pauses on a frame (1-based) the way the shell does.
    void ShowFrame(int frame) {
        W().SeekToVideoFrameHighLevel(frame);
        ASSERT_TRUE(h.RunUntil([&] { return !W().needs_idle_events(); }));
        ASSERT_EQ(W().CurrentPhysicalVideoFrame(), frame);
    }

    static constexpr int kFrames = 12;  // key frames 1, 5 and 9
    kyvtest::TempFolder folder;
    playertest::FractalVideo video;
    PlaybackHarness h;
    std::vector<std::vector<uint8_t>> reference;
};

}  // namespace

TEST_F(VideoFrameSave, ABmpHoldsTheFrameAtTheOutputSizeWithoutOverlays) {
    W().IncludeStatistic(0, StatisticsDisplay::UpperLeft);
    W().IncludeStatistic(2, StatisticsDisplay::LowerRight);
    W().ShowStatistics(true);
    ShowFrame(7);
    kyvtest::PumpMessages();
    // Written at exactly the path given, whatever its extension: the save dialog decided it.
    const wchar_t* names[] = {L"shot", L"upper.BMP", L"frame.png"};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(name);
        W().SaveCurrentVideoFrame(In(name), kFrameFormatBMP);
        EXPECT_FALSE(file_exists(In(name) + L".bmp"));
        playertest::BmpPicture bmp;
        ASSERT_TRUE(playertest::ReadBmp(In(name), bmp));
        EXPECT_EQ(bmp.bits, 24);
        EXPECT_EQ(bmp.width, W().VideoFrameWidth());
        EXPECT_EQ(bmp.height, W().VideoFrameHeight());
        // The decoded frame's pixels, with no statistics over them.
        std::vector<uint8_t> frame(size_t(bmp.width) * size_t(bmp.height) * 4);
        for (int y = 0; y < bmp.height; ++y)
            memcpy(&frame[size_t(y) * size_t(bmp.width) * 4],
                   &reference[6][size_t(y) * size_t(DecodedWidth()) * 4], size_t(bmp.width) * 4);
        EXPECT_TRUE(playertest::SameAsPicture(bmp, frame.data(), bmp.width * 4LL, bmp.width, bmp.height));
    }
    EXPECT_FALSE(playertest::ReadBytes(In(L"upper.BMP.bmp")).size());
}

TEST_F(VideoFrameSave, AZomHoldsTheKeyFrameAndReopensAsTheSamePicture) {
    struct Case {
        int frame;  // 1-based; 1 is taken without a seek
        const wchar_t* written;  // exactly the path given, whatever its extension
    };
    const Case cases[] = {{1, L"first"}, {5, L"fifth.ZOM"}, {9, L"ninth.mkv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        if (c.frame > 1) ShowFrame(c.frame);
        const bool loaderWasRunning = W().loader_running();
        W().SaveCurrentVideoFrame(In(c.written), kFrameFormatZOM);
        EXPECT_EQ(W().loader_running(), loaderWasRunning);
        EXPECT_EQ(W().CurrentPhysicalVideoFrame(), c.frame);
        EXPECT_FALSE(file_exists(In(c.written) + L".zom"));

        // A file named otherwise than ".zom" opens in the video window first, which gives way to
        // the still-image window for its one frame.
        bool becameImage = false;
        std::unique_ptr<DovivozEravereWindow> reopened(
            CreateDovivozEravereWindow(playertest::OpenParameters(In(c.written)), becameImage));
        ASSERT_NE(dynamic_cast<RorevirOduveWindow*>(reopened.get()), nullptr);
        EXPECT_EQ(becameImage, !filename_extension_is(c.written, L"zom"));
        EXPECT_EQ(reopened->NumberOfVideoFrames(), 1);
        EXPECT_EQ(reopened->NativeVideoFrameWidth(), W().NativeVideoFrameWidth());
        EXPECT_EQ(reopened->NativeVideoFrameHeight(), W().NativeVideoFrameHeight());
        EXPECT_EQ(reopened->CurrentZoomScale(), W().CurrentZoomScale());
        MoveWindow(*reopened, 0, 0, reopened->VideoFrameWidth(), reopened->VideoFrameHeight(), FALSE);
        dibsection shown;
        ASSERT_TRUE(reopened->GetLastDrawnFrame(shown));
        EXPECT_TRUE(Shows(shown, c.frame - 1));
        reopened.reset();

        // The encoded bytes are the source file's, unchanged.
        playertest::TestPlayerWindow source;
        source.Create(playertest::OpenParameters(video.path));
        source.content.Init(Time(), Time(), false);
        std::unique_ptr<IMediaSample> stored;
        for (int i = 0; i < c.frame; ++i) stored.reset(source.content.GetNextVideoFrame());
        ASSERT_TRUE(stored);
        StillProbe probe;
        probe.Create(playertest::OpenParameters(In(c.written)));
        ASSERT_TRUE(probe.encoded_frame);
        ASSERT_EQ(probe.encoded_frame->GetDataSize(), stored->GetDataSize());
        EXPECT_TRUE(std::equal(stored->GetData(), stored->GetData() + stored->GetDataSize(),
                               probe.encoded_frame->GetData()));
        EXPECT_TRUE(probe.encoded_frame->IsKeyFrame());
    }
}

TEST_F(VideoFrameSave, AZomOfTheFirstFrameBeforeAnyDrawLeavesTheWindowAtThatFrame) {
    // The loader fills the cache with the whole clip, also past the refill a drawn first frame ends.
    ASSERT_TRUE(h.RunUntil([&] { return W().NumberOfVideoFramesCached() == kFrames; }));
    // Stopped, the loader stays so through the save: the state the save leaves is what is seen.
    W().enable_video_frames_loader_thread(false);
    // The whole clip is cached; the loader's mark once it has decoded the last frame (the cache
    // here holds exactly the clip, so it never asks for one more). Nothing has been drawn yet: the
    // clock stands before the first frame, as the first layout leaves it.
    W().passes.SetReachedEnd(true);
    W().reset_clock(0);
    W().SaveCurrentVideoFrame(In(L"untouched.zom"), kFrameFormatZOM);
    ASSERT_TRUE(file_exists(In(L"untouched.zom")));
    EXPECT_FALSE(W().loader_running());
    EXPECT_EQ(W().NumberOfVideoFramesCached(), 0);
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), 1);
    EXPECT_FALSE(W().passes.ReachedEnd());
    // Playing goes on from the next frame: every following frame shown once, in order. A refill's
    // redraws before it show the frame on screen, the first.
    h.drawn.clear();
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    std::vector<int> frames;
    for (const playertest::DrawnFrame& d : h.drawn) frames.push_back(d.frame_number);
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    if (!frames.empty() && frames.front() == 0) frames.erase(frames.begin());
    std::vector<int> expected;
    for (int i = 1; i < kFrames; ++i) expected.push_back(i);
    EXPECT_EQ(frames, expected);
}

TEST_F(VideoFrameSave, AFrameThatIsNoKeyFrameIsRefusedWithoutAFileAndPlaybackGoesOn) {
    ShowFrame(6);
    try {
        W().SaveCurrentVideoFrame(In(L"predicted.zom"), kFrameFormatZOM);
        ADD_FAILURE() << "nothing thrown";
    } catch (const media_sample_not_key_frame& e) {
        EXPECT_NE(e.describe_simple().find(L"video"), std::wstring::npos);
    }
    EXPECT_FALSE(file_exists(In(L"predicted.zom")));
    EXPECT_TRUE(W().loader_running());
    EXPECT_EQ(W().CurrentPhysicalVideoFrame(), 6);
    // The window plays on from there.
    h.drawn.clear();
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    ASSERT_FALSE(h.drawn.empty());
    EXPECT_EQ(h.drawn.back().frame_number, kFrames - 1);
}

TEST_F(VideoFrameSave, TheOpenFileIsNeverOverwritten) {
    ShowFrame(5);
    const auto before = playertest::ReadBytes(video.path);
    // Another name of the open file: a hard link with the ZOM extension. A BMP may have any name
    // too (one given in quotes): the open file's own among them.
    ASSERT_TRUE(CreateHardLinkW(In(L"link.zom").c_str(), video.path.c_str(), nullptr));
    struct Case {
        FrameFormat format;
        std::wstring target;
    };
    const Case cases[] = {{kFrameFormatZOM, In(L"link.zom")},
                          {kFrameFormatZOM, video.path},
                          {kFrameFormatBMP, video.path},
                          {kFrameFormatBMP, In(L"link.zom")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << testing::PrintToString(c.target));
        try {
            W().SaveCurrentVideoFrame(c.target, c.format);
            ADD_FAILURE() << "nothing thrown";
        } catch (const data_exception& e) {
            EXPECT_NE(e.describe_simple().find(L"can't overwrite currently open file"), std::wstring::npos);
        }
        EXPECT_EQ(playertest::ReadBytes(video.path), before);
    }
}

TEST(VideoFrameProperties, TheTextsOfEachContainerAndRate) {
    kyvtest::TempFolder folder;
    playertest::StartGdiplus();
    const auto hwo = playertest::WriteClip(folder.path(), L"props", 12, 4);
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(64, 32, 4, 4);
    recipe.carrier = playertest::Carrier::XmlSequence;
    const auto xml = playertest::WriteFractalVideo(folder.path(), L"seq", recipe);
    const std::wstring mkv = playertest::WriteSampleMatroska(folder.path() + L"\\clip.mkv", 10, 64, 48);
    const std::wstring labels =
        L"Filename:\nLocation:\nFile size:\nContainer format:\nNo. of media streams:\nCan zoom:\n"
        L"Min/max block size:\nNative size:\n\nZoomed/cropped size:\nShowing at:\nNo. of frames:\n"
        L"Native frame rate:\nPlaying at:\nNative duration:\nDuration:\n\nHas audio:\nHas subtitles:\n"
        L"Has narration:";
    const std::wstring subclip = L"\n\nSubclip start:\nSubclip end:\nSubclip duration:\nSubclip frame count:";
    struct Case {
        std::wstring path;
        double rate;
        double start, end;
        std::wstring container, zoom, frames, playing, duration, clip;
    };
    const Case cases[] = {
        {hwo.path, 0.0, 0, 0, L"HWO video", L"Yes, default zoom level is 200%", L"12", L"25.00 fps",
         L"00:00:00.480", L""},
        {hwo.path, 0.5, 0, 0, L"HWO video", L"Yes, default zoom level is 200%", L"12",
         L"0.50 fps (2.000 seconds per frame)", L"00:00:24.000", L""},
        {xml.path, 25.0, 0, 0, L"Matroska", L"Yes, default zoom level is 100%", L"4", L"25.00 fps",
         L"00:00:00.160", L""},
        // The whole file, then a sub-clip of its first 7 frames.
        {mkv, 0.0, 0, 0.4, L"Matroska", L"Yes, default zoom level is 100%", L"10", L"25.00 fps",
         L"00:00:00.400", L""},
        {mkv, 0.0, 0, 0.28, L"Matroska", L"Yes, default zoom level is 100%", L"10", L"25.00 fps",
         L"00:00:00.400", L"\n\n00:00:00.000\n00:00:00.280\n00:00:00.280\n7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + L" " + std::to_wstring(c.rate));
        PlaybackHarness h;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(c.path);
        p.frame_rate = c.rate;
        p.start_time.SetTotalSeconds(c.start);
        p.end_time.SetTotalSeconds(c.end);
        h.Open(p);
        auto& w = h.Window();
        string l, v;
        w.Properties(l, v);
        EXPECT_EQ(std::wstring(l), labels + (c.clip.empty() ? L"" : subclip));
        const std::wstring size = std::to_wstring(playertest::ReadBytes(c.path).size());
        string grouped = format_large_number(int64_t(playertest::ReadBytes(c.path).size()));
        string expected;
        expected.format(
            L"%s\n%s\n%s bytes\n%s\n1\n%s\n%d to %d px\n%d x %d px\n\n%d x %d px\n%d x %d px\n%s\n25.00 "
            L"fps\n%s\n%s\n%s\n\nNo\nNo\nNo%s",
            filename_from_filespec(c.path).c_str(), parent_of_filespec(c.path).c_str(), grouped.c_str(),
            c.container.c_str(), c.zoom.c_str(), w.content.video.codec_private_data->GetMinBlockWidth(),
            w.content.video.codec_private_data->GetMaxBlockWidth(), w.NativeVideoFrameWidth(),
            w.NativeVideoFrameHeight(), w.VideoFrameWidth(), w.VideoFrameHeight(), w.width(), w.height(),
            c.frames.c_str(), c.playing.c_str(),
            format_hms_time(w.content.video.stream->GetDuration().TotalMilliseconds(), true).c_str(),
            c.duration.c_str(), c.clip.c_str());
        EXPECT_EQ(std::wstring(v), std::wstring(expected));
    }
}

TEST_F(VideoFrameSave, TheFirstFrameIsSavedWithoutASeek) {
    ASSERT_LE(W().CurrentPhysicalVideoFrame(), 1);
    h.notifications.clear();
    W().SaveCurrentVideoFrame(In(L"start.zom"), kFrameFormatZOM);
    // A seek announces a redraw and an update; the first frame is read where it is.
    EXPECT_EQ(std::count(h.notifications.begin(), h.notifications.end(), 7), 0);
    EXPECT_EQ(std::count(h.notifications.begin(), h.notifications.end(), 8), 0);
    EXPECT_FALSE(playertest::ReadBytes(In(L"start.zom")).empty());
}

TEST_F(VideoFrameSave, AFileThatCannotBeWrittenIsAnErrorAndPlaybackGoesOn) {
    ShowFrame(5);
    EXPECT_ANY_THROW(W().SaveCurrentVideoFrame(In(L"no such folder\\shot.bmp"), kFrameFormatBMP));
    EXPECT_ANY_THROW(W().SaveCurrentVideoFrame(In(L"no such folder\\image.zom"), kFrameFormatZOM));
    EXPECT_TRUE(W().loader_running());
    h.drawn.clear();
    W().Play();
    ASSERT_TRUE(h.RunUntil([&] { return h.counts[kNoFramesLeft] > 0; }));
    ASSERT_FALSE(h.drawn.empty());
    EXPECT_EQ(h.drawn.front().frame_number, 5);  // the frame after the one shown
}

TEST(VideoFrameSaveMatroska, AFrameOfAMatroskaVideoReopensAsTheSamePicture) {
    kyvtest::TempFolder folder;
    const std::wstring clip = playertest::WriteSampleMatroska(folder.path() + L"\\clip.mkv", 8, 64, 48, 4);
    PlaybackHarness h;
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(clip);
    p.loop = false;
    p.frame_rate = 10.0;
    h.Open(p);
    h.step = 0.1;
    auto& w = h.Window();
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    w.SeekToVideoFrameHighLevel(5);
    ASSERT_TRUE(h.RunUntil([&] { return !w.needs_idle_events(); }));
    const std::wstring zom = folder.path() + L"\\frame5.zom";
    w.SaveCurrentVideoFrame(zom, kFrameFormatZOM);
    bool becameImage = true;
    std::unique_ptr<DovivozEravereWindow> still(
        CreateDovivozEravereWindow(playertest::OpenParameters(zom), becameImage));
    MoveWindow(*still, 0, 0, still->VideoFrameWidth(), still->VideoFrameHeight(), FALSE);
    dibsection shown;
    ASSERT_TRUE(still->GetLastDrawnFrame(shown));
    GdiFlush();
    EXPECT_EQ(playertest::PicturePixels(shown), playertest::PicturePixels(w.current_frame.frame));
}

// The old file stays whole whatever step of a save fails, in either format, and the window plays on.
TEST_F(VideoFrameSave, AFaultAtAnyStepOfEitherFormatLeavesTheOldFile) {
    ShowFrame(5);
    const std::vector<unsigned char> old(300, 0x5A);
    struct Case {
        FrameFormat format;
        const wchar_t* name;
        std::initializer_list<FileStep> steps;
    };
    const Case cases[] = {
        {kFrameFormatBMP,
         L"old.bmp",
         {FileStep::kCreate, FileStep::kWrite, FileStep::kFlush, FileStep::kClose, FileStep::kReplace}},
        {kFrameFormatZOM,
         L"old.zom",
         {FileStep::kCreate, FileStep::kWrite, FileStep::kFlush, FileStep::kClose, FileStep::kReplace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const std::wstring target = folder.write(c.name, old);
        const auto steps = kyvtest::check_fault_at_every_step(
            [&] { W().SaveCurrentVideoFrame(target, c.format); }, target, old);
        EXPECT_TRUE(kyvtest::has_steps(steps, c.steps));
        EXPECT_NE(playertest::ReadBytes(target), old);
        EXPECT_TRUE(W().loader_running());
    }
    // The ZOM records the name chosen, not the temporary's.
    const auto zom = playertest::ReadBytes(In(L"old.zom"));
    const std::string text(zom.begin(), zom.end());
    EXPECT_NE(text.find("old.zom"), std::string::npos);
    EXPECT_EQ(text.find("~kyvsave"), std::string::npos);
}

// Another program holding the old file open, or the file marked read-only: the save fails with a
// cause a person can act on, and the old file is untouched.
TEST_F(VideoFrameSave, AnOldFileThatCannotBeReplacedIsLeftAndTheCauseNamed) {
    ShowFrame(5);
    const std::vector<unsigned char> old(300, 0x5A);
    struct Case {
        FrameFormat format;
        const wchar_t* name;
        bool readOnly;
        const wchar_t* cause;
    };
    const Case cases[] = {
        {kFrameFormatBMP, L"held.bmp", false, L"the file is in use by another program"},
        {kFrameFormatZOM, L"held.zom", false, L"the file is in use by another program"},
        {kFrameFormatBMP, L"read-only.bmp", true, L"the file is read-only"},
        {kFrameFormatZOM, L"read-only.zom", true, L"the file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const std::wstring target = folder.write(c.name, old);
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.readOnly)
            ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        std::wstring failure = L"<nothing thrown>";
        try {
            W().SaveCurrentVideoFrame(target, c.format);
        } catch (const exception& e) {
            failure = e.describe_simple();
        }
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_NE(failure.find(L"\"" + target + L"\": " + c.cause), std::wstring::npos) << failure;
        EXPECT_EQ(playertest::ReadBytes(target), old);
        EXPECT_TRUE(kyvtest::temporaries_in(folder.path()).empty());
    }
}
