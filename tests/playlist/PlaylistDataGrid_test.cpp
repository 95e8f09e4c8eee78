/*
 * Drives the playlist grid with real window messages and checks the entries, the layout, the
 * painted pixels and the codes sent to the owner. GridFixture creates the grid in a host window
 * and listens to it in the owner's place. A click or key goes to the body, which edits the
 * playlist; the playlist's change code then comes back to the grid, which refreshes the body and
 * passes the code on. Selecting a row leaves the playlist silent, and the grid reports it under a
 * code of its own.
 */
#include "playlist/PlaylistDataGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/playlist_test_support.h"
#include "ui/support/kyv_class_name.h"
#include "ui/support/kyv_grid_input.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_test_host.h"
#include "ui/support/kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;
using kyvtest::RecordingListener;
using Names = std::vector<std::wstring>;

const KYV::PlaylistDataGridMessageIDs kShellIds(0, 5, 1, 3, 4, 7, 2, 8);
// These are the codes at positions 0, 1, 2 and 6 of kShellIds, so the two lines must change
// together. The literal 5s further down are kSelectionChanged as well.
constexpr int kChanged = 0, kSelectionChanged = 5, kMousePressed = 1, kNewFont = 2;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

KYV::Time seconds(double s) {
    KYV::Time t;
    t.SetTotalSeconds(s);
    return t;
}

// A grid of 800 x 250 in a host window over a playlist with the shell's active-playlist codes;
// the test listens to the grid as the playlist window does.
struct GridFixture {
    // The playlist is filled before the grid is created, and the listener joins only after Create,
    // so codes sent while the grid is being built are not recorded.
    explicit GridFixture(const Names& names) : host(820, 300) {
        list.SetMessageIDs({0, 0, 0});
        kyvtest::fill(list, names);
        grid.SetMessageIDs(kShellIds);
        grid.Create(800, 250, host, &list);
        grid.Subscribe(&heard);
        grid.show(true);
        UpdateWindow(host);
    }
    KYV::GridBody& body() { return grid.Body(); }
    // The middle of the row, worked out from the body's present row height, so a click still hits
    // the row when the font changes.
    int row_y(int row) { return body().RowTop(row) + body().RowHeight() / 2; }
    // Taken from the body's current column positions: 5 pixels into the Name column here, and for
    // the check box 10 pixels, the middle of its 20.
    int name_x() { return body().ColumnLocations()[1] + 5; }
    int check_x() { return body().ColumnLocations()[0] + 10; }
    void click(int x, int y) { kyvtest::ClickGridBody(body(), x, y); }
    // Key presses and typed characters are separate messages. The tests send arrows, End and
    // Delete with key(), and Space and Escape with character().
    void key(int code) { kyvtest::PostGridKey(body(), code); }
    void character(wchar_t c) { kyvtest::PostGridCharacter(body(), c); }
    // Reads the flags of the entries themselves, so it shows what the playlist holds and not what
    // the grid has drawn. Rows come out in rising order.
    std::vector<int> selected() const {
        std::vector<int> rows;
        for (int i = 0; i < list.Count(); ++i)
            if (list[i].IsSelected()) rows.push_back(i);
        return rows;
    }

    // Destruction runs from the bottom up, so the grid goes before the playlist it listens to and
    // before its parent window.
    kyvtest::HostWindow host;
    KYV::Playlist list;
    KYV::PlaylistDataGrid grid;
    RecordingListener heard;
    kyvtest::KeyStateOverride keys;
};

