/*
 * Runs the colour button as a real child of a host window and checks what it paints, what it
 * reports and how it takes a placeholder's place. Mouse and character messages are sent, not
 * posted, so their effects are complete when the call returns and can be checked on the next line.
 * The fixture swaps the colour dialog for FakeChooser, whose static fields carry the planned
 * answer in and the observed request out. Painting is judged from captured pixels, notifications
 * from the codes a subscribed recorder collects.
 */
#include "ui/kyv_color_button.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyv_key_state_override.h"
#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::HostWindow;
using kyvtest::NotificationRecorder;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A chooser that answers at once, as the user would, and remembers what it was given.
struct FakeChooser {
    // Static because the button is given a plain function, with no object to pass along. SetUp
    // resets only calls and confirm, so a test that depends on pick must set it before the click.
    inline static BOOL confirm = TRUE;
    inline static COLORREF pick = 0;
    inline static int calls = 0;
    inline static CHOOSECOLORW seen = {};
    inline static std::wstring caption;

    static BOOL WINAPI run(LPCHOOSECOLORW record) {
        ++calls;
        // Copied before the answer is written below, so seen.rgbResult stays the colour the button
        // asked to start from.
        seen = *record;
        // The hook gives the chooser's window its caption at WM_INITDIALOG.
        HWND dialog = CreateWindowExW(0, L"Static", L"Color", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        // Calls the hook as the common dialog would, with the record in lParam. The window starts
        // with the title "Color", so the text read next shows whether the hook replaced it.
        record->lpfnHook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(record));
        wchar_t text[64] = {};
        GetWindowTextW(dialog, text, 64);
        caption = text;
        DestroyWindow(dialog);
        // The result is written only on confirmation, so a cancelled run leaves the record's
        // colour as the button supplied it.
        if (confirm) record->rgbResult = pick;
        return confirm;
    }
};

class ColorButtonTest : public testing::Test {
protected:
    // SetChooser hands back the chooser it replaces; the destructor reinstalls that one, so the
    // fake does not outlast the test.
    ColorButtonTest() : host(300, 200) { m_previous = KYV::ColorButton::SetChooser(&FakeChooser::run); }
    ~ColorButtonTest() override { KYV::ColorButton::SetChooser(m_previous); }
    void SetUp() override {
        FakeChooser::calls = 0;
        FakeChooser::confirm = TRUE;
    }
    HostWindow host;

private:
    KYV::ChooseColorDialog m_previous;
};

TEST_F(ColorButtonTest, PaintsItsColourInsideARaisedBevel) {
    KYV::ColorButton button;
    button.Create(host, 77, L"Text colour", 10, 10, 0, 0);
    EXPECT_EQ(button.width(), 30);
    EXPECT_EQ(button.height(), 21);
    EXPECT_EQ(GetDlgCtrlID(button), 77);
    EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
    button.SetColor(RGB(200, 30, 60));
    // Focus goes to the host first, since the focus frame would cover the outer bevel pixels
    // checked below.
    SetFocus(host);
    CapturedImage image;
    kyvtest::CaptureClientArea(button, image);
    const int w = 30, h = 21;
    EXPECT_TRUE(image.uniform(RECT{2, 2, w - 2, h - 2}, RGB(200, 30, 60)));
    // Each strip stops short of the corners where light meets dark: this one covers x 0 to 28 of
    // 30, leaving (29, 0) unchecked, and (0, 20) is likewise left out.
    EXPECT_TRUE(image.uniform(RECT{0, 0, w - 1, 1}, kWhite));  // light top rows
    EXPECT_TRUE(image.uniform(RECT{0, 0, 1, h - 1}, kWhite));  // and left columns
    EXPECT_TRUE(image.uniform(RECT{1, h - 1, w, h}, kBlack));  // dark bottom rows
    EXPECT_TRUE(image.uniform(RECT{w - 1, 1, w, h}, kBlack));  // and right columns
    EXPECT_TRUE(image.uniform(RECT{2, h - 2, w, h - 1}, kBlack));

    // Focused: a black frame round it.
    SetFocus(button);
    kyvtest::CaptureClientArea(button, image);
    // Only the top and left edges are checked, because the bottom and right ones were black before
    // the focus came.
    EXPECT_TRUE(image.uniform(RECT{0, 0, w, 1}, kBlack));
    EXPECT_TRUE(image.uniform(RECT{0, 0, 1, h}, kBlack));
    EXPECT_TRUE(image.uniform(RECT{2, 2, w - 2, h - 2}, RGB(200, 30, 60)));
}

