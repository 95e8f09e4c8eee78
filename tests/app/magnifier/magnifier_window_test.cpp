// The magnifier window under Xvfb with a real player on a sample clip: titles, the menu it builds,
// the region, drawing against the upsampler's output, dragging, closing, the settings dialog and
// saving.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/magnifier/CVUpsampler.h"
#include "app/magnifier/MagnifierWindow.h"
#include "common/kyv_bitmap.h"
#include "common/kyv_bitmap_cv.h"
#include "devkit/media/SampleVideo.h"
#include "support/playback_harness.h"
#include "support/magnifier_setup.h"
#include "support/menu_letters.h"
#include "support/player_test_host.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/support/kyv_message_box_recorder.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_notification_recorder.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

using namespace KYV;

namespace {

// Drives one magnifier window against a real player paused on a generated clip, through window
// messages and direct calls, and reads the outcome back from menus, titles, the region, recorded
// message boxes and captured pixels. The usual path is a command that sets scale or method, an
// origin in player coordinates, a region computed from the player, then a drawn frame. Expected
// pixels come from the player's own picture, either indexed directly or run through the upsampler.
// Errors raised inside message handling are held until the test rethrows them, so a check that
// skips this step can miss a failure.
constexpr int kWidth = 320, kHeight = 240;

// One sample clip for the whole program, written by the sample generator.
const std::wstring& SampleClip() {
    // Allocated once and not deleted, so the folder's destructor does not run at program exit
    // while statics are being torn down.
    static kyvtest::TempFolder* folder = new kyvtest::TempFolder();
    static std::wstring path;
    // The path is set only after the clip has been written. If writing throws, the path stays
    // empty and the next caller tries again.
    if (path.empty()) {
        devkit::SampleVideoOptions o = devkit::DefaultSampleVideoOptions();
        o.container = devkit::SampleContainer::Hwo;
        o.path = folder->path(L"clip.kyv");
        o.stream.width = kWidth;
        o.stream.height = kHeight;
        o.stream.frameCount = 8;
        o.stream.keyFrameInterval = 4;
        devkit::WriteSampleVideo(o);
        path = o.path;
    }
    return path;
}

class MagnifierWindowTest : public ::testing::Test {
protected:
    // The host gets 640 x 480, the largest size a test gives the player. The magnifier is shown
    // last, at 400 x 400, and the region numbers in the tests follow from that: 400 client pixels
    // at 200 % cover 200 frame pixels.
    void SetUp() override {
        playertest::SharedHost().resize(2 * kWidth, 2 * kHeight);
        harness.Open(playertest::OpenParameters(SampleClip()));
        // A fatal failure inside a helper returns only from that helper. The macro passes it on,
        // so that SetUp stops before a magnifier is shown over a player that did not play.
        ASSERT_NO_FATAL_FAILURE(apptest::PlayThenPause(harness, 3));
        apptest::ShowMagnifier(magnifier, strategy, 400, 400);
        kyvtest::PumpMessages();
    }
    // Drops an error that a failed test left unread, so that the next test's RethrowWindowError
    // does not report it as its own.
    void TearDown() override { DiscardWindowError(); }

    playertest::TestVideoWindow& Player() { return harness.Window(); }
    // SendMessageW returns once the handler has run, so the new state can be checked at once. The
    // rethrow turns an error kept during message handling into an exception in the test itself.
    void Command(unsigned int id) {
        SendMessageW(magnifier, WM_COMMAND, id, 0);
        RethrowWindowError();
    }
    std::wstring Title() {
        wchar_t text[256] = L"";
        GetWindowTextW(magnifier, text, 256);
        return text;
    }
    // The player's picture the magnifier reads at the player's own size.
    void PlayerPicture(dibsection& picture) {
        // The result goes through a parameter because ASSERT macros need a function returning
        // void. The picture is copied, so a comparison does not depend on what the player later
        // does with its pending frame.
        dibsection* pending = nullptr;
        ASSERT_NE(Player().GetCurrentPendingFrame(&pending), nullptr);
        KYV::copy(*pending, picture);
    }

