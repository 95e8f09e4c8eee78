/*
 * Checks the base class that the rows share, through a minimal subclass placed in a host window.
 * Controls added to a row carry a pointer to it, by which Tab, Enter and Escape leave the control
 * and reach the row's listeners as numeric codes. Other tests cover lifetimes, where a property or
 * a row goes before the thing that refers to it, and the width arithmetic. Painting is checked by
 * capturing the row's client area and comparing pixels, so those tests depend on the fixed size
 * that RowFixture gives the row.
 */
#include "ui/kyv_property_window.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "kyv_key_state_override.h"
#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_widget_helper.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::HostWindow;
using kyvtest::KeyStateOverride;
using kyvtest::NotificationRecorder;

// The background of the grouped theme, which a row has unless another theme is set.
constexpr COLORREF kRowBackground = RGB(0xDC, 0xDC, 0xDC);

// The smallest concrete row: the base with nothing to write back.
class PlainRow : public KYV::PropertyWindow {
public:
    void UpdateData() override {}
    // Answers from a field instead of measuring a label, so that a test can work with round
    // numbers.
    int LabelWidth() const override { return labelWidth; }
    int labelWidth = 0;
};

struct RowFixture {
    RowFixture() : host(400, 200) {
        property.SetName(L"Name");
        row.Create(&property, host, false, 0);
        // Create makes a row of 30 by 30, so the size is set here. The pixel tests count on it:
        // with a height of 40 the last line of the row is y = 39.
        SetWindowPos(row, nullptr, 10, 10, 300, 40, SWP_NOZORDER);
        row.show(true);
        row.Subscribe(&listener);
    }
    HostWindow host;
    KYV::TextProperty property;
    PlainRow row;
    NotificationRecorder listener;
};

TEST(PropertyWindow, CreatesAThirtyPixelChildOfItsClass) {
    HostWindow host(200, 100);
    KYV::TextProperty property;
    PlainRow row;
    row.Create(&property, host, false, 0);
    EXPECT_EQ(GetParent(row), host.GetHwnd());
    // Only a starting size: whoever owns the row is expected to place it afterwards.
    EXPECT_EQ(row.width(), 30);
    EXPECT_EQ(row.height(), 30);
    wchar_t className[64] = {};
    GetClassNameW(row, className, 64);
    EXPECT_STREQ(className, L"zunk_veloma_property_container");
    EXPECT_EQ(row.GetData(), &property);
    EXPECT_EQ(row.GetTheme(), KYV::PropertyWindow::kGroupedTheme);
    EXPECT_EQ(row.BackgroundColor(), 0xDCDCDCu);
}

struct KeyCase {
    // Selects which control the test builds. A name that matches no branch leaves the target null,
    // and the test stops at its ASSERT_NE.
    const char* control;  // "edit", "check", "button", "fixed combo", "editable combo"
    wchar_t key;
    bool shift;
    int code;
};

class SpecialKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(SpecialKeys, ReachTheRowsListenersAndNotTheControl) {
    const KeyCase& c = GetParam();
    RowFixture f;
    // Stands in for the real keyboard before any key is sent, because Shift decides between 1001
    // and 1002 for Tab.
    KeyStateOverride keys;
    if (c.shift) keys.Hold(VK_SHIFT);
    const std::string control = c.control;
    HWND target = nullptr;
    if (control == "edit") target = f.row.AddEditBox(5, L"abc", 0, 0, 80, 0, nullptr);
    if (control == "check") target = f.row.AddCheckBox(5, L"Check", 0, 0, 80, nullptr);
    if (control == "button") target = f.row.AddButton(5, L"Push", 0, 0, 80, 0, nullptr);
    // A fixed combo box has no edit field inside, so the key goes to the combo box itself. The
    // editable one below needs its inner edit window instead.
    if (control == "fixed combo") target = f.row.AddComboBox(5, 0, 0, 80, true, nullptr);
    if (control == "editable combo") {
        HWND combo = f.row.AddComboBox(5, 0, 0, 80, false, nullptr);
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        target = info.hwndItem;  // the edit field inside
        ASSERT_NE(target, combo);
    }
    ASSERT_NE(target, nullptr);
    // The answer 0 says that the message was dealt with. The listener gets the code once and with
    // a null data pointer.
    const LRESULT answer = SendMessageW(target, WM_CHAR, c.key, 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(f.listener.codes, std::vector<int>{c.code});
    EXPECT_EQ(f.listener.data_pointers, std::vector<void*>{nullptr});
    if (control == "edit") {
        EXPECT_EQ(KYV::WidgetHelper::GetEditText(target), L"abc");  // the character never arrived
    }
    // Other characters go to the control as before.
    f.listener.codes.clear();
    // Limited to the controls that hold typed text: a check box or a button has nowhere to show
    // the x.
    if (control == "edit" || control == "editable combo") {
        SendMessageW(target, WM_CHAR, L'x', 0);
        EXPECT_TRUE(f.listener.codes.empty());
        EXPECT_NE(KYV::WidgetHelper::GetEditText(target).find(L'x'), std::wstring::npos);
    }
}

// Tab (9) gives 1001, or 1002 with Shift, Enter (13) gives 1003 and Escape (27) gives 1004,
// whichever control has the key.
INSTANTIATE_TEST_SUITE_P(Controls, SpecialKeys,
                         testing::Values(KeyCase{"edit", 9, false, 1001}, KeyCase{"edit", 9, true, 1002},
                                         KeyCase{"edit", 13, false, 1003}, KeyCase{"edit", 27, false, 1004},
                                         KeyCase{"check", 9, false, 1001}, KeyCase{"button", 13, false, 1003},
                                         KeyCase{"fixed combo", 27, false, 1004},
                                         KeyCase{"fixed combo", 9, true, 1002},
                                         KeyCase{"editable combo", 13, false, 1003},
                                         KeyCase{"editable combo", 9, false, 1001}));

TEST(PropertyWindow, ControlsAreTaggedWithTheirRowAndLabelsAreNot) {
    RowFixture f;
    HWND edit = f.row.AddEditBox(5, L"", 0, 0, 80, 0, nullptr);
    HWND label = f.row.AddStaticText(6, L"Label", 0, 0, 80, 0, nullptr);
    // The pointer to the row in the user data is what ties a control to its row. A label holds 0
    // there, so the Enter sent to it below reports nothing.
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&f.row));
    EXPECT_EQ(GetWindowLongPtrW(label, GWLP_USERDATA), 0);
    SendMessageW(label, WM_CHAR, 13, 0);
    EXPECT_TRUE(f.listener.codes.empty());
}

// A text property that counts the unsubscriptions it receives, in a counter outside the object,
// so that it has the size of the property it replaces below.
int g_replacementUnsubscribes = 0;
class CountingText : public KYV::TextProperty {
public:
    void Unsubscribe(KYV::Listener* listener, bool deleteListener) override {
        ++g_replacementUnsubscribes;
        KYV::TextProperty::Unsubscribe(listener, deleteListener);
    }
};
static_assert(sizeof(CountingText) == sizeof(KYV::TextProperty));

TEST(PropertyWindow, ARowThatOutlivesItsPropertyLeavesTheFreedPlaceAlone) {
    // An owner may destroy its properties before their rows (members declared in that order). The
    // row must not reach into the place the property held: a new object made there stands for
    // whatever the heap puts in a freed block, and counts a call.
    HostWindow host(200, 100);
    // A buffer of its own instead of the heap makes it certain that the second object stands at
    // exactly the address of the first.
    alignas(CountingText) unsigned char place[sizeof(CountingText)];
    auto* property = new (place) KYV::TextProperty;
    {
        PlainRow row;
        property->Subscribe(&row);
        row.Create(property, host, false, 0);
        // The property is destroyed while its row is alive and still subscribed, so the row has to
        // learn of it now and forget its pointer.
        property->~TextProperty();
        auto* replacement = new (place) CountingText;
        // Reset after the replacement is built and read after the block has destroyed the row, so
        // it counts just the calls that the row's destructor makes through the old address.
        g_replacementUnsubscribes = 0;
        // Lets the last line of the test destroy the object that is now in the buffer.
        property = replacement;
    }
    EXPECT_EQ(g_replacementUnsubscribes, 0);
    property->~TextProperty();
}

TEST(PropertyWindow, ControlsOfADeletedRowPassKeysOn) {
    HostWindow host(200, 100);
    KYV::TextProperty property;
    auto* row = new PlainRow;
    row->Create(&property, host, false, 0);
    HWND edit = row->AddEditBox(5, L"", 0, 0, 80, 0, nullptr);
    // Keep the control alive past its row: move it out before the row goes.
    SetParent(edit, host);
    delete row;
    SendMessageW(edit, WM_CHAR, L'y', 0);
    SendMessageW(edit, WM_CHAR, 13, 0);  // no row to reach: no crash, the edit gets it
    // The y arrives although the row is gone, and Enter adds nothing to the text.
    EXPECT_EQ(KYV::WidgetHelper::GetEditText(edit), L"y");
    DestroyWindow(edit);
}

