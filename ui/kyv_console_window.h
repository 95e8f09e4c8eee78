#pragma once
// A framed tool window holding a text list; every added line is prefixed with
// the time since the process's first added line. Closing only hides it.

#include "ui/kyv_text_list_window.h"
#include "ui/kyv_tool_window.h"

namespace KYV {

class ConsoleWindow : public ToolWindow {
public:
    ConsoleWindow() = default;

    void handle_creation_event() override;
    // The list fills the client area.
    void resized(int width, int height) override;
    // An 800 x 200 window at 0, 0 owned by parent (may be null), not shown. A non-zero
    // keepOnTopId adds the "Keep on Top" item with that id to the system menu.
    virtual void Create(HWND parent, const string& title, unsigned int keepOnTopId);
    virtual void Add(const string& line);

    TextListWindow& List() { return m_list; }

private:
    TextListWindow m_list;
};

}  // namespace KYV
