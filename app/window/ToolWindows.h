#pragma once
// The main window's tool windows, one row each: the command that shows or hides it, the command
// its "Keep on Top" posts, its preferences (kept on top, its place), how it is made and every
// hook of the main window's life it answers (shown, a file opened or closed, the picture's layout
// changed or a frame drawn, the options applied, its own notifications). The main window runs
// the rows and names no tool window: its show and hide, keep-on-top toggle, places, menu checks,
// notifications and hooks are made from them; each window is made when it is first shown. GUI
// thread only.

#include <windows.h>

#include <memory>
#include <span>

#include "ui/kyv_tool_window.h"

namespace KYV {
class dibsection;
}  // namespace KYV

namespace KYV::shell {

class AppWindow;
class PlayerWindowOptions;
class VelomaPlayerPrefs;

// The frame the main window just drew into the player window.
struct DrawnFrame {
    KYV::dibsection* picture;  // its pixels as drawn, without any selection outline
    bool unwritten;            // drawn from pixels its picture was not yet written with
};

// A tool window is named by the command that shows it. Each hook is run for a window once made,
// and null does nothing; the toolkit's codes are the closing and keep-on-top codes unless the row
// gives its own.
struct ToolWindowRow {
    unsigned int command;           // shows it, or hides it when shown
    unsigned int keepOnTopCommand;  // posted to the main window when its "Keep on Top" is chosen
    // The preferences: kept on top of the main window (owned by it), and its place.
    bool& (*keepOnTop)(VelomaPlayerPrefs& prefs) = nullptr;
    RECT PlayerWindowOptions::*place = nullptr;
    bool PlayerWindowOptions::*maximised = nullptr;
    // True when showing it gives it the keyboard focus; the others leave it with the picture.
    bool takesFocus = false;
    // True when Escape pressed in it, on whichever of its controls has the focus, hides it as its
    // close box does (a window that answers Escape itself, as the magnifier does, needs none).
    bool escapeHides = false;
    // True when opening a playlist file shows it.
    bool showsOpenedPlaylist = false;
    // Made: a new, hidden window owned by owner (null: not kept on top).
    std::unique_ptr<KYV::ToolWindow> (*make)(AppWindow& main, HWND owner) = nullptr;
    // The codes it sends when the user closed it and chose "Keep on Top".
    int closedCode = KYV::ToolWindow::kNotifyClosed;
    int keepOnTopCode = KYV::ToolWindow::kNotifyKeepOnTop;
    // What its other codes (its buttons and choices) do.
    void (*notify)(AppWindow& main, KYV::ToolWindow& window, int code) = nullptr;
    // After it was shown (by its command, a playlist's opening or a new owner).
    void (*shown)(AppWindow& main, KYV::ToolWindow& window) = nullptr;
    // After a file was opened (main.player() is its player), and while the open file closes
    // (main.player() still is its player, or null when none was open).
    void (*fileOpened)(AppWindow& main, KYV::ToolWindow& window) = nullptr;
    void (*fileClosed)(AppWindow& main, KYV::ToolWindow& window) = nullptr;
    // The picture's layout changed (a zoom, a scroll, a new size): to be drawn again, now or by the
    // next paint.
    void (*layoutChanged)(AppWindow& main, KYV::ToolWindow& window, bool now) = nullptr;
    // After the main window drew a frame of the open file.
    void (*frameDrawn)(AppWindow& main, KYV::ToolWindow& window, const DrawnFrame& frame) = nullptr;
    // After the options window's "Apply", once the preferences are saved.
    void (*optionsApplied)(AppWindow& main, KYV::ToolWindow& window) = nullptr;
};

// A tool window whose code lives in a file of its own (as the magnifier's, MagnifierTool.cpp)
// gives its row the factory and hooks there, where they are defined (in an unnamed namespace):
//   KYV_TOOL_WINDOW_HOOKS(ID_...) { row.make = &Make; row.shown = &Shown; return row; }
// and its row in the table is WithHooks<ID_...>({...}), below the same macro's declaration
// `KYV_TOOL_WINDOW_HOOKS(ID_...);`. Each hook is set beside its definition, so one whose
// parameters or result differ from its field's does not compile ("invalid conversion from" the
// hook's type to the field's); a window whose file lacks the definition does not link.
template <unsigned int command>
ToolWindowRow WithHooks(ToolWindowRow row);
#define KYV_TOOL_WINDOW_HOOKS(command) \
    template <>                        \
    ToolWindowRow WithHooks<command>(ToolWindowRow row)

std::span<const ToolWindowRow> ToolWindowRows();
// The row whose show or keep-on-top command is id; null for any other id.
const ToolWindowRow* FindToolRow(unsigned int id);

// Shown: made, with a window, and visible.
bool IsShown(KYV::Window* window);

// The magnifier window shown (made first when it was not), magnifying the open file's picture
// around at (null: where it did), as a click with Shift held asks.
void MagnifyAround(AppWindow& main, const POINT* at);

}  // namespace KYV::shell
