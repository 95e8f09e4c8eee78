#pragma once
// The main window's tool windows, one row each: the command that shows or hides it, the command
// its "Keep on Top" posts, its preferences (kept on top, its place), how it is made and what the
// main window does with its notifications. The main window's show and hide, keep-on-top toggle,
// places, menu checks and notifications are made from the rows; each window is made when it is
// first shown. GUI thread only.

#include <windows.h>

#include <memory>
#include <span>

#include "ui/kyv_tool_window.h"

namespace KYV::shell {

class AppWindow;
class PlayerWindowOptions;
class PlaylistWindow;
class VelomaPlayerPrefs;

// A tool window is named by the command that shows it.
struct ToolWindowRow {
    unsigned int command;           // shows it, or hides it when shown
    unsigned int keepOnTopCommand;  // posted to the main window when its "Keep on Top" is chosen
    // The preferences: kept on top of the main window (owned by it), and its place.
    bool& (*keepOnTop)(VelomaPlayerPrefs& prefs);
    RECT PlayerWindowOptions::*place;
    bool PlayerWindowOptions::*maximised;
    // True when showing it gives it the keyboard focus; the others leave it with the picture.
    bool takesFocus;
    // A new, hidden window owned by owner (null: not kept on top).
    std::unique_ptr<KYV::ToolWindow> (*make)(AppWindow& main, HWND owner);
    // The codes it sends when the user closed it and chose "Keep on Top".
    int closedCode, keepOnTopCode;
    // What its other codes (its buttons and choices) do; null: nothing.
    void (*notify)(AppWindow& main, KYV::ToolWindow& window, int code);
    // After it was shown by its command; null: nothing.
    void (*shown)(AppWindow& main, KYV::ToolWindow& window);
};

std::span<const ToolWindowRow> ToolWindowRows();
// The row whose show or keep-on-top command is id; null for any other id.
const ToolWindowRow* FindToolRow(unsigned int id);

// The playlist window's colours from the preferences.
void SetPlaylistWindowColours(PlaylistWindow& window, const VelomaPlayerPrefs& prefs);

}  // namespace KYV::shell
