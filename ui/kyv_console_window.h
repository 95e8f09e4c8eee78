#pragma once
// A framed tool window holding a text list; every added line is prefixed with
// the time since the process's first added line. Closing only hides it.

#include "common/kyv_notify.h"
#include "ui/kyv_text_list_window.h"

namespace KYV {

class ConsoleWindow : public Window, public Broadcaster {
public:
    // Notification codes (data pointer null).
    static constexpr int kCloseRequested = 1005;
    static constexpr int kKeepOnTopChosen = 1006;

    ConsoleWindow() = default;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;

    virtual void resized(int width, int height);
    // An 800 x 200 window at 0, 0 owned by parent (may be null), not shown. A non-zero
    // keepOnTopId adds the "Keep on Top" item with that id to the system menu.
    virtual void Create(HWND parent, const string& title, unsigned int keepOnTopId);
    virtual void Add(const string& line);

    TextListWindow& List() { return m_list; }

private:
    TextListWindow m_list;
    unsigned int m_keepOnTopId = 0;
};

}  // namespace KYV
