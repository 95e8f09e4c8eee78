// The end-to-end scenarios' hands and eyes inside the Wine prefix: a console program that finds
// the player's windows by class and title, posts commands and keys, holds a key down through
// SendInput (a person's presses go on the display: see steps.py's press_keys), reads rectangles,
// menus and the texts of dialog boxes, presses their buttons, starts a thread at an invalid address
// in another process, holds a file open and prepares the registry.
//
//   kyv_e2e_driver <command> [arguments] [+ <command> [arguments]] ...
//   kyv_e2e_driver serve        (the same, one line of standard input at a time; see Serve)
//
// Each command prints "name=value" lines on standard output (UTF-8). Windows are named by their
// handle in hexadecimal as printed by "wait". Every wait has a limit in milliseconds; a wait that
// runs out, a window that is gone or a failed call ends the program with exit code 1 and a line on
// standard error that names the command and says what became of the window it was about (or, for
// a wait by class, which windows of that class there were); a wrong command line ends it with
// exit code 2.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e_text.h"

namespace {

using e2e::Utf8;

using Args = std::vector<std::wstring>;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Line breaks in window texts are written as \n and \r, and backslashes doubled, so that every
// value stays on its line.
std::string Escaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\\')
            out += L"\\\\";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\r')
            out += L"\\r";
        else
            out += c;
    }
    return Utf8(out);
}

void Print(const std::string& name, const std::string& value) {
    std::printf("%s=%s\n", name.c_str(), value.c_str());
}

std::string Hex(const void* handle) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return text;
}

std::string RectText(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
    return text;
}

[[noreturn]] void Fail(const std::string& what) { throw Failure(what); }

long long Number(const std::wstring& text) {
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text.c_str(), &end, 0);
    if (text.empty() || *end != L'\0') throw Usage("not a number: " + Utf8(text));
    return value;
}

// How long the player's windows and the system may take to do what a command asks (answer a
// message, come to the front, move the cursor): a limit that only guards a failing program, as
// the scenarios' own waits do, so that a slow machine is never taken for a failing program.
constexpr long long kAnswerLimitMs = 30000;

// A message sent to a window of another process and its answer, waited for up to the limit.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* what) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, UINT(kAnswerLimitMs), &answer))
        Fail(std::string(what) + " not answered (error " + std::to_string(GetLastError()) + ")");
    return LRESULT(answer);
}

HWND Handle(const std::wstring& text) {
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(text)));
    if (!IsWindow(window)) Fail("no window " + Utf8(text));
    return window;
}

// A window's text; none for a window that is gone (a menu or a box closing while the windows are
// searched), which has nothing to say.
std::wstring WindowText(HWND window) {
    wchar_t text[4096] = L"";
    if (GetAncestor(window, GA_PARENT) == GetDesktopWindow()) {
        // A caption is read without a message, so a busy window cannot stall the search.
        GetWindowTextW(window, text, 4096);
    } else if (IsWindow(window)) {
        // Controls of other processes keep their text to themselves: it takes WM_GETTEXT.
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                                 UINT(kAnswerLimitMs), &copied)) {
            const DWORD error = GetLastError();
            if (IsWindow(window)) Fail("WM_GETTEXT not answered (error " + std::to_string(error) + ")");
            text[0] = L'\0';
        }
    }
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

// Wildcards * and ? as in file names; the rest must match exactly.
bool Matches(const wchar_t* pattern, const wchar_t* text) {
    if (*pattern == L'\0') return *text == L'\0';
    if (*pattern == L'*') return Matches(pattern + 1, text) || (*text != L'\0' && Matches(pattern, text + 1));
    if (*text == L'\0') return false;
    return (*pattern == L'?' || *pattern == *text) && Matches(pattern + 1, text + 1);
}

