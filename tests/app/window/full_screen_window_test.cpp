// The full-screen commands on the real main window: the automatic rectangle from the monitors at
// creation and on command, the manual rectangle dialog, F5 and Escape through the window's own key
// handling, the player sized to its video, and the bottom-cropping dialog.
#include <gtest/gtest.h>

#include "app/program/ResourceModule.h"
#include "app/window/FileReopener.h"
#include "app/window/FrameSaving.h"
#include "app/resources/resource.h"
#include "support/capture_with_children.h"
#include "support/full_screen_fixture.h"
#include "tests/ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

const RECT kSideBySide{0, 0, 3840, 1080};

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

TEST_F(FullScreenTest, CreationDerivesTheRectangleOnlyWhenNoneIsConfigured) {
    RecreateWindowWith(&TwoSideBySide);
    Prefs().fullScreenRect = RECT{0, 0, 0, 0};
    Create();
    EXPECT_EQ(RectText(Prefs().fullScreenRect), RectText(kSideBySide));
    EXPECT_EQ(RectText(Stored().fullScreenRect), RectText(kSideBySide));

    // A configured rectangle stays as it is, even when it is not the automatic one.
    Prefs().fullScreenRect = RECT{10, 20, 500, 400};
    SavePreferences(Prefs());
    RecreateWindowWith(&TwoSideBySide);
    Create();
    EXPECT_EQ(RectText(Prefs().fullScreenRect), L"10,20,500,400");
    EXPECT_FALSE(Checked(ID_FULLSCREEN_AUTO));
}

TEST_F(FullScreenTest, AutomaticCommandFollowsTheDisplayLayoutAndChecksItsItem) {
    RecreateWindowWith(&TwoSideBySide);
    Prefs().fullScreenRect = RECT{10, 20, 500, 400};
    Create();
    Command(ID_FULLSCREEN_AUTO);
    EXPECT_EQ(RectText(Prefs().fullScreenRect), RectText(kSideBySide));
    EXPECT_EQ(RectText(Stored().fullScreenRect), RectText(kSideBySide));
    EXPECT_TRUE(Checked(ID_FULLSCREEN_AUTO));
    EXPECT_FALSE(Greyed(ID_FULLSCREEN_AUTO));
    EXPECT_FALSE(Greyed(ID_FULLSCREEN_MANUAL));

    // Stacked monitors form no grid: the desktop window's rectangle, once the display changed.
    MonitorLayout::SetEnumerators(&TwoStacked);
    SendMessageW(*window, WM_DISPLAYCHANGE, 24, MAKELPARAM(1920, 2160));
    ASSERT_EQ(window->monitor_layout().monitors().size(), 2u);
    Command(ID_FULLSCREEN_AUTO);
    EXPECT_EQ(RectText(Prefs().fullScreenRect), RectText(DesktopRect()));
    EXPECT_TRUE(Checked(ID_FULLSCREEN_AUTO));
    ExpectNoNewBox();
}

TEST_F(FullScreenTest, ManualRectangleDialogStoresAnOrderedRectangle) {
    RecreateWindowWith(&TwoSideBySide);
    Prefs().fullScreenRect = RECT{0, 0, 0, 0};
    Create();
    EXPECT_EQ(RectText(Prefs().fullScreenRect), RectText(kSideBySide));
    Command(ID_FULLSCREEN_AUTO);
    ASSERT_TRUE(Checked(ID_FULLSCREEN_AUTO));
    Command(ID_FULLSCREEN_MANUAL);
    KYV::UserParametersDialog& dialog = window->size_commands().fullscreen_dialog();
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    EXPECT_EQ(Text(dialog.GetHwnd()), L"Set Full Screen Rectangle");
    EXPECT_EQ(GetWindow(dialog.GetHwnd(), GW_OWNER), window->GetHwnd());
    const wchar_t* labels[] = {L"Left:", L"Top:", L"Right:", L"Bottom:"};
    const wchar_t* values[] = {L"0", L"0", L"3840", L"1080"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(dialog.GetLabel(i)), labels[i]);
        EXPECT_EQ(Text(dialog.GetField(i)), values[i]);
    }
    EXPECT_FALSE(IsWindowVisible(dialog.GetField(4)));

    SetField(dialog, 0, L"100");
    SetField(dialog, 1, L"200");
    SetField(dialog, 2, L"0");
    SetField(dialog, 3, L"0");
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    ExpectNoNewBox();
    EXPECT_EQ(RectText(Prefs().fullScreenRect), L"0,0,100,200");
    EXPECT_EQ(RectText(Stored().fullScreenRect), L"0,0,100,200");
    EXPECT_FALSE(Checked(ID_FULLSCREEN_AUTO));
}

