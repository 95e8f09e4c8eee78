// The options window driven as a real window: its groups and rows over the preferences' properties,
// layout and separator pixels, the buttons, close and keep-on-top, and "Apply" as the shell answers
// it: copy the edits in, save the preferences, ask for a reopen after a performance change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/prefs/ApplyQuestions.h"
#include "app/prefs/ChoiceLists.h"
#include "app/prefs/PreferencesStore.h"
#include "app/prefs/MemorySizing.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/window/PlayerPreferences.h"
#include "support/modal_box_watcher.h"
#include "support/product_key.h"
#include "tests/common/support/kyv_same_list.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/support/kyv_notification_recorder.h"
#include "ui/support/kyv_test_host.h"
#include "ui/support/kyv_trace_recorder.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV::shell;

namespace {

using Window = VelomaPlayerOptionsWindow;

// One set of choice lists and preferences with an options window over them and a recorder for its
// notifications. Each test gets its own, created but still hidden, and calls show itself when it
// needs the window on the screen.
struct OptionsFixture {
    explicit OptionsFixture(HWND owner = nullptr) {
        // The order matters: the preferences receive their choice lists first, and only then is
        // the window created over them. The listener is subscribed before creation, so it is in
        // place for whatever the window reports.
        prefs.Init(lists.bufferSizes, lists.fontNames, lists.textProtections, lists.controlPositions,
                   lists.fontSizes, lists.logFormats);
        window.Subscribe(&listener);
        window.Create(owner, &prefs);
    }
    KYV::PropertyListWindow& list() { return *window.GetPropertyList(); }
    // An item that is not itself a property list comes back as nullptr here. The test of the four
    // groups checks for that, while row_of relies on every top-level item being a group.
    std::vector<KYV::PropertyListWindow*> groups() {
        std::vector<KYV::PropertyListWindow*> out;
        for (KYV::PropertyWindow* item : list().Items())
            out.push_back(dynamic_cast<KYV::PropertyListWindow*>(item));
        return out;
    }
    // A row is found by the address of the property it edits, not by its name, since names such as
    // "Font" and "Text protection" occur in several groups. The argument must be the preferences'
    // own object, as a copy would never match. A property in a group that is not shown gives
    // nullptr.
    KYV::PropertyWindow* row_of(const KYV::DataProperty& property) {
        for (KYV::PropertyListWindow* group : groups())
            for (KYV::PropertyWindow* row : group->Items())
                if (row->GetConstData() == &property) return row;
        return nullptr;
    }
    // SendMessageW returns only after the click has been handled, including any message box opened
    // on the way. A ModalBoxWatcher therefore has to exist before the click.
    void click(int button) { SendMessageW(window.GetButton(button), BM_CLICK, 0, 0); }
    // Sets the window's client area to that size.
    void set_client_size(int width, int height) {
        // AdjustWindowRectEx grows the client rectangle to the outer one, moving left and top
        // below zero, which is why the size is taken as differences. FALSE says the window has no
        // menu bar.
        RECT r{0, 0, width, height};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongW(window, GWL_EXSTYLE)));
        // The two flags make the position 0, 0 and the null insert-after handle count for nothing;
        // only the size changes.
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
    }

    // Members are destroyed in reverse order, so the window goes first, while the listener, the
    // preferences and the lists it refers to are still alive. Keep this order when adding members.
    ChoiceLists lists{8192};
    VelomaPlayerPrefs prefs;
    kyvtest::NotificationRecorder listener;
    Window window;
};

