#include "app/prefs/VelomaPlayerPrefs.h"

#include "app/prefs/MemorySizing.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window_error.h"

namespace KYV::shell {

namespace {

KYV::Font font_of(const KYV::string& name, int size, bool bold) { return KYV::Font(name, bold, false, size); }

KYV::string default_log_output_file() {
    char temp[260] = "";
    GetTempPathA(sizeof(temp), temp);
    std::string path = std::string(temp) + "VELOMA\\logs\\player";
    return KYV::string(path.begin(), path.end());
}

}  // namespace

LoggingOptions::LoggingOptions() : outputFile(default_log_output_file()) {
    outputFileProperty.SetName(L"Output file");
    levelProperty.SetName(L"Log messages up to level");
    formatProperty.SetName(L"Log file format");
    UpdateProperties();
}

void LoggingOptions::UpdateProperties() {
    outputFileProperty = outputFile;
    levelProperty = level;
    formatProperty = format;
}

void LoggingOptions::UpdateFromProperties() {
    outputFile = KYV::string(outputFileProperty);
    level = levelProperty;
    format = formatProperty;
}

StatsCsvLoggingOptions::StatsCsvLoggingOptions() {
    enabledProperty.SetName(L"Enable per-frame stats CSV logging");
    UpdateProperties();
}

void StatsCsvLoggingOptions::UpdateProperties() { enabledProperty = enabled; }
void StatsCsvLoggingOptions::UpdateFromProperties() { enabled = enabledProperty; }

PlayerControlVisibilityOptions::PlayerControlVisibilityOptions() {
    visibleWhenMouseOverProperty.SetName(L"Controls visible only when mouse is over player window");
    mouseCanBeOutsideProperty.SetName(L"Controls visible if mouse over player's application window too");
    autoHideProperty.SetName(L"Auto-hide controls when player not in use");
    positionProperty.SetName(L"Position");
    positionProperty.SetChoicesFixed(true);
    positionProperty.SetDefaultChoice(0);
    positionProperty.SetMaxChars(15);
    UpdateProperties();
}

void PlayerControlVisibilityOptions::UpdateProperties() {
    visibleWhenMouseOverProperty = visibleWhenMouseOver;
    mouseCanBeOutsideProperty = mouseCanBeOutside;
    autoHideProperty = autoHide;
    positionProperty = position;
}

void PlayerControlVisibilityOptions::UpdateFromProperties() {
    visibleWhenMouseOver = visibleWhenMouseOverProperty;
    mouseCanBeOutside = mouseCanBeOutsideProperty;
    autoHide = autoHideProperty;
    position = positionProperty;
}

PlayerStatisticsOptions::PlayerStatisticsOptions() {
    fontProperty.SetName(L"Font");
    visibleProperty.SetName(L"Show");
    drawLinesProperty.SetName(L"Show lines between items");
    fontSizeFullScreenProperty.SetName(L"Font size (fullscreen)");
    fontSizeFullScreenProperty.SetUnits(L"pts");
    textProtectionProperty.SetName(L"Text protection");
    textProtectionProperty.SetChoicesFixed(true);
    textProtectionProperty.SetMaxChars(20);
    UpdateProperties();
}

void PlayerStatisticsOptions::UpdateProperties() {
    fontProperty = font_of(fontName, fontSize, fontBold);
    visibleProperty = visible;
    drawLinesProperty = drawLines;
    fontSizeFullScreenProperty = fontSizeFullScreen;
    textProtectionProperty = textProtection;
}

void PlayerStatisticsOptions::UpdateFromProperties() {
    const KYV::Font font = fontProperty;
    fontName = font.faceName;
    fontSize = font.size;
    fontBold = font.bold;
    visible = visibleProperty;
    drawLines = drawLinesProperty;
    fontSizeFullScreen = fontSizeFullScreenProperty;
    textProtection = textProtectionProperty;
    if (textProtection == kProtectOutlined) {
        textProtection = kProtectShadowed;
        UpdateProperties();
        KYV::ShowMessageBox(
            nullptr,
            L"Statistics text protection cannot be set to outlined style; shadowed style will "
            L"be used instead.",
            L"Feature unavailable", MB_OK | MB_ICONWARNING);
        // The box's own message loop ran the windows; an error one of them kept surfaces here.
        KYV::RethrowWindowError();
    }
}

PlayerSubtitleOptions::PlayerSubtitleOptions() {
    fontProperty.SetName(L"Font");
    fontProperty.SetSizeChoicesFixed(false);
    fontSizeFullScreenProperty.SetName(L"Font size when fullscreen");
    fontSizeFullScreenProperty.SetUnits(L"pts");
    textProtectionProperty.SetName(L"Text protection");
    textProtectionProperty.SetChoicesFixed(true);
    textProtectionProperty.SetDefaultChoice(2);
    textProtectionProperty.SetMaxChars(20);
    speakProperty.SetName(L"Speak");
    enabledProperty.SetName(L"Show");
    editorAppProperty.SetName(L"Subtitle editor");
    fontColorProperty.SetName(L"Color");
    UpdateProperties();
}

void PlayerSubtitleOptions::UpdateProperties() {
    fontProperty = font_of(fontName, fontSize, fontBold);
    fontSizeFullScreenProperty = fontSizeFullScreen;
    textProtectionProperty = textProtection;
    speakProperty = speak;
    enabledProperty = enabled;
    editorAppProperty = editorApp;
    fontColorProperty = fontColor;
}

void PlayerSubtitleOptions::UpdateFromProperties() {
    const KYV::Font font = fontProperty;
    fontName = font.faceName;
    fontSize = font.size;
    fontBold = font.bold;
    fontSizeFullScreen = fontSizeFullScreenProperty;
    speak = speakProperty;
    enabled = enabledProperty;
    editorApp = KYV::string(editorAppProperty);
    fontColor = fontColorProperty;
    textProtection = textProtectionProperty;
}

PlayerLocalNarrationOptions::PlayerLocalNarrationOptions() {
    enabledProperty.SetName(L"Enable local narration");
    UpdateProperties();
}

void PlayerLocalNarrationOptions::UpdateProperties() { enabledProperty = enabled; }
void PlayerLocalNarrationOptions::UpdateFromProperties() { enabled = enabledProperty; }

PlayerPlaylistWindowOptions::PlayerPlaylistWindowOptions() {
    gridHeaderBkgndProperty.SetName(L"Grid header background");
    gridHeaderTextBkgndProperty.SetName(L"Grid header text background");
    gridHeaderTextProperty.SetName(L"Grid header text");
    gridBodyBkgndProperty.SetName(L"Grid background");
    gridBodyTextProperty.SetName(L"Grid text");
    gridBodySelectedTextProperty.SetName(L"Grid selected text");
    gridBodySelectionProperty.SetName(L"Grid selection");
    gridBodyTrackedItemProperty.SetName(L"Grid tracked item");
    gridBodyDragTargetProperty.SetName(L"Grid drag target");
    UpdateProperties();
}

void PlayerPlaylistWindowOptions::UpdateProperties() {
    gridHeaderBkgndProperty = gridHeaderBkgnd;
    gridHeaderTextBkgndProperty = gridHeaderTextBkgnd;
    gridHeaderTextProperty = gridHeaderText;
    gridBodyBkgndProperty = gridBodyBkgnd;
    gridBodyTextProperty = gridBodyText;
    gridBodySelectedTextProperty = gridBodySelectedText;
    gridBodySelectionProperty = gridBodySelection;
    gridBodyTrackedItemProperty = gridBodyTrackedItem;
    gridBodyDragTargetProperty = gridBodyDragTarget;
}

void PlayerPlaylistWindowOptions::UpdateFromProperties() {
    gridHeaderBkgnd = gridHeaderBkgndProperty;
    gridHeaderTextBkgnd = gridHeaderTextBkgndProperty;
    gridHeaderText = gridHeaderTextProperty;
    gridBodyBkgnd = gridBodyBkgndProperty;
    gridBodyText = gridBodyTextProperty;
    gridBodySelectedText = gridBodySelectedTextProperty;
    gridBodySelection = gridBodySelectionProperty;
    gridBodyTrackedItem = gridBodyTrackedItemProperty;
    gridBodyDragTarget = gridBodyDragTargetProperty;
}

PlayerPlaylistOptions::PlayerPlaylistOptions() {
    fontProperty.SetName(L"Font");
    itemSpacingProperty.SetName(L"List item spacing");
    itemSpacingProperty.SetUnits(L"pts");
    editorAppProperty.SetName(L"Playlist editor");
    keepWindowSizeProperty.SetName(L"Keep window size when playing playlist");
    loopProperty.SetName(L"Loop playlist playback");
    UpdateProperties();
}

void PlayerPlaylistOptions::UpdateProperties() {
    fontProperty = font;
    itemSpacingProperty = font.leading;
    editorAppProperty = editorApp;
    keepWindowSizeProperty = keepWindowSize;
    loopProperty = loop;
    window.UpdateProperties();
}

void PlayerPlaylistOptions::UpdateFromProperties() {
    editorApp = KYV::string(editorAppProperty);
    keepWindowSize = keepWindowSizeProperty;
    loop = loopProperty;
    font = fontProperty;
    font.leading = itemSpacingProperty;
    window.UpdateFromProperties();
}

VelomaPlayerPrefs::VelomaPlayerPrefs() : playerFrameCacheSize(DefaultFrameCacheSizeMB()) {}

void VelomaPlayerPrefs::Init(KYV::ChoiceList& bufferSizes, KYV::ChoiceList& fontNames,
                             KYV::EnumeratedChoiceList& textProtections, KYV::EnumeratedChoiceList& positions,
                             KYV::ChoiceList& fontSizes, KYV::EnumeratedChoiceList& logFormats) {
    bufferSizeChoices = &bufferSizes;
    fontNameChoices = &fontNames;
    textProtectionChoices = &textProtections;

    logging.formatProperty.SetChoiceList(&logFormats);
    logging.formatProperty.SetName(L"Log file format");
    logging.formatProperty.SetChoicesFixed(true);
    logging.formatProperty.SetDefaultChoice(0);
    logging.formatProperty.SetMaxChars(30);

    statistics.textProtectionProperty.SetChoiceList(&textProtections);
    subtitles.textProtectionProperty.SetChoiceList(&textProtections);
    for (KYV::FontProperty* font :
         {&playlistHandling.fontProperty, &subtitles.fontProperty, &statistics.fontProperty}) {
        font->SetFontChoiceList(&fontNames);
        font->SetSizeChoiceList(&fontSizes);
    }
    subtitles.fontSizeFullScreenProperty.SetChoiceList(&fontSizes);
    statistics.fontSizeFullScreenProperty.SetChoiceList(&fontSizes);
    playerControls.positionProperty.SetChoiceList(&positions);

    autoCalcPerformanceProperty.SetName(L"Auto-calculate performance settings");
    disableScreensaverProperty.SetName(L"Disable screensaver when playing video");
    keepWindowSizeProperty.SetName(L"Keep application window size");
    bufferFileReadingProperty.SetName(L"Buffer low-level file reading");
    pauseOnOpenProperty.SetName(L"Open media files in paused state");
    centerWhenZoomingProperty.SetName(L"Center when zooming");
    fileBufferSizeProperty.SetName(L"Read-ahead file buffer size");
    fileBufferSizeProperty.SetUnits(L"MiB");
    fileBufferSizeProperty.SetChoiceList(&bufferSizes);
    fileBufferSizeProperty.SetChoicesFixed(true);
    fileBufferSizeProperty.SetDefaultChoice(13);
    playerFrameCacheSizeProperty.SetName(L"Video frame cache size");
    playerFrameCacheSizeProperty.SetUnits(L"MiB");
    numberOfDecodingThreadsProperty.SetName(L"Number of decoding threads");
    backgroundColorProperty.SetName(L"Player background color");

    UpdateProperties();
}

void VelomaPlayerPrefs::UpdateProperties() {
    fileBufferSizeProperty = fileBufferSize;
    bufferFileReadingProperty = bufferFileReading;
    playerFrameCacheSizeProperty = playerFrameCacheSize;
    autoCalcPerformanceProperty = autoCalcPerformance;
    disableScreensaverProperty = disableScreensaver;
    keepWindowSizeProperty = keepWindowSize;
    numberOfDecodingThreadsProperty = numberOfDecodingThreads;
    pauseOnOpenProperty = pauseOnOpen;
    centerWhenZoomingProperty = centerWhenZooming;
    backgroundColorProperty = backgroundColor;
    logging.UpdateProperties();
    statsCsvLog.UpdateProperties();
    subtitles.UpdateProperties();
    localNarration.UpdateProperties();
    playerControls.UpdateProperties();
    statistics.UpdateProperties();
    playlistHandling.UpdateProperties();
}

void VelomaPlayerPrefs::UpdateFromProperties(bool& performanceChanged, bool& loggingChanged) {
    performanceChanged = bufferFileReading != bool(bufferFileReadingProperty) ||
                         fileBufferSize != int(fileBufferSizeProperty) ||
                         playerFrameCacheSize != int(playerFrameCacheSizeProperty) ||
                         numberOfDecodingThreads != int(numberOfDecodingThreadsProperty);
    loggingChanged = !KYV::strequal_ci(logging.outputFile, KYV::string(logging.outputFileProperty)) ||
                     logging.level != int(logging.levelProperty) ||
                     logging.format != int(logging.formatProperty);

    fileBufferSize = fileBufferSizeProperty;
    bufferFileReading = bufferFileReadingProperty;
    playerFrameCacheSize = playerFrameCacheSizeProperty;
    autoCalcPerformance = autoCalcPerformanceProperty;
    disableScreensaver = disableScreensaverProperty;
    keepWindowSize = keepWindowSizeProperty;
    numberOfDecodingThreads = numberOfDecodingThreadsProperty;
    pauseOnOpen = pauseOnOpenProperty;
    centerWhenZooming = centerWhenZoomingProperty;
    backgroundColor = backgroundColorProperty;
    logging.UpdateFromProperties();
    statsCsvLog.UpdateFromProperties();
    subtitles.UpdateFromProperties();
    localNarration.UpdateFromProperties();
    playerControls.UpdateFromProperties();
    statistics.UpdateFromProperties();
    playlistHandling.UpdateFromProperties();
}

void VelomaPlayerPrefs::SetKeepWindowSize(bool value) { keepWindowSizeProperty = keepWindowSize = value; }
void VelomaPlayerPrefs::SetPauseOnOpen(bool value) { pauseOnOpenProperty = pauseOnOpen = value; }
void VelomaPlayerPrefs::SetBufferFileReading(bool value) {
    bufferFileReadingProperty = bufferFileReading = value;
}
void VelomaPlayerPrefs::SetPlayerFrameCacheSize(int megabytes) {
    playerFrameCacheSizeProperty = playerFrameCacheSize = megabytes;
}
void VelomaPlayerPrefs::SetSubtitlesEnabled(bool value) {
    subtitles.enabledProperty = subtitles.enabled = value;
}
void VelomaPlayerPrefs::SetLocalNarrationEnabled(bool value) {
    localNarration.enabledProperty = localNarration.enabled = value;
}
void VelomaPlayerPrefs::SetStatisticsVisible(bool value) {
    statistics.visibleProperty = statistics.visible = value;
}
void VelomaPlayerPrefs::SetStatisticsFontSize(int points) {
    statistics.fontSize = points;
    // The property carries face, size and bold together, as UpdateProperties gives them.
    statistics.fontProperty = font_of(statistics.fontName, points, statistics.fontBold);
}

}  // namespace KYV::shell