TEST(PropertyWindow, MadeControlsGetTheNormalFontAndTheirPlaceInTheZOrder) {
    RowFixture f;
    KYV::WindowFonts fonts;
    // Comes before the controls are added, because each takes the normal font when it is made.
    f.row.SetFonts(&fonts);
    HWND first = f.row.AddEditBox(5, L"", 0, 0, 80, 0, nullptr);
    HWND second = f.row.AddButton(6, L"B", 0, 0, 80, 0, nullptr);
    // The last argument names the control to follow in the Z order; null puts a new control at the
    // end. Made third, this one therefore stands second.
    HWND third = f.row.AddStaticText(7, L"C", 0, 0, 80, 0, first);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(second, WM_GETFONT, 0, 0)), fonts.m_normalFont);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(third, WM_GETFONT, 0, 0)), fonts.m_normalFont);
    // The static follows the edit box, before the button.
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), third);
    EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), second);
    RECT r{};
    GetClientRect(second, &r);
    EXPECT_EQ(r.bottom, 21);
}

TEST(PropertyWindow, SetFocusFocusesTheControlAndReports1011) {
    RowFixture f;
    HWND edit = f.row.AddEditBox(5, L"", 0, 0, 80, 0, nullptr);
    f.row.SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    // The row counts as focused while one of its controls has the focus.
    EXPECT_TRUE(f.row.HasFocus());
    EXPECT_EQ(f.listener.codes, std::vector<int>{1011});
    // This is the system's SetFocus, not the row's: it moves the focus to the host, which lies
    // outside the row, and makes no report.
    SetFocus(f.host);
    EXPECT_FALSE(f.row.HasFocus());
}

TEST(PropertyWindow, StaticTextsStandOnTheRowsBackground) {
    RowFixture f;
    HWND label = f.row.AddStaticText(6, L"Label", 0, 0, 120, 0, nullptr);
    (void)label;
    CapturedImage image;
    kyvtest::CaptureClientArea(f.row, image);
    // The whole row, the label's empty part included, is the background.
    EXPECT_GT(image.count_of(image.whole(), kRowBackground), image.width() * image.height() / 2);
    // The label spans 0 to 120, so columns 100 to 120 test its empty tail and the rest tests the
    // bare row. All 200 * 40 = 8000 pixels have to match.
    EXPECT_EQ(image.count_of(RECT{100, 0, 300, 40}, kRowBackground), 200 * 40);
    // The label's text is drawn, on that background.
    EXPECT_GT(image.count_not(RECT{0, 3, 120, 24}, kRowBackground), 0);
}

TEST(PropertyWindow, DividerLinesOfTheDividedThemeWithAndWithoutAStyle) {
    RowFixture f;
    f.row.SetTheme(KYV::PropertyWindow::kDividedTheme);
    f.row.SetDividerVisible(true);
    f.row.invalidate(true);
    CapturedImage image;
    kyvtest::CaptureClientArea(f.row, image);
    // The divider is the row's last line, y = 39 of 40, and runs across the width; a lighter line
    // marks the top at y = 0.
    EXPECT_EQ(image.at(5, 39), RGB(0xBE, 0xBE, 0xBE));
    EXPECT_EQ(image.at(150, 39), RGB(0xBE, 0xBE, 0xBE));
    EXPECT_EQ(image.at(5, 0), RGB(0xD2, 0xD2, 0xD2));
    EXPECT_EQ(image.at(5, 20), RGB(0xC8, 0xC8, 0xC8));  // the divided theme's background

    const KYV::PropertyListStyle style{0xF8F6F5, 0x0000FF, 0xEB6325};
    // The colours are COLORREF values with blue in the high byte: 0xF8F6F5 is RGB(0xF5, 0xF6,
    // 0xF8), seen as the background, and 0x0000FF is pure red, seen as the divider.
    f.row.SetStyle(&style);
    f.row.invalidate(true);
    kyvtest::CaptureClientArea(f.row, image);
    EXPECT_EQ(image.at(150, 39), RGB(0xFF, 0, 0));
    EXPECT_EQ(image.at(5, 0), RGB(0xF5, 0xF6, 0xF8));  // no top line: the style's background
}

