// The process-wide preferences and their value lists, constructed by the run time before the
// program entry runs (the preferences first) and destroyed at exit in reverse order. The entry
// binds them (VelomaPlayerPrefs::Init), fills the statistics list and loads the preferences.
#pragma once

#include "app/prefs/ChoiceLists.h"
#include "app/prefs/VelomaPlayerPrefs.h"

namespace KYV::shell {

extern VelomaPlayerPrefs g_prefs;
extern ChoiceLists g_choiceLists;

}  // namespace KYV::shell
