#include "ui/kyv_modal_scope.h"

#include <atomic>

#include "ui/kyv_window_beside.h"

namespace KYV {

namespace {

std::atomic<int> g_openScopes{0};

HWND root_of(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

struct Collect {
    HWND spare;
    HWND dialog;
    std::vector<HWND>* into;
};

BOOL CALLBACK collect_window(HWND window, LPARAM data) {
    const Collect& c = *reinterpret_cast<const Collect*>(data);
    if (window != c.spare && window != c.dialog && IsWindowVisible(window) && IsWindowEnabled(window))
        c.into->push_back(window);
    return TRUE;
}

// The window whose first owned dialog is centred over it, and whether that happened.
thread_local HWND t_centreOwner = nullptr;
thread_local bool t_centred = false;
thread_local void (*t_prepare)(HWND) = nullptr;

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
    Collect collect{root_of(spare), root_of(dialog), &m_disabled};
    EnumThreadWindows(GetCurrentThreadId(), collect_window, reinterpret_cast<LPARAM>(&collect));
    for (HWND window : m_disabled) EnableWindow(window, FALSE);
}

ModalScope::~ModalScope() {
    // In reverse, as they were taken; a window destroyed meanwhile is passed over.
    for (auto it = m_disabled.rbegin(); it != m_disabled.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    --g_openScopes;
}

bool ModalScope::IsOpen() { return g_openScopes.load() > 0; }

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