TEST_F(ColorButtonTest, PressedWithTheMouseOverItTheBevelIsSunken) {
    KYV::ColorButton button;
    button.Create(host, 78, L"", 10, 10, 40, 30);
    button.SetColor(RGB(10, 120, 10));
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Capture is what brings a real drag's moves and release to the button once the pointer has
    // left it.
    EXPECT_EQ(GetCapture(), button.GetHwnd());
    EXPECT_EQ(GetFocus(), button.GetHwnd());
    CapturedImage image;
    kyvtest::CaptureClientArea(button, image);
    // Looks at row 1, not row 0: the press also took the focus, so the outermost row belongs to
    // the black frame.
    EXPECT_TRUE(image.uniform(RECT{1, 1, 39, 2}, kBlack));  // the light rows turned dark
    EXPECT_TRUE(image.uniform(RECT{2, 28, 39, 29}, kWhite));
    SendMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));  // dragged out: raised again
    kyvtest::CaptureClientArea(button, image);
    EXPECT_TRUE(image.uniform(RECT{2, 28, 39, 29}, kBlack));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(FakeChooser::calls, 0);  // released outside: no chooser
}

TEST_F(ColorButtonTest, AClickRunsTheChooserAndAConfirmedColourIsReported) {
    KYV::ColorButton button;
    NotificationRecorder recorder;
    button.Subscribe(&recorder);
    button.Create(host, 79, L"Subtitle colour", 10, 10, 0, 0);
    button.SetColor(RGB(1, 2, 3));
    FakeChooser::pick = RGB(250, 128, 0);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(7, 6));
    ASSERT_EQ(FakeChooser::calls, 1);
    // The size of CHOOSECOLORW in a 64-bit build, where its handles and pointers take 8 bytes
    // each.
    EXPECT_EQ(FakeChooser::seen.lStructSize, 72u);
    EXPECT_EQ(FakeChooser::seen.hwndOwner, button.GetHwnd());
    EXPECT_EQ(FakeChooser::seen.rgbResult, RGB(1, 2, 3));
    // Compares the whole value, so an added flag fails as well as a lost one. CC_RGBINIT makes the
    // dialog start from rgbResult, and CC_ENABLEHOOK makes it call the caption hook.
    EXPECT_EQ(FakeChooser::seen.Flags, DWORD(CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK));
    EXPECT_EQ(FakeChooser::seen.lpCustColors, KYV::ColorButton::CustomColors());
    EXPECT_EQ(FakeChooser::caption, L"Subtitle colour");
    EXPECT_EQ(button.GetColor(), RGB(250, 128, 0));
    // The recorder was subscribed before SetColor, so a single 1000 also shows that setting the
    // colour from code reports nothing.
    EXPECT_EQ(recorder.codes, std::vector<int>{1000});
    CapturedImage image;
    kyvtest::CaptureClientArea(button, image);
    EXPECT_EQ(image.at(15, 10), RGB(250, 128, 0));

    // A release inside counts even when the press was elsewhere; a cancelled chooser changes nothing.
    FakeChooser::confirm = FALSE;
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(FakeChooser::calls, 2);
    EXPECT_EQ(button.GetColor(), RGB(250, 128, 0));
    EXPECT_EQ(recorder.codes, std::vector<int>{1000});
}

TEST_F(ColorButtonTest, AChooserWithoutADescriptionKeepsItsCaption) {
    KYV::ColorButton button;
    button.Create(host, 80, L"", 10, 10, 0, 0);
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(FakeChooser::caption, L"Color");
}

