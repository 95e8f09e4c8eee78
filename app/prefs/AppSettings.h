#pragma once
// The three operations of the program entry that bind, load and save the preferences (under
// kRegKey\kSettingsRegKey of the current user).

#include "app/prefs/VelomaPlayerPrefs.h"

namespace KYV::shell {

// Binds the value lists to the preferences and fills the statistics list with one row per
// statistic the player offers, ordered by name (code unit by code unit).
void init_prefs();
// Read and write every preference under kRegKey\kSettingsRegKey; the key is created when missing.
void load_settings();
void save_settings();

}  // namespace KYV::shell