RECT child_rect_of(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // A null source window stands for screen coordinates. The RECT is passed as its two corner
    // points, hence the count of 2.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(PlaylistDataGrid, IsAChildWithTheHeaderAboveTheBodyAndFiveColumns) {
    GridFixture f({L"A", L"B"});
    EXPECT_EQ(kyvtest::ClassNameOf(f.grid), L"zunk_veloma_playlist_datagrid");
    EXPECT_TRUE(GetWindowLongW(f.grid, GWL_STYLE) & WS_CHILD);
    // GetClassLongPtrW returns every class style bit, so the mask keeps just the three that
    // matter: double-click messages, and a full repaint when the width or the height changes.
    EXPECT_EQ(GetClassLongPtrW(f.grid, GCL_STYLE) & (CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW),
              ULONG_PTR(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetParent(f.grid), f.host.GetHwnd());
    EXPECT_EQ(f.grid.width(), 800);
    EXPECT_EQ(f.grid.height(), 250);

    const RECT header = child_rect_of(f.grid.Header());
    const RECT body = child_rect_of(f.body());
    const int headerHeight = f.grid.Header().height();
    // The header is 11 pixels taller than its text and the body starts where it ends: a text
    // height of 16 would put the body's top at 27.
    EXPECT_EQ(headerHeight, f.grid.Header().TextHeight() + 11);
    EXPECT_EQ(header.left, 0);
    EXPECT_EQ(header.top, 0);
    EXPECT_EQ(header.right, 800);
    EXPECT_EQ(body.left, 0);
    EXPECT_EQ(body.top, headerHeight);
    EXPECT_EQ(body.right, 800);
    EXPECT_EQ(body.bottom, 250);
    EXPECT_TRUE(IsWindowVisible(f.grid.Header()));
    EXPECT_TRUE(IsWindowVisible(f.body()));
    EXPECT_FALSE(f.body().CanDragItems());

    struct Column {
        int kind;
        const wchar_t* title;
        int width, minWidth, maxWidth, alignment;
    };
    // The check box column has equal limits and so stays at 20. The widths add up to 20 + 180 +
    // 100 + 100 + 500 = 900, so in a grid of 800 the Reference column runs past the right edge.
    const Column expected[] = {{0, L"", 20, 20, 20, 1},
                               {1, L"Name", 180, 50, 400, 0},
                               {1, L"Start", 100, 50, 200, 2},
                               {1, L"End", 100, 50, 200, 2},
                               {1, L"Reference", 500, 50, 65000, 0}};
    // Stops the test here on a wrong count, since the loop would otherwise index past the end.
    ASSERT_EQ(f.grid.Columns().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const KYV::GridColumnInfo& c = f.grid.Columns()[i];
        EXPECT_EQ(c.kind, expected[i].kind) << i;
        EXPECT_EQ(c.title, expected[i].title) << i;
        EXPECT_EQ(c.width, expected[i].width) << i;
        EXPECT_EQ(c.minWidth, expected[i].minWidth) << i;
        EXPECT_EQ(c.maxWidth, expected[i].maxWidth) << i;
        EXPECT_EQ(c.alignment, expected[i].alignment) << i;
    }
    EXPECT_TRUE(f.grid.HasMessageIDs());
    // The codes must also reach the data view. Without them it sends nothing when a row is
    // selected, and the grid would have nothing to report.
    EXPECT_TRUE(f.grid.Data().HasMessageIDs());
    EXPECT_EQ(f.grid.Data().GetPlaylist(), &f.list);
}

TEST(PlaylistDataGrid, ResizeLaysHeaderAndBodyOutAgain) {
    GridFixture f({L"A"});
    f.grid.resize(500, 180);
    const int headerHeight = f.grid.Header().height();
    EXPECT_EQ(f.grid.width(), 500);
    EXPECT_EQ(f.grid.height(), 180);
    EXPECT_EQ(f.grid.Header().width(), 500);
    const RECT body = child_rect_of(f.body());
    // The header keeps its height and takes the new width; the body gets what is left, down to
    // 180.
    EXPECT_EQ(body.top, headerHeight);
    EXPECT_EQ(body.right - body.left, 500);
    EXPECT_EQ(body.bottom, 180);
}

TEST(PlaylistDataGrid, APlaylistChangeRefreshesTheBodyAndIsForwarded) {
    GridFixture f({L"A", L"B"});
    EXPECT_FALSE(GetWindowLongW(f.body(), GWL_STYLE) & WS_VSCROLL);
    // Together with the first two this makes 62 rows, far more than fit. The scroll bar style
    // appears only once the body has counted its rows again, which makes it the sign of a refresh.
    for (int i = 0; i < 60; ++i) f.list.Add(kyvtest::entry(L"more " + std::to_wstring(i)), false);
    EXPECT_FALSE(GetWindowLongW(f.body(), GWL_STYLE) & WS_VSCROLL) << "no notification, no refresh";
    f.list.EndChanges();
    EXPECT_TRUE(GetWindowLongW(f.body(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(f.heard.codes(), std::vector<int>{kChanged});
    EXPECT_EQ(f.heard.heard[0].data, nullptr);
    // Selection and clean notifications of the active playlist use the same code.
    f.list.Select(3, true, true);
    f.list.SetDirty(false, true);
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kChanged, kChanged, kChanged}));
    // Codes the grid was not given are not relayed (9: the active playlist's hand-over).
    f.list.NotifyListeners(9, nullptr);
    // Code 3 does occur in kShellIds, yet when it comes from the playlist it is not passed on
    // either, so the count stays at 3.
    f.list.NotifyListeners(3, nullptr);
    EXPECT_EQ(f.heard.codes().size(), 3u);
}

TEST(PlaylistDataGrid, ClickingACheckBoxChangesTheEntryAndComesBackAsAChange) {
    GridFixture f({L"A", L"B", L"C"});
    f.click(f.check_x(), f.row_y(1));
    EXPECT_FALSE(f.list[1].IsEnabled());
    EXPECT_TRUE(f.list.IsDirty());
    // The press is reported before the click takes effect. Then the entry is edited, the playlist
    // notifies, and the grid forwards that as the change.
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kMousePressed, kChanged}));
    f.click(f.check_x(), f.row_y(1));
    EXPECT_TRUE(f.list[1].IsEnabled());
    // Clicking the box must not select the row.
    EXPECT_TRUE(f.selected().empty());
}