struct Search {
    std::wstring className;
    std::wstring title;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    if (search.className != L"*" && ClassName(window) != search.className) return TRUE;
    if (!Matches(search.title.c_str(), WindowText(window).c_str())) return TRUE;
    search.found.push_back(window);
    return TRUE;
}

// Polls the condition until it holds or the limit passes; the pause only spaces the polls.
template <typename Condition>
bool WaitFor(long long limitMs, Condition condition) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(limitMs);
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(25);
    }
}

void PrintWindow(HWND window) {
    Print("hwnd", Hex(window));
    Print("class", Escaped(ClassName(window)));
    Print("title", Escaped(WindowText(window)));
}

// wait CLASS TITLE LIMIT: a visible top-level window of the class ("*" any) whose title matches.
void CmdWait(const Args& a) {
    if (a.size() != 3) throw Usage("wait CLASS TITLE LIMIT");
    Search search{a[0], a[1], {}};
    const bool found = WaitFor(Number(a[2]), [&] {
        search.found.clear();
        EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
        return !search.found.empty();
    });
    if (!found) Fail("no window of class " + Utf8(a[0]) + " titled " + Utf8(a[1]));
    PrintWindow(search.found.front());
    Print("count", std::to_string(search.found.size()));
}

// count CLASS TITLE: how many visible top-level windows match, without waiting.
void CmdCount(const Args& a) {
    if (a.size() != 2) throw Usage("count CLASS TITLE");
    Search search{a[0], a[1], {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    Print("count", std::to_string(search.found.size()));
}

// wait-gone HWND LIMIT: the window is destroyed or hidden.
void CmdWaitGone(const Args& a) {
    if (a.size() != 2) throw Usage("wait-gone HWND LIMIT");
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(a[0])));
    if (!WaitFor(Number(a[1]), [&] { return !IsWindow(window) || !IsWindowVisible(window); }))
        Fail("window " + Utf8(a[0]) + " still shown");
    Print("gone", Hex(window));
}

// wait-title HWND TITLE LIMIT
void CmdWaitTitle(const Args& a) {
    if (a.size() != 3) throw Usage("wait-title HWND TITLE LIMIT");
    const HWND window = Handle(a[0]);
    if (!WaitFor(Number(a[2]), [&] { return Matches(a[1].c_str(), WindowText(window).c_str()); }))
        Fail("title stayed " + Utf8(WindowText(window)));
    Print("title", Escaped(WindowText(window)));
}

void CmdInfo(const Args& a) {
    if (a.size() != 1) throw Usage("info HWND");
    const HWND window = Handle(a[0]);
    PrintWindow(window);
    RECT r{};
    GetWindowRect(window, &r);
    Print("window", RectText(r));
    RECT c{};
    GetClientRect(window, &c);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&c, origin.x, origin.y);
    Print("client", RectText(c));
    Print("visible", IsWindowVisible(window) ? "1" : "0");
    Print("iconic", IsIconic(window) ? "1" : "0");
    Print("menu", GetMenu(window) != nullptr ? "1" : "0");
    char style[32];
    std::snprintf(style, sizeof style, "0x%08lx",
                  static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)));
    Print("style", style);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    Print("pid", std::to_string(process));
    Print("owner", Hex(GetWindow(window, GW_OWNER)));
    Print("parent", Hex(GetAncestor(window, GA_PARENT) == GetDesktopWindow() ? nullptr : GetParent(window)));
    Print("foreground", GetForegroundWindow() == window ? "1" : "0");
}

// above UPPER LOWER: whether UPPER lies above LOWER in the order of the desktop's windows.
void CmdAbove(const Args& a) {
    if (a.size() != 2) throw Usage("above UPPER LOWER");
    const HWND upper = Handle(a[0]), lower = Handle(a[1]);
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == upper || w == lower) {
            Print("above", w == upper ? "1" : "0");
            return;
        }
    }
    Fail("neither window is on the desktop");
}

BOOL CALLBACK CollectChild(HWND child, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
}

