#pragma once
// A top-level window with overridable hooks for the common messages and three
// screen modes: windowed, full screen on one monitor, full screen over the
// whole virtual screen. Also the MDI client wrapper.

#include <windows.h>

#include "common/kyv_geometry.h"
#include "ui/kyv_window.h"

namespace KYV {

enum ScreenMode : int { ScreenModeWindowed = 0, ScreenModeMonitor = 1, ScreenModeVirtualScreen = 2 };

class WindowEx : public Window {
public:
    // Windowed, with the monitors and the virtual screen found by DetermineVirtualScreenRectangle.
    WindowEx();

    // Class "kyvwindowex", WS_OVERLAPPEDWINDOW at 0, 0 with that outer size, shown.
    void create(const string& title, int width, int height) override;
    // Hands the messages to the hooks; the base handling (mouse-leave tracking) does not run.
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;

    // Windowed, then one monitor, then the virtual screen, then windowed again.
    virtual void CycleScreenModes();
    virtual void SetScreenMode(ScreenMode mode);
    virtual void AutoConfigureFullScreen();
    // The area of mode 2 becomes rect; the monitors stay.
    virtual void ManualConfigureFullScreen(Rect& rect);
    virtual Rect GetVirtualScreenRect() const;
    virtual void GetMonitorRects(RectangleGroup& monitors) const;
    virtual void OnPaint();
    virtual void OnResize();
    virtual bool OnKeyPress(unsigned int key);
    virtual bool OnMouseMove(Point& point);
    // x is the key state, y the wheel delta.
    virtual bool OnMouseWheel(Point& point);
    virtual bool OnMouseLeftButtonDown(Point& point);
    virtual bool OnMouseLeftButtonUp(Point& point);
    virtual bool OnMouseLeftButtonDoubleClick(Point& point);
    virtual bool OnMenuClick(int command);
    virtual bool OnClose();
    virtual bool OnDropFile(string path);
    virtual void RememberNormalScreenSizeAndPosition();

    ScreenMode GetScreenMode() const { return m_screenMode; }
    // The monitors that mode 1 chooses from (replacing those found at construction).
    void SetMonitorRects(const RectangleGroup& monitors) { m_monitors = monitors; }

private:
    // Clears or sets the frame styles and makes Windows recompute the frame at once.
    void set_frame(bool windowed);

    int m_windowedX = 0;
    int m_windowedY = 0;
    int m_windowedWidth = 0;
    int m_windowedHeight = 0;
    HMENU m_menu = nullptr;
    ScreenMode m_screenMode = ScreenModeWindowed;
    Rect m_virtualScreen;
    RectangleGroup m_monitors;
};

// A child of the system class "MDICLIENT" that accepts dropped files. The system class
// keeps its own window procedure, so the object is bound but receives no messages.
class MdiClientWindow : public Window {
public:
    MdiClientWindow() = default;
    void create(int width, int height, HWND parent, CLIENTCREATESTRUCT& clientCreate);

private:
    using Window::create;
};

}  // namespace KYV
