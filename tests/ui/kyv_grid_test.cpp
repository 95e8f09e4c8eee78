/*
 * Drives the grid's header and body through real window messages and direct keyboard events, then
 * checks the model, the reported codes, the scroll bar and the painted pixels. Each test builds a
 * GridFixture, which hangs both windows in a host and gives them one shared column list, so a
 * width dragged in the header shows up in the body's geometry. Input is handled before the sending
 * call returns, so the results can be read on the next line. Tests that change the rows directly
 * call Update before they look at scrolling or pixels.
 */
#include "ui/kyv_grid.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/dibsection.h"
#include "common/kyv_drawing.h"
#include "kyv_fake_grid_data.h"
#include "kyv_key_state_override.h"
#include "kyv_notification_recorder.h"
#include "kyv_scroll_bar.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::FakeGridData;
using kyvtest::HostWindow;
using kyvtest::KeyStateOverride;
using kyvtest::NotificationRecorder;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The three numbers after the title are the width, the smallest width and the largest width.
// Column 0 has 30 for all of them, so it cannot be resized. The first argument 0 makes a check-box
// column and 1 a text column. Many expected pixel positions below are derived from these widths,
// so changing one changes them too.
std::vector<KYV::GridColumnInfo> three_columns() {
    return {KYV::GridColumnInfo(0, L"On", 30, 30, 30, 1), KYV::GridColumnInfo(1, L"Name", 100, 40, 160, 0),
            KYV::GridColumnInfo(1, L"Detail", 150, 50, 300, 0)};
}

