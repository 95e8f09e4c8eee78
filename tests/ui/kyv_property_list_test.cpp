/*
 * Runs a property list inside its scroller in a real host window, sends it the messages that
 * mouse, keyboard and wheel would cause, and checks positions, focus, notification codes, trace
 * lines and captured pixels. Adding a property makes the list ask its factory for a row window; a
 * group becomes a nested list with rows of its own. Rows stay subscribed to their properties until
 * the list goes, so the tests declare properties ahead of the ListFixture that shows them. Adding
 * or resizing does not lay out the scroller, which is why the scrolling tests call
 * update_scrollbars() once the list has its height.
 */
#include "ui/kyv_property_list.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "kyv_glyph_shape.h"
#include "kyv_key_state_override.h"
#include "kyv_notification_recorder.h"
#include "kyv_scratch_folder.h"
#include "kyv_scroll_bar.h"
#include "kyv_test_host.h"
#include "kyv_trace_recorder.h"
#include "kyv_window_capture.h"
#include "ui/kyv_choice_list.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_list_scroller.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::HostWindow;
using kyvtest::KeyStateOverride;
using kyvtest::NotificationRecorder;
using kyvtest::TraceRecorder;

// The background of a list that was given no style, as ListFixture leaves it.
constexpr COLORREF kListBackground = RGB(0xDC, 0xDC, 0xDC);

// The result is relative to the window's parent: a row's top counts from its group and a group's
// from the list. Scrolling the list therefore leaves these numbers alone, and content_top() has to
// be added to get a place in the view.
RECT placed(HWND window) {
    RECT r{};
    KYV::child_decorated_rect(window, r);
    return r;
}

// Groups of text properties, kept alive for the list.
struct Groups {
    Groups(std::initializer_list<std::initializer_list<const wchar_t*>> names) {
        int n = 0;
        for (const auto& groupNames : names) {
            auto group = std::make_unique<KYV::GroupProperty>();
            group->SetName(L"Group " + std::to_wstring(++n));
            for (const wchar_t* name : groupNames) {
                auto text = std::make_unique<KYV::TextProperty>();
                text->SetName(name);
                *text = KYV::string(L"value of ") + name;
                // The group gets a plain pointer while the vector owns the property. Moving the
                // unique_ptr does not move the object, so the pointer stays good as the vector
                // grows.
                group->Add(text.get());
                texts.push_back(std::move(text));
            }
            groups.push_back(std::move(group));
        }
    }
    // Flat across the groups: for {{A, B, C}, {D, E}}, texts[3] is D. Being declared before
    // groups, it is destroyed after them, so the texts outlast the groups that point to them.
    std::vector<std::unique_ptr<KYV::TextProperty>> texts;
    std::vector<std::unique_ptr<KYV::GroupProperty>> groups;
};

// A scroller over a root list in a host, as the options window has it.
struct ListFixture {
    // The size given is the scroller's; the host is made 100 larger each way.
    explicit ListFixture(int width = 400, int height = 350) : host(width + 100, height + 100) {
        scroller.Create(host, false, 0);
        SetWindowPos(scroller, nullptr, 0, 0, width, height, SWP_NOZORDER);
        scroller.show(true);
        list().SetFonts(&fonts);
        list().Subscribe(&listener);
    }
    KYV::PropertyListWindow& list() { return *scroller.GetPropertyList(); }
    // Items() keeps the order of adding. The index must be that of a group, since the cast gives
    // null for a plain row.
    KYV::PropertyListWindow& group(size_t i) {
        return *dynamic_cast<KYV::PropertyListWindow*>(list().Items()[i]);
    }
    // The second index counts within the group, not over the whole list, and must name a text row.
    KYV::TextPropertyWindow& row(size_t g, size_t r) {
        return *dynamic_cast<KYV::TextPropertyWindow*>(group(g).Items()[r]);
    }
    void add(Groups& groups) {
        for (auto& g : groups.groups) list().Add(*g);
    }
    // The point (15, 10) in the group's client area lies on the triangle. A press and release
    // there toggles the group, so a second call undoes the first.
    void click_triangle(size_t g) {
        SendMessageW(group(g), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 10));
        SendMessageW(group(g), WM_LBUTTONUP, 0, MAKELPARAM(15, 10));
    }
    // Types a character into the control that has the focus, as the keyboard would.
    void type(wchar_t c) { SendMessageW(GetFocus(), WM_CHAR, c, 0); }

    // Members are destroyed from the last to the first, so the scroller and its list go before the
    // fonts they point to and before the host that contains them.
    HostWindow host;
    KYV::WindowFonts fonts;
    KYV::PropertyListWindowScroller scroller;
    NotificationRecorder listener;
};

