// The magnifier's sharpening settings dialog (a real modeless dialog on the shell's template 129),
// its field checks, saving the magnified image through the real save dialog, and the context menu
// chosen by keys.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/dialogs/ParametersDialogItems.h"
#include "app/magnifier/CVUpsampler.h"
#include "app/magnifier/MagnifierWindow.h"
#include "devkit/media/SampleVideo.h"
#include "support/playback_harness.h"
#include "support/player_test_host.h"
#include "support/magnifier_setup.h"
#include "support/window_search.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_window_error.h"
#include "ui/support/kyv_message_box_recorder.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV::shell;

using namespace KYV;

namespace {

// One row of the table: the field check, the text typed, whether it is accepted, and the message
// it must leave. Accepted rows expect an empty message, so a check may not write a message and
// still accept.
struct FieldCase {
    bool (*validator)(int, const string&, string&, void*);
    const wchar_t* text;
    bool accepted;
    const wchar_t* message;
};

// The checks are static members held in a plain function pointer, so they run here with field
// number 0, a null context and no window at all.
TEST(MagnifierSettings, FieldsAreAcceptedOnlyWhenTheWholeTextIsANumberInRange) {
    const wchar_t* kB = L"Brightness must be greater than 0";
    const wchar_t* kC = L"Contrast must be greater than 0";
    const wchar_t* kT = L"Thickness must be 1 or 3";
    const wchar_t* kE = L"Edge Weight must be in range of 0 and 16";
    // The rows cover both sides of each limit and texts that a lenient parser would let through.
    // "1x", "3x" and "3.5" start with a valid number but do not end there, while blanks around 2.5
    // are allowed. 4294967299 is 2^32 + 3: cut to 32 bits it would become 3 and pass as an edge
    // weight, so the range has to be checked before the value is narrowed.
    const FieldCase cases[] = {
        {&MagnifierWindow::SharpenBrightnessValidator, L"0", false, kB},
        {&MagnifierWindow::SharpenBrightnessValidator, L"-1.5", false, kB},
        {&MagnifierWindow::SharpenBrightnessValidator, L"0.95", true, L""},
        {&MagnifierWindow::SharpenBrightnessValidator, L"  2.5 ", true, L""},
        {&MagnifierWindow::SharpenBrightnessValidator, L"1x", false, kB},
        {&MagnifierWindow::SharpenBrightnessValidator, L"", false, kB},
        {&MagnifierWindow::SharpenContrastValidator, L"0", false, kC},
        {&MagnifierWindow::SharpenContrastValidator, L"1.05", true, L""},
        {&MagnifierWindow::SharpenContrastValidator, L"abc", false, kC},
        {&MagnifierWindow::SharpenThicknessValidator, L"2", false, kT},
        {&MagnifierWindow::SharpenThicknessValidator, L"1", true, L""},
        {&MagnifierWindow::SharpenThicknessValidator, L"3", true, L""},
        {&MagnifierWindow::SharpenThicknessValidator, L"3x", false, kT},
        {&MagnifierWindow::SharpenThicknessValidator, L"3.5", false, kT},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"17", false, kE},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"-1", false, kE},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"0", true, L""},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"16", true, L""},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"3x", false, kE},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"4294967299", false, kE},
        {&MagnifierWindow::SharpenEdgeWeightValidator, L"2.5", false, kE},
    };
    for (const FieldCase& c : cases) {
        // A new string for every row, so that a message from an earlier refusal cannot be mistaken
        // for one from this call.
        string message;
        EXPECT_EQ(c.validator(0, c.text, message, nullptr), c.accepted) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

// Gives each test a visible magnifier window without a player or a clip. The settings dialog and
// the context menu are then reached through the window's own messages, as a user would reach them.
class MagnifierDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        magnifier.SetMagnifier(&strategy);
        magnifier.Create(nullptr);
        // Shown without taking the activation, then pumped so that the messages of creating and
        // showing it are handled before the test sends its own.
        ShowWindow(magnifier, SW_SHOWNOACTIVATE);
        kyvtest::PumpMessages();
    }
    void TearDown() override { DiscardWindowError(); }

    // Reads at most 127 characters and the terminator. A control without text gives an empty
    // string, since the buffer starts out empty.
    std::wstring Text(HWND control) {
        wchar_t text[128] = L"";
        GetWindowTextW(control, text, 128);
        return text;
    }
    // Types text into field index and presses OK.
    void Enter(int index, const wchar_t* text) {
        SetWindowTextW(magnifier.SettingsDialog().GetField(index), text);
        // The message is sent, not posted, so the checks, any message box and the storing of
        // values are over when the call returns. The next line raises an error met in a window
        // procedure here, in the test's own call stack.
        SendMessageW(magnifier.SettingsDialog().GetHwnd(), WM_COMMAND, IDOK, 0);
        RethrowWindowError();
    }

    // Declared before the window because SetMagnifier gets its address: members are destroyed in
    // reverse order, so the strategy outlives the window that points to it.
    BasicMagnifier strategy;
    MagnifierWindow magnifier;
};

