/*
 * Checks the control helpers, the window fonts and the wait cursor against real Win32 controls.
 * Most tests build a fresh host window with one control of each kind, call a helper, then read the
 * result back with plain Win32 calls or a matching helper. Many helpers come in two forms, one
 * taking the control's handle and one taking the host and a control id, and the tests mix them to
 * show that both reach the same control. Fonts made here are deleted only after the controls using
 * them are destroyed.
 */
#include "ui/kyv_widget_helper.h"

#include <gtest/gtest.h>

#include "common/kyv_drawing.h"
#include "common/kyv_error.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_window_fonts.h"
#include "ui_test_resources.h"

namespace {

using KYV::WidgetHelper;
using kyvtest::HostWindow;

constexpr int kEdit = 1001, kCheck = 1002, kCombo = 1003, kGroup = 1004, kButton = 1005, kStatic = 1006;

// A host with one control of each kind the helpers know.
struct Controls {
    // The host is built in the initialiser list because every control below needs it as its
    // parent.
    Controls() : host(400, 300) {
        edit = WidgetHelper::CreateEditField(10, 10, 150, 21, host, kEdit);
        check = WidgetHelper::CreateChildWindow(L"Button", L"Loop playback", BS_AUTOCHECKBOX, 10, 40, 40, 20,
                                                host, kCheck);
        // For a drop-down box the height covers the opened list as well, so 200 is not the height
        // of the closed control.
        combo = WidgetHelper::CreateChildWindow(L"ComboBox", L"", CBS_DROPDOWNLIST, 10, 70, 150, 200, host,
                                                kCombo);
        // A group box has the same window class as a push button or check box; only its style
        // tells them apart, which the font tests depend on.
        group = WidgetHelper::CreateChildWindow(L"Button", L"Group", BS_GROUPBOX, 200, 10, 150, 100, host,
                                                kGroup);
        button = WidgetHelper::CreateChildWindow(L"Button", L"Push", BS_PUSHBUTTON, 200, 120, 80, 24, host,
                                                 kButton);
        label = WidgetHelper::CreateLabel(L"Label", 10, 100, 80, 16, host, kStatic);
    }
    HostWindow host;
    HWND edit, check, combo, group, button, label;
};

TEST(WidgetHelper, GetDlgItemSafeRefusesMissingDialogsAndControls) {
    Controls c;
    EXPECT_EQ(WidgetHelper::GetDlgItemSafe(c.host, kEdit), c.edit);
    // Both handle values that commonly mean "no window" must be refused with the dialog's message,
    // not the control's.
    for (HWND bad : {HWND(nullptr), HWND(INVALID_HANDLE_VALUE)}) {
        try {
            WidgetHelper::GetDlgItemSafe(bad, kEdit);
            // Reached only if nothing was thrown; FAIL also returns from the test, so the later
            // checks are skipped.
            FAIL();
        } catch (const KYV::exception& e) {
            EXPECT_EQ(e.describe_simple(), L"no such dialog box or window");
        }
    }
    try {
        // The host is valid here and no control has the id 4242, so the other message is expected.
        WidgetHelper::GetDlgItemSafe(c.host, 4242);
        FAIL();
    } catch (const KYV::exception& e) {
        EXPECT_EQ(e.describe_simple(), L"no such control");
    }
}

TEST(WidgetHelper, EditTextsAndTheirLimits) {
    Controls c;
    // Thirteen characters, so the read with size 10 below has something to cut: 10 - 2 leaves the
    // first eight.
    WidgetHelper::SetEditText(c.edit, L"0123456789abc");
    EXPECT_EQ(WidgetHelper::GetEditText(c.edit, 10), L"01234567");  // at most size - 2
    // A size of zero, a negative size and no size at all each return the whole text.
    EXPECT_EQ(WidgetHelper::GetEditText(c.host, kEdit, 0), L"0123456789abc");
    EXPECT_EQ(WidgetHelper::GetEditText(c.edit, -3), L"0123456789abc");
    // The text has 13 characters against a limit of 5. It must be refused as a whole, not cut, and
    // before the field is touched.
    EXPECT_THROW(WidgetHelper::SetEditText(c.edit, L"too long text", 5), KYV::data_exception);
    EXPECT_EQ(WidgetHelper::GetEditText(c.edit), L"0123456789abc");  // kept
    // The dialog form applies its limit too.
    try {
        WidgetHelper::SetEditText(c.host, kEdit, L"123456", 5);
        FAIL();
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"data error: text too long");
    }
    // The limit is inclusive: five characters pass where six were refused just above.
    WidgetHelper::SetEditText(c.host, kEdit, L"12345", 5);
    EXPECT_EQ(WidgetHelper::GetEditText(c.edit), L"12345");
    WidgetHelper::SetEditText(c.host, kEdit, L"no limit at all");
    EXPECT_EQ(WidgetHelper::GetEditText(c.edit), L"no limit at all");
}

