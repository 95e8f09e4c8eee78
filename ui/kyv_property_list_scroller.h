#pragma once
// The host of a root property list: a child window with a vertical scroll bar
// that moves the keyboard focus from control to control on Tab and Shift+Tab
// and scrolls the focused row into view. It owns the list, which owns its rows.

#include <vector>

#include "ui/kyv_property_list.h"

namespace KYV {

class PropertyListWindowScroller : public Window, public Listener {
public:
    PropertyListWindowScroller();
    ~PropertyListWindowScroller() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Creates the list as an untitled root list and shows it.
    void handle_creation_event() override;

    virtual void handle_scroll_event(bool horizontal, int code, int position);
    // A turn of the mouse wheel (WM_MOUSEWHEEL's delta, 120 a notch, positive away from the user)
    // scrolls as many lines as the system's wheel setting asks per notch; parts of a notch add up.
    void handle_wheel_event(int delta);
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    // The list takes the scroller's width.
    virtual void resized(int width, int height);
    // A 10 x 10 child of parent of class "zunk_veloma_property_list_scroller".
    virtual void Create(HWND parent, bool doubleClicks, unsigned int style);

    PropertyListWindow* GetPropertyList() { return &m_list; }
    // Repaints the list and its rows at once.
    void DrawNow();

    // The list's top in the scroller's client area: 0, or negative once scrolled.
    int content_top() const;
    // How much of the list shows: its height less what lies above the top, at most the scroller's.
    int visible_height() const;
    void update_scrollbars();
    void update_scrollbar_thumb(bool horizontal);
    void set_scrollbar_visibility(bool horizontal, bool vertical);

private:
    PropertyListWindow m_list;
    bool m_verticalScrollbar = true;
    bool m_busy = false;
    int m_wheelRest = 0;  // the part of a notch not scrolled yet
    std::vector<PropertyWindowAndFocusable> m_focusList;
};

}  // namespace KYV
