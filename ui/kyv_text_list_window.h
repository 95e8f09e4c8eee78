#pragma once
// The last 100 lines of text with a vertical scroll bar whose range is always
// 0 ... 2000, whatever the number of lines.

#include <deque>

#include "ui/kyv_text_window.h"

namespace KYV {

class TextListWindow : public TextWindow {
public:
    static constexpr int kMaxLines = 100;
    static constexpr int kScrollRange = 2000;

    TextListWindow() = default;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;
    void draw(HDC dc) override;

    virtual void resized(int width, int height);
    // A 10 x 10 child of parent of class "zunk_veloma_text_list_window"; the owner sizes it.
    virtual void Create(HWND parent);
    // Drops the oldest line when 100 are held; with scroll, shows the new line at once.
    virtual void Add(const string& line, bool scroll);

    int NumberOfDataRows() const { return static_cast<int>(m_lines.size()); }
    int FirstVisibleRow() const { return m_firstVisibleRow; }
    void SetFirstVisibleRow(int row) { m_firstVisibleRow = row; }
    int NumberOfDisplayableRows() const;
    int NumberOfVisibleRows() const;
    int LastVisibleRow() const;
    void MakeItemVisible(int index);
    const std::deque<string>& Lines() const { return m_lines; }

    void update_scrollbars();
    void set_scrollbar_visibility(bool horizontal, bool vertical);
    void update_scrollbar_thumb(bool horizontal);
    void handle_scroll_event(bool horizontal, int request, int position);

private:
    std::deque<string> m_lines;
    bool m_updatingScrollbars = false;
    int m_firstVisibleRow = 0;
};

}  // namespace KYV
