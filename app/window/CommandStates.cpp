#include "app/window/CommandStates.h"

#include <vector>

#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "player/DovivozEravereWindow.h"

namespace KYV::shell {

namespace {

struct Rule {
    unsigned int id;
    bool (*enabled)(const CommandFacts& facts);
};

bool Open(const CommandFacts& f) { return f.open; }
bool Multi(const CommandFacts& f) { return f.multi; }

const Rule kRules[] = {
    {ID_FILE_PROPERTIES, &Open},
    {ID_FILE_CLOSE, &Open},
    {ID_FILE_OPEN_FOLDER, &Open},
    {ID_VIEW_GO_TO_FRAME, &Multi},
    {ID_VIEW_ACTUAL_SIZE, &Open},
    // Entering needs a file; leaving does not, so a file closed while full screen never strands
    // the window without its menu and frame.
    {ID_VIEW_FULLSCREEN, [](const CommandFacts& f) { return f.open || f.fullScreen; }},
    {ID_VIEW_VELOMA_ZOOM, [](const CommandFacts& f) { return f.canZoom; }},
    {ID_VIEW_CROP_BOTTOM, &Open},
    {ID_MODFILE_TOGGLE_ZOOM, &Open},
    {ID_MODFILE_DEFAULT_ZOOM_100, [](const CommandFacts& f) { return f.zoomEncoded; }},
    {ID_MODFILE_DEFAULT_ZOOM_200, [](const CommandFacts& f) { return f.zoomEncoded; }},
    {ID_MODFILE_DISPLAY_SIZE, &Open},
    {ID_RESIZE_FIT_CHILD, &Open},
    {ID_RESIZE_KEEP_CHILD, &Open},
    {ID_RESIZE_SCALE_CHILD, &Open},
    {ID_FILE_SAVE_FRAME, [](const CommandFacts& f) { return f.canSaveFrame; }},
    {ID_VIEW_STATISTICS, &Open},
    {ID_ACCESS_PLAYLIST_FILE, [](const CommandFacts& f) { return f.playlistEditable; }},
    {ID_SUBTITLE_ADD, [](const CommandFacts& f) { return f.paused; }},
    {ID_SUBTITLE_EDIT, [](const CommandFacts& f) { return f.onSubtitle; }},
    {ID_SUBTITLE_DELETE, [](const CommandFacts& f) { return f.onSubtitle; }},
    {ID_SUBTITLES_SAVE, [](const CommandFacts& f) { return f.subtitleEdits; }},
    {ID_ACCESS_SUBTITLE_FILE, [](const CommandFacts& f) { return f.hasSubtitles; }},
    {ID_ACCESS_NARRATION_FILE, [](const CommandFacts& f) { return f.hasNarration; }},
};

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
    if (id >= unsigned(ID_MRU_FIRST) && id <= unsigned(ID_MRU_LAST)) return int(id - ID_MRU_FIRST);
    if (id >= unsigned(ID_FILE_MRU_1) && id <= unsigned(ID_FILE_MRU_7)) return int(id - ID_FILE_MRU_1);
    return -1;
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
    for (const Rule& rule : kRules)
        if (rule.id == id) return rule.enabled(facts);
    if (IsFrameRateCommand(id)) return facts.multi;
    if (IsStatisticsFontCommand(id)) return facts.open;
    const int recent = RecentEntry(id);
    if (recent >= 0) return recent < facts.recentFiles;
    return true;
}

std::span<const unsigned int> GreyableCommands() {
    static const std::vector<unsigned int> ids = [] {
        std::vector<unsigned int> all;
        for (const Rule& rule : kRules) all.push_back(rule.id);
        for (const FrameRateCommand& row : g_frameRateCmds) all.push_back(unsigned(row.id));
        for (const StatsFontSizeCommand& row : g_statsFontSizes) all.push_back(unsigned(row.id));
        return all;
    }();
    return ids;
}

}  // namespace KYV::shell
