#include "app/window/CommandTable.h"

#include "app/prefs/VelomaPlayerPrefs.h"
#include "app/resources/resource.h"
#include "player/DovivozEravereWindow.h"

namespace KYV::shell {

namespace {

using Host = CommandDispatch::Host;

bool Open(const CommandFacts& f) { return f.open; }
bool Multi(const CommandFacts& f) { return f.multi; }

// Ctrl+1 .. Ctrl+7 address the recent-file entries 1 .. 7.
constexpr int kRecentAcceleratorOffset = ID_MRU_FIRST - ID_FILE_MRU_1;

void OpenRecentEntry(Host& host, unsigned int id) {
    host.handle_MRU_access_event(static_cast<int>(id) + kRecentAcceleratorOffset);
}

// A check of the Options menu that only a preference holds: turned over and saved at once.
template <bool VelomaPlayerPrefs::*Field>
void TogglePreference(Host& host, unsigned int) {
    VelomaPlayerPrefs& prefs = host.prefs();
    prefs.Set(prefs.*Field, !(prefs.*Field));
    host.save_preferences();
}

// clang-format off
const CommandRow kRows[] = {
    // File.
    {ID_FILE_OPEN, nullptr, [](Host& h, unsigned int) { h.command_open_file(); }},
    {ID_FILE_OPEN_FOLDER, &Open, [](Host& h, unsigned int) { h.command_open_containing_folder(); }},
    {ID_FILE_SAVE_FRAME, [](const CommandFacts& f) { return f.canSaveFrame; }, nullptr},
    {ID_FILE_CLOSE, &Open, [](Host& h, unsigned int) {
         if (h.ask_to_save_subtitle_edits()) h.command_close_file();
     }},
    {ID_FILE_PROPERTIES, &Open, nullptr},
    {IDM_EXIT, nullptr, [](Host& h, unsigned int) { h.command_exit(); }},
    {ID_FILE_MRU_1, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_2, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_3, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_4, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_5, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_6, nullptr, &OpenRecentEntry},
    {ID_FILE_MRU_7, nullptr, &OpenRecentEntry},
    // View.
    {ID_VIEW_VELOMA_ZOOM, [](const CommandFacts& f) { return f.canZoom; }, nullptr},
    // Entering needs a file; leaving does not, so a file closed while full screen never strands
    // the window without its menu and frame.
    {ID_VIEW_FULLSCREEN, [](const CommandFacts& f) { return f.open || f.fullScreen; }, nullptr},
    {ID_VIEW_GO_TO_FRAME, &Multi, nullptr},
    {ID_VIEW_CROP_BOTTOM, &Open, nullptr},
    {ID_VIEW_STATISTICS, &Open, [](Host& h, unsigned int) { h.command_toggle_stats(); }},
    {ID_VIEW_ACTUAL_SIZE, &Open, nullptr},
    {ID_RESIZE_FIT_CHILD, &Open, [](Host& h, unsigned int) { h.choose_resize_policy(kFitChildToClient); }},
    {ID_RESIZE_KEEP_CHILD, &Open, [](Host& h, unsigned int) { h.choose_resize_policy(kKeepChildSize); }},
    {ID_RESIZE_SCALE_CHILD, &Open, [](Host& h, unsigned int) { h.choose_resize_policy(kScaleChildToFit); }},
    // Options.
    {ID_PAUSE_ON_OPEN, nullptr, &TogglePreference<&VelomaPlayerPrefs::pauseOnOpen>},
    {ID_BUFFERED_READING, nullptr, [](Host& h, unsigned int) { h.command_toggle_buffered_file_reading(); }},
    {ID_KEEP_WINDOW_SIZE, nullptr, &TogglePreference<&VelomaPlayerPrefs::keepWindowSize>},
    {ID_ACCESS_PLAYLIST_FILE, [](const CommandFacts& f) { return f.playlistEditable; },
     [](Host& h, unsigned int) { h.command_access_playlist_file(); }},
    // Help. (The tool windows' commands are their rows' in ToolWindows.cpp.)
    {ID_HELP_MANUAL, nullptr, [](Host& h, unsigned int) { h.command_view_help(); }},
    // Subtitles and narration.
    {ID_TOGGLE_SUBTITLES, nullptr, [](Host& h, unsigned int) { h.command_toggle_subtitles(); }},
    {ID_TOGGLE_LOCAL_NARRATION, nullptr, [](Host& h, unsigned int) { h.command_toggle_local_narration(); }},
    // The lists are edited and saved only once the side files' lists are in them: an item added
    // before would meet the lists read, and a save would write over the files unread.
    {ID_SUBTITLE_ADD, [](const CommandFacts& f) { return f.paused && f.sideListsIn; }, nullptr},
    {ID_SUBTITLE_EDIT, [](const CommandFacts& f) { return f.onSubtitle && f.sideListsIn; }, nullptr},
    {ID_SUBTITLE_DELETE, [](const CommandFacts& f) { return f.onSubtitle && f.sideListsIn; }, nullptr},
    {ID_SUBTITLES_SAVE, [](const CommandFacts& f) { return f.subtitleEdits && f.sideListsIn; }, nullptr},
    {ID_ACCESS_SUBTITLE_FILE, [](const CommandFacts& f) { return f.hasSubtitles; }, nullptr},
    {ID_ACCESS_NARRATION_FILE, [](const CommandFacts& f) { return f.hasNarration; }, nullptr},
    // The open file's header.
    {ID_MODFILE_TOGGLE_ZOOM, &Open, nullptr},
    {ID_MODFILE_DEFAULT_ZOOM_100, [](const CommandFacts& f) { return f.zoomEncoded; }, nullptr},
    {ID_MODFILE_DEFAULT_ZOOM_200, [](const CommandFacts& f) { return f.zoomEncoded; }, nullptr},
    {ID_MODFILE_DISPLAY_SIZE, &Open, nullptr},
};
// clang-format on

}  // namespace

std::span<const CommandRow> CommandRows() { return kRows; }

const CommandRow* FindCommandRow(unsigned int id) {
    for (const CommandRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace KYV::shell
