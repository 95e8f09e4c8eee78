/*
 * Builds the table of tool windows that ToolWindowSet runs: for each one its command ids, its
 * keep-on-top flag, the preference fields holding its place, and the hooks that make it and answer
 * its events. ToolWindowSet finds a row by command id, calls its make hook, and later passes the
 * same window back to the other hooks as a plain KYV::ToolWindow, which they cast to its own
 * class. The hooks hold no state of their own; what they read or change lies in the main window's
 * preferences and active playlist. Notifications reach a notify hook only after ToolWindowSet has
 * dealt with closing and keep on top.
 */
#include "app/window/ToolWindows.h"

#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/PreferencesStore.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "common/kyv_trace.h"
#include "statistics/StatisticsConfigWindow.h"

namespace KYV::shell {

// The windows whose hooks are in files of their own.
KYV_TOOL_WINDOW_HOOKS(ID_TOGGLE_MAGNIFIER);  // MagnifierTool.cpp

namespace {

using Codes = KYV::PlaylistDataGridMessageIDs;

// The codes the playlist window and its grid use, each named by its position.
Codes MakePlaylistCodes() {
    Codes codes;
    // The values must stay distinct, because ToolWindowSet::handle_notification tells events apart
    // by number alone: 7 takes the closing branch, 8 posts the keep-on-top command, and 5 goes on
    // to PlaylistNotify.
    codes[Codes::kPlaylistChanged] = 0;
    codes[Codes::kSelectionChanged] = 5;
    codes[Codes::kMousePressed] = 1;
    codes[Codes::kUnused] = 3;
    codes[Codes::kRowSelected] = 4;
    codes[Codes::kWindowClosed] = 7;
    codes[Codes::kNewFont] = 2;
    codes[Codes::kKeepOnTop] = 8;
    return codes;
}
// Must stay defined above kRows, which copies two of these codes while it is initialised;
// variables at namespace scope in one file are initialised in the order of their definitions.
const Codes kPlaylistCodes = MakePlaylistCodes();
// The statistics manager's grid: its font and selection codes.
const KYV::StatisticsDataGridMessageIDs kStatisticsCodes{0, 1};

// The owner is the main window while the row's keep-on-top flag is set and null otherwise.
// Changing the flag destroys the window and calls the make hook again with the other owner.
std::unique_ptr<KYV::ToolWindow> MakeOptions(AppWindow& main, HWND owner) {
    auto window = std::make_unique<VelomaPlayerOptionsWindow>();
    window->Create(owner, &main.prefs());
    return window;
}

void OptionsNotify(AppWindow& main, KYV::ToolWindow& window, int code) {
    if (code != VelomaPlayerOptionsWindow::kNotifyApply) return;
    // Both flags start false, so a change that ApplyChanges does not report is passed on as no
    // change.
    bool performanceChanged = false, loggingChanged = false;
    static_cast<VelomaPlayerOptionsWindow&>(window).ApplyChanges(performanceChanged, loggingChanged);
    main.apply_preferences(performanceChanged, loggingChanged);
}

// The playlist window's colours from the preferences.
void SetPlaylistWindowColours(PlaylistWindow& window, const VelomaPlayerPrefs& prefs) {
    const PlayerPlaylistWindowOptions& colours = prefs.playlistHandling.window;
    using Header = KYV::GridHeader;
    using Body = KYV::GridBody;
    window.SetHeaderColor(Header::kBackground, colours.gridHeaderBkgnd);
    window.SetHeaderColor(Header::kTitleBackground, colours.gridHeaderTextBkgnd);
    window.SetHeaderColor(Header::kTitleText, colours.gridHeaderText);
    window.SetListColor(Body::kBackground, colours.gridBodyBkgnd);
    window.SetListColor(Body::kText, colours.gridBodyText);
    window.SetListColor(Body::kSelectedText, colours.gridBodySelectedText);
    window.SetListColor(Body::kSelection, colours.gridBodySelection);
    window.SetListColor(Body::kTrackedItem, colours.gridBodyTrackedItem);
    window.SetListColor(Body::kDragTarget, colours.gridBodyDragTarget);
}

std::unique_ptr<KYV::ToolWindow> MakePlaylist(AppWindow& main, HWND owner) {
    auto window = std::make_unique<PlaylistWindow>();
    window->Create(owner, main.prefs().playlistHandling.font, kPlaylistCodes, &main.active_playlist());
    SetPlaylistWindowColours(*window, main.prefs());
    return window;
}

void PlaylistNotify(AppWindow& main, KYV::ToolWindow&, int code) {
    ActivePlaylist& playlist = main.active_playlist();
    // Only a selection of exactly one item seeks: with none or three selected, playback is left
    // where it is.
    if (code == kPlaylistCodes[Codes::kSelectionChanged] && playlist.CountSelected(true) == 1)
        playlist.Seek(playlist.FirstSelected(true));
}

// The cast is unchecked. It holds because ToolWindowSet hands a row's hooks only the window in
// that row's slot, which MakePlaylist made.
PlaylistWindow& PlaylistOf(KYV::ToolWindow& window) { return static_cast<PlaylistWindow&>(window); }

// Drawn at once: an opening that follows keeps the loop from painting it meanwhile.
void PlaylistDrawNow(AppWindow&, KYV::ToolWindow& window) { PlaylistOf(window).DrawNow(); }

// The item playing is marked anew.
void PlaylistFileOpened(AppWindow&, KYV::ToolWindow& window) { PlaylistOf(window).Update(); }

void PlaylistFileClosed(AppWindow&, KYV::ToolWindow& window) {
    PlaylistOf(window).Update();
    PlaylistOf(window).DrawNow();
}

// Font and colours are set on the existing window, so it need not be made anew; both are also
// given in MakePlaylist, and a new setting belongs in both.
void PlaylistOptionsApplied(AppWindow& main, KYV::ToolWindow& window) {
    PlaylistOf(window).SetFont(main.prefs().playlistHandling.font);
    SetPlaylistWindowColours(PlaylistOf(window), main.prefs());
}

std::unique_ptr<KYV::ToolWindow> MakeStatistics(AppWindow& main, HWND owner) {
    auto window = std::make_unique<KYV::StatisticsConfigWindow>();
    // The grid borrows the playlist's font setting. The list is passed by pointer into the
    // preferences, so they must outlive the window.
    window->Create(owner, main.prefs().playlistHandling.font, kStatisticsCodes,
                   &main.prefs().statistics.statisticList);
    return window;
}

void StatisticsNotify(AppWindow& main, KYV::ToolWindow& window, int code) {
    if (code == KYV::StatisticsConfigWindow::kNotifyRevert) {
        KYV::trace(L"Revert button pressed\n");
        // The preferences are reloaded before the update, so that the window shows the list just
        // read back.
        LoadStatisticsPreferences(main.prefs());
        static_cast<KYV::StatisticsConfigWindow&>(window).Update();
    } else if (code == KYV::StatisticsConfigWindow::kNotifyApply) {
        KYV::trace(L"Apply button pressed\n");
        main.apply_stats_list();
        SaveStatisticsPreferences(main.prefs());
    }
}

// Each row names the hooks it answers; the others stay null. A window whose hooks are in a file of
// its own takes them from there (WithHooks).
// clang-format off
const ToolWindowRow kRows[] = {
    WithHooks<ID_TOGGLE_MAGNIFIER>(
    {.command = ID_TOGGLE_MAGNIFIER, .keepOnTopCommand = ID_MAGNIFIER_KEEP_ON_TOP,
     .keepOnTop = [](VelomaPlayerPrefs& p) -> bool& { return p.magnifier.alwaysOnTop; },
     .place = &PlayerWindowOptions::magnifierWindowRect, .maximised = &PlayerWindowOptions::magnifierWindowMaximised}),
    {.command = ID_WINDOW_OPTIONS, .keepOnTopCommand = ID_OPTIONS_KEEP_ON_TOP,
     .keepOnTop = [](VelomaPlayerPrefs& p) -> bool& { return p.properties.wndAlwaysOnTop; },
     .place = &PlayerWindowOptions::propertiesWindowRect, .maximised = &PlayerWindowOptions::propertiesWindowMaximised,
     .takesFocus = true, .escapeHides = true, .make = &MakeOptions, .notify = &OptionsNotify},
    {.command = ID_WINDOW_PLAYLISTS, .keepOnTopCommand = ID_PLAYLIST_KEEP_ON_TOP,
     .keepOnTop = [](VelomaPlayerPrefs& p) -> bool& { return p.playlistHandling.window.alwaysOnTop; },
     .place = &PlayerWindowOptions::playlistWindowRect, .maximised = &PlayerWindowOptions::playlistWindowMaximised,
     .showsOpenedPlaylist = true, .make = &MakePlaylist, .closedCode = kPlaylistCodes[Codes::kWindowClosed],
     .keepOnTopCode = kPlaylistCodes[Codes::kKeepOnTop], .notify = &PlaylistNotify, .shown = &PlaylistDrawNow,
     .fileOpened = &PlaylistFileOpened, .fileClosed = &PlaylistFileClosed, .optionsApplied = &PlaylistOptionsApplied},
    {.command = ID_STATS_MANAGER, .keepOnTopCommand = ID_STATS_MANAGER_KEEP_ON_TOP,
     .keepOnTop = [](VelomaPlayerPrefs& p) -> bool& { return p.statistics.confWndAlwaysOnTop; },
     .place = &PlayerWindowOptions::statsConfigWindowRect, .maximised = &PlayerWindowOptions::statsConfigWindowMaximised,
     .make = &MakeStatistics, .notify = &StatisticsNotify},
};
// clang-format on

}  // namespace

// Callers must keep references to these rows, not copies: ToolWindowSet works out a row's slot
// from its address within this array.
std::span<const ToolWindowRow> ToolWindowRows() { return kRows; }

// Either of a row's two ids finds it, so the caller compares the id with row->command to tell
// showing from keeping on top. ID_PLAYLIST_KEEP_ON_TOP gives the playlist row here, but null from
// ToolWindowSet::show_row.
const ToolWindowRow* FindToolRow(unsigned int id) {
    for (const ToolWindowRow& row : kRows)
        if (row.command == id || row.keepOnTopCommand == id) return &row;
    return nullptr;
}

// False for null and for a window without a handle. A minimised window still counts as shown,
// which is why ToolWindowSet::toggle tests IsIconic first.
bool IsShown(KYV::Window* window) {
    return window && window->GetHwnd() && IsWindowVisible(window->GetHwnd());
}

}  // namespace KYV::shell