TEST(PlaylistDataGrid, ClickingRowsReportsTheSelectionForEveryRowThatChanged) {
    GridFixture f({L"A", L"B", L"C", L"D"});
    f.click(f.name_x(), f.row_y(2));
    EXPECT_EQ(f.selected(), std::vector<int>{2});
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kMousePressed, kSelectionChanged}));
    f.heard.heard.clear();
    f.click(f.name_x(), f.row_y(0));  // the old row's deselection, then the new row
    EXPECT_EQ(f.selected(), std::vector<int>{0});
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kMousePressed, kSelectionChanged, kSelectionChanged}));
    f.heard.heard.clear();
    // The plain click on row 0 is the starting point of the range, so Shift with a click on row 3
    // selects rows 0 to 3. Four codes are expected, one for each row of the range.
    f.keys.Hold(VK_SHIFT);
    f.click(f.name_x(), f.row_y(3));
    EXPECT_EQ(f.selected(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kMousePressed, 5, 5, 5, 5}));
    for (const auto& n : f.heard.heard) EXPECT_EQ(n.data, nullptr);
    EXPECT_FALSE(f.list.IsDirty());
    // Selecting an already selected row is still reported.
    f.heard.heard.clear();
    f.grid.Data().SelectRow(2, true);
    EXPECT_EQ(f.heard.codes(), std::vector<int>{kSelectionChanged});
}