// Gives the child's rectangle in its parent's client coordinates. The RECT is passed as two
// POINTs, its top left and bottom right corners, which are both mapped from the screen.
RECT placed(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads at most 255 characters. For a drop-down list the window text is the selected choice, so
// this serves combo boxes as well as edits and buttons.
std::wstring text_of(HWND window) {
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

std::vector<KYV::string> member_names(const KYV::GroupProperty& group) {
    std::vector<KYV::string> out;
    for (int i = 0; i < group.GetCount(); ++i) out.push_back(group.GetItem(i)->GetName());
    return out;
}

}  // namespace

TEST(OptionsWindow, IsCreatedHiddenWithItsTitleClassAndKeepOnTopItem) {
    kyvtest::HostWindow owner(200, 100);
    OptionsFixture f(owner);
    EXPECT_FALSE(IsWindowVisible(f.window));
    EXPECT_EQ(text_of(f.window), L"VELOMA Video Player Options");
    wchar_t className[64] = L"";
    GetClassNameW(f.window, className, 64);
    EXPECT_STREQ(className, L"zunk_veloma_player_properties_window");
    EXPECT_EQ(GetWindow(f.window, GW_OWNER), static_cast<HWND>(owner));
    const LONG style = GetWindowLongW(f.window, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is several style bits together, so the masked value is compared with the
    // whole. A plain test for non-zero would pass with just one of them set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    RECT outer;
    GetWindowRect(f.window, &outer);
    // 500 by 400 is the outer size, frame and title bar included.
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
    // FALSE fetches the window's own copy of the system menu as it stands. TRUE would reset it to
    // the default and drop the added item.
    HMENU system = GetSystemMenu(f.window, FALSE);
    wchar_t item[64] = L"";
    ASSERT_GT(GetMenuStringW(system, Window::kKeepOnTopCommand, item, 64, MF_BYCOMMAND), 0);
    EXPECT_STREQ(item, L"Keep on Top");
    // The icon of the program's resource 107 at the small size, for both title icons.
    EXPECT_NE(SendMessageW(f.window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessageW(f.window, WM_GETICON, ICON_SMALL, 0),
              SendMessageW(f.window, WM_GETICON, ICON_BIG, 0));
    // Without keep-on-top there is no owner.
    OptionsFixture free;
    EXPECT_EQ(GetWindow(free.window, GW_OWNER), nullptr);
}

TEST(OptionsWindow, ShowsFourGroupsOfThePreferencesProperties) {
    OptionsFixture f;
    const std::vector<std::pair<KYV::string, std::vector<KYV::string>>> shown = {
        {L"General settings",
         {L"Player background color", L"Open media files in paused state", L"Keep application window size",
          L"Center when zooming", L"Enable local narration", L"Disable screensaver when playing video"}},
        {L"Performance",
         {L"Auto-calculate performance settings", L"Buffer low-level file reading",
          L"Read-ahead file buffer size", L"Video frame cache size", L"Number of decoding threads"}},
        {L"Player controls",
         {L"Position", L"Auto-hide controls when player not in use",
          L"Controls visible only when mouse is over player window",
          L"Controls visible if mouse over player's application window too"}},
        {L"Statistics", {L"Show lines between items", L"Font", L"Text protection"}},
    };
    // The lists are compared in order, so moving a group or a row in the window means moving it in
    // the table above too.
    const std::vector<KYV::PropertyListWindow*> groups = f.groups();
    std::vector<KYV::string> groupNames, expectedNames;
    for (KYV::PropertyListWindow* group : groups) {
        // The cast in groups() may have given nullptr, and the next line dereferences it.
        ASSERT_NE(group, nullptr);
        groupNames.push_back(group->GetConstData()->GetName());
    }
    for (const auto& group : shown) expectedNames.push_back(group.first);
    // This has to be an ASSERT: the loop below indexes groups by the size of the expected table
    // and would run past the end if a group were missing.
    ASSERT_TRUE(kyvtest::SameList(groupNames, expectedNames, kyvtest::Narrow));
    for (size_t g = 0; g < shown.size(); ++g) {
        SCOPED_TRACE(kyvtest::Narrow(shown[g].first));
        std::vector<KYV::string> rows;
        for (KYV::PropertyWindow* row : groups[g]->Items()) rows.push_back(row->GetConstData()->GetName());
        EXPECT_TRUE(kyvtest::SameList(rows, shown[g].second, kyvtest::Narrow));
    }
    // The rows edit the preferences' own properties.
    EXPECT_NE(f.row_of(f.prefs.playerFrameCacheSizeProperty), nullptr);
    EXPECT_NE(f.row_of(f.prefs.statistics.textProtectionProperty), nullptr);
    // The subtitles have a property with the same name as the statistics one just found, but its
    // group is not among the shown ones, so the search by address finds no row.
    EXPECT_EQ(f.row_of(f.prefs.subtitles.textProtectionProperty), nullptr);
    // The four groups that are built but not shown.
    using Names = std::vector<KYV::string>;
    EXPECT_TRUE(kyvtest::SameList(
        member_names(f.window.GetGroup(Window::kSubtitles)),
        Names{L"Show", L"Speak", L"Font", L"Font size when fullscreen", L"Color", L"Text protection"},
        kyvtest::Narrow));
    EXPECT_TRUE(kyvtest::SameList(member_names(f.window.GetGroup(Window::kPlaylistBehavior)),
                                  Names{L"Loop playlist playback", L"Keep window size when playing playlist"},
                                  kyvtest::Narrow));
    EXPECT_TRUE(kyvtest::SameList(
        member_names(f.window.GetGroup(Window::kPlaylistWindow)),
        Names{L"Font", L"List item spacing", L"Grid header background", L"Grid header text background",
              L"Grid header text", L"Grid background", L"Grid text", L"Grid selected text", L"Grid selection",
              L"Grid tracked item", L"Grid drag target"},
        kyvtest::Narrow));
    EXPECT_TRUE(kyvtest::SameList(member_names(f.window.GetGroup(Window::kHelperApplications)),
                                  Names{L"Subtitle editor", L"Playlist editor"}, kyvtest::Narrow));
}

// The heights add up to the client's 100 pixels: the list takes 0 to 77, the separator rows 77 and
// 78, and the buttons start at 79 and are 21 high.
TEST(OptionsWindow, LaysOutListButtonsAndSeparatorBelowTheList) {
    OptionsFixture f;
    f.window.show(true);
    f.set_client_size(200, 100);
    // Every position below is worked out for exactly 200 by 100, so the test stops here if the
    // window did not reach that size.
    ASSERT_EQ(f.window.width(), 200);
    ASSERT_EQ(f.window.height(), 100);
    EXPECT_EQ(f.window.computed_content_height(), 77);
    const RECT list = placed(f.window.GetListHost());
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.right, 200);
    EXPECT_EQ(list.bottom, 77);
    // Expand All and Collapse All are placed from the left edge, at 0 and 75. Apply is placed from
    // the right edge: 200 - 75 = 125.
    const struct {
        int id;
        const wchar_t* text;
        int x;
    } buttons[] = {{Window::kApplyButton, L"Apply", 125},
                   {Window::kExpandAllButton, L"Expand All", 0},
                   {Window::kCollapseAllButton, L"Collapse All", 75}};
    for (const auto& b : buttons) {
        HWND button = f.window.GetButton(b.id);
        EXPECT_EQ(GetDlgCtrlID(button), b.id);
        EXPECT_EQ(text_of(button), b.text);
        const RECT r = placed(button);
        EXPECT_EQ(r.left, b.x) << b.id;
        EXPECT_EQ(r.top, 79) << b.id;
        EXPECT_EQ(r.right - r.left, 75);
        EXPECT_EQ(r.bottom - r.top, 21);
    }
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(f.window, image);
    // A RECT leaves out its right and bottom edges, so this is the single pixel row 77, right
    // under the list. The white row 78 follows it.
    EXPECT_TRUE(image.uniform(RECT{0, 77, 200, 78}, RGB(0, 0, 0)));
    EXPECT_TRUE(image.uniform(RECT{160, 78, 200, 79}, RGB(255, 255, 255)));
    kyvtest::SaveScreenshot(f.window, L"options_window_small");

    // A minimised window is not laid out again.
    SendMessageW(f.window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(placed(f.window.GetButton(Window::kApplyButton)).left, 125);
    EXPECT_EQ(placed(f.window.GetListHost()).bottom, 77);
}

TEST(OptionsWindow, ButtonsApplyCollapseAndExpand) {
    OptionsFixture f;
    f.window.show(true);
    f.click(Window::kApplyButton);
    EXPECT_EQ(f.listener.codes, std::vector<int>{Window::kNotifyApply});
    // Collapse and Expand are carried out by the window itself and not reported. That is why the
    // recorder still holds just the one code from Apply at the end.
    f.click(Window::kCollapseAllButton);
    for (KYV::PropertyListWindow* group : f.groups()) EXPECT_FALSE(group->IsExpanded());
    f.click(Window::kExpandAllButton);
    for (KYV::PropertyListWindow* group : f.groups()) EXPECT_TRUE(group->IsExpanded());
    EXPECT_EQ(f.listener.codes.size(), 1u);
    kyvtest::SaveScreenshot(f.window, L"options_window");
}

TEST(OptionsWindow, CloseHidesAndKeepOnTopIsReported) {
    OptionsFixture f;
    f.window.show(true);
    // The default handling of WM_CLOSE would destroy the window. This one must survive, hidden, so
    // that it can be shown again with its rows intact.
    SendMessageW(f.window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(f.window));
    EXPECT_FALSE(IsWindowVisible(f.window));
    // Choosing the menu item only yields a notification here, after the one for closing; the
    // recorder keeps both in the order they came.
    SendMessageW(f.window, WM_SYSCOMMAND, Window::kKeepOnTopCommand, 0);
    EXPECT_EQ(f.listener.codes, (std::vector<int>{Window::kNotifyClosed, Window::kNotifyKeepOnTop}));
}

TEST(OptionsWindow, FocusGoesToTheFirstRowsControl) {
    OptionsFixture f;
    f.window.show(true);
    // Keyboard focus belongs to the active window, so the window is brought to the front before
    // focus is set.
    SetForegroundWindow(f.window);
    f.window.SetFocus();
    EXPECT_EQ(GetFocus(), f.list().GetFirstFocusableElement());
    // Needed beside the check above, which would also pass if both sides were null.
    EXPECT_NE(GetFocus(), nullptr);
}

namespace {

// What the shell does on "Apply": copy the edits in, save, and with a file open ask for a reopen
// after a performance change.
struct ShellOnApply {
    // The reaction keeps this and a reference to the fixture. The object must therefore stay where
    // it was built, uncopied, for as long as buttons are clicked.
    explicit ShellOnApply(OptionsFixture& f) {
        f.listener.reaction = [this, &f](KYV::Broadcaster&, int code) {
            if (code != Window::kNotifyApply) return;
            // ApplyChanges fills both flags afresh on each Apply. It has to come before the save,
            // or the old values would be stored, and the save comes before the questions, so the
            // answers have no say in what is stored.
            f.window.ApplyChanges(performance, logging);
            SavePreferences(f.prefs);
            if (logging) TellRestartNeeded(f.window);
            // reopen is written only when performance changed; after any other Apply it still
            // holds the previous answer.
            if (performance) reopen = AskFileReopen(f.window);
            // Counted last, so a test that sees the count rise knows the boxes were closed and the
            // whole sequence ran.
            ++applied;
        };
    }
    bool performance = false;
    bool logging = false;
    bool reopen = false;
    int applied = 0;
};

// subKey is either empty or starts with a backslash, as in L"\\Statistics", because it is joined
// straight onto the Settings key. A missing value, or one of another type, gives 0xDEADBEEF, which
// no test expects, so it cannot be mistaken for a stored 0.
DWORD stored_dword(const wchar_t* subKey, const wchar_t* name) {
    DWORD value = 0, size = sizeof(value);
    const std::wstring key = std::wstring(kRegKey) + L"\\Settings" + subKey;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0xDEADBEEF;
    return value;
}

const wchar_t* const kReopenText =
    L"You changed one or more settings that will only take effect when the currently playing file is closed "
    L"and reopened. Do you want to do that?";

}  // namespace

TEST(OptionsWindow, ApplySavesAndAsksForAReopenAfterAPerformanceChange) {
    // Declared first and so destroyed last, after the window and the preferences of this test are
    // gone. The other tests that save follow the same order.
    kyvtest::ProductKeyGuard key;
    OptionsFixture f;
    ShellOnApply shell(f);
    f.window.show(true);
    // The cast gives nullptr both when the property has no row and when its row is of another
    // kind, so the one ASSERT below covers both.
    auto* cache = dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.playerFrameCacheSizeProperty));
    ASSERT_NE(cache, nullptr);
    // This changes only the text in the field, as typing would. The preference follows when Apply
    // copies the edits in.
    SetWindowTextW(cache->ValueControl(), L"1330");
    {
        // The watcher answers the box with Yes; without it the click would wait for a person. The
        // block ends its life before the next one starts, so each counts only its own boxes.
        kyvtest::ModalBoxWatcher boxes({IDYES});
        f.click(Window::kApplyButton);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, L"File Reopen Required");
        EXPECT_EQ(shown[0].text, kReopenText);
        EXPECT_EQ(shown[0].owner, static_cast<HWND>(f.window));
    }
    EXPECT_EQ(shell.applied, 1);
    EXPECT_TRUE(shell.performance);
    EXPECT_FALSE(shell.logging);
    EXPECT_TRUE(shell.reopen);
    EXPECT_EQ(f.prefs.playerFrameCacheSize, 1330);
    EXPECT_EQ(stored_dword(L"", L"PlayerFrameCacheSize"), 1330u);

    // The thread count, answered No.
    auto* threads = dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.numberOfDecodingThreadsProperty));
    ASSERT_NE(threads, nullptr);
    SetWindowTextW(threads->ValueControl(), L"2");
    {
        kyvtest::ModalBoxWatcher boxes({IDNO});
        f.click(Window::kApplyButton);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].pressed, IDNO);
    }
    // The answer decides only about reopening: with No, the 2 threads are stored all the same.
    EXPECT_FALSE(shell.reopen);
    EXPECT_EQ(stored_dword(L"", L"NumberOfDecodingThreads"), 2u);

    // A change that a reopen does not take: saved, no question.
    auto* center = dynamic_cast<KYV::BooleanPropertyWindow*>(f.row_of(f.prefs.centerWhenZoomingProperty));
    ASSERT_NE(center, nullptr);
    SendMessageW(center->CheckBox(), BM_SETCHECK, BST_UNCHECKED, 0);
    {
        kyvtest::ModalBoxWatcher boxes;
        f.click(Window::kApplyButton);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    // The flag was true after the two earlier clicks, so this also shows that ApplyChanges clears
    // it when no performance setting changed.
    EXPECT_FALSE(shell.performance);
    EXPECT_FALSE(f.prefs.centerWhenZooming);
    EXPECT_EQ(stored_dword(L"", L"CenterWhenZooming"), 0u);
    EXPECT_EQ(shell.applied, 3);
}