    // Members are destroyed in reverse order: the window goes first, while the strategy it points
    // to and the player it reads still exist. Keep the magnifier last.
    playertest::PlaybackHarness harness;
    BasicMagnifier strategy;
    MagnifierWindow magnifier;
};

// Looks the item up by command id, which also searches the submenus. If the id is missing, the
// test fails and the state stays 0, so the item reads as neither checked nor greyed.
UINT ItemState(HMENU menu, unsigned int id) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    EXPECT_TRUE(GetMenuItemInfoW(menu, id, FALSE, &info)) << id;
    return info.fState;
}
bool Checked(HMENU menu, unsigned int id) { return (ItemState(menu, id) & MFS_CHECKED) != 0; }

// The GPU flag and the interpolation methods: greyed at 100 %.
const unsigned int kZoomChoices[] = {MagnifierWindow::kCmdZoomGPU, MagnifierWindow::kCmdNN,
                                     MagnifierWindow::kCmdLinear,  MagnifierWindow::kCmdCubic,
                                     MagnifierWindow::kCmdArea,    MagnifierWindow::kCmdLanczos4};
bool Greyed(HMENU menu, unsigned int id) { return (ItemState(menu, id) & MFS_GRAYED) != 0; }

TEST_F(MagnifierWindowTest, TitlesAndTheMenuItemsFollowTheSettings) {
    EXPECT_EQ(Title(), L"Magnifier 100%");
    {
        // The caller owns the menu returned here and destroys it. A menu is a snapshot of the
        // settings, so the tests build a new one after a change.
        HMENU menu = magnifier.BuildContextMenu();
        EXPECT_TRUE(Checked(menu, MagnifierWindow::kCmd100));
        for (unsigned id : kZoomChoices) EXPECT_TRUE(Greyed(menu, id)) << id;
        EXPECT_TRUE(Greyed(menu, MagnifierWindow::kCmdFilterSettings));
        EXPECT_TRUE(Checked(menu, apptest::SharpenCommand(CVUpsampler::kNoSharpening)));
        EXPECT_TRUE(Checked(menu, MagnifierWindow::kCmdCubic));
        // No player handed in yet: nothing to save.
        EXPECT_TRUE(Greyed(menu, MagnifierWindow::kCmdSaveMagnifierImage));
        DestroyMenu(menu);
    }
    Command(MagnifierWindow::kCmd300);
    Command(MagnifierWindow::kCmdNN);
    EXPECT_EQ(Title(), L"Magnifier 300% (cubic)");
    // Hands the player to the magnifier, which the save item needs in order to be enabled.
    magnifier.CalculateClientRegion(&Player());
    {
        HMENU menu = magnifier.BuildContextMenu();
        EXPECT_TRUE(Checked(menu, MagnifierWindow::kCmd300));
        EXPECT_FALSE(Checked(menu, MagnifierWindow::kCmd100));
        EXPECT_TRUE(Checked(menu, MagnifierWindow::kCmdNN));
        EXPECT_FALSE(Checked(menu, MagnifierWindow::kCmdLinear));
        for (unsigned id : kZoomChoices) EXPECT_FALSE(Greyed(menu, id)) << id;
        // Paused: the picture can be saved.
        EXPECT_FALSE(Greyed(menu, MagnifierWindow::kCmdSaveMagnifierImage));
        DestroyMenu(menu);
    }
    // The GPU flag: cubic, area and Lanczos greyed and unchecked; linear checked unless nearest.
    Command(MagnifierWindow::kCmdZoomGPU);
    EXPECT_TRUE(magnifier.ScaleUsingGPU());
    for (unsigned method : {MagnifierWindow::kCmdNN, MagnifierWindow::kCmdCubic}) {
        // The message goes straight to the window, so cubic can be chosen although its item is
        // greyed. With the GPU flag on, that choice shows as a check on linear; nearest neighbour
        // leaves linear unchecked.
        Command(method);
        HMENU menu = magnifier.BuildContextMenu();
        EXPECT_TRUE(Checked(menu, MagnifierWindow::kCmdZoomGPU));
        EXPECT_EQ(Checked(menu, MagnifierWindow::kCmdLinear), method != MagnifierWindow::kCmdNN);
        for (unsigned id :
             {MagnifierWindow::kCmdCubic, MagnifierWindow::kCmdArea, MagnifierWindow::kCmdLanczos4}) {
            EXPECT_TRUE(Greyed(menu, id)) << id;
            EXPECT_FALSE(Checked(menu, id)) << id;
        }
        DestroyMenu(menu);
    }
    Command(apptest::SharpenCommand(CVUpsampler::kGaussianBlurAndSharpen));
    HMENU menu = magnifier.BuildContextMenu();
    EXPECT_FALSE(Greyed(menu, MagnifierWindow::kCmdFilterSettings));
    EXPECT_TRUE(Checked(menu, apptest::SharpenCommand(CVUpsampler::kGaussianBlurAndSharpen)));
    DestroyMenu(menu);
    // Without a player the save item is greyed again.
    magnifier.CalculateClientRegion(nullptr);
    menu = magnifier.BuildContextMenu();
    EXPECT_TRUE(Greyed(menu, MagnifierWindow::kCmdSaveMagnifierImage));
    DestroyMenu(menu);
}

