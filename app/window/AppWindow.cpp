// The main window's construction, creation, tool windows and their remembered places, and state
// tests.
#include "app/window/AppWindow.h"

#include <shellapi.h>

#include "app/prefs/PreferencesStore.h"
#include "app/program/AppCommandLine.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/playlist/PlaylistWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/program/ResourceModule.h"
#include "app/program/StartupTrace.h"
#include "common/kyv_drawing_scoped.h"
#include "statistics/StatisticsConfigWindow.h"
#include "ui/kyv_console_window.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_win32_convert.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

constexpr int kResourceTextLength = 100;
// Bitmap resources of the five control pictures, in picture order.
constexpr unsigned int kControlBitmaps[5] = {IDB_VOLUME_MUTED, IDB_VOLUME_ZERO, IDB_VOLUME_LOW,
                                             IDB_VOLUME_MEDIUM, IDB_VOLUME_HIGH};

KYV::string LoadResourceText(unsigned int id) {
    wchar_t buffer[kResourceTextLength + 1] = {};
    LoadStringW(ResourceModule(), id, buffer, kResourceTextLength + 1);
    return KYV::string(buffer);
}

HWND OwnerFor(bool keepOnTop, HWND main) { return keepOnTop ? main : nullptr; }

KYV::MonitorEnumerator g_monitorEnumerator = nullptr;

}  // namespace

void AppWindow::SetMonitorEnumerator(KYV::MonitorEnumerator enumerate) { g_monitorEnumerator = enumerate; }

KYV::MonitorEnumerator AppWindow::MonitorEnumerator() {
    return g_monitorEnumerator ? g_monitorEnumerator : &KYV::EnumerateDisplayMonitors;
}

AppWindow::AppWindow(std::unique_ptr<AppPreferences> preferences)
    : m_preferences(std::move(preferences)),
      m_prefs(m_preferences->values),
      m_active_playlist(m_prefs.playlistHandling.loop),
      m_subtitle_commands(*this, *this, &m_speech, m_prefs.subtitles),
      m_library_commands(*this, m_prefs,
                         [this](const KYV::string& path) { open_file(path, true, true, true); }),
      m_size_commands(*this, *this, m_prefs),
      m_zoom_commands(*this, *this),
      m_command_dispatch(*this, *this,
                         {[this](int id) { return handle_frame_command(id); },
                          [this](int id) { return m_size_commands.handle_command(id); },
                          [this](int id) { return m_zoom_commands.handle_command(id); },
                          [this](int id) { return m_library_commands.handle_command(id); },
                          [this](int id) { return m_subtitle_commands.handle_command(id); }}) {
    KYV::ToRECT(m_virtual_screen, KYV::DetermineVirtualScreenRectangle(m_monitors, MonitorEnumerator()));
    KYV::EnumerateWorkAreas(m_work_areas);
    m_active_playlist.SetLooping(m_prefs.playlistHandling.loop);
}

void AppWindow::Create(const KYV::string& commandLine, int width, int height) {
    const KYV::string className = LoadResourceText(IDS_WINDOW_CLASS);
    HINSTANCE instance = ResourceModule();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (!GetClassInfoExW(instance, className.c_str(), &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = reinterpret_cast<WNDPROC>(&KYV::Window_procedure);
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELOMAPLAYER));
        wc.hIconSm = wc.hIcon;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
        wc.lpszClassName = className.c_str();
        if (!RegisterClassExW(&wc)) throw "could not register kyvwindow window class";
    }

    m_title = LoadResourceText(IDS_APP_TITLE);
    for (wchar_t& c : m_title)
        if (c == L'_') c = L' ';

    create_os_window(className, width, height);
    set_scrollbar_visibility(false, false);
    KYV::PlaceWindow(*this, m_prefs.windows.appWindowRect, m_work_areas);
    StartupMark(L"main window made");

    // The window is shown and painted first; what it does not need to appear comes after it, still
    // before the command line's file and the first command: the full-screen layout a first run
    // derives (and saves with the preferences) and the hidden tool windows, each placed at its
    // remembered rectangle as it is made. Made after the file, they took several times as long
    // while its first frames decode, and the first frame waited for them.
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    StartupMark(L"main window shown");
    if (!m_size_commands.FullScreenConfigured()) m_size_commands.command_autoconfigure_fullscreen();
    StartupMark(L"full-screen layout");
    create_tool_windows();

    if (m_speech.Exists()) m_active_playlist.Set(&m_speech);
    m_active_playlist.Subscribe(this);

    get_library_lists_menu_handles();
    create_player_resources();
    load_MRU_file_list();
    update_menus();
    m_library_commands.load_libraries();
    update_scrollbars();
    StartupMark(L"menus, recent files, control pictures");

    process_command_line(commandLine);
    StartupMark(L"command line");
}

