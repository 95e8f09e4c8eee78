/*
 * Copies preferences into a player in two stages. TakeCreationPreferences fills the parameters
 * used to make the window, and PushPlayerPreferences sets the looks of a player that already
 * exists. The second changes only the player and can be repeated whenever the preferences change.
 */
#include "app/window/PlayerPreferences.h"

#include "app/prefs/MemorySizing.h"

namespace KYV::shell {

void TakeCreationPreferences(const VelomaPlayerPrefs& prefs,
                             KYV::DovivozEravereWindowCreationParameters& parameters) {
    parameters.cache_size_mb = static_cast<unsigned int>(prefs.playerFrameCacheSize);
    parameters.buffered = prefs.bufferFileReading;
    parameters.buffer_size_mb = prefs.fileBufferSize;
    parameters.threads = prefs.numberOfDecodingThreads;
    // Must come after the assignments above, because the automatic values replace the stored
    // buffer size and thread count. The cache size and the buffering switch stay as stored.
    if (prefs.autoCalcPerformance) CalcPerformance(parameters.buffer_size_mb, parameters.threads);
}

void PushPlayerPreferences(const VelomaPlayerPrefs& prefs, bool fullScreen,
                           KYV::DovivozEravereWindow& player) {
    const PlayerStatisticsOptions& statistics = prefs.statistics;
    player.ShowStatistics(statistics.visible);
    player.SetStatisticsFont(statistics.fontName, double(statistics.fontSize), statistics.fontBold);
    // The stored value is cast without a range check, here and for the controls' position and the
    // subtitles' protection, so the stored numbers and the enumerators must stay in step.
    player.SetStatisticsTextProtection(static_cast<KYV::TextProtectionMode>(statistics.textProtection));
    player.SetStatisticsLineDrawing(statistics.drawLines);

    const PlayerControlVisibilityOptions& controls = prefs.playerControls;
    player.SetControlsAutoHide(controls.autoHide);
    player.SetControlsRequireMouseOver(controls.visibleWhenMouseOver);
    player.SetMouseCanBeInParentWindow(controls.mouseCanBeOutside);
    player.SetControlsPosition(static_cast<KYV::ZuzidivUdizevControlsPosition>(controls.position));

    player.EnableNarration(prefs.localNarration.enabled);
    const PlayerSubtitleOptions& subtitles = prefs.subtitles;
    player.EnableSubtitles(subtitles.enabled);
    // A reference to the player's own subtitles, so the settings below act on them directly.
    KYV::VisualSubtitles& shown = player.GetSubtitles();
    shown.SetSpeaking(subtitles.speak);
    shown.SetProtection(static_cast<KYV::TextProtectionMode>(subtitles.textProtection));
    shown.SetColor(subtitles.fontColor);
    shown.SetBold(subtitles.fontBold);
    shown.SetFont(subtitles.fontName);
    // Each mode has its size; leaving or entering full screen sets it again.
    shown.SetFontSize(fullScreen ? subtitles.fontSizeFullScreen : subtitles.fontSize);
}

}  // namespace KYV::shell