TEST(PropertyList, AGroupsRowsSitBelowItsTitleAtOneMeasuredIndent) {
    Groups groups({{L"One", L"Second", L"The third one"}});
    ListFixture f;
    f.add(groups);
    KYV::PropertyListWindow& group = f.group(0);
    EXPECT_EQ(placed(group).left, 0);
    EXPECT_EQ(placed(group).top, 0);
    // The widest label sets the indent for all rows of the group. If the labels measured 20, 45
    // and 80, each value control would start at 85.
    int widest = 0;
    for (int r = 0; r < 3; ++r) widest = std::max(widest, KYV::MeasureLabelWidth(f.row(0, r).Label()));
    for (int r = 0; r < 3; ++r) {
        const RECT row = placed(f.row(0, r));
        EXPECT_EQ(row.left, 30);
        // Counted from the group's top: the title takes 30 and each row 26, so the rows start at
        // 30, 56 and 82.
        EXPECT_EQ(row.top, 30 + 26 * r);
        EXPECT_EQ(f.row(0, r).DataIndent(), widest + 5);
        EXPECT_EQ(placed(f.row(0, r).ValueControl()).left, widest + 5);
    }
    // Title, three rows and the space below them: 30 + 78 + 12 = 120.
    EXPECT_EQ(group.height(), 30 + 3 * 26 + 12);
    // The rows follow the list's width: the group spans the list less 7, its rows less 30 and 12.
    EXPECT_EQ(group.width(), f.list().width() - 7);
    EXPECT_EQ(f.row(0, 0).width(), group.width() - 30 - 12);
}

TEST(PropertyList, TheTriangleClosesAndOpensAGroupAndMovesTheNextOne) {
    Groups groups({{L"A", L"B", L"C"}, {L"D", L"E"}});
    ListFixture f;
    f.add(groups);
    TraceRecorder trace;
    const int openHeight = f.group(0).height();
    ASSERT_EQ(openHeight, 120);
    EXPECT_EQ(placed(f.group(1)).top, 120);
    f.click_triangle(0);
    EXPECT_FALSE(f.group(0).IsExpanded());
    EXPECT_EQ(f.group(0).height(), 31);
    EXPECT_EQ(placed(f.group(1)).top, 31);
    // The list is as high as its groups together: 31 for the closed one and 30 + 2 x 26 + 12 = 94
    // for the open one, so 125.
    EXPECT_EQ(f.list().height(), 31 + f.group(1).height());
    EXPECT_TRUE(trace.Contains(L"propwnd closing\n"));
    // Comparing the whole vector also shows that filling the list reported nothing and that one
    // click reports once.
    EXPECT_EQ(f.listener.codes, std::vector<int>{1012});
    // The rows of the closed group lie below what it shows.
    for (int r = 0; r < 3; ++r) EXPECT_GE(placed(f.row(0, r)).top, f.group(0).height() - 1);

    f.click_triangle(0);
    EXPECT_TRUE(f.group(0).IsExpanded());
    EXPECT_EQ(f.group(0).height(), openHeight);
    EXPECT_EQ(placed(f.group(1)).top, 120);
    EXPECT_TRUE(trace.Contains(L"propwnd opening\n"));

    // A press outside the triangle changes nothing.
    SendMessageW(f.group(0), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
    SendMessageW(f.group(0), WM_LBUTTONUP, 0, MAKELPARAM(40, 10));
    EXPECT_TRUE(f.group(0).IsExpanded());
}

TEST(PropertyList, ExpandAllChildrenClosesEveryGroup) {
    Groups groups({{L"A"}, {L"B"}, {L"C"}});
    ListFixture f;
    f.add(groups);
    f.list().ExpandAllChildren(false);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_FALSE(f.group(g).IsExpanded());
        // Closed groups are 31 high and close up without gaps: 0, 31, 62.
        EXPECT_EQ(placed(f.group(g)).top, int(31 * g));
    }
    f.list().ExpandAllChildren(true);
    // An open group with one row is 68 high, so the third starts at 136.
    EXPECT_EQ(placed(f.group(2)).top, 2 * (30 + 26 + 12));
}