TEST_F(FullScreenTest, ManualRectangleFailuresLeaveTheRectangleAlone) {
    Prefs().fullScreenRect = RECT{10, 20, 500, 400};
    SavePreferences(Prefs());
    Create();
    Command(ID_FULLSCREEN_MANUAL);
    KYV::UserParametersDialog& dialog = window->size_commands().fullscreen_dialog();

    // A field that is no number: the validator's box, owned by the dialog, which stays open.
    SetField(dialog, 2, L"wide");
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"Please enter a number.", dialog.GetHwnd());
    ASSERT_NE(dialog.GetHwnd(), nullptr);

    // A rectangle without width: the accept step's box, owned by the main window.
    SetField(dialog, 0, L"50");
    SetField(dialog, 1, L"10");
    SetField(dialog, 2, L"50");
    SetField(dialog, 3, L"500");
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"Invalid rectangle coordinates.");
    EXPECT_EQ(RectText(Prefs().fullScreenRect), L"10,20,500,400");
    EXPECT_EQ(RectText(Stored().fullScreenRect), L"10,20,500,400");

    // Cancel changes nothing.
    Command(ID_FULLSCREEN_MANUAL);
    SetField(dialog, 0, L"0");
    Press(dialog, IDCANCEL);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    EXPECT_EQ(RectText(Prefs().fullScreenRect), L"10,20,500,400");
}