// A header over a body as the statistics manager lays them out; the body listens to the
// header and the test to the body.
struct GridFixture {
    // The row count goes to the fake model, and bodyHeight decides how many rows fit. The model
    // takes its column count from the member columns, because cols has already been moved from by
    // then.
    explicit GridFixture(int rows, std::vector<KYV::GridColumnInfo> cols = three_columns(),
                         int bodyHeight = 300)
        : host(500, 420), columns(std::move(cols)), data(rows, int(columns.size())) {
        header.Create(400, host, &columns);
        body.Create(400, bodyHeight, host, &columns, &data);
        header.Subscribe(&body);
        header.Subscribe(&headerListener);
        body.Subscribe(&listener);
        // The body goes directly below the header, whose height is read after Create. The two
        // zeros for the size are ignored because of SWP_NOSIZE. Mouse positions in the tests are
        // relative to each window's own client area, so this offset never enters them.
        SetWindowPos(body, nullptr, 0, header.height(), 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        header.show(true);
        body.show(true);
    }
    // Runs at the end of every test that uses the fixture, so each one also checks that no row
    // outside the model was asked for, including those that empty or shrink it.
    ~GridFixture() { EXPECT_EQ(data.badCalls, 0) << "the grid asked for rows that do not exist"; }
    // Gives the vertical middle of a row in body coordinates. With 12-pixel rows and nothing
    // scrolled, row 3 starts at 41 and this returns 47.
    int cell_y(int row) const { return body.RowTop(row) + body.RowHeight() / 2; }
    // Five pixels into column 1, which is x = 45 with the default columns.
    int text_x() const { return body.ColumnLocations()[1] + 5; }
    // The middle of the 30-pixel check-box column: 5 + 15 = 20.
    int check_x() const { return body.ColumnLocations()[0] + 15; }
    void press(int x, int y) { SendMessageW(body, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void release(int x, int y) { SendMessageW(body, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    void click(int x, int y) {
        press(x, y);
        release(x, y);
    }
    void click_row(int row) { click(text_x(), cell_y(row)); }
    // Hands the event straight to the body, so no keyboard focus is needed. The result tells
    // whether the grid claimed the key, which is not the same as whether anything changed.
    bool key(int code) {
        return body.HandleKeyboardEvent(KYV::KeyboardEvent(KYV::KeyboardEvent::KeyDown, code));
    }
    bool character(int code) {
        return body.HandleKeyboardEvent(KYV::KeyboardEvent(KYV::KeyboardEvent::Character, code));
    }

    // The order of these members matters. The model is built from columns.size(), so columns must
    // come before data. Both come before the header and body, which work on them through pointers,
    // so they are destroyed only after the two windows.
    HostWindow host;
    std::vector<KYV::GridColumnInfo> columns;
    FakeGridData data;
    KYV::GridHeader header;
    KYV::GridBody body;
    NotificationRecorder listener;
    NotificationRecorder headerListener;
    KeyStateOverride keys;
};

TEST(GridBody, GeometryFollowsTheFontsLeading) {
    GridFixture f(100);
    EXPECT_EQ(f.body.RowHeight(), 12);
    // Each column starts five pixels after the end of the one before: 5, then 5 + 30 + 5 = 40,
    // then 40 + 100 + 5 = 145.
    EXPECT_EQ(f.body.ColumnLocations(), (std::vector<int>{5, 40, 145}));
    // Only whole rows count: 295 / 12 gives 24, so rows 0 to 23 are visible and row 24 is not.
    EXPECT_EQ(f.body.NumberOfDisplayableRows(), (300 - 5) / 12);
    EXPECT_EQ(f.body.RowTop(3), 3 * 12 + 5);
    EXPECT_EQ(f.body.LastVisibleRow(), 23);
    EXPECT_TRUE(f.body.IsItemVisible(23));
    EXPECT_FALSE(f.body.IsItemVisible(24));
    // Points left of the first column or above the first row give -1 for that coordinate alone.
    // Inside, y = 17 gives (17 - 5) / 12 = row 1.
    EXPECT_EQ(f.body.window_to_data(2, 50).x, -1);
    EXPECT_EQ(f.body.window_to_data(60, 2).y, -1);
    EXPECT_EQ(f.body.window_to_data(60, 17).y, 1);
    // The last column ends at 295 by its width, yet x = 399 still belongs to it, because it takes
    // the rest of the window.
    EXPECT_EQ(f.body.window_to_data(399, 17).x, 2);
    // Scrolling goes only as far as needed: a row below the page becomes the last visible one, and
    // a row above it becomes the first.
    f.body.MakeItemVisible(50);
    EXPECT_EQ(f.body.LastVisibleRow(), 50);
    f.body.MakeItemVisible(10);
    EXPECT_EQ(f.body.FirstVisibleRow(), 10);
}

TEST(GridBody, APlainClickSelectsOneRowAndReports1007Then1009) {
    GridFixture f(10);
    f.click_row(3);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{3});
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1007, 1009}));
    f.click_row(5);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{5});
}

TEST(GridBody, ControlTogglesAndShiftExtendsWithoutAReport) {
    GridFixture f(10);
    f.click_row(2);
    f.keys.Hold(VK_CONTROL);
    f.click_row(4);
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{2, 4}));
    f.click_row(2);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{4});
    f.keys.ReleaseAll();
    f.keys.Hold(VK_SHIFT);
    // Cleared here so that the later check counts the Shift clicks alone: three clicks, each with
    // 1007 and none with 1009.
    f.listener.codes.clear();
    f.click_row(7);
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{4, 5, 6, 7}));
    // Extending upwards keeps the rows already selected: 4 to 7 grows to 1 to 7 and does not turn
    // into 1 to 4.
    f.click_row(1);
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    f.click_row(5);  // inside the selection: nothing changes
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1007, 1007, 1007}));
    f.keys.Hold(VK_CONTROL);
    f.click_row(9);  // Shift and Control together: nothing
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    f.keys.ReleaseAll();
    f.data.SelectNone();
    f.keys.Hold(VK_SHIFT);
    f.click_row(3);  // nothing selected to extend
    EXPECT_TRUE(f.data.Selected().empty());
}