TEST_F(ColorButtonTest, InstallTakesThePlaceholdersPlaceSizeAndTabOrder) {
    HWND before = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 30, 20, host,
                                  reinterpret_cast<HMENU>(499), nullptr, nullptr);
    HWND placeholder = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 50, 60, 40, 25, host,
                                       reinterpret_cast<HMENU>(500), nullptr, nullptr);
    HWND after = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 100, 30, 20, host,
                                 reinterpret_cast<HMENU>(501), nullptr, nullptr);
    // Sets the sibling order explicitly to before, placeholder, after. Dialog tab order follows
    // it, and the neighbour checks below depend on it.
    SetWindowPos(before, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(placeholder, before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(after, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    KYV::ColorButton button;
    button.Install(host, 500, RGB(9, 99, 199), L"Outline colour", true, true);
    EXPECT_FALSE(IsWindow(placeholder));
    EXPECT_EQ(GetDlgItem(host, 500), button.GetHwnd());
    EXPECT_EQ(button.GetColor(), RGB(9, 99, 199));
    EXPECT_EQ(button.GetDesc(), L"Outline colour");
    RECT r{};
    GetWindowRect(button, &r);
    // Treats the rectangle as two points and turns screen coordinates into the host's, the ones
    // the placeholder was created with.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 25);
    // The button must stand between the same two neighbours, or Tab would visit the controls in
    // another order.
    EXPECT_EQ(GetWindow(button, GW_HWNDPREV), before);
    EXPECT_EQ(GetWindow(button, GW_HWNDNEXT), after);
    EXPECT_FALSE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);  // it reports Tab itself

    HWND small = CreateWindowExW(0, L"Static", L"", WS_CHILD, 200, 10, 70, 40, host,
                                 reinterpret_cast<HMENU>(502), nullptr, nullptr);
    (void)small;
    KYV::ColorButton standard;
    // With both flags false the 70 by 40 placeholder gives only its place, and the button takes
    // the standard 30 by 21; with both true above, 40 by 25 was kept.
    standard.Install(host, 502, 0, L"", false, false);
    EXPECT_EQ(standard.width(), 30);
    EXPECT_EQ(standard.height(), 21);
}

TEST_F(ColorButtonTest, KeysReport1001To1004) {
    KYV::ColorButton tabbing, plain;
    HWND placeholder = CreateWindowExW(0, L"Static", L"", WS_CHILD, 10, 10, 30, 21, host,
                                       reinterpret_cast<HMENU>(600), nullptr, nullptr);
    (void)placeholder;
    tabbing.Install(host, 600, 0, L"", true, true);
    plain.Create(host, 601, L"", 60, 10, 0, 0);
    NotificationRecorder fromTabbing, fromPlain;
    tabbing.Subscribe(&fromTabbing);
    plain.Subscribe(&fromPlain);
    SetFocus(tabbing);
    SendMessageW(tabbing, WM_CHAR, 9, 0);
    SendMessageW(tabbing, WM_CHAR, 13, 0);
    SendMessageW(tabbing, WM_CHAR, 27, 0);
    // An ordinary character must add no code; the list compared below would show an extra entry.
    SendMessageW(tabbing, WM_CHAR, 'a', 0);
    {
        // Shift through the toolkit's key state; a real key would reach every program on the
        // shared display. Without the replaceable key state the button sees no Shift.
        kyvtest::KeyStateOverride keys;
        keys.Hold(VK_SHIFT);
        SendMessageW(tabbing, WM_CHAR, 9, 0);
    }
    // In order of sending: Tab 1001, Enter 1003, Escape 1004, then Shift+Tab 1002.
    EXPECT_EQ(fromTabbing.codes, (std::vector<int>{1001, 1003, 1004, 1002}));
    SendMessageW(plain, WM_CHAR, 9, 0);  // Tab not reported: a dialog's tab stop
    SendMessageW(plain, WM_CHAR, 13, 0);
    EXPECT_EQ(fromPlain.codes, std::vector<int>{1003});
}

TEST_F(ColorButtonTest, ARowOfButtons) {
    const COLORREF colours[] = {RGB(0, 83, 186),  RGB(255, 255, 255), RGB(0, 0, 0),      RGB(220, 30, 30),
                                RGB(30, 180, 60), RGB(250, 200, 0),   RGB(128, 128, 128)};
    std::vector<std::unique_ptr<KYV::ColorButton>> buttons;
    for (size_t i = 0; i < std::size(colours); ++i) {
        buttons.push_back(std::make_unique<KYV::ColorButton>());
        // A step of 40 leaves 10 pixels between buttons of the standard width 30; the last of the
        // seven spans x 250 to 280.
        buttons.back()->Create(host, 700 + unsigned(i), L"", 10 + 40 * int(i), 20, 0, 0);
        buttons.back()->SetColor(colours[i]);
    }
    // Gives one button the focus frame, so the screenshot shows both looks. The samples below are
    // taken well inside the frame.
    SetFocus(*buttons[3]);
    CapturedImage image;
    kyvtest::CaptureClientArea(host, image);
    // Samples 15 across and 10 down in each button, near its middle: for i = 2 that is x = 10 + 80
    // + 15 = 105, y = 30.
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(image.at(10 + 40 * int(i) + 15, 30), colours[i]) << i;
    kyvtest::SaveScreenshot(host, L"color_buttons");
}

}  // namespace