TEST(PropertyList, GroupsDrawTitleTriangleAndTheSeparatorFromTheSecondOn) {
    Groups groups({{L"A"}, {L"B"}});
    ListFixture f;
    f.add(groups);
    CapturedImage first, second;
    kyvtest::CaptureClientArea(f.group(0), first);
    kyvtest::CaptureClientArea(f.group(1), second);
    // The strips are measured back from the right edge to stay clear of the short titles. RECT
    // ends are exclusive, so 13 to 14 is a single line of pixels.
    const int right = f.group(0).width();
    // No separator above the first group; the second draws its dark and light lines.
    EXPECT_TRUE(first.uniform(RECT{right - 100, 13, right - 11, 15}, kListBackground));
    EXPECT_TRUE(second.uniform(RECT{right - 100, 13, right - 11, 14}, RGB(0x80, 0x80, 0x80)));
    // The light line lies directly under the dark one and is checked one pixel further to the
    // right.
    EXPECT_TRUE(second.uniform(RECT{right - 100, 14, right - 10, 15}, RGB(0xFF, 0xFF, 0xFF)));
    // The triangle's cell is drawn (its glyph is the font's business), and so is the title.
    EXPECT_GT(first.count_not(RECT{2, 2, 22, 20}, kListBackground), 0);
    // Only pure black pixels count here; smoothed edges of the letters do not.
    EXPECT_GT(first.count_of(RECT{25, 4, 120, 20}, RGB(0, 0, 0)), 0);
}

// The triangle is a symbol of the symbol font, pointing down while the group is open and right while
// it is closed; a missing font would show the digits "6" and "4" instead.
TEST(PropertyList, TheTriangleIsASymbolPointingTheGroupsWay) {
    Groups groups({{L"A"}, {L"B"}});
    ListFixture f;
    f.add(groups);
    const RECT cell{2, 2, 24, 22};
    CapturedImage open;
    kyvtest::CaptureClientArea(f.group(0), open);
    // The ink is what differs from the list background within the cell. Its picture is printed
    // when the shape is wrong, which tells a digit from a misdrawn triangle.
    const kyvtest::InkMap down(open, cell, kListBackground);
    EXPECT_TRUE(kyvtest::IsDownTriangle(down)) << down.picture();
    f.click_triangle(0);
    CapturedImage closed;
    kyvtest::CaptureClientArea(f.group(0), closed);
    const kyvtest::InkMap right(closed, cell, kListBackground);
    EXPECT_TRUE(kyvtest::IsRightTriangle(right)) << right.picture();
    kyvtest::SaveScreenshot(f.scroller, L"property_list_triangles");
}

TEST(PropertyList, TabShiftTabEnterAndEscapeWalkTheControls) {
    Groups groups({{L"A", L"B"}, {L"C", L"D"}});
    ListFixture f;
    f.add(groups);
    KeyStateOverride keys;
    f.row(0, 0).SetFocus(f.row(0, 0).ValueControl());
    // Drops what setting the focus above has reported, so the codes compared below come from the
    // four Tabs alone.
    f.listener.codes.clear();
    // The walk crosses from the first group into the second and wraps from the last control to the
    // first.
    const HWND order[] = {f.row(0, 1).ValueControl(), f.row(1, 0).ValueControl(), f.row(1, 1).ValueControl(),
                          f.row(0, 0).ValueControl()};
    for (HWND next : order) {
        f.type(9);
        EXPECT_EQ(GetFocus(), next);
    }
    // Each Tab's focus change (1011) is reported inside the Tab's own notification (1001).
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1011, 1001, 1011, 1001, 1011, 1001, 1011, 1001}));
    // WM_CHAR carries 9 with or without Shift, so the direction has to come from the key state.
    // From the first control the step back wraps to the last.
    keys.Hold(VK_SHIFT);
    f.type(9);
    EXPECT_EQ(GetFocus(), f.row(1, 1).ValueControl());
    keys.ReleaseAll();
    // A closed group's controls are skipped.
    f.click_triangle(1);
    // The focus starts on the last control of the open group, so skipping the closed group means
    // wrapping to the first row.
    f.row(0, 1).SetFocus(f.row(0, 1).ValueControl());
    f.type(9);
    EXPECT_EQ(GetFocus(), f.row(0, 0).ValueControl());
    f.listener.codes.clear();
    f.type(13);
    f.type(27);
    // Enter gives 1003 and Escape 1004. No 1011 stands between them, so neither key reported a
    // focus change.
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1003, 1004}));
}

