/*
 * Exercises the label-and-value rows of a property list in real windows. A typical test fills a
 * property, hands it to a row through Fixture, checks which controls appear and where, changes a
 * control by window messages and then calls UpdateData to see the property change. Values travel
 * both ways: assigning to the property refreshes the control at once, while an edit in the control
 * stays there until UpdateData. A recorder subscribed to the row collects the numeric codes that
 * it reports for focus and keys. The later tests do the same for rows built from a dialog
 * template, whose controls come from a resource.
 */
#include "ui/kyv_property_rows.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "common/kyv_drawing.h"
#include "kyv_bmp_writer.h"
#include "kyv_key_state_override.h"
#include "kyv_notification_recorder.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_choice_list.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_resource_property_window.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_fonts.h"
#include "ui/kyv_window_utils.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;
using kyvtest::NotificationRecorder;

// A row lives in a host and is subscribed to its property, as the list does it.
template <class Row>
struct Fixture {
    // The recorder subscribes last, so codes that the row reports while it is created and shown
    // never reach the tests' expectations. The property is only referenced, and each test declares
    // it before the fixture so that it outlives the row.
    explicit Fixture(KYV::DataProperty& property) : host(600, 300) {
        property.Subscribe(&row);
        row.Create(&property, host, false, 0);
        row.show(true);
        row.Subscribe(&listener);
    }
    // Declared before the row, so the host window exists when the row is created in it and goes
    // only after the row has been destroyed.
    HostWindow host;
    Row row;
    NotificationRecorder listener;
};

KYV::string text_of(HWND window) { return KYV::WidgetHelper::GetEditText(window); }

// Gives the outer rectangle of a control, borders included, in the coordinates of its row: a label
// at the row's left edge has left 0.
RECT placed(HWND control) {
    RECT r{};
    KYV::child_decorated_rect(control, r);
    return r;
}

// Returns a raw pointer that the caller has to hand on. Each use passes it straight to AddItem,
// and no test deletes an item itself.
KYV::IntegerProperty* integer_item(int value, const wchar_t* name = L"") {
    auto* item = new KYV::IntegerProperty;
    item->SetName(name);
    *item = value;
    return item;
}

// Makes property a fixed choice among the integers of items, given to choices, and sets it to value.
void choose_fixed(KYV::IntegerProperty& property, KYV::ChoiceList& choices, std::initializer_list<int> items,
                  int value) {
    for (int item : items) choices.AddItem(integer_item(item));
    property.SetChoiceList(&choices);
    property.SetChoicesFixed(true);
    property = value;
}

// The text counterpart of integer_item, with the same handing over through AddItem.
KYV::TextProperty* text_item(const wchar_t* text) {
    auto* item = new KYV::TextProperty;
    *item = KYV::string(text);
    return item;
}

TEST(TextRow, ShowsTheValueAndWritesItBackOnlyOnUpdateData) {
    KYV::TextProperty property;
    property.SetName(L"File to open:");
    property = KYV::string(L"first.kyv");
    Fixture<KYV::TextPropertyWindow> f(property);
    HWND edit = f.row.ValueControl();
    EXPECT_EQ(GetDlgCtrlID(edit), 101);
    EXPECT_EQ(GetDlgCtrlID(f.row.Label()), 100);
    EXPECT_EQ(text_of(edit), L"first.kyv");
    EXPECT_EQ(f.row.height(), 26);
    // This changes the control alone. The property still reads first.kyv on the next line, because
    // the row copies the text over only in UpdateData.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"second.kyv"));
    EXPECT_EQ(KYV::string(property), L"first.kyv");
    f.row.UpdateData();
    EXPECT_EQ(KYV::string(property), L"second.kyv");
    // A value set later shows at once.
    property = KYV::string(L"third.kyv");
    // No call on the row stands between the assignment and this check: the property itself has to
    // reach the row.
    EXPECT_EQ(text_of(edit), L"third.kyv");
}