// The expected rows are built from the table of sharpening kinds, so a kind added there is tested
// here without a new case. The values are the settings of a magnifier that nobody has changed yet.
TEST_F(MagnifierDialogTest, TheDialogShowsTheFieldsOfTheKind) {
    struct Case {
        unsigned int command;
        std::vector<std::wstring> labels;
        std::vector<std::wstring> values;
    };
    // Every kind that takes settings: the Laplacian's three, then the edge weight.
    std::vector<Case> cases;
    for (const CVUpsampler::SharpeningKind& row : CVUpsampler::SharpeningKinds()) {
        Case c{row.command, {}, {}};
        if (row.takesLaplacianSettings) {
            c.labels = {L"&Brightness:", L"&Contrast:", L"&Thickness:"};
            c.values = {L"0.95", L"1.05", L"1"};
        }
        // The edge weight follows whatever is already listed: it is field 3 for a kind that also
        // takes the Laplacian settings, and field 0 for a kind that takes nothing else.
        if (row.takesEdgeWeight) {
            c.labels.push_back(L"Edge &Weight:");
            c.values.push_back(L"3");
        }
        // A kind without settings has no fields to compare and is left out.
        if (!c.labels.empty()) cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        // The kind is chosen first because the fields of the dialog depend on it.
        SendMessageW(magnifier, WM_COMMAND, c.command, 0);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmdFilterSettings, 0);
        RethrowWindowError();
        UserParametersDialog& dialog = magnifier.SettingsDialog();
        ASSERT_NE(dialog.GetHwnd(), nullptr);
        EXPECT_EQ(Text(dialog.GetHwnd()), L"Sharpen Settings");
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(Text(dialog.GetLabel(int(i))), c.labels[i]);
            // The toolkit writes the value's own text form ("0.950000"): compare the numbers.
            EXPECT_DOUBLE_EQ(wcstod(Text(dialog.GetField(int(i))).c_str(), nullptr),
                             wcstod(c.values[i].c_str(), nullptr));
            EXPECT_TRUE(IsWindowVisible(dialog.GetField(int(i))));
        }
        // The template's next row is not used.
        const unsigned int next = ParametersDialogItems()[c.labels.size()].fieldId;
        // The index equals the number of fields in use: with four fields in use it is row 4, the
        // fifth row of the template. The template must therefore have at least one row more than
        // the longest kind needs.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.GetHwnd(), int(next))));
        // Cancelled before the next kind, so that the next settings command opens the dialog with
        // the fields of that kind.
        SendMessageW(dialog.GetHwnd(), WM_COMMAND, IDCANCEL, 0);
        kyvtest::PumpMessages();
    }
}