// F5 through the accelerator table as the main loop translates it, Escape released in the player.
TEST_F(FullScreenTest, F5EntersFullScreenAndEscapeRestoresTheWindow) {
    OpenSampleWithSubtitleSizes();
    HACCEL keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
    ASSERT_NE(keys, nullptr);
    const RECT before = WindowRect(*window);
    const LONG_PTR styleBefore = GetWindowLongPtrW(*window, GWL_STYLE);
    ASSERT_FALSE(window->is_full_screen());
    ASSERT_FALSE(Greyed(ID_VIEW_FULLSCREEN));

    auto pressF5 = [&] {
        MSG message{Player(), WM_KEYDOWN, VK_F5, 0, 0, {}};
        window->process_message(message, keys);
        kyvtest::PumpMessages();
    };
    pressF5();
    ASSERT_TRUE(window->is_full_screen());
    EXPECT_EQ(GetMenu(*window), nullptr);
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(Prefs().fullScreenRect));
    EXPECT_EQ(window->width(), KYV::width(Prefs().fullScreenRect));
    EXPECT_EQ(window->height(), KYV::height(Prefs().fullScreenRect));
    EXPECT_EQ(GetWindowLongPtrW(*window, GWL_STYLE) & 0x00CF0000, 0);
    EXPECT_TRUE(Checked(ID_VIEW_FULLSCREEN));
    EXPECT_EQ(window->player()->GetSubtitles().font_size, 40);
    // The scroll bars' auto-hide timer runs (stopping it tells; it is started again).
    EXPECT_TRUE(KillTimer(*window, SizeCommands::kScrollbarAutoHideTimerID));
    SetTimer(*window, SizeCommands::kScrollbarAutoHideTimerID, 1000, nullptr);
    EXPECT_EQ(RectText(RECT{window->window_position().x, window->window_position().y,
                            window->window_position().x + window->window_position().width,
                            window->window_position().y + window->window_position().height}),
              RectText(before));
    // The picture plays on inside the full-screen client area, the background around it.
    PlaySomeFrames();
    window->player()->Pause();
    kyvtest::PumpMessages();
    InvalidateRect(*window, nullptr, TRUE);
    InvalidateRect(Player(), nullptr, FALSE);
    kyvtest::PumpMessages();
    kyvtest::CapturedImage image;
    CaptureWithChildren(*window, image);
    ASSERT_TRUE(kyvtest::SavePng(image, kyvtest::ScreenshotFolder() + L"\\full_screen.png"));
    ASSERT_EQ(image.width(), KYV::width(Prefs().fullScreenRect));
    const RECT player = ChildRect(Player());
    EXPECT_FALSE(image.uniform(player, image.at(player.left, player.top)));
    EXPECT_EQ(image.count_not(player, Prefs().backgroundColor) * 2 > KYV::width(player) * KYV::height(player),
              true);
    if (player.bottom < image.height()) {
        EXPECT_TRUE(
            image.uniform(RECT{0, player.bottom, image.width(), image.height()}, Prefs().backgroundColor));
    }

    // Asking again for full screen changes nothing.
    window->size_commands().command_set_size_fullscreen(true);
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(Prefs().fullScreenRect));

    PostMessageW(Player(), WM_KEYUP, VK_ESCAPE, 0);
    kyvtest::PumpMessages();
    EXPECT_FALSE(window->is_full_screen());
    EXPECT_EQ(GetMenu(*window), window->menu());
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(before));
    EXPECT_EQ(GetWindowLongPtrW(*window, GWL_STYLE), styleBefore);
    EXPECT_FALSE(Checked(ID_VIEW_FULLSCREEN));
    EXPECT_EQ(window->player()->GetSubtitles().font_size, 18);
    EXPECT_FALSE(KillTimer(*window, SizeCommands::kScrollbarAutoHideTimerID));

    // Escape outside full screen does nothing; F5 toggles both ways.
    PostMessageW(Player(), WM_KEYUP, VK_ESCAPE, 0);
    kyvtest::PumpMessages();
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(before));
    pressF5();
    EXPECT_TRUE(window->is_full_screen());
    pressF5();
    EXPECT_FALSE(window->is_full_screen());
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(before));
    DestroyAcceleratorTable(keys);
    ExpectNoNewBox();
}

// Every opening while full screen (a reopen for a setting, the next playlist entry, another
// file) gives the subtitles the full-screen size, and the options' "Apply" too; windowed, the
// windowed size.
TEST_F(FullScreenTest, SubtitlesTakeTheSizeOfTheModeAtEveryOpening) {
    OpenSampleWithSubtitleSizes();
    auto size = [&] { return window->player()->GetSubtitles().font_size; };
    EXPECT_EQ(size(), 18);
    window->size_commands().command_set_size_fullscreen(true);
    ASSERT_TRUE(window->is_full_screen());
    EXPECT_EQ(size(), 40);

    {
        FileReopener reopener(*window, window->start_time(), window->end_time(), true);
        reopener.Reopen();
    }
    EXPECT_EQ(size(), 40) << "after a reopen";
    // As the loop opens a playlist's next entry.
    window->open_media_file(Sample(), KYV::Time(), KYV::Time(), false, false, false);
    EXPECT_EQ(size(), 40) << "after a playlist entry";
    window->open_file(Sample(), true, true, true);
    EXPECT_EQ(size(), 40) << "after opening a file";
    window->apply_preferences(false, false);
    EXPECT_EQ(size(), 40) << "after the options' Apply";

    window->size_commands().command_set_size_fullscreen(false);
    EXPECT_EQ(size(), 18);
    window->open_media_file(Sample(), KYV::Time(), KYV::Time(), false, false, false);
    EXPECT_EQ(size(), 18);
    ExpectNoNewBox();
}

