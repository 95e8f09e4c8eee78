#include "app/window/ToolWindows.h"

#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/PreferencesStore.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "common/kyv_trace.h"
#include "statistics/StatisticsConfigWindow.h"

namespace KYV::shell {

namespace {

using Codes = KYV::PlaylistDataGridMessageIDs;

// The codes the playlist window and its grid use, by position.
const Codes kPlaylistCodes{0, 5, 1, 3, 4, 7, 2, 8};
// The statistics manager's grid: its font and selection codes.
const KYV::StatisticsDataGridMessageIDs kStatisticsCodes{0, 1};

constexpr int kToolClosed = KYV::ToolWindow::kNotifyClosed;
constexpr int kToolKeepOnTop = KYV::ToolWindow::kNotifyKeepOnTop;

std::unique_ptr<KYV::ToolWindow> MakeMagnifier(AppWindow& main, HWND owner) {
    auto window = std::make_unique<MagnifierWindow>();
    window->SetMagnifier(&main.magnifier());
    window->Create(owner);
    // Made while a file is open: on the middle of the picture, as the opening puts it.
    if (const KYV::DovivozEravereWindow* player = main.player())
        window->SetOrigin(player->VideoFrameWidth() / 2, player->VideoFrameHeight() / 2, false);
    return window;
}

void MagnifierShown(AppWindow& main, KYV::ToolWindow& window) {
    auto& magnifier = static_cast<MagnifierWindow&>(window);
    if (!IsWindowVisible(magnifier.GetHwnd())) return;
    magnifier.CalculateClientRegion(main.player());
    magnifier.DrawFrame(main.player());
}

std::unique_ptr<KYV::ToolWindow> MakeOptions(AppWindow& main, HWND owner) {
    auto window = std::make_unique<VelomaPlayerOptionsWindow>();
    window->Create(owner, &main.prefs());
    return window;
}

void OptionsNotify(AppWindow& main, KYV::ToolWindow& window, int code) {
    if (code != VelomaPlayerOptionsWindow::kNotifyApply) return;
    bool performanceChanged = false, loggingChanged = false;
    static_cast<VelomaPlayerOptionsWindow&>(window).ApplyChanges(performanceChanged, loggingChanged);
    main.apply_preferences(performanceChanged, loggingChanged);
}

std::unique_ptr<KYV::ToolWindow> MakePlaylist(AppWindow& main, HWND owner) {
    auto window = std::make_unique<PlaylistWindow>();
    window->Create(owner, main.prefs().playlistHandling.font, kPlaylistCodes, &main.active_playlist());
    SetPlaylistWindowColours(*window, main.prefs());
    return window;
}

void PlaylistNotify(AppWindow& main, KYV::ToolWindow&, int code) {
    ActivePlaylist& playlist = main.active_playlist();
    if (code == kPlaylistCodes[Codes::kSelectionChanged] && playlist.CountSelected(true) == 1)
        playlist.Seek(playlist.FirstSelected(true));
}

std::unique_ptr<KYV::ToolWindow> MakeStatistics(AppWindow& main, HWND owner) {
    auto window = std::make_unique<KYV::StatisticsConfigWindow>();
    window->Create(owner, main.prefs().playlistHandling.font, kStatisticsCodes,
                   &main.prefs().statistics.statisticList);
    return window;
}

void StatisticsNotify(AppWindow& main, KYV::ToolWindow& window, int code) {
    if (code == KYV::StatisticsConfigWindow::kNotifyRevert) {
        KYV::trace(L"Revert button pressed\n");
        LoadStatisticsPreferences(main.prefs());
        static_cast<KYV::StatisticsConfigWindow&>(window).Update();
    } else if (code == KYV::StatisticsConfigWindow::kNotifyApply) {
        KYV::trace(L"Apply button pressed\n");
        main.apply_stats_list();
        SaveStatisticsPreferences(main.prefs());
    }
}

// clang-format off
const ToolWindowRow kRows[] = {
    {ID_TOGGLE_MAGNIFIER, ID_MAGNIFIER_KEEP_ON_TOP,
     [](VelomaPlayerPrefs& p) -> bool& { return p.magnifier.alwaysOnTop; },
     &PlayerWindowOptions::magnifierWindowRect, &PlayerWindowOptions::magnifierWindowMaximized, false,
     &MakeMagnifier, kToolClosed, kToolKeepOnTop, nullptr, &MagnifierShown},
    {ID_WINDOW_OPTIONS, ID_OPTIONS_KEEP_ON_TOP,
     [](VelomaPlayerPrefs& p) -> bool& { return p.properties.wndAlwaysOnTop; },
     &PlayerWindowOptions::propertiesWindowRect, &PlayerWindowOptions::propertiesWindowMaximized, true,
     &MakeOptions, kToolClosed, kToolKeepOnTop, &OptionsNotify, nullptr},
    {ID_WINDOW_PLAYLISTS, ID_PLAYLIST_KEEP_ON_TOP,
     [](VelomaPlayerPrefs& p) -> bool& { return p.playlistHandling.window.alwaysOnTop; },
     &PlayerWindowOptions::playlistWindowRect, &PlayerWindowOptions::playlistWindowMaximized, false,
     &MakePlaylist, kPlaylistCodes[Codes::kWindowClosed], kPlaylistCodes[Codes::kKeepOnTop], &PlaylistNotify,
     nullptr},
    {ID_STATS_MANAGER, ID_STATS_MANAGER_KEEP_ON_TOP,
     [](VelomaPlayerPrefs& p) -> bool& { return p.statistics.confWndAlwaysOnTop; },
     &PlayerWindowOptions::statsConfigWindowRect, &PlayerWindowOptions::statsConfigWindowMaximized, false,
     &MakeStatistics, kToolClosed, kToolKeepOnTop, &StatisticsNotify, nullptr},
};
// clang-format on

}  // namespace

std::span<const ToolWindowRow> ToolWindowRows() { return kRows; }

const ToolWindowRow* FindToolRow(unsigned int id) {
    for (const ToolWindowRow& row : kRows)
        if (row.command == id || row.keepOnTopCommand == id) return &row;
    return nullptr;
}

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

}  // namespace KYV::shell
