// The statistics manager as a real tool window under Xvfb: its controls and layout, what it
// draws, what its buttons and menus do to the list, and what it reports to its owner.

#include "statistics/StatisticsConfigWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyv_key_state_override.h"
#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "support/menu_driver.h"
#include "support/statistic_rows.h"

namespace {

using KYV::StatisticList;
using KYV::StatisticOption;
using KYV::StatisticsConfigWindow;
using KYV::string;

// The channels add up to 600, well above the limit in dark(), so the background is never counted
// as text.
constexpr COLORREF kManagerGrey = RGB(0xC8, 0xC8, 0xC8);

StatisticList manager_list() {
    struct Row {
        int id;
        const wchar_t* name;
        const wchar_t* description;
        int location;
        bool visible;
    };
    // The ids are deliberately different from the row numbers, so tests address rows by position.
    // Visibility changes between rows 0 and 1, 3 and 4, and 4 and 5, which the check box
    // comparison in the drawing test relies on.
    const Row rows[] = {
        {1000, L"Average file read rate", L"How fast the file is read, on average", 1, false},
        {16, L"Bit rate", L"Bits per second of the current frame", 0, true},
        {5, L"Decoding time", L"Time to decode the current frame", 0, true},
        {2, L"Frame", L"Number of the frame on screen", 2, true},
        {7, L"Frame type", L"I-frame, P-frame or static frame", 3, false},
        {3, L"Timecode", L"Time of the frame on screen", 3, true},
    };
    StatisticList list;
    for (const Row& r : rows)
        list.push_back(stat_test::Row(r.id, r.name, r.description, r.location, r.visible));
    return list;
}

// Rows are collected in ascending order, so the result can be compared with a literal vector.
std::vector<int> selected_rows(const StatisticList& list) {
    std::vector<int> out;
    for (int row = 0; row < list.GetNumberOfRows(); ++row)
        if (list.IsRowSelected(row)) out.push_back(row);
    return out;
}

// A child's rectangle in its parent's client area.
RECT placed(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // A RECT is laid out as two POINTs, so mapping two points converts both corners from screen to
    // parent coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

string window_text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Width of a text in the grid body's font, as the body measures and draws it.
int text_width(KYV::GridBody& body, const string& text) {
    // A memory DC is enough for measuring. The body's font is selected into it and the previous
    // object put back before the DC is deleted, so the font is not left selected in a dying DC.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, body.dib().font());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return size.cx;
}

bool dark(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 300; }

struct ManagerFixture {
    ManagerFixture() : owner(200, 100, L"owner"), list(manager_list()) {
        // Subscribed before Create, so a code reported during creation would be recorded too. The
        // first test relies on this when it expects no codes.
        manager.Subscribe(&shell);
        // The two ids are the grid's font code (0) and selection code (1). The list is passed by
        // pointer and stays the fixture's own, so the tests read the results of clicks and menus
        // from it directly.
        manager.Create(owner, KYV::Font(L"Tahoma", false, false, 13, 16),
                       KYV::StatisticsDataGridMessageIDs(0, 1), &list);
    }
    ManagerFixture(const ManagerFixture&) = delete;
    ManagerFixture& operator=(const ManagerFixture&) = delete;

    HWND control(StatisticsConfigWindow::ControlID id) { return manager.Control(id); }
    void press(StatisticsConfigWindow::ControlID id) {
        // BM_CLICK makes the button notify its parent as a real click does, before SendMessageW
        // returns. The pump afterwards handles what was only posted, such as painting.
        SendMessageW(control(id), BM_CLICK, 0, 0);
        kyvtest::PumpMessages();
    }
    KYV::GridBody& body() { return manager.Grid().Body(); }
    // The vertical middle of the row, in the body's client coordinates.
    int cell_y(int row) { return body().RowTop(row) + body().RowHeight() / 2; }
    // Eight pixels inside the column, clear of its left edge.
    int column_x(int column) { return body().ColumnLocations()[size_t(column)] + 8; }
    void click_row(int row) {
        // A click needs both the press and the release. It lands in column 1, the name, where it
        // selects the row.
        SendMessageW(body(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(column_x(1), cell_y(row)));
        SendMessageW(body(), WM_LBUTTONUP, 0, MAKELPARAM(column_x(1), cell_y(row)));
    }
    // The body's top-left corner in the manager's client area.
    POINT body_origin() {
        POINT origin{0, 0};
        MapWindowPoints(body(), manager, &origin, 1);
        return origin;
    }

    // Members are destroyed in reverse order, so the manager goes while its owner window and the
    // list it points to still exist. Keep both declared before it.
    kyvtest::HostWindow owner;
    StatisticList list;
    StatisticsConfigWindow manager;
    kyvtest::NotificationRecorder shell;
    // Replaces the keyboard state the code under test sees, so that Ctrl can be held without a
    // real key.
    kyvtest::KeyStateOverride keys;
};

TEST(StatisticsConfigWindow, AHiddenToolWindowWithFiveButtonsALabelAndTheGrid) {
    ManagerFixture f;
    EXPECT_FALSE(IsWindowVisible(f.manager));
    EXPECT_EQ(window_text(f.manager), L"Statistics Manager");
    wchar_t className[64] = {};
    GetClassNameW(f.manager, className, 64);
    EXPECT_STREQ(className, L"zunk_veloma_statslist_window");
    // A top-level tool window has an owner, not a parent, hence GW_OWNER. The grid further down is
    // a true child and is checked with GetParent.
    EXPECT_EQ(GetWindow(f.manager, GW_OWNER), static_cast<HWND>(f.owner));
    EXPECT_EQ(f.manager.decorated_width(), 450);
    EXPECT_EQ(f.manager.decorated_height(), 400);
    const LONG style = GetWindowLongW(f.manager, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is a combination of bits, so the masked value is compared with the whole
    // combination; a non-zero result alone would accept any one of them.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    wchar_t item[64] = {};
    // The item is looked up by its command id, 100, the same value the last test sends with
    // WM_SYSCOMMAND.
    GetMenuStringW(GetSystemMenu(f.manager, FALSE), 100, item, 64, MF_BYCOMMAND);
    EXPECT_STREQ(item, L"Keep on Top");

    const std::pair<StatisticsConfigWindow::ControlID, const wchar_t*> buttons[] = {
        {StatisticsConfigWindow::kRevert, L"Revert"},
        {StatisticsConfigWindow::kApply, L"Apply"},
        {StatisticsConfigWindow::kSelectAll, L"Select All"},
        {StatisticsConfigWindow::kSelectNone, L"Select None"},
        {StatisticsConfigWindow::kInvert, L"Invert"}};
    const HFONT font =
        reinterpret_cast<HFONT>(SendMessageW(f.control(StatisticsConfigWindow::kRevert), WM_GETFONT, 0, 0));
    // WM_GETFONT returns null for a control that still uses the system font, so this shows a font
    // was set before its details are read.
    ASSERT_NE(font, nullptr);
    LOGFONTW described{};
    GetObjectW(font, sizeof described, &described);
    EXPECT_STREQ(described.lfFaceName, L"Microsoft Sans Serif");
    EXPECT_EQ(described.lfWeight, FW_NORMAL);
    for (const auto& [id, text] : buttons) {
        HWND button = f.control(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(window_text(button), text);
        // The ControlID value is also the child window's control id.
        EXPECT_EQ(GetDlgCtrlID(button), id);
        GetClassNameW(button, className, 64);
        EXPECT_STREQ(className, L"Button");
        EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
        const RECT r = placed(button);
        EXPECT_EQ(r.right - r.left, 75);
        EXPECT_EQ(r.bottom - r.top, 21);
        // Handles are compared, not descriptions: the buttons and the label share one font object.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)), font);
    }
    HWND label = f.control(StatisticsConfigWindow::kDescription);
    EXPECT_EQ(GetDlgCtrlID(label), 15);
    EXPECT_EQ(window_text(label), L"");
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), font);

    // The grid fills the top, in the grid font, with a bold header.
    EXPECT_EQ(GetParent(f.manager.Grid()), static_cast<HWND>(f.manager));
    // The style bit is read because IsWindowVisible also asks the ancestors and would be false
    // while the manager is hidden.
    EXPECT_TRUE(GetWindowLongW(f.manager.Grid(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(f.body().GetFont().faceName, L"Tahoma");
    EXPECT_EQ(f.body().RowHeight(), 16);
    // The fixture's font is not bold, so the header's weight is added by the grid.
    EXPECT_TRUE(f.manager.Grid().Header().GetFont().bold);
    EXPECT_TRUE(f.body().CanDragItems());
    EXPECT_TRUE(f.manager.Grid().HasMessageIDs());
    EXPECT_TRUE(f.shell.codes.empty()) << "the font went to the grid, not to the owner";
}

TEST(StatisticsConfigWindow, LaysOutTheGridTheLabelAndTheButtonsForItsSize) {
    ManagerFixture f;
    // The first size is the one the window was created with, which checks the layout without any
    // resize; the other two are one larger and one smaller.
    for (const SIZE client : {SIZE{f.manager.width(), f.manager.height()}, SIZE{600, 500}, SIZE{320, 260}}) {
        if (client.cx != f.manager.width() || client.cy != f.manager.height())
            f.manager.resize(client.cx, client.cy);
        ASSERT_EQ(f.manager.width(), client.cx);
        ASSERT_EQ(f.manager.height(), client.cy);
        // The grid gets what is left above the 21-pixel button row and the 51-pixel band of the
        // description. For 600 x 500 that is 428.
        const int w = client.cx, h = client.cy, g = h - 21 - 51;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const RECT grid = placed(f.manager.Grid());
        EXPECT_EQ(grid.left, 0);
        EXPECT_EQ(grid.top, 0);
        EXPECT_EQ(grid.right, w);
        EXPECT_EQ(grid.bottom, g);
        // The body is placed relative to the grid, whose top is 0, so its bottom is g in both
        // coordinate systems.
        EXPECT_EQ(placed(f.body()).bottom, g);
        // Three buttons keep to the left edge in steps of their 75-pixel width, and two keep to
        // the right edge and move with it.
        const std::pair<StatisticsConfigWindow::ControlID, int> lefts[] = {
            {StatisticsConfigWindow::kSelectAll, 0},
            {StatisticsConfigWindow::kSelectNone, 75},
            {StatisticsConfigWindow::kInvert, 150},
            {StatisticsConfigWindow::kRevert, w - 150},
            {StatisticsConfigWindow::kApply, w - 75}};
        for (const auto& [id, left] : lefts) {
            const RECT r = placed(f.control(id));
            EXPECT_EQ(r.left, left) << id;
            EXPECT_EQ(r.top, h - 21) << id;
        }
        // The label leaves 3 pixels on each side and 5 above and below. With a height of 500 it
        // runs from 433 to 474, and the buttons start at 479.
        const RECT label = placed(f.control(StatisticsConfigWindow::kDescription));
        EXPECT_EQ(label.left, 3);
        EXPECT_EQ(label.top, g + 5);
        EXPECT_EQ(label.right - label.left, w - 6);
        EXPECT_EQ(label.bottom - label.top, 41);
    }
    // The edge case of the description: 600 x 500 puts "Apply" at 525 and "Revert" at 450.
    f.manager.resize(600, 500);
    EXPECT_EQ(placed(f.control(StatisticsConfigWindow::kApply)).left, 525);
    EXPECT_EQ(placed(f.control(StatisticsConfigWindow::kRevert)).left, 450);
}

TEST(StatisticsConfigWindow, DrawsTheListTheSeparatorAndTheDescription) {
    ManagerFixture f;
    f.manager.show(true);
    f.manager.resize(500, 420);
    f.click_row(3);
    // Ctrl adds row 4 to the selection. Once it is released, a plain click on row 3 leaves only
    // that row selected, so the picture has one highlighted row among plain ones.
    f.keys.Hold(VK_CONTROL);
    f.click_row(4);
    f.keys.ReleaseAll();
    f.click_row(3);  // one row selected again: its description shows
    EXPECT_EQ(window_text(f.control(StatisticsConfigWindow::kDescription)), L"Number of the frame on screen");
    // Lets pending paint messages run before the window is captured.
    kyvtest::PumpMessages();

    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.manager, image);
    // 348 at this height: the first pixel row below the grid, where the separator starts.
    const int g = 420 - 21 - 51;
    // The separator under the grid: black, then white, across the window.
    for (int x : {0, 100, 250, 499}) {
        EXPECT_EQ(image.at(x, g), RGB(0, 0, 0)) << x;
        EXPECT_EQ(image.at(x, g + 1), RGB(255, 255, 255)) << x;
    }
    // The manager's grey between the separator and the label, and beside the buttons.
    EXPECT_TRUE(image.uniform(RECT{0, g + 2, 500, g + 5}, kManagerGrey));
    // "Invert" ends at 225 and "Revert" starts at 350, so this strip from 226 up to 349 lies
    // between the two groups of buttons and touches neither.
    EXPECT_TRUE(image.uniform(RECT{226, 420 - 21, 500 - 151, 420}, kManagerGrey));
    // The label: grey with the description's text in it.
    const RECT label = placed(f.control(StatisticsConfigWindow::kDescription));
    EXPECT_GT(image.count_of(label, kManagerGrey), 0);
    // The background is not dark, so dark pixels in the label can only be its text.
    EXPECT_GT(image.count(label, dark), 20);

    // Every row's name and location name in its column, as wide as the body measures them.
    const POINT origin = f.body_origin();
    // Column positions are relative to the body, so the origin is added to each one to get a place
    // in the captured image.
    const std::vector<int>& columns = f.body().ColumnLocations();
    for (int row = 0; row < f.list.GetNumberOfRows(); ++row) {
        const int top = origin.y + f.body().RowTop(row), bottom = top + f.body().RowHeight();
        const std::pair<int, string> cells[] = {
            {1, f.list[size_t(row)].name},
            {2, f.list.LocationName(KYV::StatisticsDisplay::Location(f.list[size_t(row)].location))}};
        for (const auto& [column, text] : cells) {
            const int left = origin.x + columns[size_t(column)];
            // The name column is searched only up to 5 pixels before the next column, so nothing
            // of the location is taken for the name. The last column runs to the body's right
            // edge.
            const int right = column == 1 ? origin.x + columns[2] - 5 : origin.x + f.body().width();
            // The row's own background (white or the selection's colour) in the gap before the name.
            const COLORREF band = image.at(origin.x + columns[1] - 3, top);
            // Finds the text's leftmost and rightmost pixels that differ from the band. Columns
            // are walked from left to right, so the first hit is kept and each later one moves the
            // right end.
            int first = -1, last = -1;
            for (int x = left; x < right; ++x)
                for (int y = top; y < bottom; ++y)
                    if (image.at(x, y) != band) {
                        if (first < 0) first = x;
                        last = x;
                    }
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // Still -1 if the cell is empty; the width below would be meaningless then.
            ASSERT_GE(first, 0);
            const int measured = text_width(f.body(), text);
            EXPECT_LE(first - left, 2);
            // The drawn ink can be slightly narrower or wider than the measured advance width
            // because glyphs have side bearings, hence the tolerance of 2.
            EXPECT_NEAR(last + 1 - first, measured, 2);
        }
        // The check box column: a checked box has more dark pixels than an empty one.
        const RECT box{origin.x + columns[0], top, origin.x + columns[1] - 5, bottom};
        const int darkPixels = image.count(box, dark);
        EXPECT_GT(darkPixels, 0) << row;
        // Neighbours are compared only where their visibility differs, which is at rows 1, 4 and
        // 5. Equal flags say nothing about the two box pictures.
        if (row > 0 && f.list[size_t(row)].visible != f.list[size_t(row - 1)].visible) {
            const RECT previous{box.left, box.top - f.body().RowHeight(), box.right,
                                box.bottom - f.body().RowHeight()};
            EXPECT_NE(image.count(previous, dark), darkPixels) << row;
        }
    }
    // Nothing under the last row.
    const int below = origin.y + f.body().RowTop(f.list.GetNumberOfRows());
    // RowTop of the row count gives the first line after the last row. From there to the grid's
    // end everything must be white.
    EXPECT_TRUE(
        image.uniform(RECT{origin.x, below, origin.x + f.body().width() - 20, g - 1}, RGB(255, 255, 255)));
    kyvtest::SaveScreenshot(f.manager, L"statistics_manager");
}

TEST(StatisticsConfigWindow, ButtonsChangeTheSelectionOrReportToTheOwner) {
    ManagerFixture f;
    f.manager.show(true);
    f.press(StatisticsConfigWindow::kInvert);  // nothing selected: every row
    EXPECT_EQ(selected_rows(f.list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    f.press(StatisticsConfigWindow::kSelectNone);
    EXPECT_TRUE(selected_rows(f.list).empty());
    // Set in the list directly, without a click. Inverting rows 1 and 4 must then give the other
    // four.
    f.list.SelectRow(1, true);
    f.list.SelectRow(4, true);
    f.press(StatisticsConfigWindow::kInvert);
    EXPECT_EQ(selected_rows(f.list), (std::vector<int>{0, 2, 3, 5}));
    f.press(StatisticsConfigWindow::kSelectAll);
    EXPECT_EQ(selected_rows(f.list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The selection buttons act on the list alone; the owner hears nothing of them.
    EXPECT_TRUE(f.shell.codes.empty());

    // The grid shows the new selection at once.
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.manager, image);
    const POINT origin = f.body_origin();
    const int y = origin.y + f.cell_y(2);
    // Row 2 is sampled near the body's right edge, past the location text, so the pixel is plain
    // background and shows the selection's colour.
    EXPECT_EQ(image.at(origin.x + f.body().width() - 30, y), f.body().GetColor(KYV::GridBody::kSelection));

    f.press(StatisticsConfigWindow::kApply);
    f.press(StatisticsConfigWindow::kRevert);
    // "Apply" reports 1 and "Revert" reports 0. The grid's own codes have the same two numbers, so
    // a grid code passed on to the owner would look like a button press; that is why other tests
    // check that the list of codes stays empty.
    EXPECT_EQ(f.shell.codes, (std::vector<int>{1, 0}));
    EXPECT_EQ(f.shell.data_pointers, (std::vector<void*>{nullptr, nullptr}));
    EXPECT_EQ(selected_rows(f.list).size(), 6u) << "reporting changes nothing";
}

TEST(StatisticsConfigWindow, TheDescriptionFollowsASingleSelection) {
    ManagerFixture f;
    HWND label = f.control(StatisticsConfigWindow::kDescription);
    f.click_row(1);
    EXPECT_EQ(window_text(label), L"Bits per second of the current frame");
    f.keys.Hold(VK_CONTROL);
    f.click_row(4);
    EXPECT_EQ(window_text(label), L"");  // two rows
    // Ctrl is still held, so this click takes row 1 out again and leaves row 4 alone; its
    // description must come back.
    f.click_row(1);
    EXPECT_EQ(window_text(label), L"I-frame, P-frame or static frame");
    EXPECT_TRUE(f.shell.codes.empty()) << "the selection code stays between the grid and the manager";

    // The label's background is the manager's grey.
    HDC dc = GetDC(label);
    // A static control asks its parent for colours with this message. The returned brush fills the
    // label and the background colour set in the DC goes behind the letters, so both must be the
    // same grey or the text would stand in a box.
    const LRESULT brush = SendMessageW(f.manager, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(GetBkColor(dc), kManagerGrey);
    ReleaseDC(label, dc);
    LOGBRUSH described{};
    // GetObjectW returns the size it filled in and 0 on failure, so this also shows that the
    // answer is a real brush.
    ASSERT_EQ(GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof described, &described),
              int(sizeof described));
    EXPECT_EQ(described.lbColor, kManagerGrey);
}

TEST(StatisticsConfigWindow, RightClickMenusChangeTheSelectedRows) {
    ManagerFixture f;
    f.manager.show(true);
    // The driver is attached to the grid, the manager's child, since the grid opens the menus.
    stat_test::MenuDriver menus(f.manager.Grid());
    f.list.SelectRow(0, true);
    f.list.SelectRow(3, true);
    menus.Choose(2);  // "Lower left"
    // The answer has to be chosen before this call, because the menu runs its own message loop
    // inside it. The pump then delivers the posted command.
    SendMessageW(f.body(), WM_RBUTTONUP, 0, MAKELPARAM(f.column_x(2), f.cell_y(3)));
    kyvtest::PumpMessages();
    ASSERT_EQ(menus.opened, 1);
    ASSERT_EQ(menus.items.size(), 4u);
    EXPECT_EQ(f.list[0].location, 2);
    EXPECT_EQ(f.list[3].location, 2);
    // Row 4 was not selected and keeps its location.
    EXPECT_EQ(f.list[4].location, 3);

    menus.Reset();
    menus.Choose(0);  // "Show"
    // Column 0 opens the visibility menu. Rows 0 and 3 are still selected, and row 0 starts
    // hidden, so "Show" has a visible effect on it.
    SendMessageW(f.body(), WM_RBUTTONUP, 0, MAKELPARAM(f.column_x(0), f.cell_y(0)));
    kyvtest::PumpMessages();
    ASSERT_EQ(menus.opened, 1);
    EXPECT_EQ(menus.items[0].text, L"Show");
    EXPECT_TRUE(f.list[0].visible);
    EXPECT_FALSE(f.list[4].visible);
    EXPECT_TRUE(f.shell.codes.empty());
}

TEST(StatisticsConfigWindow, ClosingHidesAndKeepOnTopOnlyReports) {
    ManagerFixture f;
    f.manager.show(true);
    // The default processing of WM_CLOSE would destroy the window. The manager hides instead, so
    // it must still exist and can be shown again below.
    EXPECT_EQ(SendMessageW(f.manager, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(f.manager));
    EXPECT_TRUE(f.manager.exists());
    EXPECT_EQ(f.shell.codes, std::vector<int>{1005});

    f.manager.show(true);
    const LONG exStyle = GetWindowLongW(f.manager, GWL_EXSTYLE);
    // 100 is the id of "Keep on Top". The manager reports 1006 and leaves its extended style as it
    // was.
    EXPECT_EQ(SendMessageW(f.manager, WM_SYSCOMMAND, 100, 0), 0);
    EXPECT_EQ(GetWindowLongW(f.manager, GWL_EXSTYLE), exStyle) << "the owner decides about keeping on top";
    EXPECT_TRUE(IsWindowVisible(f.manager));
    SendMessageW(f.manager, WM_SYSCOMMAND, SC_RESTORE, 0);  // others: the default processing
    // SC_RESTORE has added no code.
    EXPECT_EQ(f.shell.codes, (std::vector<int>{1005, 1006}));
    EXPECT_EQ(f.shell.data_pointers, (std::vector<void*>{nullptr, nullptr}));
}

}  // namespace