TEST(PropertyWindow, TheGroupedThemeDrawsNoDivider) {
    RowFixture f;
    CapturedImage image;
    kyvtest::CaptureClientArea(f.row, image);
    // One colour everywhere, the bottom line included, where the divided theme draws its divider.
    EXPECT_TRUE(image.uniform(image.whole(), kRowBackground));
}

TEST(PropertyWindow, FollowsItsParentsWidthButNeverBelowTen) {
    HostWindow host(400, 300);
    KYV::TextProperty property;
    PlainRow parent, child;
    parent.Create(&property, host, false, 0);
    SetWindowPos(parent, nullptr, 0, 0, 300, 100, SWP_NOZORDER);
    child.Create(&property, parent, false, 0);
    SetWindowPos(child, nullptr, 30, 5, 50, 26, SWP_NOZORDER);
    // The right member is the margin to keep: 300 - 30 (the child's left) - 12 = 258, while the
    // height stays at 26. With a parent of 35 the sum is 35 - 30 - 12 = -7, and the lower limit of
    // 10 applies.
    child.ParentWasResized(parent, RECT{0, 0, 12, 0});
    EXPECT_EQ(child.width(), 258);
    EXPECT_EQ(child.height(), 26);
    SetWindowPos(parent, nullptr, 0, 0, 35, 100, SWP_NOZORDER);
    child.ParentWasResized(parent, RECT{0, 0, 12, 0});
    EXPECT_EQ(child.width(), 10);
}

TEST(PropertyWindow, DefaultWidthIsLabelPlusFivePixelsPerCharacter) {
    KYV::TextProperty property;
    PlainRow row;
    row.labelWidth = 40;
    property.SetMaxChars(10);
    HostWindow host(100, 100);
    row.Create(&property, host, false, 0);
    // 40 for the label + 10 * 5 for the characters + 5 = 95. With a maximum of 0 the default of 8
    // characters counts instead: 40 + 8 * 5 + 5 = 85. The property is read at each call, so no new
    // Create is needed.
    EXPECT_EQ(row.GetDefaultWidth(), 95);
    property.SetMaxChars(0);
    property.SetDefaultChars(8);
    EXPECT_EQ(row.GetDefaultWidth(), 85);
}

TEST(PropertyWindow, UnitsMakeALabelOfTheirOwn) {
    HostWindow host(200, 100);
    KYV::NumberProperty property;
    // Set before Create, which makes the units label by itself under the id 99.
    property.SetUnits(L"pts");
    PlainRow row;
    row.Create(&property, host, false, 0);
    HWND units = GetDlgItem(row, 99);
    ASSERT_NE(units, nullptr);
    wchar_t text[16] = {};
    GetWindowTextW(units, text, 16);
    EXPECT_STREQ(text, L"pts");
}

TEST(PropertyWindow, AGroupBoxSubclassPaintsNothingAndStillValidates) {
    RowFixture f;
    HWND group =
        KYV::WidgetHelper::CreateChildWindow(L"Button", L"Group", BS_GROUPBOX, 0, 0, 200, 40, f.row, 9);
    KYV::PropertyWindow::SubclassGroupBox(group);
    // Marks the whole box as needing paint, and UpdateWindow then sends WM_PAINT directly. A
    // handler that draws nothing must still validate the area, or Windows would keep sending
    // WM_PAINT for it.
    InvalidateRect(group, nullptr, TRUE);
    UpdateWindow(group);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(group, &pending, FALSE));
}

// Tells which static text was clicked.
class ClickedRow : public PlainRow {
public:
    // Keeps the last click, so a test can tell which label was hit and whether Shift was down.
    void handle_stat_clicked_event(HWND control, bool shift) override {
        clicked = control;
        shiftHeld = shift;
    }
    HWND clicked = nullptr;
    bool shiftHeld = false;
};

TEST(PropertyWindow, AStaticTextSubclassReportsItsClicksToTheRow) {
    HostWindow host(300, 100);
    KYV::TextProperty property;
    ClickedRow row;
    row.Create(&property, host, false, 0);
    HWND label = row.AddStaticText(6, L"Click me", 0, 0, 80, 0, nullptr);
    KYV::PropertyWindow::SubclassStaticText(label);
    KeyStateOverride keys;
    // Shift has to be down before the message is sent, because its state is looked up while the
    // click is handled. The button's release alone counts as the click here.
    keys.Hold(VK_SHIFT);
    EXPECT_EQ(SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2)), 0);
    EXPECT_EQ(row.clicked, label);
    EXPECT_TRUE(row.shiftHeld);
}

}  // namespace
