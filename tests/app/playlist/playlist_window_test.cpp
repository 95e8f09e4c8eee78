#include "app/playlist/PlaylistWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "player/PlayerNotifications.h"
#include "support/playlist_fixtures.h"
#include "ui/support/kyv_class_name.h"
#include "ui/support/kyv_grid_input.h"
#include "ui/support/kyv_key_state_override.h"
#include "ui/support/kyv_message_pump.h"
#include "ui/support/kyv_test_host.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace {

using Names = std::vector<std::wstring>;

// The codes the shell gives the window, by position, and the ones it acts on.
const KYV::PlaylistDataGridMessageIDs kShellIds(0, 5, 1, 3, 4, 7, 2, 8);
// These must agree with kShellIds above, which is read by position: a selection change is its
// second entry, 5, and a close its sixth, 7. The values of the codes do not follow their
// positions.
constexpr int kChanged = 0, kMousePressed = 1, kSelectionChanged = 5, kClosed = 7, kKeepOnTop = 8;
constexpr unsigned int kToggleKeepOnTopCommand = 32951;
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Builds the entry in memory only; no file is created at the reference, so these tests depend on
// the list and not on what is on disk.
KYV::PlaylistItem clip(const std::wstring& name) {
    KYV::PlaylistItem item;
    item.SetName(name);
    item.SetReference(L"C:\\media\\" + name + L".kyv");
    return item;
}

// Answers the window as the main window does: on 5 it seeks the active playlist to the selected
// row when exactly one row is selected; every code is recorded.
class Shell : public KYV::Listener {
public:
    // Keeps a reference, so the playlist must outlive the shell; the fixture declares it earlier
    // for that reason.
    explicit Shell(ActivePlaylist& active) : m_active(active) {}
    // The code is recorded before the seek, so codes lists the notifications in the order they
    // arrived even when the seek sets off further ones.
    void OnNotify(KYV::Broadcaster&, int code, void* data) override {
        codes.push_back(code);
        data_pointers.push_back(data);
        if (code == kSelectionChanged && m_active.CountSelected(true) == 1)
            m_active.Seek(m_active.FirstSelected(true));
    }
    int count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }

    std::vector<int> codes;
    std::vector<void*> data_pointers;

private:
    ActivePlaylist& m_active;
};

// The main window stands as the owner; the active playlist holds the given entries, enabled;
// the shell listens to the window and records the entries handed over.
struct WindowFixture {
    // The playlist is filled and enabled before the recorder subscribes, so handedOver starts with
    // what the test itself causes. The shell subscribes before Create, so a code sent during
    // creation would be caught too.
    explicit WindowFixture(const Names& names, bool owned = true)
        : owner(300, 200, L"main window stand-in"), shell(active) {
        for (const std::wstring& name : names) active.Append(clip(name));
        active.Enable(true);
        active.Subscribe(&handedOver);
        window.Subscribe(&shell);
        window.Create(owned ? owner.GetHwnd() : nullptr, font, kShellIds, &active);
    }
    KYV::GridBody& body() { return window.Grid().Body(); }
    int row_y(int row) { return body().RowTop(row) + body().RowHeight() / 2; }
    void click(int x, int y) { kyvtest::ClickGridBody(body(), x, y); }
    // Column 0 holds the check box and column 1 the first text. A click a few pixels inside column
    // 1 selects the row; one in column 0 flips the entry instead.
    void click_row(int row) { click(body().ColumnLocations()[1] + 5, row_y(row)); }
    void click_check_box(int row) { click(body().ColumnLocations()[0] + 10, row_y(row)); }
    void key(int code) { kyvtest::PostGridKey(body(), code); }
    void character(wchar_t c) { kyvtest::PostGridCharacter(body(), c); }

    kyvtest::HostWindow owner;
    KYV::Font font{L"Tahoma", false, false, 12, 14};
    // Declared before the shell and the window, which both use it, so it is built before them and
    // destroyed after them.
    ActivePlaylist active;
    apptest::HandOverRecorder handedOver;
    Shell shell;
    PlaylistWindow window;
    kyvtest::KeyStateOverride keys;
};

