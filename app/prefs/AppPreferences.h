#pragma once
// The preferences of one main window, which owns them: the value lists their properties offer,
// bound to them, and the statistics list with one row per statistic the player offers. The
// program's entry makes them, loads them (PreferencesStore.h) and hands them to its main window;
// each test makes its own. GUI thread only.

#include "app/prefs/ChoiceLists.h"
#include "app/prefs/VelomaPlayerPrefs.h"

namespace KYV::shell {

class AppPreferences {
public:
    // The defaults, the lists sized for the machine, the statistics ordered by name (code unit by
    // code unit).
    AppPreferences();
    AppPreferences(const AppPreferences&) = delete;
    AppPreferences& operator=(const AppPreferences&) = delete;

    ChoiceLists lists;  // before the values: the properties point into them
    VelomaPlayerPrefs values;
};

}  // namespace KYV::shell