TEST_F(FullScreenTest, FullScreenNeedsAFileButEscapeLeavesItAfterTheFileClosed) {
    Create();
    Prefs().fullScreenRect = RECT{0, 0, 800, 600};
    Command(ID_VIEW_FULLSCREEN);
    EXPECT_FALSE(window->is_full_screen());

    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    const RECT opened = WindowRect(*window);
    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(window->is_full_screen());
    EXPECT_EQ(RectText(WindowRect(*window)), L"0,0,800,600");
    Command(ID_FILE_CLOSE);
    ASSERT_FALSE(window->file_is_open());
    SendMessageW(*window, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_FALSE(window->is_full_screen());
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(opened));
    EXPECT_EQ(GetMenu(*window), window->menu());
}

// Escape that cancels the save dialog in full screen ends the dialog only: its release, which comes
// after the dialog has gone, does not also leave full screen. A new press of Escape does.
BOOL WINAPI SaveDialogCancelledByEscape(LPOPENFILENAMEW) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_ESCAPE] = 0x80;  // the dialog's loop took the press, and ends the dialog on it
    SetKeyboardState(state);
    return FALSE;
}

TEST_F(FullScreenTest, EscapeThatCancelsADialogLeavesFullScreenAlone) {
    Create();
    Prefs().fullScreenRect = RECT{0, 0, 800, 600};
    Prefs().pauseOnOpen = true;
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(window->is_full_screen());
    const KYV::FileDialogFunction previous = SetSaveFileDialog(&SaveDialogCancelledByEscape);
    Command(ID_FILE_SAVE_FRAME);
    SetSaveFileDialog(previous == &::GetSaveFileNameW ? nullptr : previous);
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_ESCAPE] = 0;
    SetKeyboardState(state);
    PostMessageW(Player(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    kyvtest::PumpMessages();
    EXPECT_TRUE(window->is_full_screen());
    PostMessageW(Player(), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(Player(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    kyvtest::PumpMessages();
    EXPECT_FALSE(window->is_full_screen());
}

// Ctrl+1 .. Ctrl+7 open the recent files in full screen as windowed, where no menu bar shows
// them: an entry the list holds opens, one beyond it is refused by the command guard.
TEST_F(FullScreenTest, RecentFileKeysWorkInFullScreen) {
    const std::wstring other = Folder().path(L"recent_other.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
    Create();
    Prefs().fullScreenRect = RECT{0, 0, 800, 600};
    HACCEL keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
    ASSERT_NE(keys, nullptr);
    window->open_file(Sample(), true, true, true);
    window->open_file(other, true, true, true);
    kyvtest::PumpMessages();
    ASSERT_EQ(window->mru_list().Count(), 2);
    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(window->is_full_screen());
    auto ctrl = [&](UINT digit) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = 0x80;
        SetKeyboardState(state);
        MSG message{Player(), WM_KEYDOWN, digit, 1, 0, {}};
        window->process_message(message, keys);
        state[VK_CONTROL] = 0;
        SetKeyboardState(state);
        kyvtest::PumpMessages();
    };
    EXPECT_TRUE(window->command_enabled(ID_FILE_MRU_2));
    EXPECT_FALSE(window->command_enabled(ID_FILE_MRU_3));
    ctrl('2');  // the second entry: the sample, opened first
    EXPECT_EQ(window->file_path(), Sample());
    EXPECT_TRUE(window->is_full_screen());
    ctrl('3');  // beyond the list
    EXPECT_EQ(window->file_path(), Sample());
    ctrl('2');
    EXPECT_EQ(window->file_path(), other);
    DestroyAcceleratorTable(keys);
}

TEST_F(FullScreenTest, ActualSizeCommandSizesThePlayerToItsVideo) {
    Create();
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    // Stretched over a larger client area first.
    Command(ID_RESIZE_FIT_CHILD);
    window->resize(kSampleWidth + 200, kSampleHeight + 100);
    kyvtest::PumpMessages();
    ASSERT_EQ(window->player()->width(), kSampleWidth + 200);
    // The command has no menu item: only its effect can be seen.
    EXPECT_FALSE(Exists(ID_VIEW_ACTUAL_SIZE));

    Command(ID_VIEW_ACTUAL_SIZE);
    EXPECT_EQ(window->player()->width(), kSampleWidth);
    EXPECT_EQ(window->player()->height(), kSampleHeight);
    EXPECT_EQ(window->width(), kSampleWidth);
    EXPECT_EQ(window->height(), kSampleHeight);
    EXPECT_EQ(window->resize_policy(), kFitChildToClient);

    // From full screen: the window is windowed again, then sized around the player.
    Prefs().fullScreenRect = RECT{0, 0, 900, 700};
    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(window->is_full_screen());
    Command(ID_VIEW_ACTUAL_SIZE);
    EXPECT_FALSE(window->is_full_screen());
    EXPECT_NE(GetMenu(*window), nullptr);
    EXPECT_EQ(window->player()->width(), kSampleWidth);
    EXPECT_EQ(window->width(), kSampleWidth);

    // Keeping the window's size with the keep-size policy centres the player instead.
    Command(ID_RESIZE_KEEP_CHILD);
    Prefs().Set(Prefs().keepWindowSize, true);
    window->resize(kSampleWidth + 100, kSampleHeight + 60);
    kyvtest::PumpMessages();
    const RECT outer = WindowRect(*window);
    Command(ID_VIEW_ACTUAL_SIZE);
    EXPECT_EQ(RectText(WindowRect(*window)), RectText(outer));
    const RECT player = ChildRect(Player());
    EXPECT_EQ(player.left, 50);
    EXPECT_EQ(player.top, 30);
    EXPECT_EQ(window->resize_policy(), kKeepChildSize);
}

TEST_F(FullScreenTest, CroppingDialogCropsTheOpenFile) {
    Create();
    Command(ID_VIEW_CROP_BOTTOM);  // no file: nothing
    EXPECT_EQ(window->size_commands().crop_dialog().GetHwnd(), nullptr);
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    Command(ID_VIEW_CROP_BOTTOM);
    KYV::UserParametersDialog& dialog = window->size_commands().crop_dialog();
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    EXPECT_EQ(Text(dialog.GetHwnd()), L"Crop Bottom Edge");
    EXPECT_EQ(Text(dialog.GetLabel(0)), L"Pixels to crop:");
    EXPECT_EQ(Text(dialog.GetField(0)), L"8");

    Enter(dialog, L"65");
    ExpectOneErrorBox(L"Invalid cropping value.", dialog.GetHwnd());
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    EXPECT_EQ(window->player()->VideoFrameHeight(), kSampleHeight);

    Enter(dialog, L"16");
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    ExpectNoNewBox();
    EXPECT_EQ(window->player()->VideoFrameHeight(), kSampleHeight - 16);
    EXPECT_EQ(window->player()->height(), kSampleHeight - 16);
    EXPECT_EQ(window->height(), kSampleHeight - 16);
}

TEST_F(FullScreenTest, CroppingDialogRefusesOnceItsFileIsGone) {
    Create();
    const std::wstring other = Folder().path(L"crop_other.mkv");
    ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    KYV::UserParametersDialog& dialog = window->size_commands().crop_dialog();

    // Closed while the dialog stayed open.
    Command(ID_VIEW_CROP_BOTTOM);
    Command(ID_FILE_CLOSE);
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"The file this dialog was opened for is no longer open.");
    EXPECT_EQ(dialog.GetHwnd(), nullptr);

    // Another file opened meanwhile keeps its picture.
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    Command(ID_VIEW_CROP_BOTTOM);
    window->open_file(other, true, true, true);
    kyvtest::PumpMessages();
    Press(dialog, IDOK);
    ExpectOneErrorBox(L"The file this dialog was opened for is no longer open.");
    EXPECT_EQ(window->player()->VideoFrameHeight(), kSampleHeight);
}

}  // namespace
}  // namespace apptest