// Uses the kind with all four fields: 0 is brightness, 1 contrast, 2 thickness and 3 edge weight.
// Each refusal must show one message, leave the same dialog window open and store nothing.
TEST_F(MagnifierDialogTest, RefusedValuesKeepTheDialogOpenAndTheSettingsAsBefore) {
    kyvtest::MessageBoxRecorder boxes;
    SendMessageW(magnifier, WM_COMMAND,
                 apptest::SharpenCommand(CVUpsampler::kLaplacianWithGaussianBlurAndSharpen), 0);
    SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmdFilterSettings, 0);
    // Kept from before the first refusal, so the later IsWindow check is about this very window
    // and not about one opened anew.
    HWND dialog = magnifier.SettingsDialog().GetHwnd();
    ASSERT_NE(dialog, nullptr);
    struct Refusal {
        int field;
        const wchar_t* text;
        const wchar_t* message;
    };
    const Refusal refusals[] = {{2, L"2", L"Thickness must be 1 or 3"},
                                {3, L"17", L"Edge Weight must be in range of 0 and 16"},
                                {0, L"0", L"Brightness must be greater than 0"},
                                {2, L"3x", L"Thickness must be 1 or 3"}};
    const wchar_t* good[] = {L"0.95", L"1.05", L"1", L"3"};
    for (const Refusal& r : refusals) {
        // All four fields are reset each time, because a refused text stays in its field. Without
        // this, the thickness "2" of the first row would still be there in the second, and its
        // message could appear instead of the edge weight's.
        for (int i = 0; i < 4; ++i) SetWindowTextW(magnifier.SettingsDialog().GetField(i), good[i]);
        // The recorder keeps the boxes of all rows, so the check is for one more than before.
        const size_t before = boxes.Boxes().size();
        Enter(r.field, r.text);
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << r.text;
        EXPECT_EQ(boxes.Boxes().back().text, r.message);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(magnifier.Thickness(), 1u);
        EXPECT_EQ(magnifier.EdgeWeight(), 3);
        EXPECT_DOUBLE_EQ(magnifier.Brightness(), 0.95);
    }
    // Thickness 3 and edge weight 0 pass and are stored as typed.
    SetWindowTextW(magnifier.SettingsDialog().GetField(0), L" 1.25 ");
    SetWindowTextW(magnifier.SettingsDialog().GetField(1), L"2");
    SetWindowTextW(magnifier.SettingsDialog().GetField(2), L"3");
    // Writes the last field and presses OK once for all four. The blanks around 1.25 must not keep
    // it from being stored as 1.25.
    Enter(3, L"0");
    EXPECT_DOUBLE_EQ(magnifier.Brightness(), 1.25);
    EXPECT_DOUBLE_EQ(magnifier.Contrast(), 2.0);
    EXPECT_EQ(magnifier.Thickness(), 3u);
    EXPECT_EQ(magnifier.EdgeWeight(), 0);
    EXPECT_TRUE(magnifier.SettingsDialog().Result());
}

