/*
 * Works on the global g_prefs throughout: init_prefs binds its value lists and fills its
 * statistics rows, and the load and save functions pass the same object to the preferences store.
 */
#include "app/prefs/AppSettings.h"

#include <algorithm>
#include <vector>

#include "app/program/AppGlobals.h"
#include "app/prefs/PreferencesStore.h"
#include "player/PlayerStatistics.h"

namespace KYV::shell {

void init_prefs() {
    // The properties point into these lists, so g_choiceLists must live as long as g_prefs is
    // used.
    g_prefs.Init(g_choiceLists.bufferSizes, g_choiceLists.fontNames, g_choiceLists.textProtections,
                 g_choiceLists.controlPositions, g_choiceLists.fontSizes, g_choiceLists.logFormats);
    std::vector<KYV::StatisticDescription> descriptions;
    KYV::EnumerateZuzidivUdizevStatistics(descriptions);
    KYV::StatisticList& list = g_prefs.statistics.statisticList;
    list.resize(descriptions.size());
    std::stable_sort(descriptions.begin(), descriptions.end());
    for (size_t i = 0; i < descriptions.size(); ++i) {
        // A fresh option for each row, so nothing carries over from the row before.
        KYV::StatisticOption option;
        option.name = descriptions[i].name;
        option.description = descriptions[i].description;
        option.globalId = descriptions[i].id;
        list[i] = option;
    }
}

void load_settings() { LoadPreferences(g_prefs); }

void save_settings() { SavePreferences(g_prefs); }

}  // namespace KYV::shell
