#pragma once
// The greyed state of the main window's commands: one rule per command id (its row's in
// CommandTable, the frame rates' here) over what the open file and the window are at the moment.
// The menu bar, the context menu, the command dispatch's guard and the commands' own checks all
// read it, so a command shown greyed does nothing whatever its source (menu, accelerator, context
// menu, tool window, posted message, command line).

#include <span>

namespace KYV {
class DovivozEravereWindow;
}

namespace KYV::shell {

// What the rules read, taken at once from the player and the window.
struct CommandFacts {
    bool open = false;              // a file is open (a player window exists)
    bool multi = false;             // open, and the file has more than one frame
    bool paused = false;            // multi, and the player is paused
    bool onSubtitle = false;        // paused, and a subtitle covers the frame shown
    bool canSaveFrame = false;      // open, and the player can save the frame shown
    bool canZoom = false;           // open, and the stream offers another zoom level
    bool zoomEncoded = false;       // open, and the stream is zoom encoded
    bool subtitleEdits = false;     // multi, and the subtitles or the narration hold changes
    bool sideListsIn = false;       // open, and the lists read from the side files are taken in
    bool hasSubtitles = false;      // multi, and the subtitle list holds an item
    bool hasNarration = false;      // multi, and the narration list holds an item
    bool playlistEditable = false;  // open, a playlist file is active and an editor is configured
    bool fullScreen = false;        // the main window is full screen
    int recentFiles = 0;            // entries of the recent-file list
};

// The facts the player alone gives (every member but onSubtitle, playlistEditable, fullScreen and
// recentFiles, which the window knows); all false without a player.
CommandFacts PlayerCommandFacts(const KYV::DovivozEravereWindow* player);

// Whether the command may run now. An id without a rule is always enabled.
bool CommandEnabled(unsigned int id, const CommandFacts& facts);

// Every id that has a rule, for the menus that show them: all but the recent-file entries, whose
// items the recent-file list shows only for the entries it holds.
std::span<const unsigned int> GreyableCommands();

}  // namespace KYV::shell