TEST(GridBody, ACheckBoxFlipsOnlyWhenPressAndReleaseMeetOnIt) {
    GridFixture f(4);
    ASSERT_TRUE(f.data.rows[1].checked == false);
    f.click(f.check_x(), f.cell_y(1));
    EXPECT_TRUE(f.data.rows[1].checked);
    EXPECT_TRUE(f.data.Selected().empty());
    EXPECT_EQ(f.listener.codes, std::vector<int>{1007});
    // Pressed on the box but released on the text of the same row, so the box keeps its state. The
    // row has to match and so does the column.
    f.press(f.check_x(), f.cell_y(1));
    f.release(f.text_x(), f.cell_y(1));
    EXPECT_TRUE(f.data.rows[1].checked);
    f.click(f.check_x(), f.cell_y(1));
    EXPECT_FALSE(f.data.rows[1].checked);
}

TEST(GridBody, DraggingRowsMovesTheSelectionOnlyWhenAllowed) {
    GridFixture f(8);
    f.press(f.text_x(), f.cell_y(1));
    f.release(f.text_x(), f.cell_y(5));
    EXPECT_TRUE(f.data.moves.empty());
    EXPECT_TRUE(f.data.Selected().empty());

    f.body.SetAllowItemDragging(true);
    EXPECT_TRUE(f.body.CanDragItems());
    f.click_row(6);  // another row selected before: a drag of an unselected row drops it
    f.listener.codes.clear();
    f.press(f.text_x(), f.cell_y(1));
    SendMessageW(f.body, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(f.text_x(), f.cell_y(5)));
    EXPECT_EQ(f.body.DragTarget().y, 5);
    f.release(f.text_x(), f.cell_y(5));
    // The recorded move is a distance, not a target row: from row 1 to row 5 is 4.
    EXPECT_EQ(f.data.moves, std::vector<int>{4});
    EXPECT_EQ(f.data.Names()[5], L"row 1");
    EXPECT_EQ(f.data.Selected(), std::vector<int>{5});
    EXPECT_EQ(f.listener.codes, (std::vector<int>{1007, 1009}));
    // Once the drag is over, the target row goes back to -1.
    EXPECT_EQ(f.body.DragTarget().y, -1);

    // With Control the other selected rows go along.
    f.keys.Hold(VK_CONTROL);
    // Adds row 7 to the selected row 5. The drag then starts on the unselected row 0, which joins
    // them, hence three selected rows. The release follows without a mouse move in between.
    f.data.SelectRow(7, true);
    f.press(f.text_x(), f.cell_y(0));
    f.release(f.text_x(), f.cell_y(2));
    EXPECT_EQ(f.data.Selected().size(), 3u);
}

