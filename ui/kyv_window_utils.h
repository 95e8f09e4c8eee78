#pragma once
// Free helpers over window handles: styles, child-window placement, scroll-bar
// styles, the monitor layout and work areas, and the child enumerator.

#include <windows.h>

#include <vector>

#include "common/kyv_geometry.h"

namespace KYV {

class Window;

// Styles and state.
bool HasOwner(HWND window);
bool HasStyles(HWND window, unsigned long styles);
void AddStyle(HWND window, unsigned long styles);
void RemoveStyle(HWND window, unsigned long styles);
void AddStyleEx(HWND window, unsigned long styles);
void RemoveStyleEx(HWND window, unsigned long styles);
// The show command of the window's placement.
int WindowState(HWND window);
int WindowState(const Window& window);
// Compares the class name ignoring case; false when it cannot be read.
bool IsWindowClass(HWND window, const wchar_t* className);
// Signed 16-bit x and y of a mouse message's lParam.
POINT PointFromLPARAM(long long lParam);
bool PointsEqual(POINT a, POINT b);
POINT& SubPoint(POINT& a, POINT b);
// The frame's size: the outer rectangle's width and height less the client area's.
SIZE frame_size(HWND window);

// Child windows, in the parent's client coordinates.
RECT& child_rect(HWND window, RECT& out);
RECT& child_decorated_rect(HWND window, RECT& out);
RECT GetChildrenBounds(HWND window);
void position_and_resize_child_window(HWND window, int x, int y, int width, int height);
void position_child_window(HWND window, int x, int y);
void move_child_window(HWND window, int dx, int dy);
void resize_child_window(HWND window, int width, int height);
void expand_child_window(HWND window, int dx, int dy);
void reorder_child_window(HWND window, HWND after);
// Depth first, each child in z-order followed by its own descendants; not the window itself.
void SendMessageToDescendants(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Collects the direct children that Filter accepts.
class WindowEnumerator {
public:
    WindowEnumerator() = default;
    virtual bool Perform(HWND parent);
    virtual bool Filter(HWND child);

    std::vector<HWND> m_windows;  // valid from one Perform to the next
};

// Scroll bars.
bool scrollbar_visibility(HWND window, bool& horizontal, bool& vertical);
// Writes the styles only when they change, then makes Windows recompute the frame.
void set_scrollbar_visibility(HWND window, bool horizontal, bool vertical);

// Fills monitors with the monitors' rectangles; false when they cannot be enumerated.
using MonitorEnumerator = bool (*)(WinRectGroup& monitors);
bool EnumerateDisplayMonitors(WinRectGroup& monitors);
// The bounds of every monitor, the monitors in monitors. When the enumeration fails:
// the desktop window's rectangle, which is then the group's only member.
Rect DetermineVirtualScreenRectangle(RectangleGroup& monitors,
                                     MonitorEnumerator enumerate = &EnumerateDisplayMonitors);
// Pixels of a layout made for 96 dots per inch, at the display's dots per inch, which the toolkit's
// fonts follow (a 9-point font is 12 pixels high at 96, 18 at 144): a width or height that must
// hold text grows with it. Unchanged at 96.
int DpiScaled(int pixels);

// Fills areas with every monitor's work area (the monitor less the task bar and the like); when the
// monitors cannot be enumerated, the primary monitor's work area alone.
void EnumerateWorkAreas(WinRectGroup& areas);

// Loops over PeekMessageW until WM_QUIT, calling idle (when given) whenever the queue is
// empty; errors kept by window procedures are thrown after each dispatch.
void win32_message_pump(void (*idle)(void*), void* data);
// Takes one pending message off the queue, if any, and drops it.
void win32_do_events();

}  // namespace KYV