void AppWindow::save_preferences() { SavePreferences(m_prefs); }

void AppWindow::create_os_window(const KYV::string& className, int width, int height) {
    CreateWin32Window(0, className.c_str(), m_title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, ResourceModule(),
                      nullptr);
    m_menu = GetMenu(m_hWnd);
    if (m_menu) {
        KYV::make_menu_modeless(m_menu);
        SetMenu(m_hWnd, m_menu);
    }
    DragAcceptFiles(m_hWnd, TRUE);
}

void AppWindow::create_tool_windows() {
    create_magnifier_window(false);
    StartupMark(L"magnifier window");
    create_properties_window(false);
    StartupMark(L"options window");
    create_playlist_window(false);
    StartupMark(L"playlist window");
    create_stats_config_window(false);
    StartupMark(L"statistics manager");
}

// The shared steps of the tool-window family: the previous window goes first, the main window
// listens to the new one, which is owned by the main window exactly when it is kept on top, and
// it is placed at its remembered rectangle when that lies on the monitors' work areas (true then).
template <class ToolWindow, class Prepare, class CreateIt>
static bool RecreateToolWindow(std::unique_ptr<ToolWindow>& field, AppWindow& main, const RECT* remembered,
                               const KYV::WinRectGroup& area, bool show, Prepare prepare, CreateIt create) {
    field.reset();
    field = std::make_unique<ToolWindow>();
    prepare(*field);
    field->Subscribe(&main);
    create(*field);
    const bool placed = remembered && KYV::PlaceWindow(*field, *remembered, area);
    field->show(show);
    return placed;
}

void AppWindow::create_magnifier_window(bool show) {
    m_magnifier_placed = RecreateToolWindow(
        m_magnifier_window, *this, &m_prefs.windows.magnifierWindowRect, m_work_areas, show,
        [this](MagnifierWindow& w) { w.SetMagnifier(&m_magnifier); },
        [this](MagnifierWindow& w) { w.Create(OwnerFor(m_prefs.magnifier.alwaysOnTop, m_hWnd)); });
}

void AppWindow::create_properties_window(bool show) {
    m_options_placed = RecreateToolWindow(
        m_options_window, *this, &m_prefs.windows.propertiesWindowRect, m_work_areas, show,
        [](VelomaPlayerOptionsWindow&) {},
        [this](VelomaPlayerOptionsWindow& w) {
            w.Create(OwnerFor(m_prefs.properties.wndAlwaysOnTop, m_hWnd), &m_prefs);
        });
}

void AppWindow::create_playlist_window(bool show) {
    m_playlist_placed = RecreateToolWindow(
        m_playlist_window, *this, &m_prefs.windows.playlistWindowRect, m_work_areas, show,
        [this](PlaylistWindow&) {
            m_playlist_message_ids = KYV::PlaylistDataGridMessageIDs{0, 5, 1, 3, 4, 7, 2, 8};
        },
        [this](PlaylistWindow& w) {
            w.Create(OwnerFor(m_prefs.playlistHandling.window.alwaysOnTop, m_hWnd),
                     m_prefs.playlistHandling.font, m_playlist_message_ids, &m_active_playlist);
            set_playlist_window_colors();
        });
}

void AppWindow::create_stats_config_window(bool show) {
    m_stats_config_placed = RecreateToolWindow(
        m_stats_config_window, *this, &m_prefs.windows.statsConfigWindowRect, m_work_areas, show,
        [this](KYV::StatisticsConfigWindow&) {
            m_stats_grid_message_ids = KYV::StatisticsDataGridMessageIDs(0, 1);
        },
        [this](KYV::StatisticsConfigWindow& w) {
            const KYV::Font font = m_prefs.playlistHandling.font;
            w.Create(OwnerFor(m_prefs.statistics.confWndAlwaysOnTop, m_hWnd), font, m_stats_grid_message_ids,
                     &m_prefs.statistics.statisticList);
        });
}

void AppWindow::create_console_window(bool show) {
    RecreateToolWindow(
        m_console_window, *this, &m_prefs.windows.consoleWindowRect, m_work_areas, show,
        [](KYV::ConsoleWindow&) {},
        [this](KYV::ConsoleWindow& w) {
            w.Create(OwnerFor(m_prefs.console.alwaysOnTop, m_hWnd), L"Veloma Player Console",
                     ID_CONSOLE_KEEP_ON_TOP);
        });
}

