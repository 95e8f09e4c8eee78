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
    mend_out_of_kind();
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

void VelomaPlayerPrefs::mend_out_of_kind() {
#define KYV_MEND(owner, kind, name, initial, ...) KYV_MEND_PREFERENCE(owner, kind, name, initial)
#define KYV_SKIP(...)
    KYV_PREFERENCE_ROWS(KYV_MEND, KYV_MEND, KYV_SKIP)
#undef KYV_MEND
#undef KYV_SKIP
}

}  // namespace KYV::shell
