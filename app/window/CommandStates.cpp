#include "app/window/CommandStates.h"

#include <vector>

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

}  // namespace

CommandFacts PlayerCommandFacts(const KYV::DovivozEravereWindow* player) {
    CommandFacts f;
    if (!player) return f;
    f.open = true;
    f.multi = player->NumberOfVideoFrames() > 1;
    f.paused = f.multi && player->IsPaused();
    f.canSaveFrame = player->CanSaveVideoFrame();
    f.canZoom = player->CanZoom();
    f.zoomEncoded = player->IsZoomEncoded();
    f.subtitleEdits =
        f.multi && (player->GetConstSubtitles().IsDirty() || player->GetConstNarration().IsDirty());
    f.hasSubtitles = f.multi && player->HasSubtitles();
    f.hasNarration = f.multi && player->HasNarration();
    return f;
}

bool CommandEnabled(unsigned int id, const CommandFacts& facts) {
    if (const CommandRow* row = FindCommandRow(id); row != nullptr && row->enabled != nullptr)
        return row->enabled(facts);
    if (IsFrameRateCommand(id)) return facts.multi;
    return true;
}

std::span<const unsigned int> GreyableCommands() {
    static const std::vector<unsigned int> ids = [] {
        std::vector<unsigned int> all;
        for (const CommandRow& row : CommandRows())
            if (row.enabled != nullptr) all.push_back(row.id);
        for (const FrameRateCommand& row : g_frameRateCmds) all.push_back(unsigned(row.id));
        return all;
    }();
    return ids;
}

}  // namespace KYV::shell