TEST(TextRow, LabelAndValueSitAtTheMeasuredIndent) {
    KYV::TextProperty property;
    property.SetName(L"Sixty-ish label");
    Fixture<KYV::TextPropertyWindow> f(property);
    const int labelWidth = KYV::MeasureLabelWidth(f.row.Label());
    // Rules out a failed measurement: with a width of 0 the sums below could agree without a label
    // being shown at all.
    ASSERT_GT(labelWidth, 20);
    EXPECT_EQ(f.row.LabelWidth(), labelWidth);
    // With a label measured at 60 pixels the indent is 65: the label window is 61 wide, the value
    // starts at 65, and in a row 200 wide it gets 200 - 65 - 10 = 125 pixels and so ends at 190.
    EXPECT_EQ(f.row.DataIndent(), labelWidth + 5);
    const RECT label = placed(f.row.Label());
    const RECT value = placed(f.row.ValueControl());
    EXPECT_EQ(label.left, 0);
    EXPECT_EQ(label.top, 6);  // 3 + 3 beside an edit box
    EXPECT_EQ(label.right - label.left, labelWidth + 1);
    EXPECT_EQ(value.left, labelWidth + 5);
    EXPECT_EQ(value.top, 3);
    EXPECT_EQ(value.bottom - value.top, 21);
    EXPECT_EQ(value.right, 200 - 10);  // created 200 wide: width - indent - 10
    // An indent given from outside replaces the measured one and moves the control at once,
    // without a resize.
    f.row.SetDataIndent(120);
    EXPECT_EQ(placed(f.row.ValueControl()).left, 120);
}

TEST(TextRow, MaxCharsCapTheFieldAndUnitsFollowIt) {
    KYV::TextProperty property;
    property.SetName(L"Size");
    property.SetMaxChars(10);
    property.SetUnits(L"pts");
    Fixture<KYV::TextPropertyWindow> f(property);
    // An uncapped field would run to 10 pixels before the row's right edge, here 490, so the width
    // of 50 can only come from the cap: 10 characters at 5 pixels each.
    SetWindowPos(f.row, nullptr, 0, 0, 500, 26, SWP_NOZORDER | SWP_NOMOVE);
    const RECT value = placed(f.row.ValueControl());
    EXPECT_EQ(value.right - value.left, 50);
    // The units stand in a child window with the id 99. They follow the capped field, not the
    // row's edge: a field that ends at 80 puts them at 85.
    const RECT units = placed(GetDlgItem(f.row, 99));
    EXPECT_EQ(units.left, value.right + 5);

    KYV::ChoiceList choices;
    choices.AddItem(text_item(L"a"));
    KYV::TextProperty editable;
    editable.SetMaxChars(10);
    // The choices are not marked as fixed, so the value control is a combo box that still accepts
    // typed text.
    editable.SetChoiceList(&choices);
    Fixture<KYV::TextPropertyWindow> g(editable);
    SetWindowPos(g.row, nullptr, 0, 0, 500, 26, SWP_NOZORDER | SWP_NOMOVE);
    const RECT combo = placed(g.row.ValueControl());
    // The same cap of 10 characters gives a combo box 17 pixels more than a plain edit box: 50 +
    // 17.
    EXPECT_EQ(combo.right - combo.left, 67);
}

TEST(NumberRow, AppliedTextShowsAsThePropertyPrintsIt) {
    KYV::NumberProperty property;
    property = 3.0;
    Fixture<KYV::NumberPropertyWindow> f(property);
    EXPECT_EQ(text_of(f.row.ValueControl()), L"3");
    SetWindowTextW(f.row.ValueControl(), L"1.50");
    f.row.UpdateData();
    EXPECT_EQ(property.GetValue(), 1.5);
    // UpdateData also rewrites the control from the stored number, so the typed form is lost: 1.50
    // turns into 1.5 here, and 2.000 into 2 below.
    EXPECT_EQ(text_of(f.row.ValueControl()), L"1.5");
    SetWindowTextW(f.row.ValueControl(), L"2.000");
    f.row.UpdateData();
    EXPECT_EQ(text_of(f.row.ValueControl()), L"2");
}