TEST(WidgetHelper, CheckButtons) {
    Controls c;
    EXPECT_FALSE(WidgetHelper::IsButtonChecked(c.check));
    WidgetHelper::CheckButton(c.check, true);
    // Set through the handle and read through host and id, then the other way round, so each form
    // is checked against the other.
    EXPECT_TRUE(WidgetHelper::IsButtonChecked(c.host, kCheck));
    WidgetHelper::CheckButton(c.host, kCheck, false);
    EXPECT_FALSE(WidgetHelper::IsButtonChecked(c.check));
}

TEST(WidgetHelper, ComboBoxChoicesCarryTheirData) {
    Controls c;
    WidgetHelper::AddComboBoxChoice(c.combo, L"one", 10);
    WidgetHelper::AddComboBoxChoice(c.combo, L"two", 20);
    WidgetHelper::AddComboBoxChoice(c.combo, L"three", 30);
    // Finding returns the position in the list, here 1 for the second entry, while selecting and
    // reading the selection work with the data value, such as 30.
    EXPECT_EQ(WidgetHelper::FindComboBoxChoice(c.combo, 20), 1);
    EXPECT_EQ(WidgetHelper::FindComboBoxChoice(c.combo, 25), -1);
    // The first number is the wanted data value, the second the default used when the first is not
    // in the list.
    WidgetHelper::SelectComboBoxChoice(c.combo, 30, 10);
    EXPECT_EQ(WidgetHelper::GetSelectedComboBoxChoice(c.combo), 30);
    WidgetHelper::SelectComboBoxChoice(c.combo, 99, 20);  // falls back to the default
    EXPECT_EQ(WidgetHelper::GetSelectedComboBoxChoice(c.combo), 20);
    // Neither 98 nor 99 is in the list. The helper then throws a plain C string, not a
    // KYV::exception, so a handler for the latter would miss it.
    try {
        WidgetHelper::SelectComboBoxChoice(c.combo, 98, 99);
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "Default choice does not exist in combo box");
    }
    EXPECT_EQ(WidgetHelper::GetSelectedComboBoxChoice(c.combo), 20);  // unchanged
}

TEST(WidgetHelper, CopyComboBoxCopiesTheTextsWhateverTheirLength) {
    Controls c;
    HWND target =
        WidgetHelper::CreateChildWindow(L"ComboBox", L"", CBS_DROPDOWNLIST, 10, 250, 150, 200, c.host, 2000);
    // An entry already in the target: the count of 3 below shows that copying replaces the old
    // contents instead of adding to them.
    WidgetHelper::AddComboBoxChoice(target, L"old", 1);
    const std::wstring huge(70000, L'h');  // longer than the copy's first buffer
    WidgetHelper::AddComboBoxChoice(c.combo, L"alpha", 7);
    WidgetHelper::AddComboBoxChoice(c.combo, huge, 8);
    WidgetHelper::AddComboBoxChoice(c.combo, L"omega", 9);
    WidgetHelper::CopyComboBox(c.combo, target);
    ASSERT_EQ(SendMessageW(target, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(target, CB_GETLBTEXTLEN, 1, 0), 70000);
    // CB_GETLBTEXT is given no buffer size, so the buffer must be known to fit; "omega" needs six
    // characters with its terminator.
    wchar_t text[16] = {};
    SendMessageW(target, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"omega");
    // The source's first entry carried 7, so a 0 here shows that only the text was copied.
    EXPECT_EQ(SendMessageW(target, CB_GETITEMDATA, 0, 0), 0);  // the data stays behind
}

TEST(WidgetHelper, FontsForButtonsAndGroupBoxes) {
    Controls c;
    KYV::WindowFonts fonts;
    ASSERT_NE(fonts.m_headingFont, nullptr);
    ASSERT_NE(fonts.m_emphasisFont, nullptr);
    ASSERT_NE(fonts.m_normalFont, nullptr);
    // Only the group box may change, although the push button shares its window class.
    WidgetHelper::SetFontForGroupBoxes(c.host, fonts.m_emphasisFont);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c.group, WM_GETFONT, 0, 0)), fonts.m_emphasisFont);
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(c.button, WM_GETFONT, 0, 0)), fonts.m_emphasisFont);
    // This one goes by window class: group box, push button and check box all get the font, the
    // group box losing the one it had just been given, while the edit field is left alone.
    WidgetHelper::SetFontForChildButtons(c.host, fonts.m_normalFont);
    for (HWND b : {c.group, c.button, c.check})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(b, WM_GETFONT, 0, 0)), fonts.m_normalFont);
    EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(c.edit, WM_GETFONT, 0, 0)), fonts.m_normalFont);
}

