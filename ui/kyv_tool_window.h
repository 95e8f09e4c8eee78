#pragma once
// The toolkit's tool window: a framed top-level window that works beside the program's main window
// and that closing only hides. It tells its listeners when the user closed it and when the user
// chose "Keep on Top" in its system menu; whoever made it decides what either means (the shell
// shows it again from a command, and makes it anew with or without an owner). UI thread only.

#include "common/kyv_notify.h"
#include "ui/kyv_window.h"

namespace KYV {

class ToolWindow : public Window, public Broadcaster {
public:
    // Notifications to the listeners (no data), unless the window was given codes of its own
    // (SetNotificationCodes).
    static constexpr int kNotifyClosed = 1005;
    static constexpr int kNotifyKeepOnTop = 1006;

    // A size change (not to an icon) goes to resized and on to the default handling; WM_CLOSE
    // hides the window and notifies its closed code; the system menu's "Keep on Top" notifies its
    // keep-on-top code, and every other system command keeps its default handling.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Lays the contents out for a client area of that size.
    virtual void resized(int width, int height) = 0;

protected:
    // Appends the "Keep on Top" item with that command id and text to the system menu, once the
    // window exists.
    void AddKeepOnTopItem(unsigned int command, const wchar_t* text = L"Keep on Top");
    // The codes sent on closing and on "Keep on Top", for a window whose owner chooses them; a
    // negative code is not sent.
    void SetNotificationCodes(int closed, int keepOnTop);

private:
    void notify(int code);

    unsigned int m_keepOnTopCommand = 0;  // 0: the window has no such item
    int m_closedCode = kNotifyClosed;
    int m_keepOnTopCode = kNotifyKeepOnTop;
};

}  // namespace KYV