TEST(IntegerRow, ABadTextThrowsAndKeepsTheValue) {
    KYV::IntegerProperty property;
    property = 12;
    Fixture<KYV::IntegerPropertyWindow> f(property);
    SetWindowTextW(f.row.ValueControl(), L"12a");
    // The row throws the message itself as a KYV::string. EXPECT_THROW would check only the type,
    // hence the explicit catch, and ADD_FAILURE covers the case that nothing is thrown.
    try {
        f.row.UpdateData();
        ADD_FAILURE() << "no error";
    } catch (const KYV::string& text) {
        EXPECT_EQ(text, L"'12a' is not an integer");
    }
    EXPECT_EQ(property.GetValue(), 12);
}

TEST(IntegerRow, AnEnumeratedListSelectsByDataAndFallsBackToTheDefault) {
    KYV::EnumeratedChoiceList choices;
    choices.AddItem(integer_item(0, L"Zero"));
    choices.AddItem(integer_item(1, L"One"));
    choices.AddItem(integer_item(2, L"Two"));
    KYV::IntegerProperty property;
    property.SetChoiceList(&choices);
    property.SetChoicesFixed(true);
    // The default names an item by its value, not by its position. It has to be in place before
    // the row shows 7, which matches none of 0, 1 and 2; the selection then falls back to the item
    // with the value 1, at index 1.
    property.SetDefaultChoice(1);
    property = 7;
    Fixture<KYV::IntegerPropertyWindow> f(property);
    HWND combo = f.row.ValueControl();
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(placed(f.row.Label()).top, 7);  // 3 + 4 beside a drop-down list
    property = 2;
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // CB_SETCURSEL sends the parent no selection notice, so UpdateData has to read the selection
    // from the combo box when it is called.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    f.row.UpdateData();
    EXPECT_EQ(property.GetValue(), 0);
    // Neither the value nor the default names an item.
    property.SetDefaultChoice(9);
    try {
        // The assignment itself throws, since it makes the row look for 5 and then for 9 in its
        // list. The error is a plain const char*, unlike the KYV::string thrown for a bad text, so
        // a handler for one does not catch the other.
        property = 5;
        ADD_FAILURE() << "no error";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Default choice does not exist in combo box");
    }
}

TEST(TextRow, FixedAndEditableChoicesGoThroughTheirTexts) {
    KYV::ChoiceList sizes;
    KYV::IntegerProperty fixed;
    // The items keep their order in the combo box: 50 is found at index 1, and picking index 2
    // writes 75 back.
    choose_fixed(fixed, sizes, {25, 50, 75}, 50);
    Fixture<KYV::IntegerPropertyWindow> f(fixed);
    EXPECT_EQ(SendMessageW(f.row.ValueControl(), CB_GETCURSEL, 0, 0), 1);
    SendMessageW(f.row.ValueControl(), CB_SETCURSEL, 2, 0);
    f.row.UpdateData();
    EXPECT_EQ(fixed.GetValue(), 75);

    // A value that is an item exactly is that item, not a later one that merely begins with it.
    KYV::ChoiceList prefixes;
    KYV::IntegerProperty exact;
    // All three texts begin with 1, so a search by prefix could stop at 10 or 100 when asked for
    // 1. The expected indexes are 0 for the value 1 and 1 for the value 10.
    choose_fixed(exact, prefixes, {1, 10, 100}, 1);
    Fixture<KYV::IntegerPropertyWindow> e(exact);
    EXPECT_EQ(SendMessageW(e.row.ValueControl(), CB_GETCURSEL, 0, 0), 0);
    exact = 10;
    EXPECT_EQ(SendMessageW(e.row.ValueControl(), CB_GETCURSEL, 0, 0), 1);

    KYV::TextProperty editable;
    // The list already serves the integer property above, so one list can back two properties. As
    // it is not fixed here, 33 is shown although the items are 25, 50 and 75, and any text can be
    // written back.
    editable.SetChoiceList(&sizes);
    editable = KYV::string(L"33");
    Fixture<KYV::TextPropertyWindow> g(editable);
    EXPECT_EQ(text_of(g.row.ValueControl()), L"33");
    SetWindowTextW(g.row.ValueControl(), L"free text");
    g.row.UpdateData();
    EXPECT_EQ(KYV::string(editable), L"free text");
}

