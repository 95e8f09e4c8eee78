#pragma once
// The main window's tool windows, run from their rows (ToolWindows.h): each made when first shown,
// shown and hidden by its command, kept on top of the main window or not, placed where it was
// remembered or, the first time, beside the main window, told of the main window's events through
// its row's hooks, and its place taken back at the end. GUI thread only.

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/window/ToolWindows.h"
#include "ui/kyv_tool_window.h"

namespace KYV::shell {

class AppWindow;
class PlayerWindowOptions;

class ToolWindowSet {
public:
    // For the main window, which must outlive the set; none is made yet.
    explicit ToolWindowSet(AppWindow& main);
    ~ToolWindowSet();
    ToolWindowSet(const ToolWindowSet&) = delete;
    ToolWindowSet& operator=(const ToolWindowSet&) = delete;

    // Each named by the command that shows it. Null while it was never made, and for an id that
    // is no row's show command, which the calls below ignore.
    KYV::ToolWindow* window(unsigned int command) const;
    // Made anew, hidden or shown, placed where it was remembered; the previous one goes first.
    void create(unsigned int command, bool show);
    // As its command: made when there is none, shown, hidden, or restored when minimised.
    void toggle(unsigned int command);
    // Shown (made and placed first, as needed) without taking the activation, unless its row says.
    void show(unsigned int command);
    // The rows' show and keep-on-top commands; false for any other id.
    bool handle_command(int id);
    // The window is made anew with the other owner, where it was, as visible as it was.
    void toggle_keep_on_top(unsigned int id);
    // A notification of one of the windows answered (its closing, its "Keep on Top", its row's
    // other codes); false when none of them sent it.
    bool handle_notification(KYV::Broadcaster& broadcaster, int code);

    // Escape pressed in a shown window whose row says so: the window closed as its close box
    // closes it, and true (the key is taken). False for any other message, and while an open list
    // of a drop-down control holds the key.
    bool hide_on_escape(const MSG& message);

    // Every window placed once: its place into places. A window never placed keeps the place it
    // had remembered, so the next start places it beside the main window again.
    void remember_places(PlayerWindowOptions& places) const;
    // A window the first-time rule placed, standing there still, that the main window grew over
    // goes beside it again.
    void keep_clear();
    // Every window destroyed.
    void destroy_all();

    // Runs that hook of every row whose window is made, in the rows' order.
    template <class... Args>
    void run(void (*ToolWindowRow::*hook)(AppWindow&, KYV::ToolWindow&, Args...),
             std::type_identity_t<Args>... args) {
        for (const ToolWindowRow& row : ToolWindowRows())
            if (KYV::ToolWindow* made = slot(row).window.get(); made && row.*hook)
                (row.*hook)(m_main, *made, args...);
    }

private:
    // A row's window.
    struct Slot {
        std::unique_ptr<KYV::ToolWindow> window;
        // It stands where it was remembered or was given its first place.
        bool placed = false;
        // Its remembered place was maximised: it shows maximised.
        bool maximise = false;
        // Where the first-time rule put it, while it may stand there still.
        std::optional<RECT> automatic;
    };

    // The row whose show command is command; null for any other id.
    static const ToolWindowRow* show_row(unsigned int command);
    Slot& slot(const ToolWindowRow& row) { return m_slots[size_t(&row - ToolWindowRows().data())]; }
    const Slot& slot(const ToolWindowRow& row) const { return m_slots[size_t(&row - ToolWindowRows().data())]; }
    // Beside main, covering neither it nor another tool window shown: its automatic place.
    void place_beside(Slot& tool, const RECT& main);

    AppWindow& m_main;
    std::vector<Slot> m_slots;  // one a row of ToolWindowRows(), in its order
};

}  // namespace KYV::shell