// The places the windows made above take back: what the next start places them by.
void AppWindow::remember_window_places() {
    if (exists()) {
        // Full screen covers the configured rectangle; the window's own place is the one it had
        // before, where leaving full screen puts it back.
        const KYV::PositionAndSize& before = m_window_position;
        KYV::Rect r;
        decorated_rect(r);
        m_prefs.windows.appWindowRect =
            is_full_screen() ? RECT{before.x, before.y, before.x + before.width, before.y + before.height}
                             : RECT{r.left, r.top, r.right, r.bottom};
    }
    // A tool window never placed stands where it was made, at the screen's corner: its remembered
    // place stays what it was, so the next start places it beside the main window again.
    auto keep = [](KYV::Window* window, bool placed, RECT& into) {
        if (placed && window && window->exists()) GetWindowRect(window->GetHwnd(), &into);
    };
    keep(m_magnifier_window.get(), m_magnifier_placed, m_prefs.windows.magnifierWindowRect);
    keep(m_playlist_window.get(), m_playlist_placed, m_prefs.windows.playlistWindowRect);
    keep(m_stats_config_window.get(), m_stats_config_placed, m_prefs.windows.statsConfigWindowRect);
    keep(m_options_window.get(), m_options_placed, m_prefs.windows.propertiesWindowRect);
}

bool* AppWindow::placed_flag(const KYV::Window* window) {
    if (!window) return nullptr;
    if (window == m_magnifier_window.get()) return &m_magnifier_placed;
    if (window == m_playlist_window.get()) return &m_playlist_placed;
    if (window == m_stats_config_window.get()) return &m_stats_config_placed;
    if (window == m_options_window.get()) return &m_options_placed;
    return nullptr;
}

void AppWindow::place_tool_window_once(KYV::Window* window) {
    bool* placed = placed_flag(window);
    if (!placed || *placed || !window->GetHwnd()) return;
    // Where the person looks: beside the player, not at the screen's corner under it.
    KYV::PlaceBeside(window->GetHwnd(), m_hWnd);
    *placed = true;
}

void AppWindow::set_playlist_window_colors() {
    if (!m_playlist_window) return;
    const auto& colours = m_prefs.playlistHandling.window;
    using Header = KYV::GridHeader::Element;
    using Body = KYV::GridBody::Element;
    m_playlist_window->SetHeaderColor(static_cast<Header>(0), colours.gridHeaderBkgnd);
    m_playlist_window->SetHeaderColor(static_cast<Header>(1), colours.gridHeaderTextBkgnd);
    m_playlist_window->SetHeaderColor(static_cast<Header>(2), colours.gridHeaderText);
    m_playlist_window->SetListColor(static_cast<Body>(0), colours.gridBodyBkgnd);
    m_playlist_window->SetListColor(static_cast<Body>(4), colours.gridBodyText);
    m_playlist_window->SetListColor(static_cast<Body>(7), colours.gridBodySelectedText);
    m_playlist_window->SetListColor(static_cast<Body>(1), colours.gridBodySelection);
    m_playlist_window->SetListColor(static_cast<Body>(2), colours.gridBodyTrackedItem);
    m_playlist_window->SetListColor(static_cast<Body>(3), colours.gridBodyDragTarget);
}

void AppWindow::create_player_resources() {
    if (m_control_bitmaps[0].exists()) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 5; ++i) {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(ResourceModule(), MAKEINTRESOURCEW(kControlBitmaps[i]), IMAGE_BITMAP, 0, 0, 0));
        if (!bitmap) continue;
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        const int w = info.bmWidth;
        const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        HGDIOBJ old = SelectObject(memory, bitmap);
        m_control_bitmaps[size_t(i)].create(w, h);
        BitBlt(m_control_bitmaps[size_t(i)].dc(), 0, 0, w, h, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
}

void AppWindow::process_command_line(const KYV::string& commandLine) {
    if (commandLine.empty()) return;
    open_file(CommandLinePath(commandLine), true, true, true);
}

void AppWindow::set(ChildWindowResizePolicy policy) {
    m_resize_policy = policy;
    update_menus();
    update_scrollbars();
}

void AppWindow::choose_resize_policy(ChildWindowResizePolicy policy) {
    set(policy);
    resized(width(), height());
}

bool AppWindow::is_full_screen() const { return GetMenu(m_hWnd) == nullptr; }

bool AppWindow::needs_idle_events() const { return m_player && m_player->needs_idle_events(); }

}  // namespace KYV::shell