TEST(TextRow, FocusingTheEditSelectsItsText) {
    KYV::TextProperty property;
    property = KYV::string(L"select me");
    Fixture<KYV::TextPropertyWindow> f(property);
    f.row.SetFocus(f.row.ValueControl());
    // Both start on values other than the expected 0 and 9, so a message that left them unwritten
    // would fail the checks.
    DWORD start = 1, end = 0;
    SendMessageW(f.row.ValueControl(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The selection ends behind the last character: the text "select me" is 9 long.
    EXPECT_EQ(end, 9u);
    // Focusing through the row reports 1011 to its listeners, exactly once.
    EXPECT_EQ(f.listener.codes, std::vector<int>{1011});
    std::vector<KYV::PropertyWindowAndFocusable> focusables;
    f.row.GetFocusables(focusables);
    ASSERT_EQ(focusables.size(), 1u);
    EXPECT_EQ(focusables[0].focusable, f.row.ValueControl());
    EXPECT_EQ(focusables[0].window, &f.row);
}

TEST(BooleanRow, TheCheckBoxEditsTheValue) {
    KYV::BooleanProperty property;
    property.SetName(L"Loop playback");
    property = false;
    Fixture<KYV::BooleanPropertyWindow> f(property);
    HWND check = f.row.CheckBox();
    EXPECT_EQ(f.row.height(), 21);
    EXPECT_FALSE(KYV::WidgetHelper::IsButtonChecked(check));
    // Fitted to its text (WidgetHelper's tests show such a box draws all of it).
    EXPECT_EQ(KYV::width(placed(check)), KYV::WidgetHelper::CheckboxWidth(check));
    EXPECT_GT(KYV::width(placed(check)), KYV::WidgetHelper::ControlTextWidth(check));
    // BM_CLICK toggles the box as a mouse click would, yet the property stays false until
    // UpdateData reads the box.
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_FALSE(property.GetValue());
    f.row.UpdateData();
    EXPECT_TRUE(property.GetValue());
    EXPECT_EQ(f.row.GetFirstFocusableElement(), check);
}

// Answers the colour chooser at once, as the user would.
struct PickColour {
    // Static because the chooser is a plain function pointer without any context of its own. A
    // test sets the colour before it clicks.
    inline static COLORREF pick = 0;
    static BOOL WINAPI run(LPCHOOSECOLORW record) {
        // The caller takes the colour from this field and only if the function returns TRUE, as
        // with the system's ChooseColor.
        record->rgbResult = pick;
        return TRUE;
    }
};

TEST(ColorRow, TheSwatchEditsTheColourAndPassesKeysOn) {
    KYV::RgbColorProperty property;
    property.SetName(L"Color to apply:");
    property = static_cast<unsigned long>(RGB(10, 20, 30));
    Fixture<KYV::RgbColorPropertyWindow> f(property);
    EXPECT_EQ(f.row.height(), 24);
    EXPECT_EQ(f.row.Swatch().GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(f.row.Swatch().GetDesc(), L"Color to apply:");
    EXPECT_EQ(GetDlgCtrlID(f.row.Swatch().GetHwnd()), 101);
    const RECT swatch = placed(f.row.Swatch().GetHwnd());
    EXPECT_EQ(swatch.left, f.row.DataIndent());
    EXPECT_EQ(swatch.top, 3);
    // The label's top depends on the control beside it: 5 next to a swatch, 6 next to an edit box
    // and 7 next to a drop-down list.
    EXPECT_EQ(placed(f.row.Label()).top, 5);

    PickColour::pick = RGB(200, 100, 50);
    // The chooser is set for the class, not for one button, so the previous one is kept and put
    // back after the click. Without the replacement the click would open a modal dialog and the
    // test would wait for a user.
    const KYV::ChooseColorDialog previous = KYV::ColorButton::SetChooser(&PickColour::run);
    // Button down and up at the same point inside the swatch make one click. SendMessageW returns
    // once it is handled, so the chooser has already run when the old one is restored.
    SendMessageW(f.row.Swatch().GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(f.row.Swatch().GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    KYV::ColorButton::SetChooser(previous);
    EXPECT_EQ(property.GetValue(), static_cast<unsigned long>(RGB(10, 20, 30)));  // not before UpdateData
    f.row.UpdateData();
    EXPECT_EQ(property.GetValue(), static_cast<unsigned long>(RGB(200, 100, 50)));

    // Drops whatever the click has reported, so that the comparison below sees the two keys alone.
    f.listener.codes.clear();
    kyvtest::KeyStateOverride keys;
    // With no Shift held, Tab (9) is reported as 1001, and Escape (27) as 1004.
    SendMessageW(f.row.Swatch().GetHwnd(), WM_CHAR, 9, 0);
    SendMessageW(f.row.Swatch().GetHwnd(), WM_CHAR, 27, 0);
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1001, 1004}));
}

TEST(FontRow, ShowsFaceSizeAndBoldAndWritesThemBack) {
    KYV::ChoiceList faces;
    faces.AddItem(text_item(L"Arial"));
    faces.AddItem(text_item(L"Segoe UI"));
    faces.AddItem(text_item(L"Tahoma"));
    KYV::FontProperty property;
    property.SetName(L"Font:");
    property.SetFontChoiceList(&faces);
    property = KYV::Font(L"Segoe UI", true, true, 9, 11);
    Fixture<KYV::FontPropertyWindow> f(property);
    EXPECT_EQ(f.row.height(), 26);
    EXPECT_EQ(SendMessageW(f.row.FaceControl(), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(text_of(f.row.SizeControl()), L"9");
    EXPECT_TRUE(KYV::WidgetHelper::IsButtonChecked(f.row.BoldCheckBox()));
    const int indent = f.row.DataIndent();
    EXPECT_EQ(placed(f.row.FaceControl()).left, indent);
    // The parts stand at fixed distances up to the points label, and the check box then follows
    // that label's real width. An indent of 40 puts the face at 40, the size at 212 and the points
    // at 265.
    EXPECT_EQ(placed(f.row.SizeControl()).left, indent + 172);
    EXPECT_EQ(placed(f.row.SizeControl()).top, 4);
    EXPECT_EQ(placed(f.row.PointsLabel()).left, indent + 172 + 53);
    EXPECT_EQ(placed(f.row.BoldCheckBox()).left, placed(f.row.PointsLabel()).right + 10);

    // An empty size is refused like any other text that is no number: UpdateData throws and the
    // stored font keeps its size of 9. The row stays usable, as the next steps show.
    SetWindowTextW(f.row.SizeControl(), L"");
    EXPECT_THROW(f.row.UpdateData(), KYV::string);
    EXPECT_EQ(property.GetValue().size, 9);

    SendMessageW(f.row.FaceControl(), CB_SETCURSEL, 2, 0);
    SetWindowTextW(f.row.SizeControl(), L"12");
    SendMessageW(f.row.BoldCheckBox(), BM_CLICK, 0, 0);
    f.row.UpdateData();
    const KYV::Font font = property.GetValue();
    EXPECT_EQ(font.faceName, L"Tahoma");
    EXPECT_EQ(font.size, 12);
    EXPECT_FALSE(font.bold);
    EXPECT_TRUE(font.italic);  // kept
    // The row has no control for the leading, yet writing the size back changes it too: it ends at
    // 12, equal to the new size.
    EXPECT_EQ(font.leading, 12);

    std::vector<KYV::PropertyWindowAndFocusable> focusables;
    f.row.GetFocusables(focusables);
    ASSERT_EQ(focusables.size(), 3u);
    // The order matters to whoever steps through the row: the face comes first and the bold box
    // last.
    EXPECT_EQ(focusables[0].focusable, f.row.FaceControl());
    EXPECT_EQ(focusables[2].focusable, f.row.BoldCheckBox());
}

// "pts" and "Bold" show whole, one after the other, in the list's fonts and in larger ones: their
// widths come from their texts, not from figures that fit one font.
TEST(FontRow, PointsAndBoldShowTheirWholeTexts) {
    KYV::ChoiceList faces;
    faces.AddItem(text_item(L"Arial"));
    KYV::FontProperty property;
    property.SetName(L"Font");
    property.SetFontChoiceList(&faces);
    property = KYV::Font(L"Arial", false, false, 16, 16);
    struct Case {
        const wchar_t* face;  // null: the list's own normal font
        // Negative as CreateFontW takes it: the height of the characters in pixels, without the
        // internal leading. It is not used when face is null.
        int height;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{L"DejaVu Sans", -15}, Case{L"Tahoma", -19}}) {
        SCOPED_TRACE(c.face ? KYV::string(c.face).c_str() : L"the list's font");
        KYV::WindowFonts fonts;
        // Remembers the handle that WindowFonts came with, to be put back after a pass that swaps
        // in another font.
        const HFONT own = fonts.m_normalFont;
        if (c.face)
            fonts.m_normalFont =
                CreateFontW(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        {
            // The inner block ends the row and its host before the font that their controls use is
            // deleted below.
            HostWindow host(800, 200);
            KYV::FontPropertyWindow row;
            // Has to come before Create, since the controls take their font and their measured
            // widths when they are made. Fixture sets no fonts, so the row is built by hand here.
            row.SetFonts(&fonts);
            property.Subscribe(&row);
            row.Create(&property, host, false, 0);
            SetWindowPos(row, nullptr, 0, 0, 780, row.decorated_height(),
                         SWP_NOZORDER);  // as a list lays it out
            row.show(true);
            HWND points = row.PointsLabel(), bold = row.BoldCheckBox();
            ASSERT_EQ(reinterpret_cast<HFONT>(SendMessageW(bold, WM_GETFONT, 0, 0)), fonts.m_normalFont);
            EXPECT_GE(placed(points).left, placed(row.SizeControl()).right);
            EXPECT_GE(KYV::WidgetHelper::GetHwndWidth(points), KYV::WidgetHelper::ControlTextWidth(points));
            EXPECT_GT(placed(bold).left, placed(points).right);
            const int fitted = KYV::WidgetHelper::GetHwndWidth(bold);
            const int drawn = kyvtest::DrawnRight(bold);
            EXPECT_LT(drawn, fitted);
            // A clipped text would draw further to the right once the box is 200 pixels wider. The
            // same right edge before and after shows that nothing was cut off at the fitted width.
            KYV::WidgetHelper::SetHwndWidth(bold, fitted + 200);  // nothing lies right of it
            EXPECT_EQ(kyvtest::DrawnRight(bold), drawn);
            if (!c.face) kyvtest::SaveScreenshot(row, L"font_row");
            // The property lives through all the passes and the row through one, so the
            // subscription ends while the row still exists.
            property.Unsubscribe(&row);
        }
        if (c.face) {
            // Only a font created in this pass is deleted; the list's own font is left to its
            // WindowFonts object.
            DeleteObject(fonts.m_normalFont);
            fonts.m_normalFont = own;
        }
    }
}

TEST(FontRow, ASizeListIsADropDown) {
    KYV::ChoiceList faces, sizes;
    faces.AddItem(text_item(L"Tahoma"));
    sizes.AddItem(integer_item(8));
    sizes.AddItem(integer_item(10));
    KYV::FontProperty property;
    property.SetFontChoiceList(&faces);
    property.SetSizeChoiceList(&sizes);
    // A fixed size list turns the size control from an edit box into a drop-down, which sits at 3
    // where the edit box sits at 4. Size 10 is item 1, and selecting item 0 writes 8 back.
    property.SetSizeChoicesFixed(true);
    property = KYV::Font(L"Tahoma", false, false, 10, 10);
    Fixture<KYV::FontPropertyWindow> f(property);
    HWND size = f.row.SizeControl();
    EXPECT_TRUE(KYV::IsWindowClass(size, L"ComboBox"));
    EXPECT_EQ(SendMessageW(size, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(placed(size).top, 3);
    SendMessageW(size, CB_SETCURSEL, 0, 0);
    f.row.UpdateData();
    EXPECT_EQ(property.GetValue().size, 8);
}

TEST(ImageRow, ShowsThePictureCentredAndHasNoLabelWithoutAName) {
    kyvtest::ScratchFolder folder;
    const std::wstring path = folder.file(L"photo.bmp");
    ASSERT_TRUE(kyvtest::WriteBmp24(path, 40, 30, false, [](int, int) { return RGB(255, 0, 0); }));
    KYV::ImageProperty property;
    property.SetValueFromText(path);
    Fixture<KYV::ImagePropertyWindow> f(property);
    // Without a name there is no label window, although HasLabel still answers true. Code that
    // needs the window must test Label() for null.
    EXPECT_EQ(f.row.Label(), nullptr);
    EXPECT_TRUE(f.row.HasLabel());
    EXPECT_EQ(f.row.LabelWidth(), 0);
    // The picture is 30 high with 5 pixels above and below: 5 + 30 + 5 = 40. It starts at (5, 5),
    // so the pixel read at (10, 10) lies inside it.
    EXPECT_EQ(f.row.height(), 40);
    const RECT picture = placed(f.row.Picture().GetHwnd());
    EXPECT_EQ(picture.top, 5);
    EXPECT_EQ(picture.left, 5);
    EXPECT_EQ(f.row.GetFirstFocusableElement(), nullptr);
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.row, image);
    EXPECT_EQ(image.at(10, 10), RGB(255, 0, 0));
}

// The application's own row over a template: it writes nothing back.
class TemplateRow : public KYV::ResourceBasedPropertyWindow {
public:
    // The template is looked up in the running test program's own module, where the test resources
    // are linked in.
    explicit TemplateRow(const wchar_t* name = MAKEINTRESOURCEW(IDD_UI_TEST_ROW))
        : KYV::ResourceBasedPropertyWindow(GetModuleHandleW(nullptr), name) {}
    void UpdateData() override {}
};

// The least a resource-based property has to provide: it holds no value, hands the caller's text
// back untouched and ignores what is set. These tests need it only as the argument of Create.
class Unrowed : public KYV::ResourceBasedProperty {
public:
    KYV::string& GetValueAsText(KYV::string& text) const override { return text; }
    void SetValueFromText(const KYV::string&) override {}
};

TEST(TemplateRow, TakesOverTheControlsInTemplateOrder) {
    HostWindow host(600, 300);
    Unrowed property;
    KYV::WindowFonts fonts;
    TemplateRow row;
    NotificationRecorder listener;
    row.SetFonts(&fonts);
    row.Create(&property, host, false, 0);
    row.Subscribe(&listener);
    std::vector<int> ids;
    // Walks the children from the top of the Z order down, so the ids come out in the order that
    // the template lists them.
    for (HWND child = GetWindow(row, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(child));
    EXPECT_EQ(ids, (std::vector<int>{IDC_UI_TEST_ROW_GROUP, IDC_UI_TEST_ROW_CHECK, IDC_UI_TEST_ROW_BUTTON,
                                     IDC_UI_TEST_ROW_COMBO, IDC_UI_TEST_ROW_EDIT, IDC_UI_TEST_ROW_LABEL}));
    // The carrier dialog is gone.
    EXPECT_EQ(FindWindowW(nullptr, L"Row"), nullptr);

    HWND group = GetDlgItem(row, IDC_UI_TEST_ROW_GROUP);
    HWND check = GetDlgItem(row, IDC_UI_TEST_ROW_CHECK);
    HWND edit = GetDlgItem(row, IDC_UI_TEST_ROW_EDIT);
    HWND combo = GetDlgItem(row, IDC_UI_TEST_ROW_COMBO);
    EXPECT_TRUE(GetWindowLongW(group, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), fonts.m_normalFont);

    std::vector<KYV::PropertyWindowAndFocusable> focusables;
    row.GetFocusables(focusables);
    // Four of the six controls take the focus: the group box and the label are left out.
    ASSERT_EQ(focusables.size(), 4u);
    EXPECT_EQ(focusables[0].focusable, check);
    EXPECT_EQ(focusables[3].focusable, edit);
    // The first focusable element is the one at the back of the list above and the last is the one
    // at its front, so these two calls run against the order of GetFocusables.
    EXPECT_EQ(row.GetFirstFocusableElement(), edit);
    EXPECT_EQ(row.GetLastFocusableElement(), check);

    const RECT bounds = KYV::GetChildrenBounds(row);
    // The height leaves 10 pixels below the lowest control: children that end at 60 make a row of
    // 70. The default width is only the span between the outermost controls, without a margin.
    EXPECT_EQ(row.height(), bounds.bottom + 10);
    EXPECT_EQ(row.GetDefaultWidth(), bounds.right - bounds.left);

    SendMessageW(check, WM_CHAR, 13, 0);
    SendMessageW(edit, WM_CHAR, 27, 0);
    // The edit field inside the combo box is a window of its own and receives the typed keys, so
    // Tab is sent there. GetComboBoxInfo fails unless cbSize is filled in first.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    kyvtest::KeyStateOverride keys;
    SendMessageW(info.hwndItem, WM_CHAR, 9, 0);
    EXPECT_EQ(listener.codes, (std::vector<int>{1003, 1004, 1001}));

    row.SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
}

TEST(TemplateRow, ATemplateWithoutControlsToFocusOffersNone) {
    HostWindow host(300, 200);
    Unrowed property;
    TemplateRow row(MAKEINTRESOURCEW(IDD_UI_TEST_ROW_BARE));
    row.Create(&property, host, false, 0);
    std::vector<KYV::PropertyWindowAndFocusable> focusables;
    row.GetFocusables(focusables);
    EXPECT_TRUE(focusables.empty());
    EXPECT_EQ(row.GetFirstFocusableElement(), nullptr);
    EXPECT_EQ(row.GetLastFocusableElement(), nullptr);
    // The height is the lowest control's bottom plus 10, so more than 10 means that the template's
    // controls were still taken over.
    EXPECT_GT(row.height(), 10);
}

TEST(TemplateRow, AMissingTemplateThrows) {
    HostWindow host(300, 200);
    Unrowed property;
    // Constructing a row with an unknown template succeeds. The lookup happens in Create, which is
    // where the exception comes from.
    TemplateRow row(MAKEINTRESOURCEW(9999));
    EXPECT_THROW(row.Create(&property, host, false, 0), KYV::cant_create_window);
}

}  // namespace