// Drives the real save dialog from a thread of its own: finds the "#32770" window titled
// "Save Magnifier Image" on the test's thread, records the proposed name, types the path and presses
// Save; a confirmation box of the dialog's (a "#32770" with a Yes button) is answered Yes.
class SaveDialogDriver {
public:
    // The thread id is taken in the constructor, which runs on the test's thread. Inside Run it
    // would be the id of the driver's thread, which owns no dialog.
    explicit SaveDialogDriver(std::wstring path) : m_path(std::move(path)), m_owner(GetCurrentThreadId()) {
        m_thread = std::thread([this] { Run(); });
    }
    // The thread uses the members of this object, so it has to end before they are destroyed. A
    // std::thread that is still joinable when destroyed would also end the program.
    ~SaveDialogDriver() {
        m_stop = true;
        m_thread.join();
    }
    // Not atomic: it is written once, before pressed is set, so the test may read it after it has
    // seen pressed as true.
    std::wstring proposed;
    std::atomic<bool> pressed{false};

private:
    void Run() {
        const ULONGLONG start = GetTickCount64();
        // Looks at the dialogs again in every round, as the save dialog and its confirmation box
        // appear at different times. After 60000 ms each dialog found is cancelled, which lets the
        // test's blocked command return and the test fail instead of hang.
        while (!m_stop) {
            // A dialog that cannot be driven is cancelled rather than left open for good.
            const bool giveUp = GetTickCount64() - start > 60000;
            for (HWND dialog : apptest::ShownDialogs(m_owner)) {
                if (giveUp) {
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    continue;
                }
                // Tested before the title, since a confirmation box has no file name field and
                // would otherwise be skipped below.
                if (GetDlgItem(dialog, IDYES) != nullptr) {
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
                    continue;
                }
                wchar_t title[64] = L"";
                GetWindowTextW(dialog, title, 64);
                HWND edit = FindFileNameEdit(dialog);
                // Once Save has been pressed the dialog may stay visible for some rounds, and it
                // must not be filled in again. A dialog whose edit does not exist yet is tried
                // again in the next round.
                if (pressed || edit == nullptr || wcscmp(title, L"Save Magnifier Image") != 0) continue;
                wchar_t text[MAX_PATH] = L"";
                SendMessageW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
                proposed = text;
                SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_path.c_str()));
                // Posted, because pressing Save can open the confirmation box before the handler
                // returns. A sent message would block this thread, the only one that answers that
                // box.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                pressed = true;
            }
            Sleep(10);  // polling for the dialog, not timing anything
        }
    }
    // Gives null while neither control exists, which the caller takes as not ready yet.
    static HWND FindFileNameEdit(HWND dialog) {
        // The file name box: the combo box 0x47C (Explorer style) or the edit 0x480 (old style).
        HWND combo = GetDlgItem(dialog, 0x47C);
        if (combo != nullptr) {
            HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
            // Wine's combo box takes the text itself.
            return edit != nullptr ? edit : combo;
        }
        return GetDlgItem(dialog, 0x480);
    }

    std::wstring m_path;
    DWORD m_owner;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Writes a clip of six frames, 160 by 128, and returns a reference to one static string that the
// next call overwrites. The name clip.kyv matters, as the proposed file name is built from it.
const std::wstring& SaveClip(kyvtest::TempFolder& folder) {
    static std::wstring path;
    path = folder.path(L"clip.kyv");
    devkit::SampleVideoOptions o = devkit::DefaultSampleVideoOptions();
    o.container = devkit::SampleContainer::Hwo;
    o.path = path;
    o.stream.width = 160;
    o.stream.height = 128;
    o.stream.frameCount = 6;
    o.stream.keyFrameInterval = 3;
    devkit::WriteSampleVideo(o);
    return path;
}

class MagnifierSaveTest : public ::testing::Test {
protected:
    // The host is 320 by 256, twice the clip, and the clip is paused so that the frame number and
    // the picture stay put. The origin 80, 64 is half the clip's width and height. The region is
    // calculated before the frame is drawn from it.
    void SetUp() override {
        playertest::SharedHost().resize(320, 256);
        harness.Open(playertest::OpenParameters(SaveClip(folder)));
        // A fatal failure here leaves SetUp, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(apptest::PlayThenPause(harness, 4));
        apptest::ShowMagnifier(magnifier, strategy, 200, 150);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmd200, 0);
        magnifier.SetOrigin(80, 64, true);
        magnifier.CalculateClientRegion(&harness.Window());
        magnifier.DrawFrame(&harness.Window());
        kyvtest::PumpMessages();
    }
    void TearDown() override { DiscardWindowError(); }

    // Declared first and so destroyed last, after the harness that has the clip in this folder
    // open.
    kyvtest::TempFolder folder;
    playertest::PlaybackHarness harness;
    BasicMagnifier strategy;
    MagnifierWindow magnifier;
};