TEST(WindowFonts, ApplyGivesEveryDescendantTheNormalFontAndGroupBoxesTheHeading) {
    Controls c;
    // Its parent is the group box, not the host, so Apply has to reach below the host's direct
    // children to give it a font.
    HWND nested = WidgetHelper::CreateChildWindow(L"Edit", L"", 0, 5, 20, 60, 20, c.group, 3000);
    KYV::WindowFonts fonts;
    fonts.Apply(c.host);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c.group, WM_GETFONT, 0, 0)), fonts.m_headingFont);
    for (HWND w : {c.edit, c.check, c.button, nested})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), fonts.m_normalFont);
    // The handles say nothing about the look, so the fonts' descriptions are read back to compare
    // face, weight, slant and height.
    LOGFONTW heading{}, emphasis{}, normal{};
    GetObjectW(fonts.m_headingFont, sizeof heading, &heading);
    GetObjectW(fonts.m_emphasisFont, sizeof emphasis, &emphasis);
    GetObjectW(fonts.m_normalFont, sizeof normal, &normal);
    EXPECT_STREQ(heading.lfFaceName, L"Segoe UI");
    EXPECT_EQ(heading.lfWeight, FW_BOLD);
    EXPECT_TRUE(emphasis.lfItalic);
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_FALSE(normal.lfItalic);
    EXPECT_LT(heading.lfHeight, normal.lfHeight);  // larger: heights are negative
}