// children HWND: every descendant as child=HWND|CLASS|ID|VISIBLE|RECT|TEXT (a dialog's statics,
// buttons and fields among them). The texts are asked for after the listing: no failure leaves
// through the system's enumeration. A child destroyed meanwhile is left out.
void CmdChildren(const Args& a) {
    if (a.size() != 1) throw Usage("children HWND");
    const HWND window = Handle(a[0]);
    PrintWindow(window);
    std::vector<HWND> children;
    EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        if (!IsWindow(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        const std::wstring text = WindowText(child);
        std::printf("child=%s|%s|%d|%d|%s|%s\n", Hex(child).c_str(), Escaped(ClassName(child)).c_str(),
                    GetDlgCtrlID(child), IsWindowVisible(child) ? 1 : 0, RectText(r).c_str(),
                    Escaped(text).c_str());
    }
}

// command HWND ID: posts WM_COMMAND as a menu item or accelerator would.
void CmdCommand(const Args& a) {
    if (a.size() != 2) throw Usage("command HWND ID");
    if (!PostMessageW(Handle(a[0]), WM_COMMAND, WPARAM(Number(a[1])), 0)) Fail("post failed");
}

// post HWND MESSAGE WPARAM LPARAM
void CmdPost(const Args& a) {
    if (a.size() != 4) throw Usage("post HWND MESSAGE WPARAM LPARAM");
    if (!PostMessageW(Handle(a[0]), UINT(Number(a[1])), WPARAM(Number(a[2])), LPARAM(Number(a[3]))))
        Fail("post failed");
}

struct KeyName {
    const wchar_t* name;
    WORD vk;
};
constexpr KeyName kKeys[] = {
    {L"ctrl", VK_CONTROL},   {L"shift", VK_SHIFT},  {L"alt", VK_MENU},      {L"escape", VK_ESCAPE},
    {L"enter", VK_RETURN},   {L"space", VK_SPACE},  {L"tab", VK_TAB},       {L"left", VK_LEFT},
    {L"right", VK_RIGHT},    {L"up", VK_UP},        {L"down", VK_DOWN},     {L"home", VK_HOME},
    {L"end", VK_END},        {L"pageup", VK_PRIOR}, {L"pagedown", VK_NEXT}, {L"delete", VK_DELETE},
    {L"backspace", VK_BACK}, {L"f1", VK_F1},        {L"f2", VK_F2},         {L"f3", VK_F3},
    {L"f4", VK_F4},          {L"f5", VK_F5},        {L"f6", VK_F6},         {L"f8", VK_F8},
    {L"f7", VK_F7},          {L"f9", VK_F9},        {L"f10", VK_F10},       {L"f11", VK_F11},
    {L"f12", VK_F12},        {L"apps", VK_APPS},    {L"slash", VK_OEM_2},
};

WORD VirtualKey(const std::wstring& name) {
    for (const KeyName& key : kKeys)
        if (_wcsicmp(key.name, name.c_str()) == 0) return key.vk;
    if (name.size() == 1 && iswalnum(name[0])) return WORD(towupper(name[0]));
    throw Usage("unknown key " + Utf8(name));
}

LPARAM KeyLParam(WORD vk, bool up) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM lParam = 1 | LPARAM(scan) << 16;
    if (up) lParam |= LPARAM(3) << 30;
    return lParam;
}

// key-post HWND KEY [down|up|press]: the key's messages posted to the window (no keyboard state
// changes, so modifiers do not apply).
void CmdKeyPost(const Args& a) {
    if (a.size() < 2 || a.size() > 3) throw Usage("key-post HWND KEY [down|up|press]");
    const HWND window = Handle(a[0]);
    const WORD vk = VirtualKey(a[1]);
    const std::wstring how = a.size() == 3 ? a[2] : L"press";
    if (how == L"down" || how == L"press") PostMessageW(window, WM_KEYDOWN, vk, KeyLParam(vk, false));
    if (how == L"up" || how == L"press") PostMessageW(window, WM_KEYUP, vk, KeyLParam(vk, true));
}

