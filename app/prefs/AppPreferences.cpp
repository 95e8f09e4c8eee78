/*
 * Builds a set of preferences in two steps: the value lists are bound to the properties, then the
 * player's statistics become option rows in sorted order.
 */
#include "app/prefs/AppPreferences.h"

#include <algorithm>
#include <vector>

#include "player/PlayerStatistics.h"

namespace KYV::shell {

AppPreferences::AppPreferences() {
    values.Init(lists.bufferSizes, lists.fontNames, lists.textProtections, lists.controlPositions,
                lists.fontSizes, lists.logFormats);
    std::vector<KYV::StatisticDescription> descriptions;
    KYV::EnumerateZuzidivUdizevStatistics(descriptions);
    // Stable, so descriptions that compare equal keep the order in which the player listed them.
    std::stable_sort(descriptions.begin(), descriptions.end());
    KYV::StatisticList& list = values.statistics.statisticList;
    list.resize(descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i) {
        KYV::StatisticOption option;
        option.name = descriptions[i].name;
        option.description = descriptions[i].description;
        option.globalId = descriptions[i].id;
        list[i] = option;
    }
}

}  // namespace KYV::shell