TEST(PropertyList, TheScrollerKeepsTheFocusedRowInView) {
    std::vector<std::unique_ptr<KYV::IntegerProperty>> values;
    // Ten rows of 26 make 260 pixels in a view of 100, so several Tabs have to scroll.
    ListFixture f(300, 100);
    for (int i = 0; i < 10; ++i) {
        values.push_back(std::make_unique<KYV::IntegerProperty>());
        values.back()->SetName(L"Value " + std::to_wstring(i));
        *values.back() = i;
        f.list().Add(*values.back());
    }
    ASSERT_EQ(f.list().height(), 260);
    // Adding rows tells the scroller nothing: its owner lays it out once the list is filled.
    f.scroller.update_scrollbars();
    EXPECT_TRUE(GetWindowLongW(f.scroller, GWL_STYLE) & WS_VSCROLL);
    KeyStateOverride keys;
    auto* first = f.list().Items()[0];
    first->SetFocus(first->GetFirstFocusableElement());
    for (int i = 1; i < 10; ++i) {
        f.type(9);
        const RECT row = placed(*f.list().Items()[size_t(i)]);
        // content_top() is zero or negative. Once scrolled to the end it is -160, and the last row
        // at 234 stands at 74, ending exactly at 100.
        const int top = f.scroller.content_top() + row.top;
        EXPECT_GE(top, 0) << i;
        EXPECT_LE(top + 26, 100) << i;
    }
    // The last row stands at the bottom, exactly in view.
    EXPECT_EQ(f.scroller.content_top(), 100 - 260);
    keys.Hold(VK_SHIFT);
    // Nine steps back lead from the last row to the first, which must bring the list's top back to
    // 0.
    for (int i = 8; i >= 0; --i) f.type(9);
    EXPECT_EQ(f.scroller.content_top(), 0);
}