TEST(PlaylistDataGrid, KeysReachTheBodyThroughTheFocusedWindow) {
    GridFixture f({L"A", L"B", L"C", L"D", L"E"});
    // The focus given to the grid goes on to the body; a click gives it too.
    SetFocus(f.grid);
    EXPECT_EQ(GetFocus(), f.body().GetHwnd());
    // Moves the focus away first, so that the click alone can bring it back to the body.
    SetFocus(f.host);
    f.click(f.name_x(), f.row_y(1));
    EXPECT_EQ(GetFocus(), f.body().GetHwnd());

    f.heard.heard.clear();
    // Moving from row 1 to row 2 deselects one and selects the other, which gives two codes.
    f.key(VK_DOWN);
    EXPECT_EQ(f.selected(), std::vector<int>{2});
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kSelectionChanged, kSelectionChanged}));
    f.keys.Hold(VK_SHIFT);
    f.key(VK_DOWN);
    // Shift stays held until it is released, and the keys that follow are meant to arrive without
    // it.
    f.keys.ReleaseAll();
    EXPECT_EQ(f.selected(), (std::vector<int>{2, 3}));

    // Space flips the enabled flag of every selected entry: one change each.
    f.heard.heard.clear();
    f.character(L' ');
    EXPECT_FALSE(f.list[2].IsEnabled());
    EXPECT_FALSE(f.list[3].IsEnabled());
    EXPECT_TRUE(f.list[1].IsEnabled());
    EXPECT_EQ(f.heard.codes(), (std::vector<int>{kChanged, kChanged}));

    // Delete removes the selected entries; the change refreshes the body.
    f.heard.heard.clear();
    f.key(VK_DELETE);
    EXPECT_EQ(kyvtest::shape(f.list), (Names{L"A", L"B", L"E"}));
    // Two entries go but only one code arrives, because they are removed in one step. Space needed
    // one code for each entry.
    EXPECT_EQ(f.heard.codes(), std::vector<int>{kChanged});

    f.click(f.name_x(), f.row_y(0));
    f.heard.heard.clear();
    f.character(27);  // Escape clears the selection
    EXPECT_TRUE(f.selected().empty());
    EXPECT_EQ(f.heard.codes(), std::vector<int>{kSelectionChanged});

    // Ctrl+End goes to the last row; keys the grid does not use change nothing.
    f.keys.Hold(VK_CONTROL);
    f.key(VK_END);
    f.keys.ReleaseAll();
    // Three entries are left after the Delete, so the last row is 2.
    EXPECT_EQ(f.selected(), std::vector<int>{2});
    f.key('A');
    f.character(L'a');
    EXPECT_EQ(f.selected(), std::vector<int>{2});
    EXPECT_EQ(f.list.Count(), 3);

    // The handlers themselves answer 0 and tell whether the body used the key.
    long long result = 99;
    EXPECT_TRUE(f.grid.handle_keydown_event(VK_UP, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(f.selected(), std::vector<int>{1});
    result = 99;
    EXPECT_FALSE(f.grid.handle_keychar_event(L'x', result));
    EXPECT_EQ(result, 0);
}

TEST(PlaylistDataGrid, ANewFontMakesTheHeaderBoldAndMovesTheBodyBelowIt) {
    GridFixture f({L"A", L"B"});
    const int oldHeader = f.grid.Header().height();
    // The last number comes back below as the body's row height of 26, the one before it as the
    // font size of 20.
    KYV::Font font(L"Arial", false, false, 20, 26);
    KYV::Broadcaster owner;  // the font comes from the owner, not from the playlist
    f.grid.OnNotify(owner, kNewFont, &font);

    EXPECT_EQ(f.grid.Header().GetFont().faceName, L"Arial");
    // The font passed in is not bold: the header makes it bold for itself, while the body uses it
    // as given.
    EXPECT_TRUE(f.grid.Header().GetFont().bold);
    EXPECT_EQ(f.grid.Header().GetFont().size, 20);
    EXPECT_EQ(f.body().GetFont().faceName, L"Arial");
    EXPECT_FALSE(f.body().GetFont().bold);
    EXPECT_EQ(f.body().RowHeight(), 26);
    const int newHeader = f.grid.Header().height();
    EXPECT_GT(newHeader, oldHeader);
    EXPECT_EQ(newHeader, f.grid.Header().TextHeight() + 11);
    const RECT body = child_rect_of(f.body());
    EXPECT_EQ(body.top, newHeader);
    // The grid keeps its height, so the body loses exactly what the header gains.
    EXPECT_EQ(body.bottom, 250);
    EXPECT_EQ(body.right, 800);
    EXPECT_TRUE(f.heard.heard.empty()) << "a font is not forwarded";
    // Without a font nothing happens.
    f.grid.OnNotify(owner, kNewFont, nullptr);
    EXPECT_EQ(f.body().GetFont().faceName, L"Arial");
}

TEST(PlaylistDataGrid, OnlyTheTextColumnsResizeBetweenTheirLimits) {
    GridFixture f({L"A"});
    KYV::GridHeader& header = f.grid.Header();
    auto drag = [&header](int column, int dx) {
        // A column ends where the next one starts, so the handle is 3 pixels left of that
        // position. It is worked out anew for each drag, because earlier drags move the columns.
        const int handle = header.ColumnLocations()[size_t(column) + 1] - 3;
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(handle, 5));
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle + dx, 5));
        SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(handle + dx, 5));
    };
    drag(0, 30);
    EXPECT_EQ(f.grid.Columns()[0].width, 20);
    // 180 + 500 would be 680 and is held at the limit of 400; the next drag would give 400 - 500 =
    // -100 and is held at 50. Column 2 stops at 200 instead of 250, and column 3 at 50 instead of
    // 20.
    drag(1, 500);
    EXPECT_EQ(f.grid.Columns()[1].width, 400);
    drag(1, -500);
    EXPECT_EQ(f.grid.Columns()[1].width, 50);
    drag(2, 150);
    EXPECT_EQ(f.grid.Columns()[2].width, 200);
    drag(3, -80);
    EXPECT_EQ(f.grid.Columns()[3].width, 50);
    // The body follows the header.
    EXPECT_EQ(f.body().ColumnLocations(), header.ColumnLocations());
}