// The "Sharpen" menu lists every sharpening kind in value order, with the kind's text; choosing
// one checks it alone, and "Settings..." is offered exactly when the kind takes settings.
TEST_F(MagnifierWindowTest, EverySharpeningKindHasItsItemInTheSharpenMenu) {
    // The list is held for the whole test because the loops below take references and addresses
    // into it.
    const auto kinds = CVUpsampler::SharpeningKinds();
    for (const CVUpsampler::SharpeningKind& chosen : kinds) {
        SCOPED_TRACE(testing::Message() << "sharpening kind " << int(chosen.kind));
        Command(chosen.command);
        EXPECT_EQ(magnifier.SharpeningMethod(), chosen.kind);
        HMENU menu = magnifier.BuildContextMenu();
        // The submenu is fetched by position, so "Sharpen" has to stay the second entry of the
        // context menu.
        HMENU sharpen = GetSubMenu(menu, 1);
        ASSERT_NE(sharpen, nullptr);
        // The kinds, a separator and "Settings...".
        ASSERT_EQ(GetMenuItemCount(sharpen), int(kinds.size()) + 2);
        for (size_t i = 0; i < kinds.size(); ++i) {
            wchar_t text[128] = L"";
            GetMenuStringW(sharpen, UINT(i), text, 128, MF_BYPOSITION);
            EXPECT_STREQ(text, kinds[i].menuText);
            EXPECT_EQ(GetMenuItemID(sharpen, int(i)), kinds[i].command);
            // Comparing addresses asks whether both are the same row of the list, so exactly one
            // item is expected to be checked on each pass.
            EXPECT_EQ(Checked(menu, kinds[i].command), &kinds[i] == &chosen) << kinds[i].command;
        }
        EXPECT_EQ(!Greyed(menu, MagnifierWindow::kCmdFilterSettings),
                  chosen.takesLaplacianSettings || chosen.takesEdgeWeight);
        DestroyMenu(menu);
    }
}

// A letter typed in the open menu chooses its item at once: no two items of a menu share one.
TEST_F(MagnifierWindowTest, EveryMenuUnderlinesLettersOfItsOwn) {
    HMENU menu = magnifier.BuildContextMenu();
    apptest::CheckMenuLetters(menu, L"magnifier");
    DestroyMenu(menu);
}