void SendInputs(const std::vector<INPUT>& inputs) {
    std::vector<INPUT> copy = inputs;
    if (SendInput(UINT(copy.size()), copy.data(), sizeof(INPUT)) != copy.size()) Fail("SendInput failed");
}

INPUT KeyInput(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END ||
        vk == VK_PRIOR || vk == VK_NEXT || vk == VK_DELETE || vk == VK_APPS)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

// Brings the window to the front, as a click on it would.
void Activate(HWND window) {
    const bool active = WaitFor(kAnswerLimitMs, [&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
    });
    if (!active) Fail("window " + Hex(window) + " does not come to the front");
}

// activate HWND: the window to the front, as a click on it would bring it.
void CmdActivate(const Args& a) {
    if (a.size() != 1) throw Usage("activate HWND");
    Activate(Handle(a[0]));
}

// focus HWND: the window's top-level window to the front and the keyboard focus on the window
// itself, as a click on it would leave them (the driver joins the window thread's input for it).
void CmdFocus(const Args& a) {
    if (a.size() != 1) throw Usage("focus HWND");
    const HWND window = Handle(a[0]);
    Activate(GetAncestor(window, GA_ROOT));
    const DWORD target = GetWindowThreadProcessId(window, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (!AttachThreadInput(self, target, TRUE)) Fail("cannot join the window's input");
    SetFocus(window);
    const bool focused = GetFocus() == window;
    AttachThreadInput(self, target, FALSE);
    if (!focused) Fail("the window did not take the focus");
}

// focused HWND: the window that has the keyboard focus in the window's thread, with its
// control id and class ("hwnd=0x0" when none has it), whether the thread is in a menu or in a window's move
// or size loop, the thread's active window, the desktop's foreground window and the X window of
// the window's top-level window.
void CmdFocused(const Args& a) {
    if (a.size() != 1) throw Usage("focused HWND");
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(Handle(a[0]), nullptr), &info))
        Fail("no thread information");
    Print("hwnd", Hex(info.hwndFocus));
    Print("id", std::to_string(info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0));
    Print("class", Escaped(info.hwndFocus ? ClassName(info.hwndFocus) : std::wstring()));
    Print("menu", (info.flags & GUI_INMENUMODE) != 0 ? "1" : "0");
    Print("movesize", (info.flags & GUI_INMOVESIZE) != 0 ? "1" : "0");
    Print("active", Hex(info.hwndActive));
    Print("foreground", Hex(GetForegroundWindow()));
    // The X window that Wine shows the window's top-level window in (0 when it has none): keys of
    // the X server reach the window once the display's input focus is there.
    const HANDLE xwindow = GetPropW(GetAncestor(Handle(a[0]), GA_ROOT), L"__wine_x11_whole_window");
    Print("xwindow", std::to_string(reinterpret_cast<uintptr_t>(xwindow)));
}

// key-down HWND KEY and key-up HWND KEY: one key pressed and held, then released. Keys that the
// window reads as held down (the player's single steps) take the two, with the effect awaited in
// between.
void CmdKeyHold(const Args& a, bool up) {
    if (a.size() != 2) throw Usage("key-down|key-up HWND KEY");
    Activate(Handle(a[0]));
    SendInputs({KeyInput(VirtualKey(a[1]), up)});
}

