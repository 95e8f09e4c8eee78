#pragma once
// The property list: a column of rows, one per property, made by a window
// factory. A group property becomes a nested list with a title, a separator
// line and an open/close triangle that collapses the group to its title. The
// list owns its rows; properties, fonts, style and factory belong to the
// caller and must outlive it. UI thread only.

#include <vector>

#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_property_window.h"

namespace KYV {

// Makes the editor row of a property. The application derives its own factory for its own
// property classes and passes every other property to this one.
class PropertyWindowFactory {
public:
    virtual ~PropertyWindowFactory() = default;
    // A new row, not yet created, that the caller owns; null when no row fits the property.
    virtual PropertyWindow* Make(const DataProperty& property);
};

class PropertyListWindow : public PropertyWindow, public MouseEventTracker {
public:
    PropertyListWindow();
    // Deletes the rows.
    ~PropertyListWindow() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // A group list adds its group's children.
    void handle_creation_event() override;
    void draw(HDC dc) override;
    void handle_stat_clicked_event(HWND control, bool shift) override;
    void resized(int width, int height) override;
    // Only stores the theme.
    void SetTheme(Theme theme) override;
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;
    // Every row in window order; stops at the first that throws.
    void UpdateData() override;
    HWND GetFirstFocusableElement() const override;
    HWND GetLastFocusableElement() const override;
    // Nothing while collapsed.
    void GetFocusables(std::vector<PropertyWindowAndFocusable>& focusables) const override;
    int GetDefaultWidth() const override;

    virtual void handle_mouse_up_event();
    // Opens or collapses the group to its title and sends kPropertyGroupResized.
    virtual void expand(bool open);
    // Draws the title and hands back the rectangle of the drawn text.
    virtual void draw_name(HDC dc, RECT& textRect);
    virtual void draw_open_close_button(HDC dc);
    virtual void draw_frame(HDC dc);
    // Not owned; null for the toolkit's own.
    virtual void SetWindowFactory(PropertyWindowFactory* factory);
    // Makes, creates and places the row of the property; a property without a row is
    // skipped with a trace warning.
    virtual void Add(DataProperty& property);
    // The next (previous) row after row in window order, continuing at the other end when
    // wrap is set; null when there is none. A null row starts at the first (last) row.
    virtual PropertyWindow* NextChild(const PropertyWindow* row, bool wrap);
    virtual PropertyWindow* PreviousChild(const PropertyWindow* row, bool wrap);
    virtual bool HasChildren() const;
    // Opens or collapses every direct child group; deeper groups are not touched.
    virtual void ExpandAllChildren(bool open);

    // The row whose control holds the keyboard focus (also inside an editable combo box).
    PropertyWindow* GetFocus() const;
    // Loads an XML file and writes its element tree to the trace; adds nothing to the list.
    void SetContents(const string& path);

    bool IsExpanded() const { return m_expanded; }
    const std::vector<PropertyWindow*>& Items() const { return m_items; }

protected:
    bool is_titled_group() const;
    // Children's bottom while open, the title's while closed, and the frame's gap in a titled group.
    int fitted_height() const;
    void fit_height();

    std::vector<PropertyWindow*> m_items;
    HBRUSH m_listBrush;
    PropertyWindowFactory* m_windowFactory = nullptr;
    bool m_expanded = true;
    HPEN m_framePen;
    HPEN m_highlightPen;
};

}  // namespace KYV