TEST_F(MagnifierWindowTest, TheRegionIsCentredOnTheOriginInFramePixelsAndSlidesInsideTheFrame) {
    // The player shows its frame at twice its size.
    MoveWindow(Player(), 0, 0, 2 * kWidth, 2 * kHeight, TRUE);
    kyvtest::PumpMessages();
    // The region numbers below hold only at this scale, so the test stops here if the move did not
    // produce it.
    ASSERT_DOUBLE_EQ(Player().CurrentScaleX(), 2.0);
    Command(MagnifierWindow::kCmd200);
    // The origin is in player pixels: (300, 200) at scale 2 is frame pixel (150, 100). The
    // 400-pixel client area at 200 % covers 200 frame pixels, 100 to each side, which gives 50 to
    // 250 across and 0 to 200 down.
    magnifier.SetOrigin(300, 200, true);
    EXPECT_TRUE(magnifier.IsOriginUserClicked());
    // Reading the flag clears it, so one click is reported once.
    EXPECT_FALSE(magnifier.IsOriginUserClicked());
    magnifier.CalculateClientRegion(&Player());
    EXPECT_EQ(magnifier.Region().left, 50);
    EXPECT_EQ(magnifier.Region().top, 0);
    EXPECT_EQ(magnifier.Region().right, 250);
    EXPECT_EQ(magnifier.Region().bottom, 200);

    // At its own size, an origin at the bottom right: the region slides inside the frame.
    MoveWindow(Player(), 0, 0, kWidth, kHeight, TRUE);
    kyvtest::PumpMessages();
    // The origin is now frame pixel (315, 235). Centred, the region would span 215 to 415 and 135
    // to 335; it is shifted to 120 to 320 and 40 to 240, keeping its size of 200 instead of being
    // cut.
    magnifier.SetOrigin(kWidth - 5, kHeight - 5, false);
    magnifier.CalculateClientRegion(&Player());
    magnifier.DrawFrame(&Player());
    EXPECT_EQ(magnifier.Region().right, kWidth);
    EXPECT_EQ(magnifier.Region().bottom, kHeight);
    EXPECT_EQ(magnifier.Region().right - magnifier.Region().left, 200);
    EXPECT_EQ(magnifier.Region().bottom - magnifier.Region().top, 200);

    // At 100 % the 400 x 400 region is larger than the frame: clipped, painted at the top left.
    Command(MagnifierWindow::kCmd100);
    EXPECT_EQ(magnifier.Region().left, 0);
    EXPECT_EQ(magnifier.Region().top, 0);
    EXPECT_EQ(magnifier.Region().right, kWidth);
    EXPECT_EQ(magnifier.Region().bottom, kHeight);
    EXPECT_EQ(magnifier.dib().width(), kWidth);
}

TEST_F(MagnifierWindowTest, At200PercentNearestEachSourcePixelIsATwoByTwoBlock) {
    MoveWindow(Player(), 0, 0, kWidth, kHeight, TRUE);
    kyvtest::PumpMessages();
    Command(MagnifierWindow::kCmd200);
    Command(MagnifierWindow::kCmdNN);
    // Centred on (100, 80), the region would start at row -20, so it slides down to row 0. The
    // comparison therefore adds the region's own corner rather than deriving it from the origin.
    magnifier.SetOrigin(100, 80, true);
    magnifier.CalculateClientRegion(&Player());
    magnifier.DrawFrame(&Player());
    RethrowWindowError();
    const RECT r = magnifier.Region();
    ASSERT_EQ(r.right - r.left, 200);
    dibsection source;
    PlayerPicture(source);
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(magnifier, image);
    ASSERT_EQ(image.width(), 400);
    // Mismatches are counted and checked once, since 160,000 separate expectations could flood the
    // log.
    int wrong = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            // Integer division maps screen columns 0 and 1 to the region's first source column, 2
            // and 3 to the next, and rows likewise. Rows are stepped by rowbytes. The bytes lie
            // blue, green, red, so they are swapped for RGB.
            const uint8_t* p =
                source.pixel_addr() + (r.top + y / 2) * source.rowbytes() + (r.left + x / 2) * 4;
            if (image.at(x, y) != RGB(p[2], p[1], p[0])) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(magnifier, L"magnifier_200_nearest"));
}