KYV::string menu_text(HMENU menu, unsigned int id) {
    wchar_t text[64] = {};
    if (GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND) <= 0) return L"<none>";
    return text;
}

TEST(PlaylistWindow, IsAHiddenToolWindowOwnedByTheMainWindowWithTheGridFillingIt) {
    WindowFixture f({L"A", L"B"});
    EXPECT_EQ(kyvtest::ClassNameOf(f.window), L"zunk_veloma_active_playlist_window");
    wchar_t text[64] = {};
    GetWindowTextW(f.window, text, 64);
    EXPECT_STREQ(text, L"Playlist");
    EXPECT_FALSE(IsWindowVisible(f.window));
    EXPECT_EQ(f.window.decorated_width(), 800);
    EXPECT_EQ(f.window.decorated_height(), 200);
    const LONG style = GetWindowLongW(f.window, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is a group of bits, so the masked style is compared with the whole
    // group; a plain non-zero test would pass with just one of them set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    EXPECT_EQ(GetWindow(f.window, GW_OWNER), f.owner.GetHwnd());
    EXPECT_EQ(HICON(GetClassLongPtrW(f.window, GCLP_HICON)) != nullptr, true) << "icon resource 107";
    EXPECT_EQ(HBRUSH(GetClassLongPtrW(f.window, GCLP_HBRBACKGROUND)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(menu_text(GetSystemMenu(f.window, FALSE), 100), L"Keep on Top");

    // The grid over the active playlist, with the window's codes and font.
    KYV::PlaylistDataGrid& grid = f.window.Grid();
    EXPECT_EQ(GetParent(grid), f.window.GetHwnd());
    EXPECT_TRUE(GetWindowLongW(grid, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(grid.width(), f.window.width());
    EXPECT_EQ(grid.height(), f.window.height());
    // The cast gives the address of the Playlist base, which is the type the grid and the window
    // hand back.
    EXPECT_EQ(grid.Data().GetPlaylist(), static_cast<KYV::Playlist*>(&f.active));
    EXPECT_EQ(f.window.GetPlaylist(), static_cast<KYV::Playlist*>(&f.active));
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(grid.GetMessageIDs()[position], kShellIds[position]);
    EXPECT_EQ(grid.Header().GetFont().faceName, L"Tahoma");
    EXPECT_TRUE(grid.Header().GetFont().bold);
    // The row height comes from the last number of the font, 14 here; the font test below gives 18
    // and expects 18.
    EXPECT_EQ(f.body().RowHeight(), 14);
    EXPECT_EQ(grid.Data().GetNumberOfRows(), 2);

    PlaylistWindow unowned;
    unowned.Create(nullptr, f.font, kShellIds, &f.active);
    EXPECT_EQ(GetWindow(unowned, GW_OWNER), nullptr);
    // Creating a window reports nothing to the shell, so a main window that listens from the start
    // gets no false change or selection.
    EXPECT_TRUE(f.shell.codes.empty());
}

TEST(PlaylistWindow, ClosingHidesItOnceReportedAndItComesBackWhole) {
    WindowFixture f({L"A", L"B", L"C"});
    f.window.show(true);
    // The message is answered with 0 and does not go on to default processing, which would destroy
    // the window. That is why it can simply be shown again below.
    EXPECT_EQ(SendMessageW(f.window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(f.window));
    EXPECT_TRUE(f.window.exists());
    EXPECT_EQ(f.shell.codes, std::vector<int>{kClosed});
    EXPECT_EQ(f.shell.data_pointers[0], nullptr);

    f.window.show(true);
    EXPECT_TRUE(IsWindowVisible(f.body()));
    SetFocus(f.window);  // the focus goes on through the grid to its body
    EXPECT_EQ(GetFocus(), f.body().GetHwnd());
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.body(), image);
    // RowTop(3) is the lower edge of the third row, so the black pixels counted below can come
    // only from the area of the three entries.
    const int bottom = f.body().RowTop(3);
    EXPECT_GT(image.count_of(RECT{0, 0, image.width(), bottom}, kBlack), 0) << "the rows are drawn again";
    EXPECT_EQ(f.shell.codes, std::vector<int>{kClosed});
}

TEST(PlaylistWindow, KeepOnTopIsOnlyReported) {
    WindowFixture f({L"A"});
    f.window.show(true);
    RECT before{}, after{};
    GetWindowRect(f.window, &before);
    // 100 is the id of the "Keep on Top" item in the system menu. The window only passes the wish
    // on; its style, owner and position stay as they were, since the switch is made by building
    // another window.
    EXPECT_EQ(SendMessageW(f.window, WM_SYSCOMMAND, 100, 0), 0);
    EXPECT_EQ(f.shell.codes, std::vector<int>{kKeepOnTop});
    EXPECT_EQ(f.shell.data_pointers[0], nullptr);
    GetWindowRect(f.window, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(IsWindowVisible(f.window));
    EXPECT_FALSE(GetWindowLongW(f.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(f.window, GW_OWNER), f.owner.GetHwnd());
    SendMessageW(f.window, WM_SYSCOMMAND, 101, 0);  // other system commands: default processing
    EXPECT_EQ(f.shell.codes, std::vector<int>{kKeepOnTop});
}

TEST(PlaylistWindow, CommandsGoOnToTheOwnerOrTheThreadsQueue) {
    WindowFixture f({L"A"});
    std::vector<WPARAM> commands;
    // The lambda captures nothing; the vector reaches it through the data pointer and therefore
    // has to live as long as commands may arrive.
    f.owner.SetRawCallback(
        [](KYV::Window&, unsigned int message, unsigned long long wParam, long long, void* data) {
            if (message == WM_COMMAND) static_cast<std::vector<WPARAM>*>(data)->push_back(wParam);
        },
        &commands);
    EXPECT_EQ(SendMessageW(f.window, WM_COMMAND, kToggleKeepOnTopCommand, 0), 0);
    EXPECT_TRUE(commands.empty()) << "posted, not sent";
    EXPECT_TRUE(kyvtest::PumpUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<WPARAM>{kToggleKeepOnTopCommand});

    PlaylistWindow unowned;
    unowned.Create(nullptr, f.font, kShellIds, &f.active);
    SendMessageW(unowned, WM_COMMAND, 40001, 1234);
    MSG msg{};
    // A window handle of -1 makes PeekMessageW return only messages posted to the thread itself,
    // those with a null window. The command of an unowned window lands there, with both parameters
    // unchanged.
    ASSERT_TRUE(PeekMessageW(&msg, HWND(-1), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 40001u);
    EXPECT_EQ(msg.lParam, 1234);
    EXPECT_TRUE(f.shell.codes.empty());
}

TEST(PlaylistWindow, TheGridFollowsTheSizeButNotAMinimize) {
    WindowFixture f({L"A"});
    f.window.show(true);
    f.window.resize(600, 150);
    EXPECT_EQ(f.window.Grid().width(), 600);
    EXPECT_EQ(f.window.Grid().height(), 150);
    EXPECT_EQ(f.window.Grid().Header().width(), 600);

    ShowWindow(f.window, SW_MINIMIZE);
    kyvtest::PumpMessages();
    // Sends the minimized size of 0 by 0 outright, so the check does not depend on what the
    // minimize delivered. A grid that followed it would shrink to nothing.
    SendMessageW(f.window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(f.window.Grid().width(), 600);
    EXPECT_EQ(f.window.Grid().height(), 150);
    ShowWindow(f.window, SW_RESTORE);
    kyvtest::PumpMessages();
    // After the restore the grid is compared with the window's present size rather than 600 by
    // 150, so it has to follow sizes again and not just keep the old one.
    EXPECT_EQ(f.window.Grid().width(), f.window.width());
    EXPECT_EQ(f.window.Grid().height(), f.window.height());
    EXPECT_GT(f.window.Grid().width(), 0);
}

TEST(PlaylistWindow, OneSelectedRowSeeksTheActivePlaylist) {
    WindowFixture f({L"A", L"B", L"C", L"D"});
    f.window.show(true);
    f.click_row(2);
    EXPECT_EQ(f.shell.codes, (std::vector<int>{kMousePressed, kSelectionChanged}));
    EXPECT_EQ(f.shell.data_pointers, (std::vector<void*>{nullptr, nullptr}));
    // The click selects row 2, the shell counts one selected row and seeks there, and the seek
    // hands C over at once. The next entry is then index 3, which the end of C brings up as D.
    EXPECT_EQ(f.handedOver.handed, Names{L"C"});
    // Playback goes on after the entry sought.
    f.active.OnNotify(f.active, KYV::PlayerNotification::kNoFramesLeft, nullptr);
    EXPECT_EQ(f.handedOver.handed, (Names{L"C", L"D"}));

    // Two rows selected: no seek.
    f.keys.Hold(VK_CONTROL);
    // Control adds row 0 to the selected row 2. The selection change is still reported, but with a
    // count of two the shell does not seek.
    f.click_row(0);
    f.keys.ReleaseAll();
    EXPECT_EQ(f.active.CountSelected(true), 2);
    EXPECT_EQ(f.handedOver.handed, (Names{L"C", L"D"}));

    // A plain click and the keys leave one row selected, and each of them seeks there last.
    f.click_row(1);
    // Only the last hand-over is checked, because it decides what plays, however many selection
    // changes lead up to it.
    EXPECT_EQ(f.handedOver.handed.back(), L"B");
    f.key(VK_DOWN);
    EXPECT_EQ(f.handedOver.handed.back(), L"C");
    // C is at index 2, so after the seek the entry to play next is the one at 3.
    EXPECT_EQ(f.active.NextIndex(), 3);

    // A disabled active playlist is not sought.
    f.active.Enable(false);
    const size_t handed = f.handedOver.handed.size();
    f.click_row(3);
    EXPECT_EQ(f.handedOver.handed.size(), handed);
}

TEST(PlaylistWindow, EditsThroughTheGridChangeTheActivePlaylist) {
    WindowFixture f({L"A", L"B", L"C", L"D"});
    f.window.show(true);
    f.click_check_box(1);
    EXPECT_FALSE(f.active[1].IsEnabled());
    EXPECT_TRUE(f.active.IsDirty());
    // A click on the check box reports the press and the change but no selection change, so it
    // flips an entry without seeking.
    EXPECT_EQ(f.shell.codes, (std::vector<int>{kMousePressed, kChanged}));

    // Space flips every selected entry; Delete removes them.
    f.click_row(2);
    f.keys.Hold(VK_SHIFT);
    // Shift extends the selection from row 2 to row 3, so the space and the Delete below both act
    // on C and D.
    f.click_row(3);
    f.keys.ReleaseAll();
    f.shell.codes.clear();
    f.character(L' ');
    EXPECT_FALSE(f.active[2].IsEnabled());
    EXPECT_FALSE(f.active[3].IsEnabled());
    // One change is reported for each entry flipped, not one for the whole key press.
    EXPECT_EQ(f.shell.codes, (std::vector<int>{kChanged, kChanged}));
    f.key(VK_DELETE);
    EXPECT_EQ(apptest::names(f.active), (Names{L"A", L"B"}));
    EXPECT_EQ(f.window.Grid().Data().GetNumberOfRows(), 2);

    // The removed rows were after the next entry to play: the hand-over wraps inside the list.
    f.handedOver.handed.clear();
    // Selecting C had left the next index at 3, which no longer exists in a list of two. Three
    // hand-overs in a row must each give an entry that is still there.
    f.active.OnNotify(f.active, KYV::PlayerNotification::kNoFramesLeft, nullptr);
    f.active.OnNotify(f.active, KYV::PlayerNotification::kNoFramesLeft, nullptr);
    f.active.OnNotify(f.active, KYV::PlayerNotification::kNoFramesLeft, nullptr);
    EXPECT_EQ(f.handedOver.handed.size(), 3u);
    for (const std::wstring& name : f.handedOver.handed) EXPECT_TRUE(name == L"A" || name == L"B") << name;

    // The window's close code still reaches the shell afterwards.
    SendMessageW(f.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(f.shell.count(kClosed), 1);
}

TEST(PlaylistWindow, AListEmptiedWithoutNotificationLeavesTheGridNothingToReach) {
    WindowFixture f({L"A", L"B", L"C"});
    f.window.show(true);
    // Leaves row 2 selected in the grid, so that it holds a row number the emptied list no longer
    // has.
    f.click_row(2);
    f.active.Close();  // empties the list without telling anyone
    f.shell.codes.clear();
    f.window.DrawNow();
    f.click_row(1);
    f.click_check_box(0);
    f.key(VK_DOWN);
    f.key(VK_DELETE);
    f.character(L' ');
    EXPECT_EQ(f.window.Grid().Data().GetNumberOfRows(), 0);
    // The two clicks still report the mouse press; the keys report nothing, and no change or
    // selection is claimed for rows that are gone.
    EXPECT_EQ(f.shell.codes, (std::vector<int>{kMousePressed, kMousePressed}));
    f.window.Update();
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.body(), image);
    EXPECT_TRUE(image.uniform(image.whole(), RGB(255, 255, 255)));
}

TEST(PlaylistWindow, FontAndColoursReachTheGrid) {
    WindowFixture f({L"Opening titles", L"Interview", L"Closing credits"});
    f.window.show(true);
    f.window.SetFont(KYV::Font(L"Arial", false, false, 14, 18));
    EXPECT_EQ(f.window.GetFont().faceName, L"Arial");
    EXPECT_EQ(f.window.Grid().Header().GetFont().faceName, L"Arial");
    EXPECT_TRUE(f.window.Grid().Header().GetFont().bold);
    EXPECT_EQ(f.body().RowHeight(), 18);
    const COLORREF band = RGB(0xA0, 0xD0, 0xFF), titles = RGB(0x30, 0x50, 0x90);
    f.window.SetListColor(KYV::GridBody::kSelection, band);
    f.window.SetHeaderColor(KYV::GridHeader::kTitleBackground, titles);
    f.window.SetHeaderColor(KYV::GridHeader::kTitleText, RGB(255, 255, 255));
    // Selects a row, since the selection colour can be seen only where a row is selected.
    f.click_row(1);
    f.window.Update();
    f.window.DrawNow();

    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.window, image);
    const int headerHeight = f.window.Grid().Header().height();
    // The point lies one pixel into the column and 6 down, in the header at the top of the window,
    // beside the title's letters rather than on them.
    EXPECT_EQ(image.at(f.body().ColumnLocations()[1] + 1, 6), titles);
    // The capture covers the whole window, while RowTop counts from the top of the grid's body, so
    // the header's height is added.
    EXPECT_EQ(image.at(400, headerHeight + f.body().RowTop(1) + 2), band);
    EXPECT_GT(image.count_of(RECT{0, headerHeight, image.width(), headerHeight + f.body().RowTop(3)}, kBlack),
              0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(f.window, L"playlist_window"));
}

TEST(PlaylistWindow, ARecreatedWindowLeavesTheOldGridsListeningNoMore) {
    WindowFixture f({L"A", L"B"});
    auto first = std::make_unique<PlaylistWindow>();
    // Outlives the first window on purpose, so that a code sent by that window's grid after its
    // deletion would still be recorded here.
    Shell firstShell(f.active);
    first->Subscribe(&firstShell);
    first->Create(f.owner, f.font, kShellIds, &f.active);
    first->show(true);
    first.reset();  // the keep-on-top switch deletes the window and makes another

    auto second = std::make_unique<PlaylistWindow>();
    Shell secondShell(f.active);
    second->Subscribe(&secondShell);
    second->Create(nullptr, f.font, kShellIds, &f.active);
    // The playlist tells its listeners of the new entry. Had the deleted window's grid stayed
    // subscribed, this call would reach a destroyed object; instead just the second shell hears of
    // it, once.
    f.active.Add(clip(L"C"), true);
    EXPECT_TRUE(firstShell.codes.empty());
    EXPECT_EQ(secondShell.codes, std::vector<int>{kChanged});
    EXPECT_EQ(second->Grid().Data().GetNumberOfRows(), 3);
}

}  // namespace