TEST(GridBody, KeysOfTheGrid) {
    GridFixture f(100);
    const int shown = f.body.NumberOfDisplayableRows();
    EXPECT_TRUE(f.key(VK_DOWN));  // nothing selected: the middle row, then one below
    // With 24 rows shown, the starting point is row 12, so Down selects 13 and the following Up
    // selects 12.
    EXPECT_EQ(f.data.Selected(), std::vector<int>{shown / 2 + 1});
    EXPECT_TRUE(f.key(VK_UP));
    EXPECT_EQ(f.data.Selected(), std::vector<int>{shown / 2});
    f.keys.Hold(VK_SHIFT);
    EXPECT_TRUE(f.key(VK_DOWN));
    EXPECT_EQ(f.data.Selected(), (std::vector<int>{shown / 2, shown / 2 + 1}));
    f.keys.ReleaseAll();
    EXPECT_TRUE(f.character(27));
    EXPECT_TRUE(f.data.Selected().empty());

    EXPECT_TRUE(f.key(VK_NEXT));
    // A page step is three quarters of the page, so some rows stay in view: 24 * 3 / 4 = 18. The
    // last visible row, 18 + 23 = 41, becomes the selected one.
    EXPECT_EQ(f.body.FirstVisibleRow(), shown * 3 / 4);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{f.body.LastVisibleRow()});
    EXPECT_TRUE(f.key(VK_PRIOR));
    EXPECT_EQ(f.body.FirstVisibleRow(), 0);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{0});

    EXPECT_FALSE(f.key(VK_END));  // End and Home need Control
    f.keys.Hold(VK_CONTROL);
    EXPECT_TRUE(f.key(VK_END));
    EXPECT_EQ(f.body.FirstVisibleRow(), 100 - shown);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{99});
    EXPECT_TRUE(f.key(VK_DOWN));  // at the end: stays
    EXPECT_EQ(f.data.Selected(), std::vector<int>{99});
    EXPECT_TRUE(f.key(VK_HOME));
    EXPECT_EQ(f.body.FirstVisibleRow(), 0);
    EXPECT_EQ(f.data.Selected(), std::vector<int>{0});
    f.keys.ReleaseAll();

    // Down past the page brings the row into view.
    f.data.SelectNone();
    // Row 23 is the last one in view from the top. Down selects row 24 and scrolls by a single
    // row.
    f.data.SelectRow(shown - 1, true);
    EXPECT_TRUE(f.key(VK_DOWN));
    EXPECT_EQ(f.body.LastVisibleRow(), shown);

    // Space flips the one check-box column of the selected rows.
    f.data.SelectNone();
    f.data.SelectRow(0, true);
    f.data.SelectRow(1, true);
    EXPECT_TRUE(f.character(' '));
    EXPECT_FALSE(f.data.rows[0].checked);
    EXPECT_TRUE(f.data.rows[1].checked);

    // The two selected rows are deleted, 100 - 2 = 98, even though the call returns false. False
    // therefore does not mean that nothing happened.
    EXPECT_FALSE(f.key(VK_DELETE));
    EXPECT_EQ(f.data.rows.size(), 98u);
    EXPECT_FALSE(f.key(VK_ESCAPE));  // Escape as a key press, Space too, are not the grid's
    EXPECT_FALSE(f.key(' '));
    // VK_DOWN has the value 40, which as a character is an opening parenthesis. Key presses and
    // characters must be told apart by the kind of event, not by the code alone.
    EXPECT_FALSE(f.character(VK_DOWN));
    EXPECT_FALSE(f.key('A'));
}

TEST(GridBody, SpaceChangesNothingWithTwoCheckBoxColumns) {
    GridFixture f(3,
                  {KYV::GridColumnInfo(0, L"A", 30, 30, 30, 1), KYV::GridColumnInfo(0, L"B", 30, 30, 30, 1)});
    f.data.SelectRow(0, true);
    // The key still counts as handled, but with two candidate columns no cell is written.
    EXPECT_TRUE(f.character(' '));
    EXPECT_EQ(f.data.cellsSet, 0);
}

TEST(GridBody, AnEmptyModelPaintsOnlyTheBackgroundAndIgnoresMovement) {
    GridFixture f(0);
    EXPECT_FALSE(GetWindowLongW(f.body, GWL_STYLE) & WS_VSCROLL);
    // Without rows the page keys are refused, while the arrows and Control with End or Home are
    // still claimed. None of them may move the first row away from 0.
    EXPECT_FALSE(f.key(VK_NEXT));
    EXPECT_FALSE(f.key(VK_PRIOR));
    EXPECT_TRUE(f.key(VK_DOWN));
    EXPECT_TRUE(f.key(VK_UP));
    f.keys.Hold(VK_CONTROL);
    EXPECT_TRUE(f.key(VK_END));
    EXPECT_TRUE(f.key(VK_HOME));
    EXPECT_EQ(f.body.FirstVisibleRow(), 0);
    // Goes through the scroll codes 0 to 8, thumb messages included, which must not disturb a grid
    // that has nothing to scroll.
    for (int code = SB_LINEUP; code <= SB_ENDSCROLL; ++code)
        SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    f.click(60, 20);
    // A click on empty space still reports 1007, but no 1009 follows because no row was selected.
    EXPECT_EQ(f.listener.codes, std::vector<int>{1007});
    CapturedImage image;
    kyvtest::CaptureClientArea(f.body, image);
    EXPECT_TRUE(image.uniform(image.whole(), kWhite));
}