// The mouse wheel scrolls the list by the system's lines per notch (30 pixels a line), whichever
// of the list's controls takes it: the scroller itself, a row's edit field, or a drop-down, whose
// choice stays as it was. Turns toward the top stop there; parts of a notch add up.
TEST(PropertyList, TheWheelScrollsTheListFromAnyOfItsControls) {
    Groups groups({{L"A", L"B", L"C", L"D"}, {L"E", L"F", L"G", L"H"}, {L"I", L"J", L"K", L"L"}});
    KYV::ChoiceList sizes;
    for (const wchar_t* size : {L"small", L"medium", L"large"}) {
        auto* item = new KYV::TextProperty;
        *item = KYV::string(size);
        sizes.AddItem(item);
    }
    KYV::TextProperty choice;
    choice.SetName(L"Size");
    choice.SetChoiceList(&sizes);
    // With fixed choices the row's value control is a drop-down instead of an edit field; the
    // class check below relies on it.
    choice.SetChoicesFixed(true);
    choice = KYV::string(L"medium");
    // Becomes the fifth row of the first group, after A to D, which is why Items()[4] finds it.
    groups.groups[0]->Add(&choice);
    ListFixture f(300, 100);
    f.add(groups);
    f.scroller.update_scrollbars();
    // The user's setting decides the distance; 3 stands if the call leaves the variable untouched.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // This special value means a page per notch, for which the arithmetic in lines does not hold.
    ASSERT_NE(lines, UINT(WHEEL_PAGESCROLL));
    // With 3 lines a notch is 90 pixels.
    const int notch = 30 * int(lines);
    ASSERT_GT(f.list().decorated_height(), 100 + 2 * notch);  // room for every turn below
    HWND edit = f.row(1, 0).ValueControl();
    HWND dropDown = dynamic_cast<KYV::TextPropertyWindow&>(*f.group(0).Items()[4]).ValueControl();
    ASSERT_TRUE(KYV::IsWindowClass(dropDown, L"ComboBox"));
    const LRESULT chosen = SendMessageW(dropDown, CB_GETCURSEL, 0, 0);

    struct Turn {
        const char* name;
        HWND* to;
        int delta;
        // Each turn starts where the one before ended, so the order of the table matters.
        int top;  // the list's top afterwards
    };
    HWND scroller = f.scroller;
    // With a notch of 90 the tops run 0, -90, -90, -180, -90, -180, 0. The first turn must leave
    // nothing behind: a remembered upward notch would cancel the second.
    const Turn turns[] = {
        {"up at the top stays", &scroller, 120, 0},
        {"a notch down", &scroller, -120, -notch},
        {"half a notch does nothing yet", &scroller, -60, -notch},
        {"the other half completes it", &scroller, -60, -2 * notch},
        {"from a row's edit field", &edit, 120, -notch},
        {"from a drop-down", &dropDown, -120, -2 * notch},
        {"two notches up", &scroller, 240, 0},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        POINT centre{10, 10};
        // WM_MOUSEWHEEL carries its position in screen coordinates, unlike the button messages.
        ClientToScreen(*t.to, &centre);
        // The delta is a signed 16-bit number in the high word; going through short and WORD keeps
        // its bits, so -120 is sent as 0xFF88.
        SendMessageW(*t.to, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(t.delta))),
                     MAKELPARAM(centre.x, centre.y));
        EXPECT_NEAR(f.scroller.content_top(), t.top, 1);
    }
    // A combo box by itself answers the wheel by changing its selection, so an equal index shows
    // that the turn went to the list instead.
    EXPECT_EQ(SendMessageW(dropDown, CB_GETCURSEL, 0, 0), chosen);
}

TEST(PropertyList, TheScrollBarFollowsTheListAndKeepsItsEndAtTheBottom) {
    Groups groups({{L"A"}});
    ListFixture f(300, 200);
    f.add(groups);
    // A forced height of 1000 against a view of 200 leaves 800 pixels to scroll and gives round
    // numbers below.
    SetWindowPos(f.list(), nullptr, 0, 0, f.list().decorated_width(), 1000, SWP_NOZORDER | SWP_NOMOVE);
    f.scroller.update_scrollbars();
    SCROLLINFO info;
    ASSERT_TRUE(kyvtest::ReadScrollBar(f.scroller, SB_VERT, info));
    EXPECT_EQ(info.nMin, 0);
    // The range is fixed at 0 to 10000 rather than counted in pixels, so positions are shares of
    // the list's height.
    EXPECT_EQ(info.nMax, 10000);
    EXPECT_EQ(info.nPage, 2000u);  // 9999 x 200 / 1000 = 1999.8, counted up
    SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(f.scroller.content_top(), -30);
    // Back to the top first, so that the page step is measured from 0 and not from the line step
    // before it.
    SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    // 1000 x 150 / 800 = 187.5, which becomes 188.
    EXPECT_EQ(f.scroller.content_top(), -188);  // 150 / 800 of the list, halves up
    // The thumb position is in the high word. Taken literally, 10000 would move the whole list out
    // of view; it has to stop with the list's end on the view's bottom edge.
    SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10000), 0);
    EXPECT_EQ(f.scroller.content_top() + 1000, 200);
    ASSERT_TRUE(GetScrollInfo(f.scroller, SB_VERT, &info));
    // 800 of 1000 pixels are above the view, which is 8000 of 10000.
    EXPECT_EQ(info.nPos, 8000);
    // The end of scrolling comes with position 0 here, which must not be taken as a request to
    // move to the top.
    SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(f.scroller.content_top(), -800);
    // Shrunk to fit, the list comes back down and the bar goes.
    SetWindowPos(f.list(), nullptr, 0, 0, f.list().decorated_width(), 150, SWP_NOZORDER | SWP_NOMOVE);
    f.scroller.update_scrollbars();
    EXPECT_EQ(f.scroller.content_top(), 0);
    EXPECT_FALSE(GetWindowLongW(f.scroller, GWL_STYLE) & WS_VSCROLL);
}