INPUT MouseInput(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

// The mouse to a point of the screen through SendInput; waits until the cursor is there when asked.
void MoveMouseTo(POINT p, bool wait) {
    INPUT move = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
    // Absolute positions run from 0 to 65535 over the primary screen.
    move.mi.dx =
        LONG((p.x * 65535LL + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    move.mi.dy =
        LONG((p.y * 65535LL + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    SendInputs({move});
    if (!wait) return;
    if (!WaitFor(kAnswerLimitMs, [&] {
            POINT now{};
            GetCursorPos(&now);
            return now.x == p.x && now.y == p.y;
        }))
        Fail("the mouse did not get there");
}

// mouse-move HWND X Y [nowait]: the mouse to the point of the window's client area, through
// SendInput, and waits until the cursor is there; with nowait it does not wait (while a button
// drags a window's border the system may hold the cursor back).
void CmdMouseMove(const Args& a) {
    if (a.size() != 3 && !(a.size() == 4 && a[3] == L"nowait")) throw Usage("mouse-move HWND X Y [nowait]");
    const HWND window = Handle(a[0]);
    Activate(GetAncestor(window, GA_ROOT));
    POINT p{LONG(Number(a[1])), LONG(Number(a[2]))};
    ClientToScreen(window, &p);
    MoveMouseTo(p, a.size() == 3);
}

// mouse-away: the mouse to the screen's bottom-right corner, and waits until it is there. A menu
// opened by its keys under a resting mouse takes the item there as pointed at, and may open that
// item's submenu, which then takes the keys meant for the menu.
void CmdMouseAway(const Args& a) {
    if (!a.empty()) throw Usage("mouse-away");
    MoveMouseTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1}, true);
}

// click [right]: a click where the mouse is (mouse-move puts it there), through SendInput. A
// modifier that the window reads as held is pressed around it with key-down and key-up.
void CmdClick(const Args& a) {
    if (a.size() > 1 || (a.size() == 1 && a[0] != L"right")) throw Usage("click [right]");
    const bool right = a.size() == 1;
    SendInputs({MouseInput(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN),
                MouseInput(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP)});
}

// button down|up: the left mouse button pressed or released where the mouse is, through SendInput;
// with mouse-move between them, a drag.
void CmdButton(const Args& a) {
    if (a.size() != 1 || (a[0] != L"down" && a[0] != L"up")) throw Usage("button down|up");
    SendInputs({MouseInput(a[0] == L"down" ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)});
}

// key-state KEY: whether the key is down for every program of the desktop.
void CmdKeyState(const Args& a) {
    if (a.size() != 1) throw Usage("key-state KEY");
    Print("down", (GetAsyncKeyState(VirtualKey(a[0])) & 0x8000) != 0 ? "1" : "0");
}

HWND Control(HWND dialog, const std::wstring& id) {
    const HWND control = GetDlgItem(dialog, int(Number(id)));
    if (control == nullptr) Fail("no control " + Utf8(id));
    return control;
}

// press HWND ID: a button of a dialog box, as its click would report it.
void CmdPress(const Args& a) {
    if (a.size() != 2) throw Usage("press HWND ID");
    const HWND dialog = Handle(a[0]);
    const int id = int(Number(a[1]));
    if (!PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id))))
        Fail("post failed");
}

// set-text HWND ID TEXT: the control's text (ID 0: the window's own).
void CmdSetText(const Args& a) {
    if (a.size() != 3) throw Usage("set-text HWND ID TEXT");
    const HWND window = Handle(a[0]);
    const HWND target = Number(a[1]) == 0 ? window : Control(window, a[1]);
    if (!Ask(target, WM_SETTEXT, 0, LPARAM(a[2].c_str()), "WM_SETTEXT")) Fail("WM_SETTEXT refused");
}

// get-text HWND ID
void CmdGetText(const Args& a) {
    if (a.size() != 2) throw Usage("get-text HWND ID");
    const HWND window = Handle(a[0]);
    Print("text", Escaped(WindowText(Number(a[1]) == 0 ? window : Control(window, a[1]))));
}

// select-all HWND [ID]: the edit control's whole text selected, so typing replaces it (ID 0 or
// none: the window itself is the edit control).
void CmdSelectAll(const Args& a) {
    if (a.empty() || a.size() > 2) throw Usage("select-all HWND [ID]");
    const HWND window = Handle(a[0]);
    const HWND control = a.size() == 1 || Number(a[1]) == 0 ? window : Control(window, a[1]);
    Ask(control, EM_SETSEL, 0, -1, "EM_SETSEL");
}

