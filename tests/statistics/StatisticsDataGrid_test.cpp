// The manager's grid under Xvfb: layout, fonts, notifications, the real pop-up menus with
// their pictures read back bit for bit, and the menu commands.

#include "statistics/StatisticsDataGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyv_key_state_override.h"
#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"
#include "kyv_test_host.h"
#include "kyv_trace_recorder.h"
#include "support/menu_driver.h"
#include "support/statistic_rows.h"

namespace {

using KYV::StatisticList;
using KYV::StatisticOption;
using KYV::string;

// The picture of a corner as the location menu shows it, pixel by pixel: a square frame from
// (2, 2) to (13, 13) and the corner's quarter (columns 2-7 or 8-13, rows 3-7 or 8-12) drawn;
// drawn pixels are 0 bits, the rest 1 bits, each row two bytes, leftmost pixel highest.
std::vector<BYTE> expected_picture(int location) {
    // The location number gives the corner: 0 upper left, 1 upper right, 2 lower left, 3 lower
    // right.
    const bool left = location == 0 || location == 2;
    const bool upper = location == 0 || location == 1;
    // 16 rows of 2 bytes, starting with every pixel undrawn.
    std::vector<BYTE> bits(32, 0xFF);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inFrame = x >= 2 && x <= 13 && y >= 2 && y <= 13;
            const bool frame = inFrame && (x == 2 || x == 13 || y == 2 || y == 13);
            // The quarter leaves out rows 2 and 13, which the frame already covers. Columns 2 and
            // 13 may belong to both, which does no harm, since clearing a bit twice changes
            // nothing.
            const bool quarter = (left ? x >= 2 && x <= 7 : x >= 8 && x <= 13) &&
                                 (upper ? y >= 3 && y <= 7 : y >= 8 && y <= 12);
            // Pixel (10, 5) is in byte 2 * 5 + 1 = 11, with mask 0x80 >> 2 = 0x20.
            if (frame || quarter) bits[size_t(2 * y + x / 8)] &= BYTE(~(0x80 >> (x % 8)));
        }
    }
    return bits;
}

std::vector<BYTE> bitmap_bits(HBITMAP bitmap) {
    // The buffer starts as zeros, so if the read fails the result equals no expected picture, as
    // those all contain 1 bits. GetBitmapBits pads each row to 16 bits, so a 16-pixel row has
    // exactly the two bytes that expected_picture lays out.
    std::vector<BYTE> bits(32, 0);
    GetBitmapBits(bitmap, 32, bits.data());
    return bits;
}

bool dark(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 150; }

// Which quarter of a location picture is filled where the menu drew it inside an item: the
// first dark column of the item is the frame's left side (picture column 2), its first dark
// pixel the frame's corner (2, 2); the quarters are sampled at (5, 5), (10, 5), (5, 10) and
// (10, 10) of the picture, inside what any check-mark area shows. -1 unless exactly one is.
int drawn_quarter(const kyvtest::CapturedImage& image, const RECT& item) {
    // Columns form the outer loop so that the frame's left side is met before anything to its
    // right, including the item's text, and the inner loop meets its top end first.
    for (int x = item.left; x < item.right; ++x) {
        for (int y = item.top; y < item.bottom; ++y) {
            if (!dark(image.at(x, y))) continue;
            // The hit is picture pixel (2, 2), so going back by 2 in both directions gives the
            // picture's origin in the image.
            const int left = x - 2, top = y - 2;
            // The samples are in the order of the location numbers, so the index of the dark one
            // is the location itself.
            const POINT samples[] = {{5, 5}, {10, 5}, {5, 10}, {10, 10}};
            int found = -1;
            for (int quarter = 0; quarter < 4; ++quarter) {
                if (!dark(image.at(left + samples[quarter].x, top + samples[quarter].y))) continue;
                // A second dark quarter means this is not one of the four pictures, for example a
                // solid block.
                if (found != -1) return -1;
                found = quarter;
            }
            // Only the first dark pixel of the item is followed up; -1 comes back here if none of
            // the samples is dark.
            return found;
        }
    }
    return -1;
}

StatisticList sample_list() {
    StatisticList list;
    const wchar_t* names[] = {L"Bit rate", L"Decoding time", L"Frame", L"Frame type", L"Timecode", L"Zoom"};
    int id = 0;
    for (const wchar_t* name : names) {
        // Gives locations 0 1 2 3 0 1, with the even rows visible. Here the id equals the row
        // number.
        list.push_back(stat_test::Row(id, name, string(L"The ") + name, id % 4, id % 2 == 0));
        ++id;
    }
    return list;
}