TEST(PropertyList, AValueReachesItsPropertyOnlyOnUpdateData) {
    Groups groups({{L"A", L"B"}});
    ListFixture f;
    f.add(groups);
    SetWindowTextW(f.row(0, 1).ValueControl(), L"typed");
    // Typing changes only the control; the property keeps its old value until UpdateData() copies
    // the text over.
    EXPECT_EQ(KYV::string(*groups.texts[1]), L"value of B");
    f.list().UpdateData();
    EXPECT_EQ(KYV::string(*groups.texts[1]), L"typed");
    // The untouched row holds the text it was filled with, so updating leaves its property as it
    // was.
    EXPECT_EQ(KYV::string(*groups.texts[0]), L"value of A");
}

TEST(PropertyList, AnEmptyListAndScrollerDoNothingAndDivideByNothing) {
    ListFixture f;
    EXPECT_FALSE(f.list().HasChildren());
    // A null start asks for the first row, and an empty list has none to give.
    EXPECT_EQ(f.list().NextChild(nullptr, false), nullptr);
    EXPECT_EQ(f.list().GetFirstFocusableElement(), nullptr);
    EXPECT_EQ(f.list().GetDefaultWidth(), 0);
    f.list().UpdateData();
    // Covers the scroll codes from 0 to 8, thumb positions included, while the list has no height
    // to divide by.
    for (int code = SB_LINEUP; code <= SB_ENDSCROLL; ++code)
        SendMessageW(f.scroller, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    EXPECT_EQ(f.scroller.content_top(), 0);
    // Tab and focus notifications normally bring the focused row into view; here there is no row
    // to find.
    f.scroller.OnNotify(f.list(), 1001, nullptr);
    f.scroller.OnNotify(f.list(), 1011, nullptr);
    EXPECT_FALSE(GetWindowLongW(f.scroller, GWL_STYLE) & WS_VSCROLL);
}

// Derives directly from the base class and so matches none of the kinds the factory has a row for;
// Make() returns null for it.
class OwnProperty : public KYV::ResourceBasedProperty {
public:
    KYV::string& GetValueAsText(KYV::string& text) const override { return text; }
    void SetValueFromText(const KYV::string&) override {}
};

TEST(PropertyList, APropertyWithoutARowIsSkippedWithAWarning) {
    OwnProperty own;
    ListFixture f;
    TraceRecorder trace;
    f.list().Add(own);
    EXPECT_FALSE(f.list().HasChildren());
    // Exactly one line is expected, so the skipped property causes no further trace output.
    EXPECT_EQ(trace.Lines(),
              std::vector<std::wstring>{L"Warning: could not associate a property window with a property\n"});
}

// Makes the toolkit's rows but tells who asked.
class CountingFactory : public KYV::PropertyWindowFactory {
public:
    // Counts the request before passing it on, so one that ends in null is counted too. The caller
    // owns the window returned.
    KYV::PropertyWindow* Make(const KYV::DataProperty& property) override {
        ++made;
        return KYV::PropertyWindowFactory::Make(property);
    }
    int made = 0;
};

TEST(PropertyList, TheFactoryPicksTheRowByClassAndReachesNestedGroups) {
    KYV::PropertyWindowFactory factory;
    KYV::GroupProperty group;
    KYV::BooleanProperty flag;
    KYV::TextProperty text;
    KYV::NumberProperty number;
    KYV::IntegerProperty integer;
    KYV::RgbColorProperty colour;
    KYV::FontProperty font;
    KYV::ImageProperty image;
    OwnProperty own;
    // Takes ownership of the raw pointer. The temporary lives to the end of the full expression,
    // so the cast pointer is still good when it is tested, and the row is gone afterwards.
    auto made = [&factory](const KYV::DataProperty& p) {
        return std::unique_ptr<KYV::PropertyWindow>(factory.Make(p));
    };
    EXPECT_TRUE(dynamic_cast<KYV::PropertyListWindow*>(made(group).get()));
    EXPECT_TRUE(dynamic_cast<KYV::BooleanPropertyWindow*>(made(flag).get()));
    EXPECT_TRUE(dynamic_cast<KYV::TextPropertyWindow*>(made(text).get()));
    // A cast succeeds for derived classes too, so the text row is also checked not to be the more
    // special number row.
    EXPECT_FALSE(dynamic_cast<KYV::NumberPropertyWindow*>(made(text).get()));
    EXPECT_TRUE(dynamic_cast<KYV::NumberPropertyWindow*>(made(number).get()));
    EXPECT_TRUE(dynamic_cast<KYV::IntegerPropertyWindow*>(made(integer).get()));
    EXPECT_TRUE(dynamic_cast<KYV::RgbColorPropertyWindow*>(made(colour).get()));
    EXPECT_TRUE(dynamic_cast<KYV::FontPropertyWindow*>(made(font).get()));
    EXPECT_TRUE(dynamic_cast<KYV::ImagePropertyWindow*>(made(image).get()));
    EXPECT_EQ(made(own), nullptr);

    Groups groups({{L"A", L"B"}});
    CountingFactory counting;
    ListFixture f;
    // Has to come before the groups are added, because the rows are made while adding.
    f.list().SetWindowFactory(&counting);
    f.add(groups);
    EXPECT_EQ(counting.made, 3);  // the group, then its two rows through the group
}

// Tells who left it.
class WatchedText : public KYV::TextProperty {
public:
    // The base call is what really ends the subscription; counting alone would leave the row
    // attached.
    void Unsubscribe(KYV::Listener* listener, bool deleteListener = false) override {
        ++unsubscribed;
        KYV::TextProperty::Unsubscribe(listener, deleteListener);
    }
    int unsubscribed = 0;
};

TEST(PropertyList, RowsLeaveTheirPropertiesWhenTheListGoes) {
    WatchedText property;
    property.SetName(L"Outliving");
    // A second subscriber that stays shows that the row removes only itself.
    NotificationRecorder other;
    property.Subscribe(&other);
    {
        ListFixture f;
        f.list().Add(property);
        EXPECT_EQ(property.unsubscribed, 0);
    }
    EXPECT_EQ(property.unsubscribed, 1);
    // Notifies whoever is still subscribed; a row that had not left would be called after its
    // destruction.
    property.SetValue(L"set after the list is gone");
    // One notification in all: neither making nor destroying the row reported a change.
    EXPECT_EQ(other.codes.size(), 1u);
}

TEST(PropertyList, DefaultWidthIsTheWidestRows) {
    KYV::TextProperty narrow, wide;
    ListFixture f;
    // Neither property gets a name, so the difference in width comes from the number of
    // characters.
    narrow.SetMaxChars(4);
    wide.SetMaxChars(30);
    f.list().Add(narrow);
    f.list().Add(wide);
    EXPECT_EQ(f.list().GetDefaultWidth(), f.list().Items()[1]->GetDefaultWidth());
    EXPECT_EQ(f.list().GetDefaultWidth(), f.list().Items()[1]->LabelWidth() + 5 + 150);
}

TEST(PropertyList, NextAndPreviousChildWalkTheRows) {
    KYV::TextProperty a, b, c;
    ListFixture f;
    for (KYV::TextProperty* p : {&a, &b, &c}) f.list().Add(*p);
    auto* first = f.list().Items()[0];
    auto* last = f.list().Items()[2];
    // The second argument chooses wrapping: with false the walk ends in null, with true it goes on
    // at the other end. A null start stands before the first row going forward and after the last
    // going back.
    EXPECT_EQ(f.list().NextChild(nullptr, false), first);
    EXPECT_EQ(f.list().NextChild(first, false), f.list().Items()[1]);
    EXPECT_EQ(f.list().NextChild(last, false), nullptr);
    EXPECT_EQ(f.list().NextChild(last, true), first);
    EXPECT_EQ(f.list().PreviousChild(first, false), nullptr);
    EXPECT_EQ(f.list().PreviousChild(first, true), last);
    EXPECT_EQ(f.list().PreviousChild(nullptr, false), last);
}

TEST(PropertyList, ScreenshotWithAnOpenAndAClosedGroup) {
    // A COLORREF holds blue in its high byte, so 0xF8F6F5 is the RGB(0xF5, 0xF6, 0xF8) counted in
    // the capture. The list gets a pointer to the style, which is declared first and so outlives
    // it.
    const KYV::PropertyListStyle style{0xF8F6F5, 0xE4E0DE, 0xEB6325};
    Groups groups(
        {{L"Frame rate", L"Buffer size", L"Library folder"}, {L"Hidden one", L"Hidden two"}, {L"Title"}});
    KYV::BooleanProperty loop;
    loop.SetName(L"Loop playback");
    loop = true;
    KYV::GroupProperty extra;
    extra.SetName(L"Playback");
    extra.Add(&loop);
    ListFixture f(420, 330);
    f.list().SetStyle(&style);
    f.add(groups);
    f.list().Add(extra);
    f.click_triangle(1);
    // RDW_UPDATENOW paints the scroller and its children before the call returns, so the new style
    // and the closed group are drawn by the time of the capture.
    RedrawWindow(f.scroller, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    CapturedImage image;
    kyvtest::CaptureClientArea(f.scroller, image);
    // The style's background fills the list and its rows.
    EXPECT_GT(image.count_of(image.whole(), RGB(0xF5, 0xF6, 0xF8)), image.width() * image.height() / 3);
    EXPECT_TRUE(kyvtest::SaveScreenshot(f.scroller, L"property_list_groups"));
}

// ASSERT_NE needs a function returning void, and its failure leaves only this helper, not the test
// that called it. Binary mode keeps the bytes as given.
void write_file(const std::wstring& path, const std::string& bytes) {
    FILE* out = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
}

TEST(PropertyListContents, TracesTheElementTreeAndAddsNothing) {
    ListFixture f;
    kyvtest::ScratchFolder folder;
    const std::wstring one = folder.file(L"one.xml");
    // The declaration line is not an element, so the trace starts with the root.
    write_file(one, "<?xml version=\"1.0\"?><root version=\"1\"/>");
    TraceRecorder trace;
    f.list().SetContents(one);
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::wstring>{L"XML node: root\n", L"\t\tAttribute 'version': 1\n"}));
    EXPECT_FALSE(f.list().HasChildren());

    const std::wstring nested = folder.file(L"nested.xml");
    // The comment and the text leave no trace. An element is indented by one tab per level and its
    // attributes by two more: child is at level 1, so its attributes have three. The element after
    // child shows the level going down again.
    write_file(nested,
               "<root a=\"x\"><!-- note --><child name=\"n\" kind=\"k\">text<leaf/></child><second/></root>");
    trace.Clear();
    f.list().SetContents(nested);
    EXPECT_EQ(trace.Lines(), (std::vector<std::wstring>{
                                 L"XML node: root\n", L"\t\tAttribute 'a': x\n", L"\tXML node: child\n",
                                 L"\t\t\tAttribute 'name': n\n", L"\t\t\tAttribute 'kind': k\n",
                                 L"\t\tXML node: leaf\n", L"\tXML node: second\n"}));
}

