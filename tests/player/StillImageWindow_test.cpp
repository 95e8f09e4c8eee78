// The still-image window: its one frame decoded at opening size, again on each resize and zoom
// (a new engine of 2N slots, built before the old one goes), its fixed answers, mouse events left
// to the shell, saving as BMP and as a byte copy, and the refusal of every other name of the open
// file. Saves the screenshot of the window.
#include <gtest/gtest.h>

#include <memory>

#include "common/kyv_filelib.h"
#include "player/RorevirOduveWindow.h"
#include "support/bmp_file_reading.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/still_image_files.h"
#include "tests/common/support/kyv_file_faults_check.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_window_error.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_notification_recorder.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using namespace KYV::PlayerNotification;

namespace {

class TestStillWindow : public RorevirOduveWindow {
public:
    using RorevirOduveWindow::content;
    using RorevirOduveWindow::decoder;
    using RorevirOduveWindow::decoding_threads;
    using RorevirOduveWindow::encoded_frame;
    using RorevirOduveWindow::prepared_frame;
};

class StillImageWindow : public testing::Test {
protected:
    void SetUp() override {
        playertest::StartGdiplus();
        path = playertest::WriteSampleMatroska(folder.path() + L"\\long still image.zom", 1, 64, 48);
        w.Subscribe(&recorder);
        w.Create(playertest::OpenParameters(path));
        Size(w.VideoFrameWidth(), w.VideoFrameHeight());
        source = playertest::ReadBytes(path);
    }
    void Size(int width, int height) {
        MoveWindow(w, 0, 0, width, height, FALSE);
        RethrowWindowError();
    }
    // The frame decoded by a decoder of its own, at the window's engine's current zoom.
    std::vector<uint8_t> Reference() {
        const std::vector<uint8_t> bytes(w.encoded_frame->GetData(),
                                         w.encoded_frame->GetData() + w.encoded_frame->GetDataSize());
        unsigned long long size = 0;
        return playertest::ReferenceFrames(*w.decoder, {bytes}, size)[0];
    }
    int DecodedWidth() {
        return static_cast<int>(w.content.video.stream->GetPixelWidth() * w.CurrentZoomScale());
    }
    bool Shows(const dibsection& picture) {
        GdiFlush();
        return playertest::SamePixels(picture.pixel_addr(), picture.rowbytes(), picture.width(),
                                      picture.height(), Reference(), DecodedWidth());
    }
    std::wstring In(const std::wstring& name) { return folder.path() + L"\\" + name; }
    std::wstring Refusal(const std::wstring& target, FrameFormat format) {
        try {
            w.SaveCurrentVideoFrame(target, format);
        } catch (const data_exception& e) {
            return e.describe_simple();
        } catch (const exception& e) {
            return L"other: " + std::wstring(e.describe_simple());
        }
        return L"<nothing thrown>";
    }

    kyvtest::TempFolder folder;
    std::wstring path;
    std::vector<unsigned char> source;
    kyvtest::NotificationRecorder recorder;
    TestStillWindow w;
};

}  // namespace

TEST_F(StillImageWindow, OpensAndShowsItsFrame) {
    ASSERT_TRUE(w.encoded_frame);
    EXPECT_EQ(w.NumberOfVideoFrames(), 1);
    dibsection shown;
    ASSERT_TRUE(w.GetLastDrawnFrame(shown));
    EXPECT_EQ(shown.width(), 64);
    EXPECT_EQ(shown.height(), 48);
    EXPECT_TRUE(Shows(shown));
    // Never smaller than the native size: no unscaled frame.
    EXPECT_FALSE(w.UnscaledFramesAvailable());
    EXPECT_FALSE(w.GetLastDrawnUnscaledFrame(shown));
    // Painted as it is, with nothing over it.
    kyvtest::CapturedImage captured;
    kyvtest::CaptureClientArea(w, captured);
    EXPECT_TRUE(Shows(captured.section()));
    // The screenshot at zoom 2, for a picture people can see.
    w.SetCurrentZoomScale(2.0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(w, L"still_image_window"));
}