// choose HWND ID INDEX: the item of the dialog's combo box chosen as a person's choice would report
// it to the dialog.
void CmdChoose(const Args& a) {
    if (a.size() != 3) throw Usage("choose HWND ID INDEX");
    const HWND dialog = Handle(a[0]);
    const HWND combo = Control(dialog, a[1]);
    if (Ask(combo, CB_SETCURSEL, WPARAM(Number(a[2])), 0, "CB_SETCURSEL") == CB_ERR)
        Fail("no item " + Utf8(a[2]));
    // A choice from the list reports the change, then that the choice is made.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(UINT(Number(a[1])), CBN_SELCHANGE), LPARAM(combo));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(UINT(Number(a[1])), CBN_SELENDOK), LPARAM(combo));
}

// move HWND X Y [WIDTH HEIGHT]
void CmdMove(const Args& a) {
    if (a.size() != 3 && a.size() != 5) throw Usage("move HWND X Y [WIDTH HEIGHT]");
    const HWND window = Handle(a[0]);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int w = 0, h = 0;
    if (a.size() == 5) {
        w = int(Number(a[3]));
        h = int(Number(a[4]));
    } else {
        flags |= SWP_NOSIZE;
    }
    if (!SetWindowPos(window, nullptr, int(Number(a[1])), int(Number(a[2])), w, h, flags))
        Fail("move failed");
}

// screen: the primary screen and the virtual screen.
void CmdScreen(const Args& a) {
    if (!a.empty()) throw Usage("screen");
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Print("screen", text);
    const RECT v{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                 GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    Print("virtual", RectText(v));
    Print("monitors", std::to_string(GetSystemMetrics(SM_CMONITORS)));
}

// crash-thread HWND [ADDRESS]: a thread of the window's process started at an address where no
// code is, as a wild jump would.
void CmdCrashThread(const Args& a) {
    if (a.empty() || a.size() > 2) throw Usage("crash-thread HWND [ADDRESS]");
    DWORD processId = 0;
    GetWindowThreadProcessId(Handle(a[0]), &processId);
    const uintptr_t address = a.size() == 2 ? uintptr_t(Number(a[1])) : uintptr_t{0x9ABC};
    const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                           PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                       FALSE, processId);
    if (process == nullptr) Fail("OpenProcess failed: " + std::to_string(GetLastError()));
    DWORD threadId = 0;
    const HANDLE thread = CreateRemoteThread(
        process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(address), nullptr, 0, &threadId);
    const DWORD error = GetLastError();
    CloseHandle(process);
    if (thread == nullptr) Fail("CreateRemoteThread failed: " + std::to_string(error));
    CloseHandle(thread);
    Print("pid", std::to_string(processId));
    Print("thread", std::to_string(threadId));
}

// temp-path: the user's temporary folder, as the player sees it.
void CmdTempPath(const Args& a) {
    if (!a.empty()) throw Usage("temp-path");
    wchar_t path[MAX_PATH + 1] = L"";
    GetTempPathW(MAX_PATH + 1, path);
    Print("temp", Escaped(path));
}