TEST(GridBody, OneColumnAndNoRowsNeedNoDivisor) {
    // A body 3 pixels high is smaller than the 5-pixel top margin, so not one row fits. Paging and
    // scrolling must cope with a page of zero rows.
    GridFixture f(5, {KYV::GridColumnInfo(1, L"Only", 80, 80, 80, 0)}, 3);
    EXPECT_EQ(f.body.NumberOfDisplayableRows(), 0);
    f.body.Update();
    f.key(VK_NEXT);
    f.key(VK_DOWN);
    for (int code = SB_LINEUP; code <= SB_ENDSCROLL; ++code)
        SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    EXPECT_EQ(f.header.window_to_control(200), 0);
    SendMessageW(f.header, WM_MOUSEMOVE, 0, MAKELPARAM(84, 5));
    // System cursors are shared, so loading one again gives the same handle and the handles can be
    // compared directly.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(GridBody, TheScrollBarFollowsTheRows) {
    GridFixture f(100);
    ASSERT_TRUE(GetWindowLongW(f.body, GWL_STYLE) & WS_VSCROLL);
    const int shown = f.body.NumberOfDisplayableRows();
    SCROLLINFO info;
    ASSERT_TRUE(kyvtest::ReadScrollBar(f.body, SB_VERT, info));
    EXPECT_EQ(info.nMax, 2000);
    // The bar works on a fixed range of 2000, not on row numbers. For 24 of 100 rows the page is
    // 1999 * 24 / 100 = 479.76, rounded to 480.
    EXPECT_EQ(int(info.nPage), KYV::round(1999.0 * shown / 100));
    SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(f.body.FirstVisibleRow(), 100 - shown);
    SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // One line step moves by the row count divided by the number of rows out of view: 100 / 76 is
    // about 1.32, which rounds to 1.
    EXPECT_EQ(f.body.FirstVisibleRow(), KYV::round(100.0 / (100 - shown)));
    // The thumb position travels in the high word of the message. 1000 of 2000 is half of the
    // range, so row 50 comes first.
    SendMessageW(f.body, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1000), 0);
    EXPECT_EQ(f.body.FirstVisibleRow(), 50);
    // Fewer rows: the first row comes back so that the page is full, and the bar goes.
    f.data.rows.resize(10);
    f.body.Update();
    EXPECT_EQ(f.body.FirstVisibleRow(), 0);
    EXPECT_FALSE(GetWindowLongW(f.body, GWL_STYLE) & WS_VSCROLL);
}

TEST(GridBody, ARightClickReportsThePointAndTheCell) {
    GridFixture f(3);
    std::vector<KYV::GridRightClick> clicks;
    // Copies the click while the report is being delivered, so the checks below do not rely on the
    // pointer staying valid afterwards.
    f.listener.reaction = [&clicks, &f](KYV::Broadcaster&, int code) {
        if (code == 1008)
            clicks.push_back(*static_cast<KYV::GridRightClick*>(f.listener.data_pointers.back()));
    };
    SendMessageW(f.body, WM_RBUTTONUP, 0, MAKELPARAM(60, f.cell_y(2)));
    SendMessageW(f.body, WM_RBUTTONUP, 0, MAKELPARAM(60, 200));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].first.x, 60);
    EXPECT_EQ(clicks[0].first.y, f.cell_y(2));
    EXPECT_EQ(clicks[0].second.x, 1);
    EXPECT_EQ(clicks[0].second.y, 2);
    EXPECT_EQ(clicks[1].second.y, -1);  // below the last row
}