TEST_F(StillImageWindow, FixedAnswersOfAPausedOneFrameVideo) {
    EXPECT_TRUE(w.IsPaused());
    EXPECT_FALSE(w.needs_idle_events());
    EXPECT_EQ(w.CurrentLogicalVideoFrame(), 1);
    EXPECT_EQ(w.NumberOfVideoFramesCached(), 1);
    EXPECT_EQ(w.MaxNumberOfVideoFramesCacheable(), 1);
    EXPECT_EQ(w.MaxNumberOfVideoFramesCacheable(50), 1);
    EXPECT_EQ(w.NumberOfVideoFramesLeft(), 0);
    EXPECT_FALSE(w.HasVideoFramesLeftToDraw());
    EXPECT_FALSE(w.IsRefillingVideoFrameCache());
    EXPECT_EQ(w.PlayerVideoFrameRate(), 1.0);
    EXPECT_EQ(w.TimeLastVideoFrameWasPlayed(), 0.0);
    EXPECT_EQ(w.TimePreviousVideoFrameWasPlayed(), 0.0);
    EXPECT_TRUE(w.CanSaveVideoFrame());
    EXPECT_FALSE(w.StatisticsVisible());
    EXPECT_EQ(w.StatisticsFontSize(), 16.0);
    EXPECT_EQ(w.GetCurrentPendingFrame(nullptr), nullptr);
    // The commands of a video change nothing.
    w.Play();
    w.SeekHighLevel(0.5);
    w.SeekToVideoFrameHighLevel(3);
    w.SetPlayerVideoFrameRate(10);
    w.ShowStatistics(true);
    EXPECT_TRUE(w.IsPaused());
    EXPECT_EQ(w.PlayerVideoFrameRate(), 1.0);
    EXPECT_FALSE(w.StatisticsVisible());
    string labels, values;
    w.Properties(labels, values);
    EXPECT_EQ(std::wstring(labels),
              L"Filename:\nLocation:\nFile size:\nContainer format:\nNo. of media streams:\nCan zoom:\n"
              L"Min/max block size:\nNative size:\n\nZoomed/cropped size:\nShowing at:");
    EXPECT_NE(std::wstring(values).find(L"long still image.zom\n"), std::wstring::npos);
    EXPECT_NE(std::wstring(values).find(L"\nMatroska\n1\n"), std::wstring::npos);
}