// A frame cache of -1 and -3 threads typed in and applied: the defaults are kept, shown and
// stored, and a player opened afterwards is made with them, never with a cache of 2^31-1 MiB.
TEST(OptionsWindow, ApplyKeepsTheDefaultsOfNumbersOutsideTheirRange) {
    kyvtest::ProductKeyGuard key;
    OptionsFixture f;
    ShellOnApply shell(f);
    f.prefs.Set(f.prefs.autoCalcPerformance, false);
    // Taken from the machine rather than written as a number, since the default cache size depends
    // on the memory of the computer running the test.
    const int defaultCache = MachineFrameCacheSizeMB();
    f.window.show(true);
    auto* cache = dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.playerFrameCacheSizeProperty));
    auto* threads = dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.numberOfDecodingThreadsProperty));
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(threads, nullptr);
    SetWindowTextW(cache->ValueControl(), L"-1");
    SetWindowTextW(threads->ValueControl(), L"-3");
    {
        kyvtest::ModalBoxWatcher boxes;
        f.click(Window::kApplyButton);
        // Nothing changed, so there is no reopen to ask for.
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(shell.applied, 1);
    // The refused numbers leave the preferences at the values they had, so Apply sees no
    // difference and raises no performance change.
    EXPECT_FALSE(shell.performance);
    EXPECT_EQ(f.prefs.playerFrameCacheSize, defaultCache);
    EXPECT_EQ(f.prefs.numberOfDecodingThreads, 4);
    // The fields are rewritten too. Otherwise -1 and -3 would stay on view while other values were
    // in force.
    EXPECT_EQ(text_of(cache->ValueControl()), std::to_wstring(defaultCache));
    EXPECT_EQ(text_of(threads->ValueControl()), L"4");
    EXPECT_EQ(stored_dword(L"", L"PlayerFrameCacheSize"), DWORD(defaultCache));
    EXPECT_EQ(stored_dword(L"", L"NumberOfDecodingThreads"), 4u);

    KYV::DovivozEravereWindowCreationParameters parameters;
    // Follows the values one step further, into the parameters a player window is created with.
    // The cache size is compared as unsigned there, where a negative number let through would turn
    // into a huge one.
    TakeCreationPreferences(f.prefs, parameters);
    EXPECT_EQ(parameters.cache_size_mb, unsigned(defaultCache));
    EXPECT_EQ(parameters.threads, 4);
}