TEST_F(MagnifierSaveTest, SavingProposesTheClipsNameAndWritesA24BitBmpOfTheClientSize) {
    kyvtest::MessageBoxRecorder boxes;
    const int frame = harness.Window().CurrentPhysicalVideoFrame();
    wchar_t expectedName[64];
    // The frame number is padded to six digits: frame 4 would give clip.kyv_000004_magnified.
    swprintf(expectedName, 64, L"clip.kyv_%06d_magnified", frame);
    const std::wstring target = folder.path(L"saved");  // ".bmp" is added
    {
        // Started before the command, which does not return until the dialog has closed. The block
        // ends the driver's thread before the results are examined.
        SaveDialogDriver driver(target);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmdSaveMagnifierImage, 0);
        RethrowWindowError();
        EXPECT_TRUE(driver.pressed);
        EXPECT_EQ(driver.proposed, expectedName);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Windows bitmap file saved.\n" + target + L".bmp");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Magnifier 200% (cubic)");
    FILE* file = _wfopen((target + L".bmp").c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    // A BMP file begins with a file header of 14 bytes and an info header of 40.
    unsigned char header[54];
    ASSERT_EQ(fread(header, 1, 54, file), 54u);
    fclose(file);
    // Puts together a little-endian 32-bit number: the bytes C8 00 00 00 give 200.
    auto i32 = [&](int at) {
        return int(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24);
    };
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    EXPECT_EQ(i32(18), 200);
    // A BMP stores a negative height when its rows run from top to bottom, so either sign is
    // accepted.
    EXPECT_EQ(std::abs(i32(22)), 150);
    EXPECT_EQ(header[28] | header[29] << 8, 24);
}

TEST_F(MagnifierSaveTest, AnUnwritablePathGivesAnErrorBoxAndNoSuccessMessage) {
    kyvtest::MessageBoxRecorder boxes;
    boxes.Answer(IDYES);  // replace the existing file
    const std::wstring target = folder.path(L"locked.bmp");
    // Held open without sharing: nobody else can write it.
    HANDLE lock = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    {
        SaveDialogDriver driver(target);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmdSaveMagnifierImage, 0);
        RethrowWindowError();
        EXPECT_TRUE(driver.pressed);
    }
    CloseHandle(lock);
    // Other boxes may appear besides the error, so their number is not checked. None may report a
    // saved file, and at least one must be titled Error and name the path.
    bool error = false;
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ(box.text.find(L"file saved."), std::wstring::npos) << box.text;
        if (box.caption == L"Error" && box.text.find(target) != std::wstring::npos) error = true;
    }
    EXPECT_TRUE(error);
    EXPECT_EQ(boxes.Boxes().back().owner, magnifier.GetHwnd());
}

// The real context menu, opened by the right button and chosen by its keys from a thread of its
// own: the choice arrives as a command although the popup is modeless.
TEST_F(MagnifierDialogTest, AChoiceInTheContextMenuArrivesAsACommand) {
    const DWORD owner = GetCurrentThreadId();
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0};
    HWND target = magnifier.GetHwnd();
    std::thread driver([&] {
        // Counts the visible menu windows of the test's thread: one for the context menu, two once
        // a submenu is open.
        auto visibleMenus = [&] {
            return int(apptest::DesktopWindows([owner](HWND w) {
                           return apptest::IsOfThread(w, owner) &&
                                  apptest::IsShownOfClass(w, apptest::kMenuClass);
                       }).size());
        };
        const ULONGLONG start = GetTickCount64();
        int step = 0;
        while (!stop && GetTickCount64() - start < 60000) {
            const int menus = visibleMenus();
            // Each key is posted once, and only when the menu it is meant for is on the screen.
            // Sent too early, the 3 would be looked up in the outer menu.
            if (step == 0 && menus >= 1) {
                opened = 1;
                PostMessageW(target, WM_CHAR, L'z', 0);  // "&Zoom"
                step = 1;
            } else if (step == 1 && menus >= 2) {
                opened = 2;
                PostMessageW(target, WM_CHAR, L'3', 0);  // "&300%"
                step = 2;
            }
            Sleep(10);  // polling for the menu, not timing anything
        }
    });
    PostMessageW(magnifier, WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
    // The menu belongs to this thread, so its messages must be pumped here while the driver posts
    // the keys.
    const bool chosen = kyvtest::PumpUntil([&] { return magnifier.GetScale() == 3.0; }, 30000);
    // Set before the join, which could otherwise wait for the rest of the driver's 60 seconds.
    stop = true;
    driver.join();
    EXPECT_EQ(opened.load(), 2);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Text(magnifier), L"Magnifier 300% (cubic)");
}

}  // namespace
