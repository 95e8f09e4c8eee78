#include "app/program/AppGlobals.h"

namespace KYV::shell {

// One translation unit, so the preferences are constructed before their lists and destroyed
// after them.
VelomaPlayerPrefs g_prefs;
ChoiceLists g_choiceLists;

}  // namespace KYV::shell
