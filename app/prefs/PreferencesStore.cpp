/*
 * Hands the preferences a settings object opened on the product key, together with the sub-key to
 * work below. The transfer itself is the preferences' own; the object is local, so its destructor
 * ends the access even when Load or Save throws.
 */
#include "app/prefs/PreferencesStore.h"

namespace KYV::shell {

void LoadPreferences(VelomaPlayerPrefs& prefs) {
    KYV::ApplicationSettings settings(kRegKey, KYV::ApplicationSettings::Write);
    prefs.Load(settings, kSettingsRegKey);
}

void SavePreferences(VelomaPlayerPrefs& prefs) {
    KYV::ApplicationSettings settings(kRegKey, KYV::ApplicationSettings::Write);
    prefs.Save(settings, kSettingsRegKey);
}

void LoadStatisticsPreferences(VelomaPlayerPrefs& prefs) {
    KYV::ApplicationSettings settings(kRegKey, KYV::ApplicationSettings::Write);
    prefs.LoadStatisticsList(settings, kSettingsRegKey);
}

void SaveStatisticsPreferences(VelomaPlayerPrefs& prefs) {
    KYV::ApplicationSettings settings(kRegKey, KYV::ApplicationSettings::Write);
    prefs.SaveStatisticsList(settings, kSettingsRegKey);
}

}  // namespace KYV::shell
