// The registry side of the preferences: one walk over the rows of every persistent value, in a
// fixed order, that either reads or writes, so that loading and saving cannot disagree about
// names, places or types.
#include "app/prefs/VelomaPlayerPrefs.h"
#include "ui/kyv_settings_transfer.h"

namespace KYV::shell {

using KYV::ApplicationSettings;
using KYV::GetOrSetValue;

void VelomaPlayerPrefs::GetOrSet(ApplicationSettings& settings, const KYV::string& subKey,
                                 ApplicationSettings::Operation op) {
#define KYV_TRANSFER(owner, kind, name, initial, key, value, ...) \
    GetOrSetValue(owner.name, settings, op, subKey + key, value);
#define KYV_TRANSFER_LIST(key) GetOrSetStatisticsList(settings, subKey + key, op);
    KYV_PREFERENCE_ROWS(KYV_TRANSFER, KYV_TRANSFER, KYV_TRANSFER_LIST)
#undef KYV_TRANSFER
#undef KYV_TRANSFER_LIST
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
