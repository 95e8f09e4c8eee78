#pragma once
// The main window's tool windows by their classes, for the tests that look inside them; null while
// not made. The shell itself knows them only through their rows.

#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "statistics/StatisticsConfigWindow.h"

namespace apptest {

inline KYV::shell::MagnifierWindow* MagnifierWindowOf(const KYV::shell::AppWindow& main) {
    return static_cast<KYV::shell::MagnifierWindow*>(main.tools().window(ID_TOGGLE_MAGNIFIER));
}
inline KYV::shell::PlaylistWindow* PlaylistWindowOf(const KYV::shell::AppWindow& main) {
    return static_cast<KYV::shell::PlaylistWindow*>(main.tools().window(ID_WINDOW_PLAYLISTS));
}
inline KYV::shell::VelomaPlayerOptionsWindow* OptionsWindowOf(const KYV::shell::AppWindow& main) {
    return static_cast<KYV::shell::VelomaPlayerOptionsWindow*>(main.tools().window(ID_WINDOW_OPTIONS));
}
inline KYV::StatisticsConfigWindow* StatisticsManagerOf(const KYV::shell::AppWindow& main) {
    return static_cast<KYV::StatisticsConfigWindow*>(main.tools().window(ID_STATS_MANAGER));
}

}  // namespace apptest