std::vector<bool> visible_flags(const StatisticList& list) {
    return stat_test::Column(list, &StatisticOption::visible);
}

std::vector<int> locations(const StatisticList& list) {
    return stat_test::Column(list, &StatisticOption::location);
}

struct GridFixture {
    GridFixture() : host(450, 320), list(sample_list()) {
        // Code 0 carries the font and code 1 reports a selection. They are set before Create, so
        // the grid has them from the start.
        grid.SetMessageIDs(KYV::StatisticsDataGridMessageIDs(0, 1));
        grid.Create(420, 300, host, &list);
        grid.Subscribe(&listener);
        grid.show(true);
        // Paints at once instead of waiting for a paint message.
        UpdateWindow(host);
    }
    GridFixture(const GridFixture&) = delete;
    GridFixture& operator=(const GridFixture&) = delete;

    KYV::GridBody& body() { return grid.Body(); }
    int cell_y(int row) { return body().RowTop(row) + body().RowHeight() / 2; }
    int column_x(int column) { return body().ColumnLocations()[size_t(column)] + 8; }
    // A right click on a cell; the menu (if any) is answered by the driver before this returns.
    void right_click(int column, int row) {
        // The release of the right button opens the menu, so no press is sent.
        SendMessageW(body(), WM_RBUTTONUP, 0, MAKELPARAM(column_x(column), cell_y(row)));
        kyvtest::PumpMessages();  // the chosen command arrives as a posted WM_COMMAND
    }

    // The host and the list come before the grid, so the grid, which was given both, is destroyed
    // first.
    kyvtest::HostWindow host;
    StatisticList list;
    KYV::StatisticsDataGrid grid;
    kyvtest::NotificationRecorder listener;
    kyvtest::KeyStateOverride keys;
};

TEST(StatisticsLocationPictures, AreTheSpecifiedBits) {
    for (int location = 0; location < 4; ++location) {
        HBITMAP picture = KYV::CreateLocationPicture(location);
        ASSERT_NE(picture, nullptr);
        BITMAP format{};
        // GetObjectW returns the number of bytes filled in; a different size would mean this is
        // not a plain bitmap.
        ASSERT_EQ(GetObjectW(picture, sizeof format, &format), int(sizeof format));
        EXPECT_EQ(format.bmWidth, 16);
        EXPECT_EQ(format.bmHeight, 16);
        // One bit per pixel, so the bits can be compared directly with the reference.
        EXPECT_EQ(format.bmBitsPixel, 1);
        EXPECT_EQ(format.bmPlanes, 1);
        EXPECT_EQ(bitmap_bits(picture), expected_picture(location)) << "location " << location;
        // Each call creates a new bitmap that belongs to the caller.
        DeleteObject(picture);
    }
    // Spot checks of the reference itself: upper left's row 3 and lower right's row 12.
    EXPECT_EQ(expected_picture(0)[6], 0xC0);
    // In row 3 the quarter and the frame clear columns 2 to 7 of the first byte, leaving 11000000.
    // In the second byte only the frame's column 13 is cleared, leaving 11111011.
    EXPECT_EQ(expected_picture(0)[7], 0xFB);
    EXPECT_EQ(expected_picture(3)[24], 0xDF);
    // Row 12 starts at byte 24. The first byte loses only the frame's column 2, and the second
    // loses columns 8 to 13, leaving 00000011.
    EXPECT_EQ(expected_picture(3)[25], 0x03);
    // Numbers just outside 0 to 3, on both sides, give no bitmap.
    EXPECT_EQ(KYV::CreateLocationPicture(4), nullptr);
    EXPECT_EQ(KYV::CreateLocationPicture(-1), nullptr);
}

// -1 stands for a missing code, and one missing code is enough to make the pair not exist. 0 is a
// usable code.
TEST(StatisticsDataGridMessageIDs, ExistOnlyWithBothCodes) {
    EXPECT_FALSE(KYV::StatisticsDataGridMessageIDs().Exists());
    EXPECT_FALSE(KYV::StatisticsDataGridMessageIDs(0, -1).Exists());
    EXPECT_FALSE(KYV::StatisticsDataGridMessageIDs(-1, 1).Exists());
    EXPECT_TRUE(KYV::StatisticsDataGridMessageIDs(0, 1).Exists());
    KYV::StatisticsDataGrid grid;
    EXPECT_FALSE(grid.HasMessageIDs());
    grid.SetMessageIDs(KYV::StatisticsDataGridMessageIDs(0, 1));
    EXPECT_TRUE(grid.HasMessageIDs());
}