TEST(PlaylistDataGrid, PaintsTheColumnsOfTheEntries) {
    GridFixture f({});
    KYV::PlaylistItem first = kyvtest::entry(L"Opening titles", L"C:\\media\\opening.kyv");
    first.SetStartTime(seconds(90));
    KYV::PlaylistItem second = kyvtest::entry(L"Interview", L"C:\\media\\interview.mkv", false);
    second.SetEndTime(seconds(65.25));
    f.list.Add(first, false);
    f.list.Add(second, false);
    f.list.Select(1, true, false);
    // The entries were added and selected silently, so this one notification is what makes the
    // body take them in before it is captured.
    f.list.EndChanges();
    f.grid.SetBodyColor(KYV::GridBody::kSelection, RGB(0xFF, 0xE0, 0x80));
    f.grid.SetHeaderColor(KYV::GridHeader::kTitleBackground, RGB(0x40, 0x60, 0xA0));
    f.grid.DrawNow();

    CapturedImage image;
    kyvtest::CaptureClientArea(f.body(), image);
    const std::vector<int>& x = f.body().ColumnLocations();
    const int top0 = f.body().RowTop(0), top1 = f.body().RowTop(1), h = f.body().RowHeight();
    // Row 0: a checked box in column 0 and ink in every text column.
    const int boxLeft = x[0] + (20 - 11) / 2;
    // The box is 11 pixels wide in a column of 20, so it starts (20 - 11) / 2 = 4 pixels in. This
    // point tests its frame, and the one 5 pixels further right the check mark.
    EXPECT_EQ(image.at(boxLeft, top0 + 6), kBlack);
    EXPECT_EQ(image.at(boxLeft + 5, top0 + 6), kBlack);
    for (size_t c = 1; c < 5; ++c) {
        // The Reference column ends outside the body, so only its first 200 pixels are searched.
        // The others stop 5 pixels before the next column.
        const int right = c < 4 ? x[c + 1] - 5 : x[c] + 200;
        EXPECT_GT(image.count_of(RECT{x[c], top0, right, top0 + h}, kBlack), 0) << c;
    }
    // The start time stands at the right of its column (right alignment), the name at the left.
    EXPECT_GT(image.count_of(RECT{x[3] - 30, top0, x[3] - 5, top0 + h}, kBlack), 0);
    EXPECT_EQ(image.count_of(RECT{x[2], top0, x[2] + 8, top0 + h}, kBlack), 0);
    // Row 1: selected (the band in the chosen colour) and its box empty.
    EXPECT_EQ(image.at(x[1] + 150, top1 + 1), RGB(0xFF, 0xE0, 0x80));
    // The second entry was created disabled, so the middle of its box must not be black.
    EXPECT_NE(image.at(boxLeft + 5, top1 + 6), kBlack);

    CapturedImage header;
    kyvtest::CaptureClientArea(f.grid.Header(), header);
    EXPECT_EQ(header.at(x[1] + 1, 6), RGB(0x40, 0x60, 0xA0));
    EXPECT_GT(header.count_of(RECT{x[1], 5, x[2], header.height()}, kBlack), 0);  // "Name"
    EXPECT_TRUE(kyvtest::SaveScreenshot(f.host, L"playlist_grid"));
}

TEST(PlaylistDataGrid, GoingAwayLeavesThePlaylistWithoutIt) {
    KYV::Playlist list;
    list.SetMessageIDs({0, 0, 0});
    RecordingListener after;
    {
        // The grid and then its host are destroyed at the end of this block, while the playlist
        // declared outside it lives on.
        kyvtest::HostWindow host(400, 200);
        KYV::PlaylistDataGrid grid;
        grid.SetMessageIDs(kShellIds);
        grid.Create(400, 200, host, &list);
        list.Subscribe(&after);
        EXPECT_TRUE(IsWindow(grid.Body()));
    }
    // If the grid were still subscribed, this notification would call into a destroyed object.
    list.Add(kyvtest::entry(L"A"), true);  // the grid no longer listens
    EXPECT_EQ(after.codes(), std::vector<int>{0});
    KYV::PlaylistDataGrid never;  // never created: nothing to undo
}

}  // namespace