TEST(OptionsWindow, ApplyAfterACommandKeepsTheCommandsValue) {
    kyvtest::ProductKeyGuard key;
    OptionsFixture f;
    ShellOnApply shell(f);
    f.window.show(true);
    auto* paused = dynamic_cast<KYV::BooleanPropertyWindow*>(f.row_of(f.prefs.pauseOnOpenProperty));
    ASSERT_NE(paused, nullptr);
    // The starting state is pinned down first, so that the later BST_CHECKED can only come from
    // the command.
    EXPECT_EQ(SendMessageW(paused->CheckBox(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    auto* font = dynamic_cast<KYV::FontPropertyWindow*>(f.row_of(f.prefs.statistics.fontProperty));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text_of(font->SizeControl()), L"16");
    // The menu commands while the window is open show in their rows at once.
    f.prefs.Set(f.prefs.pauseOnOpen, true);
    // These setters change the preferences directly, without passing through the rows. Each row
    // has to pick up the new value, or the next Apply would copy its old one back over it.
    f.prefs.SetPlayerFrameCacheSize(256);
    f.prefs.SetStatisticsFontSize(36);
    EXPECT_EQ(SendMessageW(paused->CheckBox(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(text_of(font->SizeControl()), L"36");
    // Setting the size alone leaves the face of the same row untouched.
    EXPECT_EQ(text_of(font->FaceControl()), L"Arial");
    kyvtest::ModalBoxWatcher boxes;
    f.click(Window::kApplyButton);
    // The frame cache did change, but through the command, and its row already shows 256. Apply
    // finds no edit in it and so asks for no reopen.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(f.prefs.pauseOnOpen);
    EXPECT_EQ(f.prefs.playerFrameCacheSize, 256);
    EXPECT_EQ(f.prefs.statistics.fontSize, 36);
    EXPECT_EQ(stored_dword(L"", L"PauseOnOpen"), 1u);
    EXPECT_EQ(stored_dword(L"\\Statistics", L"FontSize"), 36u);
}

TEST(OptionsWindow, OutlinedStatisticsAreRefusedAndShownShadowedAgain) {
    kyvtest::ProductKeyGuard key;
    OptionsFixture f;
    ShellOnApply shell(f);
    f.window.show(true);
    auto* protection =
        dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.statistics.textProtectionProperty));
    ASSERT_NE(protection, nullptr);
    HWND combo = protection->ValueControl();
    EXPECT_EQ(text_of(combo), L"Shadowed");
    // Index 2 is "Outlined" in the list None, Shadowed, Outlined, Blocked. CB_SETCURSEL sends the
    // parent no selection notice, so the refusal has to come from Apply and not from the choice
    // itself.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(text_of(combo), L"Outlined");
    {
        // The person clicks Apply in the options window, which is then the active one: the notice
        // is owned by it, not shown apart from every window.
        SetActiveWindow(f.window);
        kyvtest::ModalBoxWatcher boxes;
        f.click(Window::kApplyButton);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Feature unavailable");
        EXPECT_EQ(boxes.Boxes()[0].owner, f.window.GetHwnd());
    }
    // The preference stays at 1, "Shadowed", the combo box is set back to it, and the save that
    // follows stores 1, so all three agree again.
    EXPECT_EQ(f.prefs.statistics.textProtection, 1);
    EXPECT_EQ(text_of(combo), L"Shadowed");
    EXPECT_EQ(stored_dword(L"\\Statistics", L"TextProtection"), 1u);
}

TEST(OptionsWindow, TheRestartNoticeIsOwnedAndInformational) {
    kyvtest::HostWindow owner(100, 100);
    // The watcher has to be in place before the call, because TellRestartNeeded returns only once
    // its box is closed.
    kyvtest::ModalBoxWatcher boxes;
    TellRestartNeeded(owner);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Delayed Gratification");
    EXPECT_EQ(boxes.Boxes()[0].text,
              L"You changed one or more settings that will only take effect the next time the application is "
              L"started.");
    EXPECT_EQ(boxes.Boxes()[0].owner, static_cast<HWND>(owner));
}

TEST(OptionsWindow, TheDevelopersXmlFileIsTracedAndNotShown) {
    namespace fs = std::filesystem;
    const fs::path file(Window::kDeveloperContentsFile);
    // Two steps up from the file: first its own directory, then the root, which is what gets
    // created and later removed as a whole.
    const fs::path root = file.parent_path().parent_path();  // c:\localstorage
    std::error_code ignored;
    // A developer's own file is left alone and only its effect on the list is checked.
    const bool ours = !fs::exists(root);
    if (ours) {
        fs::create_directories(file.parent_path(), ignored);
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the window is created.
        std::ofstream(file) << "<options><group name=\"hidden\"/></options>";
    }
    // The recorder must come before the fixture, because the file is read and traced while the
    // window is being created.
    kyvtest::TraceRecorder trace;
    OptionsFixture f;
    // The directory is removed before the checks, as the window has already read the file by now.
    if (ours) fs::remove_all(root, ignored);
    EXPECT_EQ(f.groups().size(), 4u);
    if (ours) {
        // The tabs show the depth: none for the outer node, one for the group inside it, and three
        // for that group's attribute.
        EXPECT_TRUE(trace.Contains(L"XML node: options\n"));
        EXPECT_TRUE(trace.Contains(L"\tXML node: group\n"));
        EXPECT_TRUE(trace.Contains(L"\t\t\tAttribute 'name': hidden\n"));
    }
}

// The wheel scrolls the options whether it comes to the list or to the buttons beneath it, and the
// "Bold" box of a font row shows its whole text in the window's own font.
TEST(OptionsWindow, TheWheelScrollsTheListAndEveryTextShowsWhole) {
    OptionsFixture f;
    f.window.show(true);
    f.set_client_size(500, 300);
    KYV::PropertyListWindowScroller& host = f.window.GetListHost();
    // At 300 pixels high the expanded list has to be longer than its host; otherwise there would
    // be nothing to scroll and the checks below would mean nothing.
    ASSERT_GT(f.list().decorated_height(), host.height());
    ASSERT_EQ(host.content_top(), 0);
    // The wheel distance travels in the high word of wParam as a signed 16-bit number. A negative
    // one turns the wheel towards the user, which moves the content up and makes content_top
    // negative.
    SendMessageW(f.window.GetButton(Window::kApplyButton), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)),
                 0);
    const int once = host.content_top();
    EXPECT_LT(once, 0);
    // The same notch sent to the list's host instead of a button has to move the content further
    // from where the first left it.
    SendMessageW(host, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
    EXPECT_LT(host.content_top(), once);
    // Four notches back against two forward would overshoot, so content_top must stop at exactly
    // 0. The message goes to the options window itself this time.
    SendMessageW(f.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(4 * WHEEL_DELTA)), 0);
    EXPECT_EQ(host.content_top(), 0);

    auto* font = dynamic_cast<KYV::FontPropertyWindow*>(f.row_of(f.prefs.statistics.fontProperty));
    ASSERT_NE(font, nullptr);
    HWND bold = font->BoldCheckBox();
    RECT box = placed(bold), row{};
    GetClientRect(*font, &row);
    EXPECT_LE(box.right, row.right);  // the row holds it
    const int drawn = kyvtest::DrawnRight(bold);
    // Strictly less: something drawn right up to the edge of the box could be a text that was cut
    // off there.
    EXPECT_LT(drawn, box.right - box.left);
    kyvtest::SaveScreenshot(f.window, L"options_window_scrolled");
}

namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// This program run again with one case, the display's dots per inch set to dpi for it: Wine reads
// them when a program starts. The suite runs on a display and in a prefix of its own, one test at a
// time (OWN_DISPLAY), so no other program starts meanwhile. Returns the child's exit code; its
// output goes to ours.
DWORD RunCaseAtDpi(const wchar_t* testCase, DWORD dpi) {
    HKEY key = nullptr;
    // A failure to open the key returns a non-zero code, which the caller sees as a failed case.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    DWORD before = 0, size = sizeof before;
    // Remembers whether the value existed at all, since putting things back means rewriting it in
    // one case and deleting it in the other.
    const bool had = RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&before),
                                      &size) == ERROR_SUCCESS;
    // Has to be written before the child starts and stay until it has ended.
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    wchar_t exe[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The path is quoted because it may contain spaces. The extra flag is needed as the case
    // carries the DISABLED_ prefix, which keeps it out of an ordinary run at another resolution.
    std::wstring line =
        std::wstring(L"\"") + exe + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + testCase;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD code = 0xFFFFFFFF;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. If the start fails, code keeps its 0xFFFFFFFF.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Waits two minutes at most. A child still running then reports STILL_ACTIVE, 259, which
        // is not 0 and so counts as a failure.
        WaitForSingleObject(process.hProcess, 120000);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Reached whether or not the child started, so the setting is restored for the tests that
    // follow.
    if (had)
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&before),
                       sizeof before);
    else
        RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
    return code;
}

}  // namespace