TEST(WidgetHelper, ChildWindowsLabelsAndEditFields) {
    Controls c;
    EXPECT_TRUE(GetWindowLongW(c.button, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongW(c.button, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetDlgCtrlID(c.button), kButton);
    EXPECT_TRUE(GetWindowLongW(c.edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // Compared with the whole mask because a plain truth test would pass with just one of the two
    // bits set.
    EXPECT_EQ(GetWindowLongW(c.edit, GWL_STYLE) & (WS_TABSTOP | ES_AUTOHSCROLL), WS_TABSTOP | ES_AUTOHSCROLL);
    RECT label{};
    GetWindowRect(c.label, &label);
    // Turns screen coordinates into the host's client coordinates, treating the rectangle as two
    // points. The label was asked for at 10, 100, so a top of 103 shows the shift.
    MapWindowPoints(nullptr, c.host, reinterpret_cast<POINT*>(&label), 2);
    EXPECT_EQ(label.top, 103);  // three pixels lower than asked
    EXPECT_EQ(label.left, 10);
}

TEST(WidgetHelper, SizesAndBestFit) {
    Controls c;
    // Each setter must leave the other dimension alone: the height stays 24 after the width
    // changes, and the width stays 120 after the height does.
    WidgetHelper::SetHwndWidth(c.button, 120);
    EXPECT_EQ(WidgetHelper::GetHwndWidth(c.button), 120);
    EXPECT_EQ(WidgetHelper::GetHwndHeight(c.button), 24);
    WidgetHelper::SetHwndHeight(c.button, 30);
    EXPECT_EQ(WidgetHelper::GetHwndHeight(c.button), 30);
    EXPECT_EQ(WidgetHelper::GetHwndWidth(c.button), 120);

    WidgetHelper::BestFitCheckbox(c.check);
    RECT outer{};
    GetWindowRect(c.check, &outer);
    // Must exceed the text's width, since the tick box needs room beside the text.
    EXPECT_GT(outer.right - outer.left, WidgetHelper::ControlTextWidth(c.check));
    EXPECT_EQ(outer.bottom - outer.top, 20);  // the height is kept
}

// A check box fitted to its text shows all of it, whatever its font: what it draws reaches as far
// as it does in a box far wider than the text, and no further than its own width.
TEST(WidgetHelper, ABestFitCheckBoxShowsItsWholeText) {
    Controls c;
    struct Case {
        const wchar_t* face;  // null: no font given, the system's
        // A negative height asks for a character height, without the internal leading that a
        // positive cell height includes.
        int height;
        bool bold;
    };
    const Case cases[] = {{nullptr, 0, false},
                          {L"Tahoma", -11, false},
                          {L"DejaVu Sans", -13, false},
                          {L"Microsoft Sans Serif", -16, true},
                          {L"Segoe UI", -12, false}};
    for (const Case& f : cases) {
        SCOPED_TRACE(f.face ? KYV::string(f.face).c_str() : L"system font");
        HFONT font = f.face ? CreateFontW(f.height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                          DEFAULT_CHARSET, 0, 0, 0, 0, f.face)
                            : nullptr;
        for (const wchar_t* text : {L"Bold", L"Loop playback", L"W"}) {
            // Starts 300 wide, far more than these texts need, so the first measurement shows the
            // full drawing with nothing cut off.
            HWND check = WidgetHelper::CreateChildWindow(L"Button", text, BS_AUTOCHECKBOX, 10, 150, 300, 21,
                                                         c.host, 4000);
            if (font) SendMessageW(check, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            const int wide = kyvtest::DrawnRight(check);
            WidgetHelper::BestFitCheckbox(check);
            const int fitted = WidgetHelper::GetHwndWidth(check);
            // Equal extents mean that fitting cut nothing. A box made too narrow would clip its
            // text and the drawing would end further left.
            EXPECT_EQ(kyvtest::DrawnRight(check), wide) << KYV::string(text).c_str();
            // Strictly less, so at least one pixel stays free at the right edge; a drawing that
            // touched the edge could be a clipped one.
            EXPECT_LT(wide, fitted) << KYV::string(text).c_str();
            DestroyWindow(check);
        }
        // A control does not own the font set on it, so it is deleted here, after the check boxes
        // that used it are gone.
        if (font) DeleteObject(font);
    }
}

// A control's text is measured in the font the control was given, not the device context's own.
TEST(WidgetHelper, TextIsMeasuredInTheControlsOwnFont) {
    Controls c;
    HWND label = WidgetHelper::CreateLabel(L"Statistics font", 10, 150, 300, 20, c.host, 4001);
    HFONT large = CreateFontW(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    // Taken before the font is set, as the yardstick for showing that the large font really
    // changes the result.
    const int plain = WidgetHelper::ControlTextWidth(label);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
    HDC dc = GetDC(label);
    // A device context does not pick up the control's font by itself, so it is selected here to
    // get the true width for comparison.
    HGDIOBJ previous = SelectObject(dc, large);
    SIZE expected{};
    GetTextExtentPoint32W(dc, L"Statistics font", 15, &expected);
    // The old font goes back in before the context is released; a font still selected into a
    // context must not be deleted.
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    EXPECT_EQ(WidgetHelper::ControlTextWidth(label), expected.cx);
    EXPECT_GT(expected.cx, plain);
    // Without a control the width is 0, not an error.
    EXPECT_EQ(WidgetHelper::ControlTextWidth(nullptr), 0);
    DestroyWindow(label);
    DeleteObject(large);
}

// The controls with an icon button and an icon static beside them, both still without an icon.
struct IconControls : Controls {
    // The base struct is built before these members, so the host already exists when they use it
    // as parent.
    HWND iconButton = WidgetHelper::CreateChildWindow(L"Button", L"", BS_ICON, 300, 200, 40, 40, host, 2001);
    HWND iconStatic = WidgetHelper::CreateChildWindow(L"Static", L"", SS_ICON, 350, 200, 40, 40, host, 2002);
};

TEST(WidgetHelper, IconsFromTheProgramsResources) {
    IconControls c;
    HWND iconButton = c.iconButton;
    HWND iconStatic = c.iconStatic;
    WidgetHelper::LoadImageToButton(iconButton, IDI_UI_TEST_ICON);
    WidgetHelper::LoadImageToStatic(iconStatic, IDI_UI_TEST_ICON);
    // The message hands back the handle the control holds, not a copy, so this icon must not be
    // destroyed here.
    HICON onButton = reinterpret_cast<HICON>(SendMessageW(iconButton, BM_GETIMAGE, IMAGE_ICON, 0));
    HICON onStatic = reinterpret_cast<HICON>(SendMessageW(iconStatic, STM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_NE(onButton, nullptr);
    ASSERT_NE(onStatic, nullptr);
    ICONINFO info{};
    // GetIconInfo makes new colour and mask bitmaps for the caller, which is why both are deleted
    // below.
    ASSERT_TRUE(GetIconInfo(onButton, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 32);  // the icon's own size
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST(WidgetHelper, LoadingAnIconAgainMakesNoNewOne) {
    IconControls c;
    HWND iconButton = c.iconButton;
    HWND iconStatic = c.iconStatic;
    WidgetHelper::LoadImageToButton(iconButton, IDI_UI_TEST_ICON);
    // Kept to compare handles, not pictures: a second icon loaded from the same resource would
    // look alike but have another handle.
    HICON first = reinterpret_cast<HICON>(SendMessageW(iconButton, BM_GETIMAGE, IMAGE_ICON, 0));
    for (int again = 0; again < 3; ++again) {
        WidgetHelper::LoadImageToButton(iconButton, IDI_UI_TEST_ICON);
        WidgetHelper::LoadImageToStatic(iconStatic, IDI_UI_TEST_ICON);
    }
    // The icon that each load replaced is the one the next load sets: nothing was left behind.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(iconButton, BM_GETIMAGE, IMAGE_ICON, 0)), first);
    // The static control holds the same handle as the button, so the icon is shared between
    // controls too.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(iconStatic, STM_GETIMAGE, IMAGE_ICON, 0)), first);
    // The controls go before the icon, which stays usable.
    DestroyWindow(iconButton);
    DestroyWindow(iconStatic);
    ICONINFO info{};
    // This would fail if destroying either control had destroyed the shared icon with it.
    ASSERT_TRUE(GetIconInfo(first, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST(WidgetHelper, StylesOnlyInTheStyleWords) {
    Controls c;
    WidgetHelper::ApplyWindowStyle(c.button, WS_BORDER, GWL_STYLE);
    EXPECT_TRUE(GetWindowLongW(c.button, GWL_STYLE) & WS_BORDER);
    // Takes away only the bit just added, using the same style word.
    WidgetHelper::RemoveWindowStyle(c.button, WS_BORDER, GWL_STYLE);
    EXPECT_FALSE(GetWindowLongW(c.button, GWL_STYLE) & WS_BORDER);
    WidgetHelper::ApplyWindowStyle(c.button, WS_EX_TOOLWINDOW, GWL_EXSTYLE);
    EXPECT_TRUE(GetWindowLongW(c.button, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // GWLP_ID is not a style word, so the call must do nothing. Had the bit been merged in, the id
    // 1005 (0x3ED) would have become 0x1003ED and looking the button up by id would fail.
    const LONG_PTR id = GetWindowLongPtrW(c.button, GWLP_ID);
    WidgetHelper::ApplyWindowStyle(c.button, 0x100000, GWLP_ID);
    EXPECT_EQ(GetWindowLongPtrW(c.button, GWLP_ID), id);
}

TEST(WaitCursor, ShowsTheWaitCursorAndRestoresInReverseOrder) {
    // System cursors are shared, so loading one again gives the same handle and GetCursor can be
    // compared with it directly.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    // Sets a known cursor first, so the last check has something definite to return to.
    SetCursor(arrow);
    {
        KYV::WaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            // Made while the wait cursor is already showing, so its end must bring back the wait
            // cursor; only the end of the outer one brings back the arrow.
            KYV::WaitCursor inner;
            EXPECT_EQ(GetCursor(), wait);
        }
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