// hold PATH: the file held open as another program holds a file it shows (reading, sharing reading
// and writing but not deletion) until standard input ends; prints "held=1" once it is open.
void CmdHold(const Args& a) {
    if (a.size() != 1) throw Usage("hold PATH");
    const HANDLE file = CreateFileW(a[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + Utf8(a[0]));
    Print("held", "1");
    std::fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    CloseHandle(file);
}

// A key path under the current user, or under the machine when it starts with "HKLM\".
HKEY Root(std::wstring& path) {
    if (path.rfind(L"HKLM\\", 0) == 0) {
        path = path.substr(5);
        return HKEY_LOCAL_MACHINE;
    }
    return HKEY_CURRENT_USER;
}

HKEY OpenOrCreate(std::wstring path) {
    const HKEY root = Root(path);
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        Fail("cannot create key " + Utf8(path));
    return key;
}

// reset-key KEY: the key of the current user deleted with everything under it.
void CmdResetKey(const Args& a) {
    if (a.size() != 1) throw Usage("reset-key KEY");
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, a[0].c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) Fail("cannot empty the key");
    RegDeleteKeyW(HKEY_CURRENT_USER, a[0].c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, a[0].c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        Fail("the key is still there");
    }
}

// set-string KEY NAME VALUE and set-dword KEY NAME VALUE (KEY as for OpenOrCreate).
void CmdSetValue(const Args& a, bool dword) {
    if (a.size() != 3) throw Usage("set-string|set-dword KEY NAME VALUE");
    const HKEY key = OpenOrCreate(a[0]);
    LSTATUS status;
    if (dword) {
        const DWORD value = DWORD(Number(a[2]));
        status = RegSetValueExW(key, a[1].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof value);
    } else {
        status = RegSetValueExW(key, a[1].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(a[2].c_str()),
                                DWORD((a[2].size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) Fail("cannot set " + Utf8(a[1]));
}

// What became of a window that a failed command was about: gone, or its class, title, state and
// process, so that one line of a test's log tells a closed dialog from a hidden or a busy one.
std::string Describe(HWND window) {
    if (!IsWindow(window)) return "window " + Hex(window) + " does not exist";
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::string title;
    try {
        title = Escaped(WindowText(window));
    } catch (const Failure& failure) {
        title = std::string("(") + failure.what() + ")";
    }
    return "window " + Hex(window) + " exists: class \"" + Escaped(ClassName(window)) + "\", title \"" +
           title + "\", " + (IsWindowVisible(window) ? "visible" : "hidden") +
           (IsHungAppWindow(window) ? ", not answering" : "") + ", process " + std::to_string(process);
}

// The visible top-level windows of a class ("*" any) as "HWND "TITLE"", for a wait that found none
// with its title.
std::string Listing(const std::wstring& className) {
    Search search{className, L"*", {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    if (search.found.empty()) return "no visible window of class " + Utf8(className);
    std::string text = "visible windows of class " + Utf8(className) + ":";
    for (HWND window : search.found) text += " " + Hex(window) + " \"" + Escaped(WindowText(window)) + "\"";
    return text;
}

// What the command's arguments say of the windows it was about.
enum class About { Nothing, FirstWindow, FirstClass };

struct Command {
    const wchar_t* name;
    void (*run)(const Args&);
    About about;
};

const Command kCommands[] = {
    {L"wait", &CmdWait, About::FirstClass},
    {L"count", &CmdCount, About::FirstClass},
    {L"wait-gone", &CmdWaitGone, About::FirstWindow},
    {L"wait-title", &CmdWaitTitle, About::FirstWindow},
    {L"info", &CmdInfo, About::FirstWindow},
    {L"above", &CmdAbove, About::FirstWindow},
    {L"children", &CmdChildren, About::FirstWindow},
    {L"command", &CmdCommand, About::FirstWindow},
    {L"post", &CmdPost, About::FirstWindow},
    {L"key-post", &CmdKeyPost, About::FirstWindow},
    {L"activate", &CmdActivate, About::FirstWindow},
    {L"focus", &CmdFocus, About::FirstWindow},
    {L"focused", &CmdFocused, About::FirstWindow},
    {L"key-down", [](const Args& a) { CmdKeyHold(a, false); }, About::FirstWindow},
    {L"key-up", [](const Args& a) { CmdKeyHold(a, true); }, About::FirstWindow},
    {L"mouse-move", &CmdMouseMove, About::FirstWindow},
    {L"mouse-away", &CmdMouseAway, About::Nothing},
    {L"click", &CmdClick, About::Nothing},
    {L"button", &CmdButton, About::Nothing},
    {L"key-state", &CmdKeyState, About::Nothing},
    {L"press", &CmdPress, About::FirstWindow},
    {L"set-text", &CmdSetText, About::FirstWindow},
    {L"get-text", &CmdGetText, About::FirstWindow},
    {L"select-all", &CmdSelectAll, About::FirstWindow},
    {L"choose", &CmdChoose, About::FirstWindow},
    {L"move", &CmdMove, About::FirstWindow},
    {L"screen", &CmdScreen, About::Nothing},
    {L"crash-thread", &CmdCrashThread, About::FirstWindow},
    {L"temp-path", &CmdTempPath, About::Nothing},
    {L"hold", &CmdHold, About::Nothing},
    {L"reset-key", &CmdResetKey, About::Nothing},
    {L"set-string", [](const Args& a) { CmdSetValue(a, false); }, About::Nothing},
    {L"set-dword", [](const Args& a) { CmdSetValue(a, true); }, About::Nothing},
};

const Command& Find(const std::wstring& name) {
    for (const Command& command : kCommands)
        if (name == command.name) return command;
    throw Usage("unknown command " + Utf8(name));
}

// The failed command, what went wrong and what became of the window it was about.
std::string FailureText(const std::wstring& name, const Args& args, const char* what) {
    std::string text = Utf8(name);
    for (const std::wstring& arg : args) text += " " + Utf8(arg);
    text += ": ";
    text += what;
    const About about = Find(name).about;
    if (about == About::FirstWindow && !args.empty()) {
        try {
            text += "; " + Describe(reinterpret_cast<HWND>(static_cast<uintptr_t>(Number(args[0]))));
        } catch (const Usage&) {
        }
    } else if (about == About::FirstClass && !args.empty()) {
        text += "; " + Listing(args[0]);
    }
    return text;
}

// How a line of commands ended: 0, 1 with "failed: ..." or 2 with "usage: ...".
struct Outcome {
    int code = 0;
    std::string message;
};

// Runs the commands of one line of words, "+" between two commands, until one fails.
Outcome RunWords(const std::vector<std::wstring>& words) {
    std::wstring name;
    Args args;
    try {
        if (words.empty()) throw Usage("no command");
        size_t i = 0;
        while (i < words.size()) {
            name = words[i++];
            args.clear();
            while (i < words.size() && words[i] != L"+") args.push_back(words[i++]);
            if (i < words.size()) ++i;  // the "+" between commands
            Find(name).run(args);
            std::fflush(stdout);
        }
    } catch (const Usage& usage) {
        return {2, std::string("usage: ") + usage.what()};
    } catch (const std::exception& failure) {
        return {1, "failed: " + FailureText(name, args, failure.what())};
    } catch (...) {
        return {1, "failed: " + FailureText(name, args, "an unknown exception")};
    }
    return {};
}

// serve: the commands of each line of standard input (UTF-8, words separated by tabs), so that
// one process answers a whole scenario instead of a Wine process started for every step. Each
// line's output ends with "done=CODE", after "error=MESSAGE" when it failed; the end of the
// input ends the program.
int Serve() {
    _setmode(_fileno(stdin), _O_BINARY);
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        line += buffer;
        if (line.back() != '\n') continue;  // the rest of a long line comes next
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::wstring> words;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            words.push_back(e2e::Wide(line.substr(start, tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        line.clear();
        const Outcome outcome = RunWords(words);
        if (outcome.code != 0) Print("error", Escaped(e2e::Wide(outcome.message)));
        Print("done", std::to_string(outcome.code));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve") return Serve();
    const Outcome outcome = RunWords(std::vector<std::wstring>(argv + 1, argv + argc));
    std::fflush(stdout);
    if (outcome.code != 0) std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return outcome.code;
}
