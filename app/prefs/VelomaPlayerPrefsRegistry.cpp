// The registry side of the preferences: one walk over every persistent value, in a fixed order,
// that either reads or writes, so that loading and saving cannot disagree about names, places or
// types.
#include "app/prefs/MemorySizing.h"
#include "app/prefs/VelomaPlayerPrefs.h"
#include "ui/kyv_settings_transfer.h"

namespace KYV::shell {

using KYV::ApplicationSettings;
using KYV::GetOrSetValue;

void VelomaPlayerPrefs::GetOrSet(ApplicationSettings& settings, const KYV::string& subKey,
                                 ApplicationSettings::Operation op) {
    GetOrSetValue(keepWindowSize, settings, op, subKey, L"KeepWindowSize");
    GetOrSetValue(disableScreensaver, settings, op, subKey, L"DisableScreensaver");
    GetOrSetValue(fullScreenRect, settings, op, subKey, L"FullScreenRect");
    GetOrSetValue(backgroundColor, settings, op, subKey, L"BackgroundColor");
    GetOrSetValue(bufferFileReading, settings, op, subKey, L"BufferFileReading");
    GetOrSetValue(pauseOnOpen, settings, op, subKey, L"PauseOnOpen");
    GetOrSetValue(playerFrameCacheSize, settings, op, subKey, L"PlayerFrameCacheSize");
    GetOrSetValue(centerWhenZooming, settings, op, subKey, L"CenterWhenZooming");
    GetOrSetValue(numberOfDecodingThreads, settings, op, subKey, L"NumberOfDecodingThreads");
    GetOrSetValue(fileBufferSize, settings, op, subKey, L"FileBufferSize");
    GetOrSetValue(autoCalcPerformance, settings, op, subKey, L"AutoCalcPerformance");

    KYV::string key = subKey + L"\\Logging";
    GetOrSetValue(logging.outputFile, settings, op, key, L"OutputFile");
    GetOrSetValue(logging.level, settings, op, key, L"Level");
    GetOrSetValue(logging.format, settings, op, key, L"Format");

    key = subKey + L"\\StatsCsvLog";
    GetOrSetValue(statsCsvLog.enabled, settings, op, key, L"Enabled");

    key = subKey + L"\\Console";
    GetOrSetValue(console.alwaysOnTop, settings, op, key, L"AlwaysOnTop");

    key = subKey + L"\\Magnifier";
    GetOrSetValue(magnifier.alwaysOnTop, settings, op, key, L"AlwaysOnTop");

    key = subKey + L"\\Windows";
    GetOrSetValue(windows.appWindowRect, settings, op, key, L"AppWindowRect");
    GetOrSetValue(windows.consoleWindowRect, settings, op, key, L"ConsoleWindowRect");
    GetOrSetValue(windows.playlistWindowRect, settings, op, key, L"PlaylistWindowRect");
    GetOrSetValue(windows.statsConfigWindowRect, settings, op, key, L"StatsConfigWindowRect");
    GetOrSetValue(windows.propertiesWindowRect, settings, op, key, L"PropertiesWindowRect");
    GetOrSetValue(windows.magnifierWindowRect, settings, op, key, L"MagnifierWindowRect");

    key = subKey + L"\\Libraries\\Roots";
    for (int i = 0; i < 4; ++i)
        GetOrSetValue(libraryRoots[i], settings, op, key, L"Folder" + std::to_wstring(i));

    key = subKey + L"\\PlayerControls";
    GetOrSetValue(playerControls.visibleWhenMouseOver, settings, op, key, L"VisibleWhenMouseOver");
    GetOrSetValue(playerControls.mouseCanBeOutside, settings, op, key, L"MouseCanBeOutside");
    GetOrSetValue(playerControls.autoHide, settings, op, key, L"AutoHide");
    GetOrSetValue(playerControls.position, settings, op, key, L"Position");

    key = subKey + L"\\PlaylistHandling";
    GetOrSetValue(playlistHandling.loop, settings, op, key, L"Loop");
    GetOrSetValue(playlistHandling.keepWindowSize, settings, op, key, L"KeepWindowSize");
    GetOrSetValue(playlistHandling.editorApp, settings, op, key, L"EditorApp");
    key += L"\\Window";
    PlayerPlaylistWindowOptions& window = playlistHandling.window;
    GetOrSetValue(window.alwaysOnTop, settings, op, key, L"AlwaysOnTop");
    const KYV::string header = key + L"\\GridHeader";
    GetOrSetValue(window.gridHeaderBkgnd, settings, op, header, L"Bkgnd");
    GetOrSetValue(window.gridHeaderTextBkgnd, settings, op, header, L"TextBkgnd");
    GetOrSetValue(window.gridHeaderText, settings, op, header, L"Text");
    const KYV::string body = key + L"\\GridBody";
    GetOrSetValue(window.gridBodyText, settings, op, body, L"Text");
    GetOrSetValue(window.gridBodyBkgnd, settings, op, body, L"Bkgnd");
    GetOrSetValue(window.gridBodySelectedText, settings, op, body, L"SelectedText");
    GetOrSetValue(window.gridBodySelection, settings, op, body, L"Selection");
    GetOrSetValue(window.gridBodyTrackedItem, settings, op, body, L"TrackedItem");
    GetOrSetValue(window.gridBodyDragTarget, settings, op, body, L"DragTarget");

    key = subKey + L"\\Properties";
    GetOrSetValue(properties.wndAlwaysOnTop, settings, op, key, L"WndAlwaysOnTop");

    key = subKey + L"\\Statistics";
    GetOrSetValue(statistics.visible, settings, op, key, L"Visible");
    GetOrSetValue(statistics.fontSizeFullScreen, settings, op, key, L"FontSizeFullScreen");
    GetOrSetValue(statistics.fontName, settings, op, key, L"Font");
    GetOrSetValue(statistics.fontSize, settings, op, key, L"FontSize");
    GetOrSetValue(statistics.fontBold, settings, op, key, L"FontBold");
    GetOrSetValue(statistics.textProtection, settings, op, key, L"TextProtection");
    GetOrSetValue(statistics.drawLines, settings, op, key, L"DrawLines");
    GetOrSetValue(statistics.confWndAlwaysOnTop, settings, op, key, L"ConfWndAlwaysOnTop");
    GetOrSetStatisticsList(settings, key, op);

    key = subKey + L"\\Streams\\Subtitles";
    GetOrSetValue(subtitles.fontName, settings, op, key, L"Font");
    GetOrSetValue(subtitles.fontSizeFullScreen, settings, op, key, L"FontSizeFullScreen");
    GetOrSetValue(subtitles.fontSize, settings, op, key, L"FontSize");
    GetOrSetValue(subtitles.fontBold, settings, op, key, L"FontBold");
    GetOrSetValue(subtitles.speak, settings, op, key, L"Speak");
    GetOrSetValue(subtitles.enabled, settings, op, key, L"Enabled");
    GetOrSetValue(subtitles.textProtection, settings, op, key, L"TextProtection");
    GetOrSetValue(subtitles.editorApp, settings, op, key, L"EditorApp");
    GetOrSetValue(subtitles.fontColor, settings, op, key, L"FontColor");

    key = subKey + L"\\Streams\\LocalNarration";
    GetOrSetValue(localNarration.enabled, settings, op, key, L"Enabled");
}

void VelomaPlayerPrefs::GetOrSetStatisticsList(ApplicationSettings& settings, const KYV::string& key,
                                               ApplicationSettings::Operation operation) {
    // The list's own transfer takes any operation but Write as a read: refuse the others here,
    // as every other value does.
    if (operation != ApplicationSettings::Read && operation != ApplicationSettings::Write)
        KYV_THROW(KYV::preferences_exception, L"");
    KYV::GetOrSetStatisticsList(statistics.statisticList, settings, key + L"\\ItemConfigs", operation);
}

void VelomaPlayerPrefs::Load(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSet(settings, subKey, ApplicationSettings::Read);
    // Outlined statistics text is not offered: a stored one shows shadowed.
    if (statistics.textProtection == kProtectOutlined) statistics.textProtection = kProtectShadowed;
    mend_out_of_domain();
    UpdateProperties();
}

void VelomaPlayerPrefs::Save(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSet(settings, subKey, ApplicationSettings::Write);
}

void VelomaPlayerPrefs::LoadStatisticsList(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSetStatisticsList(settings, subKey + L"\\Statistics", ApplicationSettings::Read);
}

void VelomaPlayerPrefs::SaveStatisticsList(ApplicationSettings& settings, const KYV::string& subKey) {
    GetOrSetStatisticsList(settings, subKey + L"\\Statistics", ApplicationSettings::Write);
}

namespace {

void mend_positive(int& value, int fallback) {
    if (value <= 0) value = fallback;
}

void mend_choice(int& value, int last, int fallback) {
    if (value < 0 || value > last) value = fallback;
}

void mend_rect(RECT& rect, const RECT& fallback) {
    if (rect.right < rect.left) rect = fallback;
}

}  // namespace

void VelomaPlayerPrefs::mend_out_of_domain() {
    // A fresh object holds every field's default, the frame-cache size the machine's.
    const VelomaPlayerPrefs d;
    mend_positive(fileBufferSize, d.fileBufferSize);
    mend_positive(playerFrameCacheSize, d.playerFrameCacheSize);
    mend_positive(numberOfDecodingThreads, d.numberOfDecodingThreads);
    mend_rect(fullScreenRect, d.fullScreenRect);
    mend_rect(windows.appWindowRect, d.windows.appWindowRect);
    mend_rect(windows.playlistWindowRect, d.windows.playlistWindowRect);
    mend_rect(windows.statsConfigWindowRect, d.windows.statsConfigWindowRect);
    mend_rect(windows.propertiesWindowRect, d.windows.propertiesWindowRect);
    mend_rect(windows.consoleWindowRect, d.windows.consoleWindowRect);
    mend_rect(windows.magnifierWindowRect, d.windows.magnifierWindowRect);
    // The enumerations' lists: log formats 0 and 1, positions 0 and 1, text protections 0 to 3.
    mend_choice(logging.format, 1, d.logging.format);
    mend_choice(playerControls.position, 1, d.playerControls.position);
    mend_choice(statistics.textProtection, kProtectBlocked, d.statistics.textProtection);
    mend_choice(subtitles.textProtection, kProtectBlocked, d.subtitles.textProtection);
    mend_positive(statistics.fontSize, d.statistics.fontSize);
    mend_positive(statistics.fontSizeFullScreen, d.statistics.fontSizeFullScreen);
    mend_positive(subtitles.fontSize, d.subtitles.fontSize);
    mend_positive(subtitles.fontSizeFullScreen, d.subtitles.fontSizeFullScreen);
}

}  // namespace KYV::shell
