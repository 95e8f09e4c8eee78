#include "app/window/ToolWindowSet.h"

#include "app/window/AppWindow.h"
#include "app/resources/resource.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_place.h"

namespace KYV::shell {

namespace {

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace

ToolWindowSet::ToolWindowSet(AppWindow& main) : m_main(main), m_slots(ToolWindowRows().size()) {}

ToolWindowSet::~ToolWindowSet() { destroy_all(); }

void ToolWindowSet::destroy_all() {
    for (Slot& tool : m_slots) tool.window.reset();
}

const ToolWindowRow* ToolWindowSet::show_row(unsigned int command) {
    const ToolWindowRow* row = FindToolRow(command);
    return row && row->command == command ? row : nullptr;
}

KYV::ToolWindow* ToolWindowSet::window(unsigned int command) const {
    const ToolWindowRow* row = show_row(command);
    return row ? slot(*row).window.get() : nullptr;
}

void ToolWindowSet::create(unsigned int command, bool show) {
    const ToolWindowRow* row = show_row(command);
    if (!row) return;
    Slot& tool = slot(*row);
    tool = Slot{};
    VelomaPlayerPrefs& prefs = m_main.prefs();
    // Owned by the main window exactly when kept on top of it.
    tool.window = row->make(m_main, row->keepOnTop(prefs) ? m_main.GetHwnd() : nullptr);
    tool.window->Subscribe(&m_main);
    const PlayerWindowOptions& places = prefs.windows;
    tool.placed =
        KYV::RestorePlace(tool.window->GetHwnd(), places.*row->place, m_main.monitor_layout().work_areas());
    tool.maximise = tool.placed && places.*row->maximised;
    if (show) this->show(command);
}

void ToolWindowSet::show(unsigned int command) {
    const ToolWindowRow* row = show_row(command);
    if (!row) return;
    if (!window(command)) create(command, false);
    Slot& tool = slot(*row);
    HWND hwnd = tool.window->GetHwnd();
    // The first time, where the person looks.
    if (!tool.placed) place_beside(tool, KYV::PlaceOf(m_main.GetHwnd()).normal);
    // Without the activation unless the row takes the keys: under Wine the display's word of a tool
    // window's activation arrives later and takes it from the main window again, closing a menu
    // the person opened there meanwhile. A maximised place shows maximised, which activates.
    const int how = tool.maximise ? SW_SHOWMAXIMIZED : row->takesFocus ? SW_SHOW : SW_SHOWNA;
    tool.maximise = false;
    ShowWindow(hwnd, how);
    if (row->shown) row->shown(m_main, *tool.window);
}

void ToolWindowSet::toggle(unsigned int command) {
    const ToolWindowRow* row = show_row(command);
    if (!row) return;
    KYV::ToolWindow* existing = window(command);
    if (existing && IsIconic(existing->GetHwnd())) {
        ShowWindow(existing->GetHwnd(), SW_RESTORE);
        if (row->shown) row->shown(m_main, *existing);
    } else if (IsShown(existing)) {
        existing->show(false);
    } else {
        show(command);
    }
    KYV::ToolWindow& made = *window(command);
    const bool visible = IsShown(&made);
    HWND main = m_main.GetHwnd();
    // The picture keeps the keys, unless the window takes them.
    if (!row->takesFocus || !visible) ::SetFocus(m_main.player() ? m_main.player()->GetHwnd() : main);
    m_main.update_menus();
    if (visible && GetWindow(made.GetHwnd(), GW_OWNER) != main) BringWindowToTop(made.GetHwnd());
}

bool ToolWindowSet::handle_command(int id) {
    const ToolWindowRow* row = FindToolRow(unsigned(id));
    if (!row) return false;
    if (row->command == unsigned(id))
        toggle(row->command);
    else
        toggle_keep_on_top(unsigned(id));
    return true;
}

void ToolWindowSet::toggle_keep_on_top(unsigned int id) {
    const ToolWindowRow* row = FindToolRow(id);
    if (!row || row->keepOnTopCommand != id || !window(row->command)) return;
    HWND hwnd = window(row->command)->GetHwnd();
    if (!hwnd) return;
    VelomaPlayerPrefs& prefs = m_main.prefs();
    // The place the person sees is kept; a window never placed keeps the place it had remembered.
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    if (visible || slot(*row).placed) {
        const KYV::WindowPlace place = KYV::PlaceOf(hwnd);
        prefs.windows.*row->place = place.normal;
        prefs.windows.*row->maximised = place.maximised;
    }
    // Kept on top exactly when the main window owns it.
    row->keepOnTop(prefs) = GetWindow(hwnd, GW_OWNER) != m_main.GetHwnd();
    m_main.save_preferences();
    create(row->command, visible);
}

bool ToolWindowSet::handle_notification(KYV::Broadcaster& broadcaster, int code) {
    for (const ToolWindowRow& row : ToolWindowRows()) {
        KYV::ToolWindow* made = slot(row).window.get();
        if (!made || &broadcaster != static_cast<KYV::Broadcaster*>(made)) continue;
        if (code == row.closedCode) {
            m_main.update_menus();
            // The hidden window had the keys: they go where they are taken.
            m_main.give_keys_back();
            return true;
        }
        // A tool window's button or choice changes the open file like a command: beneath a modal
        // dialog or box it is refused like one (the window is disabled, but a message can still
        // arrive). Its keep-on-top request is posted: the window goes while it asks.
        if (!CommandDispatch::accepting()) return true;
        if (code == row.keepOnTopCode)
            PostMessageW(m_main.GetHwnd(), WM_COMMAND, row.keepOnTopCommand, 0);
        else if (row.notify)
            row.notify(m_main, *made, code);
        return true;
    }
    return false;
}

bool ToolWindowSet::hide_on_escape(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !message.hwnd) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (const ToolWindowRow& row : ToolWindowRows()) {
        KYV::ToolWindow* made = slot(row).window.get();
        if (!row.escapeHides || !IsShown(made) || made->GetHwnd() != root) continue;
        // An open drop-down list closes first, as Escape does there.
        for (HWND w = message.hwnd; w && w != root; w = GetParent(w)) {
            wchar_t name[16] = L"";
            GetClassNameW(w, name, 16);
            if (lstrcmpiW(name, L"ComboBox") == 0 && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0)) return false;
        }
        SendMessageW(root, WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

void ToolWindowSet::remember_places(PlayerWindowOptions& places) const {
    for (const ToolWindowRow& row : ToolWindowRows()) {
        const Slot& tool = slot(row);
        if (!tool.placed || !tool.window || !tool.window->exists()) continue;
        const KYV::WindowPlace place = KYV::PlaceOf(tool.window->GetHwnd());
        places.*row.place = place.normal;
        places.*row.maximised = place.maximised;
    }
}

void ToolWindowSet::keep_clear() {
    HWND hwnd = m_main.GetHwnd();
    if (!hwnd || IsIconic(hwnd)) return;
    const RECT main = WindowRect(hwnd);
    for (Slot& tool : m_slots) {
        if (!tool.automatic || !IsShown(tool.window.get())) continue;
        const RECT now = WindowRect(tool.window->GetHwnd());
        RECT common{};
        if (!EqualRect(&now, &*tool.automatic)) {
            tool.automatic.reset();  // the person moved it: it stays where they put it
            continue;
        }
        if (IntersectRect(&common, &now, &main)) place_beside(tool, main);
    }
}

void ToolWindowSet::place_beside(Slot& tool, const RECT& main) {
    std::vector<RECT> others;
    for (const Slot& other : m_slots)
        if (&other != &tool && IsShown(other.window.get()))
            others.push_back(WindowRect(other.window->GetHwnd()));
    HWND hwnd = tool.window->GetHwnd();
    const RECT own = WindowRect(hwnd);
    const RECT r = KYV::FreePlaceBeside(main, own.right - own.left, own.bottom - own.top, others,
                                        KYV::WorkAreaOf(m_main.GetHwnd()));
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    tool.placed = true;
    tool.automatic = WindowRect(hwnd);
}

}  // namespace KYV::shell