TEST(GridHeader, ResizesAColumnBetweenItsLimitsOnTheSizingZone) {
    GridFixture f(3);
    const int handle = f.header.ColumnLocations()[2] - 3;  // the last five pixels of column 1
    // Each column has two header controls, its face at twice the column index and its sizing
    // handle one above that. Column 1 has face 2 and handle 3, and a point outside the columns
    // gives -1.
    EXPECT_EQ(f.header.window_to_control(handle), 3);
    EXPECT_EQ(f.header.window_to_control(60), 2);
    EXPECT_EQ(f.header.window_to_control(2), -1);
    SendMessageW(f.header, WM_MOUSEMOVE, 0, MAKELPARAM(handle, 5));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    SendMessageW(f.header, WM_MOUSEMOVE, 0, MAKELPARAM(60, 5));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // Column 0 cannot be resized: its handle shows no sizing cursor.
    SendMessageW(f.header, WM_MOUSEMOVE, 0, MAKELPARAM(f.header.ColumnLocations()[1] - 2, 5));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

    SendMessageW(f.header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(handle, 5));
    SendMessageW(f.header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle + 30, 5));
    EXPECT_EQ(f.columns[1].width, 130);
    // The body's third column moves along with the drag, from 145 to 175.
    EXPECT_EQ(f.body.ColumnLocations()[2], 5 + 30 + 5 + 130 + 5);
    SendMessageW(f.header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle + 300, 5));
    EXPECT_EQ(f.columns[1].width, 160);
    // This x is 142 - 300 = -158, so the header must read the coordinate as a signed 16-bit value.
    // Read as unsigned it would be 65378 and the column would grow to 160 instead of shrinking to
    // 40.
    SendMessageW(f.header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle - 300, 5));
    EXPECT_EQ(f.columns[1].width, 40);
    SendMessageW(f.header, WM_LBUTTONUP, 0, MAKELPARAM(handle - 300, 5));
    // One report for each of the three moves that changed the width. The press, the release and
    // the earlier hovering send none.
    EXPECT_EQ(f.headerListener.codes, (std::vector<int>{0, 0, 0}));
    // A press on a column's face resizes nothing.
    SendMessageW(f.header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
    SendMessageW(f.header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 5));
    SendMessageW(f.header, WM_LBUTTONUP, 0, MAKELPARAM(90, 5));
    EXPECT_EQ(f.columns[0].width, 30);
    EXPECT_EQ(f.headerListener.codes.size(), 3u);
}

