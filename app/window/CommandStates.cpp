/*
 * Reduces the player's state to plain facts and decides from them alone whether a command id may
 * run. PlayerCommandFacts takes the snapshot, the window's own facts are left at their defaults
 * for the caller to fill, and CommandEnabled applies the rule of the id. GreyableCommands lists
 * ids from the same tables that CommandEnabled consults, so a new kind of rule has to be added to
 * both.
 */
#include "app/window/CommandStates.h"

#include <vector>

#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "app/window/CommandTable.h"
#include "player/DovivozEravereWindow.h"

namespace KYV::shell {

namespace {

bool IsFrameRateCommand(unsigned int id) {
    for (const FrameRateCommand& row : g_frameRateCmds)
        if (unsigned(row.id) == id) return true;
    return false;
}

// The statistics font sizes act on the open file's statistics only.
bool IsStatisticsFontCommand(unsigned int id) {
    for (const StatsFontSizeCommand& row : g_statsFontSizes)
        if (unsigned(row.id) == id) return true;
    return false;
}

// The recent-file entry a command opens: its menu item's or its accelerator's (Ctrl+1 .. Ctrl+7);
// -1 for any other command. Whether the entry exists is the list's, not the menu's, which full
// screen takes away.
int RecentEntry(unsigned int id) {
    // Both ranges count from zero and rely on consecutive ids: Ctrl+3 gives 2, as does the third
    // menu item.
    if (id >= unsigned(ID_MRU_FIRST) && id <= unsigned(ID_MRU_LAST)) return int(id - ID_MRU_FIRST);
    if (id >= unsigned(ID_FILE_MRU_1) && id <= unsigned(ID_FILE_MRU_7)) return int(id - ID_FILE_MRU_1);
    return -1;
}

}  // namespace

CommandFacts PlayerCommandFacts(const KYV::DovivozEravereWindow* player) {
    CommandFacts f;
    if (!player) return f;
    f.open = true;
    // A file of a single frame leaves multi false, and with it paused, subtitleEdits, hasSubtitles
    // and hasNarration, whatever the player reports.
    f.multi = player->NumberOfVideoFrames() > 1;
    f.paused = f.multi && player->IsPaused();
    f.canSaveFrame = player->CanSaveVideoFrame();
    f.canZoom = player->CanZoom();
    f.zoomEncoded = player->IsZoomEncoded();
    f.subtitleEdits =
        f.multi && (player->GetConstSubtitles().IsDirty() || player->GetConstNarration().IsDirty());
    f.sideListsIn = player->SideListsTakenIn();
    f.hasSubtitles = f.multi && player->HasSubtitles();
    f.hasNarration = f.multi && player->HasNarration();
    return f;
}

bool CommandEnabled(unsigned int id, const CommandFacts& facts) {
    // A row without a rule falls through instead of counting as enabled: the ID_FILE_MRU rows have
    // none and get their answer from RecentEntry below.
    if (const CommandRow* row = FindCommandRow(id); row != nullptr && row->enabled != nullptr)
        return row->enabled(facts);
    if (IsFrameRateCommand(id)) return facts.multi;
    if (IsStatisticsFontCommand(id)) return facts.open;
    const int recent = RecentEntry(id);
    // The index must lie below the count: entry 2 needs at least three recent files.
    if (recent >= 0) return recent < facts.recentFiles;
    return true;
}

std::span<const unsigned int> GreyableCommands() {
    // Built at the first call and kept for the program's life, so the returned span stays valid.
    static const std::vector<unsigned int> ids = [] {
        std::vector<unsigned int> all;
        for (const CommandRow& row : CommandRows())
            if (row.enabled != nullptr) all.push_back(row.id);
        for (const FrameRateCommand& row : g_frameRateCmds) all.push_back(unsigned(row.id));
        for (const StatsFontSizeCommand& row : g_statsFontSizes) all.push_back(unsigned(row.id));
        return all;
    }();
    return ids;
}

}  // namespace KYV::shell