TEST_F(MagnifierWindowTest, ThePaintedPixelsAreTheUpsamplersOutputForEachSharpeningKind) {
    MoveWindow(Player(), 0, 0, kWidth, kHeight, TRUE);
    kyvtest::PumpMessages();
    Command(MagnifierWindow::kCmd300);
    magnifier.SetOrigin(160, 120, true);
    // Goes through the upsampler's own table, so a kind added there is covered here without a
    // change.
    for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds()) {
        Command(row.command);
        ASSERT_EQ(magnifier.SharpeningMethod(), row.kind) << row.command;
        magnifier.DrawFrame(&Player());
        RethrowWindowError();
        dibsection source;
        PlayerPicture(source);
        const RECT r = magnifier.Region();
        // Wraps the picture's memory without copying, and the region below is a view into the same
        // pixels. The picture therefore has to outlive both.
        cv::Mat frame(source.height(), source.width(), CV_8UC4, source.pixel_addr(),
                      size_t(source.rowbytes()));
        cv::Mat region = frame(cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top)), expected;
        // Factor 3 matches the 300 % command. The last four arguments stand in for the magnifier's
        // brightness, contrast, thickness and edge weight, which this test leaves at their
        // defaults; if those defaults change, these numbers must follow.
        CVUpsampler::UpSample(region, expected, 3, CVUpsampler::kCubic, false, magnifier.SharpeningMethod(),
                              0.95, 1.05, 1, 3);
        // The Gaussian kind returns a matrix that shares one working buffer with later calls. A
        // repaint of the magnifier during the capture could overwrite it, so the expected pixels
        // are copied first.
        expected = expected.clone();
        kyvtest::CapturedImage image;
        kyvtest::CaptureClientArea(magnifier, image);
        // 400 / 3 is not whole: 133 frame columns enlarge to 399 pixels and leave a strip of the
        // client area uncovered. Only the part the picture covers is compared.
        ASSERT_GE(image.width(), expected.cols);
        int wrong = 0;
        for (int y = 0; y < expected.rows; ++y)
            for (int x = 0; x < expected.cols; ++x) {
                const cv::Vec4b e = expected.at<cv::Vec4b>(y, x);
                if (image.at(x, y) != RGB(e[2], e[1], e[0])) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "sharpening kind " << int(row.kind);
    }
}