TEST(PropertyListContents, MissingDamagedAndDeepFilesFailQuietly) {
    ListFixture f;
    kyvtest::ScratchFolder folder;
    TraceRecorder trace;
    f.list().SetContents(folder.file(L"absent.xml"));
    EXPECT_TRUE(trace.Lines().empty());

    const std::wstring damaged = folder.file(L"damaged.xml");
    // The root element is never closed. The error comes only at the end, so the lines traced up to
    // there remain.
    write_file(damaged, "<node attr='value'><child>text</child>");
    f.list().SetContents(damaged);
    // Stops the test before the two lines are indexed if the trace is shorter.
    ASSERT_GE(trace.Lines().size(), 2u);
    EXPECT_EQ(trace.Lines()[0], L"XML node: node\n");
    EXPECT_EQ(trace.Lines()[1], L"\t\tAttribute 'attr': value\n");

    // Nesting far deeper than any stack could follow by recursion.
    const int depth = 60000;
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<a>";
    for (int i = 0; i < depth; ++i) deep += "</a>";
    const std::wstring deepPath = folder.file(L"deep.xml");
    write_file(deepPath, deep);
    trace.Clear();
    f.list().SetContents(deepPath);
    // One line per element, so the walk must have gone all the way down.
    ASSERT_EQ(trace.Lines().size(), size_t(depth));
    // The fourth element has three ancestors and therefore three tabs.
    EXPECT_EQ(trace.Lines()[3], L"\t\t\tXML node: a\n");
}

}  // namespace
