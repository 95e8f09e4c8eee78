// The preferences kept under the product key of the current user: kRegKey, sub-key
// kSettingsRegKey. Each call opens the key for writing (creating it when missing) and closes it
// on return; failures throw the registry's narrow texts.
#pragma once

#include "app/prefs/VelomaPlayerPrefs.h"

namespace KYV::shell {

void LoadPreferences(VelomaPlayerPrefs& prefs);
void SavePreferences(VelomaPlayerPrefs& prefs);
// Only the statistics list (the statistics manager's Revert and Apply).
void LoadStatisticsPreferences(VelomaPlayerPrefs& prefs);
void SaveStatisticsPreferences(VelomaPlayerPrefs& prefs);

}  // namespace KYV::shell
