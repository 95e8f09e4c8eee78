#pragma once
// The main window's tool windows: any of them by its row of the table (the cases over every
// window), and each by its class for the tests that look inside it; null while not made. The
// shell itself knows them only through their rows.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "app/window/ToolWindows.h"
#include "statistics/StatisticsConfigWindow.h"

namespace apptest {

// A tool window's handle by the command that shows it; null while it is not made.
inline HWND ToolHwnd(const KYV::shell::AppWindow& main, unsigned int command) {
    KYV::Window* window = main.tools().window(command);
    return window ? window->GetHwnd() : nullptr;
}

// How a case names a row in its failures: by the command that shows it.
inline std::string RowName(unsigned int command) {
    return "the tool window of command " + std::to_string(command);
}

// For a case that names what it expects of each tool window itself: its entries (each with the
// `command` that shows its window), in its own order, that name a row of the table. A row without
// an entry, or an entry naming no row, is a failure that names it: a new row fails the case until
// the case says what the new window does.
template <class Entry>
std::vector<const Entry*> EntryOfEveryRow(std::span<const Entry> entries) {
    for (const KYV::shell::ToolWindowRow& row : KYV::shell::ToolWindowRows()) {
        bool named = false;
        for (const Entry& e : entries) named = named || e.command == row.command;
        if (!named)
            ADD_FAILURE() << "this case has no entry for " << RowName(row.command)
                          << " (its row in app/window/ToolWindows.cpp)";
    }
    std::vector<const Entry*> found;
    for (const Entry& e : entries) {
        const KYV::shell::ToolWindowRow* row = KYV::shell::FindToolRow(e.command);
        if (row && row->command == e.command)
            found.push_back(&e);
        else
            ADD_FAILURE() << "this case has an entry for command " << e.command
                          << ", which shows no tool window";
    }
    return found;
}
template <class Entry, std::size_t N>
std::vector<const Entry*> EntryOfEveryRow(const Entry (&entries)[N]) {
    return EntryOfEveryRow(std::span<const Entry>(entries));
}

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
