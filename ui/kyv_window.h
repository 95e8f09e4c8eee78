#pragma once
// The base of every window object: one Win32 window bound to one object through
// the window's user data, and the one window procedure that every class of the
// toolkit and its users registers. UI thread only.

#include <windows.h>

#include <vector>

#include "common/dibsection.h"
#include "common/kyv_error.h"
#include "common/kyv_geometry.h"
#include "common/kyv_string.h"

namespace KYV {

KYV_EXCEPTION_CLASS(cant_create_window, exception, "can't create window");

class Window;

// Decides which messages of a window its parent window's object handles instead.
class IWindowEventFilter {
public:
    virtual ~IWindowEventFilter() = default;
    virtual bool Filter(Window& window, unsigned int message, unsigned long long wParam,
                        long long lParam) = 0;
};

// Forwards exactly the listed messages.
class SimpleWindowEventFilter : public IWindowEventFilter {
public:
    SimpleWindowEventFilter() = default;
    explicit SimpleWindowEventFilter(std::vector<unsigned int> messages) : m_messages(std::move(messages)) {}
    bool Filter(Window& window, unsigned int message, unsigned long long wParam, long long lParam) override;

    std::vector<unsigned int> m_messages;
};

// A key press (virtual-key code of WM_KEYDOWN) or a typed character (WM_CHAR) for the grids.
struct KeyboardEvent {
    enum Kind : int { KeyDown = 0, Character = 2 };
    KeyboardEvent(Kind kind, int code) : kind(kind), code(code) {}
    Kind kind;
    int code;
};

// Sees every message that the base handling sees; its return is ignored.
using WindowRawCallback = void (*)(Window& window, unsigned int message, unsigned long long wParam,
                                   long long lParam, void* data);

class Window {
public:
    Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Destroys a Win32 window that still exists.
    virtual ~Window();

    virtual void close();
    virtual bool exists() const;
    // A plain top-level window of class "kyvwindow" at 0, 0 with that outer size, shown.
    virtual void create(const string& title, int width, int height);
    virtual void set_position(int x, int y);
    // Makes the client area width x height.
    virtual void resize(int width, int height);
    virtual void resizeWidth(int width);
    virtual void resizeHeight(int height);
    virtual bool needs_idle_events() const;
    virtual void handle_idle_event();
    // The base handling: event filter, raw callback, the mouse over the window. True only
    // when the parent's object handled a filtered message; result is then its answer.
    virtual bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                                     long long& result);
    // Runs once, right after the Win32 window exists and is bound to the object.
    virtual void handle_creation_event();
    virtual int decorated_width() const;
    virtual int decorated_height() const;
    virtual int width() const;
    virtual int height() const;
    virtual void invalidate(bool erase);
    virtual void fit_to_children();
    // The largest client width and height among the window's children (0 x 0 without any): the
    // client area a fit to them makes.
    SIZE children_size() const;
    virtual void focus();
    virtual void show(bool visible);

    // Creates the Win32 window, binds it to this object and calls handle_creation_event.
    // Throws cant_create_window (message: the class name) when the window cannot be made.
    void CreateWin32Window(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                           int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                           void* parameter);

    HWND GetHwnd() { return m_hWnd; }
    HWND GetConstHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    void rect(Rect& out) const;
    void decorated_rect(Rect& out) const;
    // The pointer is over the client area, not over a child: it moved there, and it has not moved
    // since or is still there.
    bool mouse_over_window() const;

    // The window text given to create; empty for windows made through CreateWin32Window alone.
    const string& title() const { return m_title; }
    // The off-screen bitmap: text windows paint through it, the picture window keeps its picture in it.
    textual_dibsection& dib() { return m_dib; }
    const textual_dibsection& dib() const { return m_dib; }

    void SetRawCallback(WindowRawCallback callback, void* data);
    // The filter is not owned; null removes it.
    void SetEventFilter(IWindowEventFilter* filter) { m_eventFilter = filter; }

    // Unbinds the object from its Win32 window and deletes it; the window lives on and
    // its messages go to the default processing from then on.
    static void PostDelete(Window* window);
    // Lets go of the Win32 window without destroying it and returns its handle (null when there is
    // none): its messages go to the default processing from now on, and neither this object nor its
    // destructor touches it again. The system destroys it with its thread at the latest.
    HWND Unbind();

protected:
    // Binds the object to an existing window without calling handle_creation_event.
    void Bind(HWND window);

    HWND m_hWnd = nullptr;
    textual_dibsection m_dib;
    string m_title;

private:
    friend long long CALLBACK Window_procedure(HWND, unsigned int, unsigned long long, long long);

    bool m_mouseOver = false;
    POINT m_lastMove{};  // the pointer at the last move over the window
    bool m_destroyed = false;
    WindowRawCallback m_rawCallback = nullptr;
    void* m_callbackData = nullptr;
    IWindowEventFilter* m_eventFilter = nullptr;
};

// The one window procedure. It finds the object through the user data and hands it the
// message. No exception leaves it: the first error of the thread is kept for
// RethrowWindowError and the message gets DefWindowProcW's answer, except WM_CLOSE, which
// is then answered 0 so that the window stays as it was.
long long CALLBACK Window_procedure(HWND window, unsigned int message, unsigned long long wParam,
                                    long long lParam);

// The object bound to a window of a class whose procedure is Window_procedure, or null.
Window* WindowFromHandle(HWND window);

// Registers a class of the module with Window_procedure and the arrow cursor unless the
// module has it already (the first registration's styles stay). Throws
// cant_register_window_class with the class name.
void RegisterWindowClass(const wchar_t* className, UINT classStyle, HBRUSH background);

}  // namespace KYV