TEST_F(MagnifierWindowTest, ASmallPlayerIsMagnifiedFromItsNativeSizeCopy) {
    MoveWindow(Player(), 0, 0, kWidth / 2, kHeight / 2, TRUE);
    kyvtest::PumpMessages();
    ASSERT_TRUE(Player().UnscaledFramesAvailable());
    // Plays on after the move, so that the last drawn frame is one drawn at the reduced size. Six
    // advanced frames stay below the clip's eight.
    harness.Window().Play();
    ASSERT_TRUE(harness.RunUntil([&] { return harness.advanced.size() >= 6; }));
    harness.Window().Pause();
    dibsection native;
    ASSERT_TRUE(Player().GetLastDrawnUnscaledFrame(native));
    ASSERT_EQ(native.width(), kWidth);
    Command(MagnifierWindow::kCmd200);
    Command(MagnifierWindow::kCmdNN);
    magnifier.SetOrigin(40, 30, true);  // frame pixel (80, 60) at the player's half scale
    magnifier.CalculateClientRegion(&Player());
    magnifier.DrawFrame(&Player());
    const RECT r = magnifier.Region();
    // A 200-pixel region centred on frame pixel (80, 60) would start at (-20, -40), so it slides
    // to the frame's top left corner.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 200);
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(magnifier, image);
    int wrong = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            // The region starts at (0, 0), so halving the screen position gives the native pixel
            // without an offset.
            const uint8_t* p = native.pixel_addr() + (y / 2) * native.rowbytes() + (x / 2) * 4;
            if (image.at(x, y) != RGB(p[2], p[1], p[0])) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(MagnifierWindowTest, EdgeWeightZeroAndAnEmptyRegionRaiseNothing) {
    Command(apptest::SharpenCommand(CVUpsampler::kGaussianBlurAndSharpen));
    magnifier.SetOrigin(100, 100, true);
    magnifier.CalculateClientRegion(&Player());
    // Edge weight 0 through the dialog's accept step.
    std::vector<UserDialogParameter> fields;
    // The call returns with the dialog still open, which lets the test fill a field and press OK
    // by message.
    ASSERT_TRUE(magnifier.SetSharpeningSettings());
    HWND dialog = magnifier.SettingsDialog().GetHwnd();
    ASSERT_NE(dialog, nullptr);
    // Field 0 is the edge weight for this sharpening kind. The text has to be in place before
    // IDOK, whose handling reads it.
    SetWindowTextW(magnifier.SettingsDialog().GetField(0), L"0");
    // Created before OK is sent, so that a complaint about the value would be recorded.
    kyvtest::MessageBoxRecorder boxes;
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    RethrowWindowError();
    EXPECT_EQ(magnifier.EdgeWeight(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    // A client area narrower than half the magnification: the region is empty.
    Command(MagnifierWindow::kCmd800);
    // At 800 %, 3 client pixels cover 0.375 of a frame pixel, which leaves no whole pixel to show.
    magnifier.resize(3, 3);
    kyvtest::PumpMessages();
    EXPECT_NO_THROW(magnifier.DrawFrame(&Player()));
    EXPECT_NO_THROW(RethrowWindowError());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MagnifierWindowTest, ItsReadsOfThePlayersFrameWhilePlayingNeverMoveTheFrameOnScreen) {
    // Playing, with the next frames in the cache: the reads of a Shift+click, of showing the
    // window and of a changed setting, outside the player's own draws.
    auto& player = Player();
    player.Play();
    // Frames advanced during SetUp may already be in the list, so the wait is for one more than
    // now.
    const size_t before = harness.advanced.size();
    ASSERT_TRUE(harness.RunUntil([&] { return harness.advanced.size() >= before + 1; }));
    // Without a cached next frame, a read that wrongly moved the player on would have nothing to
    // move to, and the test would prove nothing.
    ASSERT_GT(player.NumberOfVideoFramesCached(), 0);
    const int shown = harness.drawn.back().frame_number;
    dibsection onScreen;
    // Copies the picture before the magnifier reads anything. The test pumps no messages from here
    // to the comparison, so a difference points to those reads.
    ASSERT_TRUE(player.GetLastDrawnFrame(onScreen));
    magnifier.SetOrigin(kWidth / 2, kHeight / 2, true);
    magnifier.CalculateClientRegion(&player);
    magnifier.DrawFrame(&player);
    Command(MagnifierWindow::kCmd200);
    // The frame on screen is still the one drawn last: a pause keeps it, a step goes on from it.
    dibsection still;
    ASSERT_TRUE(player.GetLastDrawnFrame(still));
    ASSERT_EQ(still.width(), onScreen.width());
    // GDI may batch drawing calls. The flush completes them before the bitmap memory is read
    // directly.
    GdiFlush();
    EXPECT_EQ(std::memcmp(still.pixel_addr(), onScreen.pixel_addr(),
                          static_cast<size_t>(still.rowbytes()) * static_cast<size_t>(still.height())),
              0);
    player.Pause();
    // The physical position is one past the frame on screen, as the next frame to read. Had a
    // magnifier read consumed a cached frame, these two numbers would no longer fit the frame
    // drawn last.
    EXPECT_EQ(player.CurrentPhysicalVideoFrame(), shown + 1);
    EXPECT_EQ(player.current_frame.frame_number, shown);
}

TEST_F(MagnifierWindowTest, DraggingTheClientAreaMovesTheWindow) {
    RECT before;
    GetWindowRect(magnifier, &before);
    // The real cursor and the message coordinates are both set, and both later move by 37 across
    // and 21 down: 100 to 137 and 80 to 117, then 100 to 121 and 60 to 81. The window has to move
    // by the same amount.
    SetCursorPos(before.left + 100, before.top + 100);
    SendMessageW(magnifier, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 60));
    EXPECT_TRUE(magnifier.IsMoving());
    // Capture keeps mouse messages coming to the window when the cursor leaves it during a drag.
    // It has to be released with the button, or other windows would get no mouse input.
    EXPECT_EQ(GetCapture(), magnifier.GetHwnd());
    SetCursorPos(before.left + 137, before.top + 121);
    SendMessageW(magnifier, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(117, 81));
    RECT after;
    GetWindowRect(magnifier, &after);
    EXPECT_EQ(after.left, before.left + 37);
    EXPECT_EQ(after.top, before.top + 21);
    // An unchanged width shows that the drag moved the window and did not resize it.
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    SendMessageW(magnifier, WM_LBUTTONUP, 0, MAKELPARAM(117, 81));
    EXPECT_FALSE(magnifier.IsMoving());
    EXPECT_NE(GetCapture(), magnifier.GetHwnd());
    // Moves without a press do nothing.
    SetCursorPos(before.left + 10, before.top + 10);
    SendMessageW(magnifier, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    RECT still;
    GetWindowRect(magnifier, &still);
    EXPECT_EQ(still.left, after.left);
}

TEST_F(MagnifierWindowTest, TheCloseButtonHidesTheWindowAndKeepsItsSettings) {
    kyvtest::NotificationRecorder recorder;
    magnifier.Subscribe(&recorder);
    Command(MagnifierWindow::kCmd400);
    // By default a close request ends in destroying the window. Here it must only hide it, so the
    // handle stays valid and the scale survives until the window is shown again.
    SendMessageW(magnifier, WM_SYSCOMMAND, SC_CLOSE, 0);
    kyvtest::PumpMessages();
    EXPECT_TRUE(IsWindow(magnifier));
    EXPECT_FALSE(IsWindowVisible(magnifier));
    ASSERT_FALSE(recorder.codes.empty());
    EXPECT_EQ(recorder.codes.back(), MagnifierWindow::kNotifyClosed);
    ShowWindow(magnifier, SW_SHOWNOACTIVATE);  // the shell's toggle
    EXPECT_TRUE(IsWindowVisible(magnifier));
    EXPECT_EQ(magnifier.GetScale(), 4.0);
    EXPECT_EQ(Title(), L"Magnifier 400% (cubic)");
    // The item sits in the system menu, so its command arrives as WM_SYSCOMMAND and not as
    // WM_COMMAND. Subscribers are told of the choice by a notification.
    SendMessageW(magnifier, WM_SYSCOMMAND, MagnifierWindow::kCmdKeepOnTop, 0);
    EXPECT_EQ(recorder.codes.back(), MagnifierWindow::kNotifyKeepOnTop);
    // The system menu carries the item.
    HMENU system = GetSystemMenu(magnifier, FALSE);
    wchar_t text[64] = L"";
    GetMenuStringW(system, MagnifierWindow::kCmdKeepOnTop, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"&Keep on Top of Main");
    // The recorder is a local and dies before the fixture's window, which must not keep a pointer
    // to it.
    magnifier.Unsubscribe(&recorder);
}

}  // namespace

namespace {

// A strategy that fails, as the arithmetic may.
class FailingMagnifier : public IMagnifier {
public:
    void Perform(cv::Mat&, cv::Mat&, double, CVUpsampler::UP_SAMPLING_METHOD, bool,
                 CVUpsampler::SHARPENING_METHOD, double, double, unsigned, int) override {
        ++calls;
        // Throws a wide string and not a std::exception, so a handler for std::exception alone
        // would let it through.
        throw std::wstring(L"arithmetic failed");
    }
    int calls = 0;
};

TEST_F(MagnifierWindowTest, AnErrorOfACommandIsShownInAnErrorBoxAndTheSettingsStayAsBefore) {
    FailingMagnifier failing;
    magnifier.SetMagnifier(&failing);
    magnifier.SetOrigin(100, 100, true);
    // Hands in the player first, so that the command below has a frame to redraw and reaches the
    // failing strategy.
    magnifier.CalculateClientRegion(&Player());
    kyvtest::MessageBoxRecorder boxes;
    // Sent without the Command helper, so that the check for an escaped error can stand as an
    // expectation of its own.
    SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmd300, 0);
    EXPECT_NO_THROW(RethrowWindowError());  // nothing escaped the message handling
    // The number of attempts is left open, but together they may produce just one box.
    EXPECT_GE(failing.calls, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_EQ(boxes.Boxes()[0].text, L"arithmetic failed");
    EXPECT_EQ(boxes.Boxes()[0].owner, magnifier.GetHwnd());
    // The new scale was set before the drawing failed, so it has to be rolled back, and the title
    // with it.
    EXPECT_EQ(magnifier.GetScale(), 1.0);
    EXPECT_EQ(Title(), L"Magnifier 100%");
    // A resize that fails to draw is reported the same way.
    magnifier.resize(300, 300);
    kyvtest::PumpMessages();
    EXPECT_NO_THROW(RethrowWindowError());
    // The recorder still holds the first box, so a total of two means the resize added exactly
    // one.
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    // The failing strategy is a local and is destroyed before the window, so the fixture's
    // strategy is put back first.
    magnifier.SetMagnifier(&strategy);
}

}  // namespace