TEST(StatisticsDataGrid, ThreeColumnsAHeaderAndABodyUnderIt) {
    GridFixture f;
    const std::vector<KYV::GridColumnInfo>& columns = f.grid.Columns();
    ASSERT_EQ(columns.size(), 3u);
    struct Expected {
        int kind;
        const wchar_t* title;
        int width, minWidth, maxWidth, alignment;
    };
    // The check box column has equal minimum and maximum widths, so it can only be 20 wide; the
    // two text columns have room to change.
    const Expected expected[] = {
        {KYV::GridColumnInfo::kCheckBox, L"", 20, 20, 20, KYV::GridColumnInfo::kCentre},
        {KYV::GridColumnInfo::kText, L"Name", 200, 50, 400, KYV::GridColumnInfo::kLeft},
        {KYV::GridColumnInfo::kText, L"Location", 100, 50, 120, KYV::GridColumnInfo::kLeft}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i].kind, expected[i].kind) << i;
        EXPECT_EQ(columns[i].title, expected[i].title) << i;
        EXPECT_EQ(columns[i].width, expected[i].width) << i;
        EXPECT_EQ(columns[i].minWidth, expected[i].minWidth) << i;
        EXPECT_EQ(columns[i].maxWidth, expected[i].maxWidth) << i;
        EXPECT_EQ(columns[i].alignment, expected[i].alignment) << i;
    }
    wchar_t className[64] = {};
    GetClassNameW(f.grid, className, 64);
    EXPECT_STREQ(className, L"zunk_veloma_statlist_datagrid");
    const LONG style = GetWindowLongW(f.grid, GWL_STYLE);
    // All three bits must be set, so the masked style is compared with the full combination.
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // WS_EX_NOPARENTNOTIFY is masked out, so it may be present or not; any other extended style
    // fails.
    EXPECT_EQ(GetWindowLongW(f.grid, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);

    auto place = [](HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT header = place(f.grid.Header());
    const RECT body = place(f.grid.Body());
    EXPECT_EQ(header.top, 0);
    EXPECT_EQ(header.right - header.left, 420);
    // The body starts exactly where the header ends and takes the rest of the height, before and
    // after the resize.
    EXPECT_EQ(body.top, header.bottom);
    EXPECT_EQ(body.bottom, 300);
    EXPECT_TRUE(IsWindowVisible(f.grid.Header()));
    EXPECT_TRUE(IsWindowVisible(f.grid.Body()));

    f.grid.resize(300, 200);
    const RECT header2 = place(f.grid.Header());
    const RECT body2 = place(f.grid.Body());
    EXPECT_EQ(header2.right - header2.left, 300);
    EXPECT_EQ(body2.right - body2.left, 300);
    EXPECT_EQ(body2.top, header2.bottom);
    EXPECT_EQ(body2.bottom, 200);
}

TEST(StatisticsDataGrid, TheFontCodeSetsABoldHeaderAndTheBodysFont) {
    GridFixture f;
    KYV::Broadcaster owner;  // stands for the manager that sends the font
    KYV::Font font(L"Arial", false, false, 20, 26);
    // The code decides, not the data: a valid font sent under another number must leave the body's
    // font alone.
    f.grid.OnNotify(owner, 5, &font);  // not the font code: nothing
    EXPECT_EQ(f.grid.Body().GetFont().faceName, L"Tahoma");
    f.grid.OnNotify(owner, 0, &font);
    EXPECT_EQ(f.grid.Body().GetFont().faceName, L"Arial");
    EXPECT_FALSE(f.grid.Body().GetFont().bold);
    // 26 is the last argument of the Font, which sets the row height.
    EXPECT_EQ(f.grid.Body().RowHeight(), 26);
    EXPECT_EQ(f.grid.Header().GetFont().faceName, L"Arial");
    // The font passed in is not bold. The header uses a bold variant of it while the body keeps
    // the original weight.
    EXPECT_TRUE(f.grid.Header().GetFont().bold);
    RECT header{}, body{};
    GetWindowRect(f.grid.Header(), &header);
    GetWindowRect(f.grid.Body(), &body);
    // The header's height follows its text with 11 pixels added, so a larger font pushes the body
    // down.
    EXPECT_EQ(f.grid.Header().height(), f.grid.Header().TextHeight() + 11);
    EXPECT_EQ(body.top, header.bottom);  // placed again under the taller header
    RECT grid{};
    GetWindowRect(f.grid, &grid);
    // Both rectangles are in screen coordinates and compare directly: the body still ends at the
    // grid's bottom, so it gave up the height the header gained.
    EXPECT_EQ(body.bottom, grid.bottom);
    // The grid uses the font code itself and does not pass it on to its own subscribers.
    EXPECT_TRUE(f.listener.codes.empty());
}

TEST(StatisticsDataGrid, ASelectionByAClickIsReportedWithTheSelectionCode) {
    GridFixture f;
    const int x = f.column_x(1), y = f.cell_y(2);
    SendMessageW(f.body(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(f.body(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_TRUE(f.list[2].selected);
    // One click gives exactly one report, although it consists of two messages.
    EXPECT_EQ(f.listener.codes, std::vector<int>{1});
    EXPECT_EQ(f.listener.data_pointers[0], nullptr);

    // Keys given to the grid reach the body.
    EXPECT_EQ(f.grid.handle_keydown_event(VK_DOWN), 0);
    // The down key moves the selection from row 2 to row 3; it does not extend it.
    EXPECT_TRUE(f.list[3].selected);
    EXPECT_FALSE(f.list[2].selected);
    EXPECT_EQ(f.grid.handle_keychar_event(27), 0);  // Escape clears the selection
    EXPECT_EQ(f.list.GetNumberOfSelectedRows(true), 0);
}

// Commands 100 to 103 set the location to the command minus 100; 104 shows, 105 hides and 106
// toggles. 99 and 107 lie just outside and must change nothing.
TEST(StatisticsDataGrid, MenuCommandsChangeEverySelectedRow) {
    struct Case {
        unsigned int command;
        std::vector<int> locations;
        std::vector<bool> visible;
    };
    // Before: locations 0 1 2 3 0 1, visible on off on off on off; rows 1, 2 and 5 selected.
    const std::vector<Case> cases = {
        {100, {0, 0, 0, 3, 0, 0}, {true, false, true, false, true, false}},
        {101, {0, 1, 1, 3, 0, 1}, {true, false, true, false, true, false}},
        {102, {0, 2, 2, 3, 0, 2}, {true, false, true, false, true, false}},
        {103, {0, 3, 3, 3, 0, 3}, {true, false, true, false, true, false}},
        {104, {0, 1, 2, 3, 0, 1}, {true, true, true, false, true, true}},
        {105, {0, 1, 2, 3, 0, 1}, {true, false, false, false, true, false}},
        {106, {0, 1, 2, 3, 0, 1}, {true, true, false, false, true, true}},
        {99, {0, 1, 2, 3, 0, 1}, {true, false, true, false, true, false}},
        {107, {0, 1, 2, 3, 0, 1}, {true, false, true, false, true, false}},
    };
    GridFixture f;
    for (const Case& c : cases) {
        // Assigning replaces the contents of the same list object, so the pointer held by the grid
        // stays valid and each case starts from the same rows.
        f.list = sample_list();
        for (int row : {1, 2, 5}) f.list.SelectRow(row, true);
        kyvtest::TraceRecorder trace;
        // With a high word of 0 and no window handle, WM_COMMAND looks like a menu choice. For
        // 106, rows 1, 2 and 5 go from off, on, off to on, off, on.
        SendMessageW(f.grid, WM_COMMAND, c.command, 0);
        EXPECT_EQ(locations(f.list), c.locations) << c.command;
        EXPECT_EQ(visible_flags(f.list), c.visible) << c.command;
        // The trace line is expected for 99 and 107 too, which shows that these commands did
        // arrive and were then ignored.
        EXPECT_TRUE(trace.Contains(L"StatisticsDataGrid received WM_COMMAND event\n"));
    }
}

TEST(StatisticsDataGrid, RightClicksOpenTheVisibilityAndLocationMenus) {
    GridFixture f;
    // Attached before the first click, so the driver would also count a menu that should not open.
    stat_test::MenuDriver menus(f.grid);

    // Nothing selected: no menu on any column.
    for (int column = 0; column < 3; ++column) f.right_click(column, 1);
    EXPECT_EQ(menus.opened, 0);

    // A mixed selection: row 0 is visible, rows 1 and 3 are hidden, so toggling must go in both
    // directions.
    for (int row : {0, 1, 3}) f.list.SelectRow(row, true);
    f.right_click(1, 1);  // the name column has no menu
    EXPECT_EQ(menus.opened, 0);

    // The visibility menu: "Toggle" inverts each selected row on its own.
    menus.Choose(2);
    // The click is on row 3, but the command acts on all selected rows. Rows 0, 1 and 3 flip from
    // on, off, off to off, on, on, and the rest stay.
    f.right_click(0, 3);
    ASSERT_EQ(menus.opened, 1);
    ASSERT_EQ(menus.items.size(), 3u);
    const std::pair<UINT, const wchar_t*> visibility[] = {{104, L"Show"}, {105, L"Hide"}, {106, L"Toggle"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menus.items[i].id, visibility[i].first);
        EXPECT_EQ(menus.items[i].text, visibility[i].second);
        EXPECT_EQ(menus.items[i].unchecked, nullptr);
    }
    EXPECT_EQ(visible_flags(f.list), (std::vector<bool>{false, true, true, true, true, false}));
    // The menu's position is in screen coordinates, so the clicked point is converted before the
    // comparison.
    POINT click{f.column_x(0), f.cell_y(3)};
    ClientToScreen(f.body(), &click);
    EXPECT_EQ(menus.menuWindowRect.left, click.x);  // opened at the click
    EXPECT_EQ(menus.menuWindowRect.top, click.y);

    // The location menu: the four corners, each with its picture as both check marks.
    menus.Reset();
    // The fourth entry, command 103, moves rows 0, 1 and 3 to the lower right. The selection is
    // still the one made above.
    menus.Choose(3);
    f.right_click(2, 0);
    ASSERT_EQ(menus.opened, 1);
    ASSERT_EQ(menus.items.size(), 4u);
    const wchar_t* names[] = {L"Upper left", L"Upper right", L"Lower left", L"Lower right"};
    for (int i = 0; i < 4; ++i) {
        const stat_test::SeenMenuItem& item = menus.items[size_t(i)];
        EXPECT_EQ(item.id, UINT(100 + i));
        EXPECT_EQ(item.text, names[i]);
        ASSERT_NE(item.unchecked, nullptr) << i;
        // The same bitmap serves both states, so the picture shows whether or not the item counts
        // as checked.
        EXPECT_EQ(item.checked, item.unchecked) << i;
        EXPECT_EQ(item.width, 16);
        EXPECT_EQ(item.height, 16);
        EXPECT_EQ(item.bitsPerPixel, 1);
        // The driver read these bits while the menu was open; the bitmaps are gone by now, as the
        // next check shows.
        EXPECT_EQ(item.bits, expected_picture(i)) << names[i];
        // GetObjectType returns 0 for a handle that is no longer a GDI object, so each picture
        // must have been deleted once the menu closed.
        EXPECT_EQ(GetObjectType(item.unchecked), 0u) << "the picture outlived its menu";
        // Checks the pixels on screen as well as the bitmap, since a correct bitmap could still be
        // drawn inverted or cut off.
        EXPECT_EQ(drawn_quarter(menus.menuImage, item.rect), i)
            << "the drawn menu shows " << i << " rect " << item.rect.left << "," << item.rect.top << ","
            << item.rect.right << "," << item.rect.bottom << " image " << menus.menuImage.width() << "x"
            << menus.menuImage.height();
    }
    EXPECT_EQ(locations(f.list), (std::vector<int>{3, 3, 2, 3, 0, 1}));
    kyvtest::SavePng(menus.menuImage, kyvtest::ScreenshotFolder() + L"\\statistics_location_menu.png");

    // Escape closes the menu without a command.
    menus.Reset();
    menus.Choose(-1);
    f.right_click(2, 0);
    EXPECT_EQ(menus.opened, 1);
    // The locations are still those of the previous choice.
    EXPECT_EQ(locations(f.list), (std::vector<int>{3, 3, 2, 3, 0, 1}));
    // Neither choosing from a menu nor selecting rows directly in the list is reported to the
    // grid's subscribers.
    EXPECT_TRUE(f.listener.codes.empty());
}

}  // namespace