// At 144 dots per inch the fonts are half as large again: the buttons beneath the list and the
// value fields grow with them, so "Expand All", "Collapse All" and a cache size of 3012 show whole.
TEST(OptionsWindowAtHighDpi, ButtonsAndValuesShowWholeAt144Dpi) {
    // The name must match the case below exactly, prefix included, because a run whose filter
    // selects no case also ends with 0.
    EXPECT_EQ(RunCaseAtDpi(L"OptionsWindowAtHighDpi.DISABLED_ShowsItsTextsWhole", 144), 0u);
}

// Run by the case above, in a program of its own at 144 dots per inch.
TEST(OptionsWindowAtHighDpi, DISABLED_ShowsItsTextsWhole) {
    HDC screen = GetDC(nullptr);
    // Proves that the setting reached this process. At 96 dots per inch the checks below could
    // pass without showing anything about larger fonts.
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
    ReleaseDC(nullptr, screen);
    OptionsFixture f;
    // Set on the property before the window is shown, so the field has a four-digit text to hold.
    f.prefs.playerFrameCacheSizeProperty.SetValue(3012);
    f.window.show(true);
    f.set_client_size(750, 600);
    for (int id : {Window::kExpandAllButton, Window::kCollapseAllButton, Window::kApplyButton}) {
        HWND button = f.window.GetButton(id);
        SCOPED_TRACE(text_of(button));
        RECT client{};
        GetClientRect(button, &client);
        // The text, and a margin each side for the button's frame.
        EXPECT_LE(KYV::WidgetHelper::ControlTextWidth(button) + 8, client.right)
            << "the button cuts its text";
        const RECT r = placed(button);
        EXPECT_GE(r.top, f.window.computed_content_height());  // beneath the list
    }
    auto* cache = dynamic_cast<KYV::TextPropertyWindow*>(f.row_of(f.prefs.playerFrameCacheSizeProperty));
    ASSERT_NE(cache, nullptr);
    HWND field = cache->ValueControl();
    // The width measured below is that of the current text, so it has to be the intended one
    // first.
    ASSERT_EQ(text_of(field), L"3012");
    RECT client{};
    GetClientRect(field, &client);
    // The result packs the left margin in the low word and the right one in the high word. Both
    // are added to the text's width, with 2 pixels to spare, before comparing with the client
    // width.
    const LRESULT margins = SendMessageW(field, EM_GETMARGINS, 0, 0);
    EXPECT_LE(KYV::WidgetHelper::ControlTextWidth(field) + LOWORD(margins) + HIWORD(margins) + 2,
              client.right)
        << "the field cuts 3012";
    kyvtest::SaveScreenshot(f.window, L"options_window_144_dpi");
}