TEST(GridHeader, HeightFollowsTheFontAndTitlesStandOnTheirCells) {
    GridFixture f(1);
    EXPECT_EQ(f.header.height(), f.header.TextHeight() + 11);
    CapturedImage image;
    kyvtest::CaptureClientArea(f.header, image);
    EXPECT_EQ(image.at(2, 2), kWhite);
    EXPECT_EQ(image.at(41, 6), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_GT(image.count_of(RECT{45, 5, 140, f.header.height()}, kBlack), 0);
    f.header.SetColor(KYV::GridHeader::kTitleBackground, RGB(10, 20, 30));
    kyvtest::CaptureClientArea(f.header, image);
    EXPECT_EQ(image.at(41, 6), RGB(10, 20, 30));
    // The last title reaches the right edge.
    EXPECT_EQ(image.at(image.width() - 1, 6), RGB(10, 20, 30));
}

TEST(GridBody, PaintsTheSelectionBandAndCheckBoxes) {
    GridFixture f(6);
    f.data.SelectRow(1, true);
    f.data.SelectRow(2, true);
    f.body.Update();
    CapturedImage image;
    kyvtest::CaptureClientArea(f.body, image);
    const COLORREF band = RGB(0x00, 0xFF, 0xC0);  // the Win32 colour 0xC0FF00
    const int rowTop = f.body.RowTop(1);
    // x = 300 lies beyond the last column's end at 295, so the band must run past the columns.
    EXPECT_EQ(image.at(300, rowTop + 1), band);
    // Offset 11 is the bottom line of a 12-pixel row, so the two selected rows are filled to their
    // full height.
    EXPECT_EQ(image.at(300, f.body.RowTop(2) + 11), band);
    EXPECT_EQ(image.at(300, f.body.RowTop(3) + 1), kWhite);
    EXPECT_EQ(image.at(2, rowTop + 1), kWhite);  // the band starts at the first column
    // Check boxes: side 11 for size 12 (round(12 x 10 / 11)), 12 high, centred in the column.
    const int left = 5 + (30 - 11) / 2;
    const int centre = f.body.RowTop(0) + 6;
    EXPECT_EQ(image.at(left, centre), kBlack);  // the frame
    EXPECT_EQ(image.at(left + 10, centre), kBlack);
    EXPECT_EQ(image.at(left + 1, centre - 5), kWhite);            // inside, outside the mark
    EXPECT_EQ(image.at(left + 5, centre), kBlack);                // row 0 is checked
    // Row 1 is selected, so this also shows that the inside of an empty box stays white on top of
    // the band.
    EXPECT_EQ(image.at(left + 5, f.body.RowTop(1) + 6), kWhite);  // row 1 is not
    EXPECT_EQ(image.at(left - 1, centre), kWhite);
}

TEST(GridBody, ALongTextEndsInAnEllipsisInsideItsColumnButNotInTheLast) {
    GridFixture f(0);
    f.data.Add(false, L"A name far too long to stand in its column of a hundred pixels",
               L"A detail text that runs on beyond the end of the last column");
    f.body.Update();
    CapturedImage image;
    kyvtest::CaptureClientArea(f.body, image);
    const int top = f.body.RowTop(0), bottom = top + f.body.RowHeight();
    // The text must end five pixels before the next column starts: 145 - 5 = 140. The gap after it
    // has to stay white.
    const int limit = f.body.ColumnLocations()[2] - 5;
    // The name's text stops at its column's end and reaches near it.
    EXPECT_EQ(image.count_not(RECT{limit, top, f.body.ColumnLocations()[2], bottom}, kWhite), 0);
    EXPECT_GT(image.count_not(RECT{limit - 12, top, limit, bottom}, kWhite), 0);
    // Its end is not a cut letter but the ellipsis: what is drawn differs from the plain text.
    KYV::textual_dibsection plain;
    plain.create(400, 20, L"Tahoma", 12, false);
    KYV::clear(plain.dc(), 0xFFFFFF);
    const wchar_t* name = f.data.rows[0].name.c_str();
    TextOutW(plain.dc(), 0, 0, name, int(wcslen(name)));
    // GDI may hold drawing calls back in a batch. Without the flush, the pixels read directly from
    // memory below could be from before the text was drawn.
    GdiFlush();
    int differences = 0;
    const int textTop = top + KYV::round((f.body.RowHeight() - f.body.TextHeight()) / 2.0);
    for (int x = limit - 12; x < limit; ++x) {
        for (int y = 0; y < f.body.RowHeight() && textTop + y < bottom; ++y) {
            // The plain text starts at x = 0 while the column starts at 40, hence x - 40. Each
            // pixel takes three bytes, and one channel is enough to tell ink from the white
            // background.
            const uint8_t* p = plain.pixel_addr() + y * plain.rowbytes() + (x - 40) * 3;
            const bool inkPlain = p[0] != 0xFF;
            const bool inkGrid = image.at(x, textTop + y) != kWhite;
            differences += inkPlain != inkGrid ? 1 : 0;
        }
    }
    EXPECT_GT(differences, 0);
    // The last column's text runs on past the column.
    const int lastEnd = f.body.ColumnLocations()[2] + 150;
    EXPECT_GT(image.count_not(RECT{lastEnd, top, image.width(), bottom}, kWhite), 0);
}

TEST(GridBody, ScreenshotWithASelectionAndCheckBoxes) {
    GridFixture f(0);
    const wchar_t* names[] = {L"Frame rate",     L"Decode time", L"Bit rate",
                              L"Dropped frames", L"Read rate",   L"Cache fill"};
    // The condition leaves rows 1 and 4 unchecked, so with rows 2 and 3 selected the picture has
    // both states of the box, though only checked ones inside the band.
    for (int i = 0; i < 6; ++i) f.data.Add(i % 3 != 1, names[i], L"Upper left");
    f.data.SelectRow(2, true);
    f.data.SelectRow(3, true);
    f.body.SetFont(KYV::Font(L"Tahoma", false, false, 12, 18));
    f.body.Update();
    // Captures the host, so header and body appear together. The test passes when the picture is
    // saved, and its content is not compared here.
    EXPECT_TRUE(kyvtest::SaveScreenshot(f.host, L"data_grid"));
}

}  // namespace
