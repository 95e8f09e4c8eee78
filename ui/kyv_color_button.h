#pragma once
// A small window that shows a colour and opens the colour chooser when clicked.

#include <windows.h>

#include <commdlg.h>

#include "common/kyv_notify.h"
#include "ui/kyv_mouse_tracker.h"
#include "ui/kyv_window.h"

namespace KYV {

using ChooseColorDialog = BOOL(WINAPI*)(LPCHOOSECOLORW);

class ColorButton : public Window, public MouseEventTracker, public Broadcaster {
public:
    // Notification codes (data pointer null).
    static constexpr int kColorChosen = 1000;
    static constexpr int kTab = 1001;
    static constexpr int kShiftTab = 1002;
    static constexpr int kEnter = 1003;
    static constexpr int kEscape = 1004;

    ColorButton() = default;

    // Replaces a placeholder control of a dialog by a colour button with the same id, at the
    // placeholder's place in the Tab order. A button that reports Tab keys is no tab stop.
    void Install(HWND dialog, unsigned int id, COLORREF colour, const string& description,
                 bool takePlaceholderSize, bool reportTabKeys);
    // 30 x 21 when width or height is 0. Throws "can't create color button".
    void Create(HWND parent, unsigned int id, const string& description, int x, int y, int width, int height);
    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_color; }
    void SetDesc(const string& description) { m_description = description; }
    const string& GetDesc() const { return m_description; }

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    // Runs the colour chooser; a confirmed colour is shown and notified (1000).
    void handle_click_event();
    void handle_paint_event();

    // The chooser of every colour button of the process (ChooseColorW unless replaced);
    // null restores ChooseColorW. Returns the previous one.
    static ChooseColorDialog SetChooser(ChooseColorDialog chooser);
    // The 16 custom colours that the chooser keeps for the whole process.
    static COLORREF* CustomColors();

private:
    COLORREF m_color = 0;
    string m_description;
    bool m_reportsTabKeys = false;
};

}  // namespace KYV