TEST_F(StillImageWindow, MouseEventsAllReachTheShell) {
    recorder.codes.clear();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    SendMessageW(w, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    const std::vector<int> mouse{kLeftPressed, kLeftClick, kRightPressed, kRightClick};
    std::vector<int> seen;
    for (int code : recorder.codes)
        if (IsMouseCode(code)) seen.push_back(code);
    EXPECT_EQ(seen, mouse);
}

TEST_F(StillImageWindow, ResizingDecodesAgainAndKeepsTheNativeFrameWhenSmaller) {
    Size(32, 24);
    dibsection shown;
    ASSERT_TRUE(w.GetLastDrawnFrame(shown));
    EXPECT_EQ(shown.width(), 32);
    EXPECT_EQ(shown.height(), 24);
    EXPECT_EQ(w.prepared_frame.frame.width(), 32);
    ASSERT_TRUE(w.UnscaledFramesAvailable());
    dibsection native;
    ASSERT_TRUE(w.GetLastDrawnUnscaledFrame(native));
    EXPECT_EQ(native.width(), 64);
    EXPECT_EQ(native.height(), 48);
    EXPECT_TRUE(Shows(native));
    // Back at the output size, the straight copy again.
    Size(64, 48);
    ASSERT_TRUE(w.GetLastDrawnFrame(shown));
    EXPECT_TRUE(Shows(shown));
}

TEST_F(StillImageWindow, AZoomBuildsANewEngineAndDecodesAtTheNewSize) {
    KYVDecoderEx* before = w.decoder;
    w.SetCurrentZoomScale(2.5);
    RethrowWindowError();
    EXPECT_EQ(w.content.video.stream->GetScalingRatio().AsDouble(), 2.0);
    EXPECT_NE(w.decoder, before);
    EXPECT_EQ(w.width(), 128);
    EXPECT_EQ(w.height(), 96);
    dibsection shown;
    ASSERT_TRUE(w.GetLastDrawnFrame(shown));
    EXPECT_EQ(shown.width(), 128);
    EXPECT_TRUE(Shows(shown));
    // The new engine has one output slot per worker: no more than the picture's one frame, but
    // one a worker at least.
    int accepted = 0;
    while (w.decoder->IsAcceptingMoreSamples() && accepted <= 200) {
        auto* copy = new BaseMediaSample(*w.encoded_frame, kCopyModeCopied);
        ASSERT_TRUE(w.decoder->SetNextSample(*copy));
        ++accepted;
    }
    ASSERT_GT(w.decoding_threads, 1);
    EXPECT_EQ(accepted, w.decoding_threads);
    w.decoder->Flush();

    // A zoom the stream refuses keeps the engine, the zoom and the picture.
    KYVDecoderEx* kept = w.decoder;
    EXPECT_ANY_THROW(w.SetCurrentZoomScale(3.0));
    EXPECT_EQ(w.decoder, kept);
    EXPECT_EQ(w.CurrentZoomScale(), 2.0);
    // The same zoom again does nothing.
    w.SetCurrentZoomScale(2.0);
    EXPECT_EQ(w.decoder, kept);
}

TEST_F(StillImageWindow, SavesABmpOfThePictureAndAZomAsACopyOfTheFile) {
    // Each written at exactly the path given: the save dialog decided it, extension included.
    w.SaveCurrentVideoFrame(In(L"picture"), kFrameFormatBMP);
    EXPECT_FALSE(file_exists(In(L"picture.bmp")));
    playertest::BmpPicture bmp;
    ASSERT_TRUE(playertest::ReadBmp(In(L"picture"), bmp));
    EXPECT_EQ(bmp.bits, 24);
    dibsection shown;
    ASSERT_TRUE(w.GetLastDrawnFrame(shown));
    EXPECT_TRUE(playertest::SameAsPicture(bmp, shown.pixel_addr(), shown.rowbytes(), 64, 48));

    w.SaveCurrentVideoFrame(In(L"copy"), kFrameFormatZOM);
    EXPECT_EQ(playertest::ReadBytes(In(L"copy")), source);
    EXPECT_FALSE(file_exists(In(L"copy.zom")));
    w.SaveCurrentVideoFrame(In(L"copy.zom"), kFrameFormatZOM);
    EXPECT_EQ(playertest::ReadBytes(In(L"copy.zom")), source);
    // Over an existing, longer file: exactly the source's bytes.
    playertest::WriteBytes(In(L"longer.zom"), std::vector<unsigned char>(source.size() * 3, 7));
    w.SaveCurrentVideoFrame(In(L"longer.zom"), kFrameFormatZOM);
    EXPECT_EQ(playertest::ReadBytes(In(L"longer.zom")), source);
}

TEST_F(StillImageWindow, EveryNameOfTheOpenFileIsRefused) {
    ASSERT_TRUE(CreateDirectoryW(In(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkW(In(L"link.zom").c_str(), path.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(path.c_str(), shortName, MAX_PATH), 0u);
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
    std::wstring upper = path;
    for (wchar_t& c : upper) c = towupper(c);
    std::wstring slashes = path;
    for (wchar_t& c : slashes)
        if (c == L'\\') c = L'/';
    struct Case {
        const wchar_t* name;
        std::wstring target;
    };
    const Case cases[] = {
        {L"the path", path},
        {L"other case", upper},
        {L"relative", L"long still image.zom"},
        {L"dot", L".\\long still image.zom"},
        {L"parent", In(L"sub\\..\\long still image.zom")},
        {L"long-path prefix", L"\\\\?\\" + path},
        {L"forward slashes", slashes},
        {L"short name", shortName},
        {L"hard link", In(L"link.zom")},
    };
    // A picture may have any name too (one given in quotes): never the open file's.
    for (const Case& c : cases) {
        for (const FrameFormat format : {kFrameFormatZOM, kFrameFormatBMP}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(c.target);
            SCOPED_TRACE(format);
            const std::wstring text = Refusal(c.target, format);
            EXPECT_NE(text.find(L"can't overwrite currently open file"), std::wstring::npos) << text;
            EXPECT_EQ(playertest::ReadBytes(path), source);
        }
    }
    // Without its extension the name is another file's, written as it stands.
    w.SaveCurrentVideoFrame(path.substr(0, path.size() - 4), kFrameFormatZOM);
    EXPECT_EQ(playertest::ReadBytes(path.substr(0, path.size() - 4)), source);
    EXPECT_EQ(playertest::ReadBytes(path), source);
    SetCurrentDirectoryW(previous);
    // The short name is a real other name of the file, not the long one again.
    EXPECT_NE(std::wstring(shortName), path);
    // The window still shows and saves its image.
    w.SaveCurrentVideoFrame(In(L"after.zom"), kFrameFormatZOM);
    EXPECT_EQ(playertest::ReadBytes(In(L"after.zom")), source);
}

// The copy and the picture are written whole or not at all: a fault at any step leaves the old
// file, and another program holding it open is named as the cause.
TEST_F(StillImageWindow, SavesLeaveTheOldFileWheneverAStepFails) {
    const std::vector<unsigned char> old(200, 0x33);
    struct Case {
        FrameFormat format;
        const wchar_t* name;
    };
    const Case cases[] = {{kFrameFormatBMP, L"old.bmp"}, {kFrameFormatZOM, L"old.zom"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const std::wstring target = In(c.name);
        playertest::WriteBytes(target, old);
        const auto steps = kyvtest::check_fault_at_every_step(
            [&] { w.SaveCurrentVideoFrame(target, c.format); }, target, old);
        EXPECT_TRUE(kyvtest::has_steps(steps, {FileStep::kCreate, FileStep::kWrite, FileStep::kReplace}));
        if (c.format == kFrameFormatZOM) {
            EXPECT_EQ(playertest::ReadBytes(target), source);
        }

        playertest::WriteBytes(target, old);
        const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        std::wstring failure = L"<nothing thrown>";
        try {
            w.SaveCurrentVideoFrame(target, c.format);
        } catch (const exception& e) {
            failure = e.describe_simple();
        }
        CloseHandle(holder);
        EXPECT_NE(failure.find(L"\"" + target + L"\": the file is in use by another program"),
                  std::wstring::npos)
            << failure;
        EXPECT_EQ(playertest::ReadBytes(target), old);
    }
}
