#include "ui/kyv_modal_scope.h"

#include <atomic>
#include <bitset>

#include "ui/kyv_window.h"
#include "ui/kyv_window_beside.h"

namespace KYV {

namespace {

std::atomic<int> g_openScopes{0};
std::atomic<unsigned long long> g_closings{0};

HWND root_of(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

struct Collect {
    HWND spare;
    HWND dialog;
    std::vector<HWND>* into;
};

BOOL CALLBACK collect_window(HWND window, LPARAM data) {
    const Collect& c = *reinterpret_cast<const Collect*>(data);
    // The toolkit's hidden windows too (a tool window closed to its hidden state), which a message
    // could still command or show; the system's hidden helper windows are left alone.
    const bool ours = IsWindowVisible(window) || WindowFromHandle(window) != nullptr;
    if (window != c.spare && window != c.dialog && ours && IsWindowEnabled(window)) c.into->push_back(window);
    return TRUE;
}

// The window whose first owned dialog is centred over it, and whether that happened.
thread_local HWND t_centreOwner = nullptr;
thread_local bool t_centred = false;
thread_local void (*t_prepare)(HWND) = nullptr;

// The keys that were down when the last dialog went: the dialog took their press (Escape or Enter
// ended it), so their release is the dialog's too and reaches no window of the program.
thread_local std::bitset<256> t_pressedInDialog;

void note_keys_pressed_in_dialog() {
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return;
    for (int key = 0; key < 256; ++key) {
        const bool button = key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON || key == VK_XBUTTON1 ||
                            key == VK_XBUTTON2;
        if ((state[key] & 0x80) && !button) t_pressedInDialog.set(size_t(key));
    }
}

// True for the release of a key that a dialog took the press of; a new press ends that.
bool release_of_dialogs_key(UINT message, WPARAM wParam) {
    if (wParam >= 256) return false;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) t_pressedInDialog.reset(wParam);
    if (message != WM_KEYUP && message != WM_SYSKEYUP) return false;
    const bool dialogs = t_pressedInDialog.test(wParam);
    t_pressedInDialog.reset(wParam);
    return dialogs;
}

LRESULT CALLBACK centre_hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && !t_centred && t_centreOwner) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (call->message == WM_INITDIALOG && !(GetWindowLongW(call->hwnd, GWL_STYLE) & WS_CHILD) &&
            root_of(GetWindow(call->hwnd, GW_OWNER)) == t_centreOwner) {
            t_centred = true;
            PlaceOverOwner(call->hwnd);
            if (t_prepare) t_prepare(call->hwnd);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

ModalScope::ModalScope(HWND spare, HWND dialog) {
    ++g_openScopes;
    if (HWND root = root_of(spare); root && !IsWindowEnabled(root)) m_spareHeld = root;
    Collect collect{root_of(spare), root_of(dialog), &m_disabled};
    EnumThreadWindows(GetCurrentThreadId(), collect_window, reinterpret_cast<LPARAM>(&collect));
    for (HWND window : m_disabled) EnableWindow(window, FALSE);
}

ModalScope::~ModalScope() {
    // In reverse, as they were taken; a window destroyed meanwhile is passed over.
    for (auto it = m_disabled.rbegin(); it != m_disabled.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    if (m_spareHeld && IsWindow(m_spareHeld)) EnableWindow(m_spareHeld, FALSE);
    if (--g_openScopes == 0) {
        note_keys_pressed_in_dialog();
        ++g_closings;
    }
}

bool ModalScope::IsOpen() { return g_openScopes.load() > 0; }

unsigned long long ModalScope::Closings() { return g_closings.load(); }

bool IsInputMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
        (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST))
        return true;
    switch (message) {
        case WM_CONTEXTMENU:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_DROPFILES:
            return true;
        case WM_COMMAND:
            // A menu's or accelerator's command (no control), or a click of a button.
            return lParam == 0 || HIWORD(wParam) == BN_CLICKED;
        case WM_SYSCOMMAND: {
            const WPARAM command = wParam & 0xFFF0;
            return command == SC_KEYMENU || command == SC_MOUSEMENU;
        }
        default:
            return false;
    }
}

bool HeldBeneathModal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (release_of_dialogs_key(message, wParam)) return true;
    if (!ModalScope::IsOpen() || !IsInputMessage(message, wParam, lParam)) return false;
    // A child of a disabled window takes no input either, as the system has it.
    for (HWND w = window; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (!IsWindowEnabled(w)) return true;
    return false;
}

CentreDialogOverOwner::CentreDialogOverOwner(HWND owner, void (*prepare)(HWND dialog))
    : m_previousOwner(t_centreOwner), m_previousDone(t_centred), m_previousPrepare(t_prepare) {
    t_centreOwner = root_of(owner);
    t_centred = false;
    t_prepare = prepare;
    if (t_centreOwner)
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, centre_hook, nullptr, GetCurrentThreadId());
}

CentreDialogOverOwner::~CentreDialogOverOwner() {
    if (m_hook) UnhookWindowsHookEx(m_hook);
    t_centreOwner = m_previousOwner;
    t_centred = m_previousDone;
    t_prepare = m_previousPrepare;
}

INT_PTR RunDialogBox(HINSTANCE instance, unsigned int templateId, HWND owner, DLGPROC procedure,
                     LPARAM parameter) {
    ModalScope modal(owner);
    CentreDialogOverOwner centred(owner);
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, procedure, parameter);
}

}  // namespace KYV
