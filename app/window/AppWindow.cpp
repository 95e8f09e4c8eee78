// The main window's construction and creation (its class, its control pictures, the command
// line's file), the resize policy and the state it answers from its Win32 window and its player.
#include "app/window/AppWindow.h"

#include "app/prefs/PreferencesStore.h"
#include "app/program/AppCommandLine.h"
#include "app/program/ResourceModule.h"
#include "app/program/StartupTrace.h"
#include "common/kyv_drawing_scoped.h"
#include "ui/kyv_dropped_files.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_win32_convert.h"
#include "ui/kyv_window_place.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

// Start-up runs in two stages. The constructor wires the command objects to this window and its
// preferences without making a Win32 window; Create then makes the window through
// create_os_window, whose m_hWnd and m_menu the later steps use. The window is placed, shown and
// painted before menus, recent files and control pictures are filled in, and the command line's
// file is opened last. Afterwards the resize policy is held in m_resize_policy, while full screen
// is read from the window itself.
constexpr int kResourceTextLength = 100;
// Bitmap resources of the five control pictures, in picture order.
constexpr unsigned int kControlBitmaps[5] = {IDB_VOLUME_MUTED, IDB_VOLUME_ZERO, IDB_VOLUME_LOW,
                                             IDB_VOLUME_MEDIUM, IDB_VOLUME_HIGH};

// The zeroed buffer makes an id without a string give an empty text. LoadStringW cuts a longer
// text to 100 characters and ends it with a null, hence the extra element.
KYV::string LoadResourceText(unsigned int id) {
    wchar_t buffer[kResourceTextLength + 1] = {};
    LoadStringW(ResourceModule(), id, buffer, kResourceTextLength + 1);
    return KYV::string(buffer);
}

}  // namespace

// The preferences must not be null, since m_prefs is a reference into them. Members are built in
// the header's order, not this list's: m_preferences and m_prefs come first and m_tools last. The
// last handler names m_tools before it is built, so no command may be dispatched during
// construction.
AppWindow::AppWindow(std::unique_ptr<AppPreferences> preferences)
    : m_preferences(std::move(preferences)),
      m_prefs(m_preferences->values),
      m_active_playlist(m_prefs.playlistHandling.loop),
      m_frame_commands(*this),
      m_subtitle_commands(*this, *this, &m_speech, m_prefs.subtitles),
      m_library_commands(*this, m_prefs,
                         [this](const KYV::string& path) { open_file(path, true, true, true); }),
      m_size_commands(*this, *this, m_prefs),
      m_zoom_commands(*this, *this),
      m_command_dispatch(*this, *this,
                         {[this](int id) { return m_frame_commands.handle_command(id); },
                          [this](int id) { return m_size_commands.handle_command(id); },
                          [this](int id) { return m_zoom_commands.handle_command(id); },
                          [this](int id) { return m_library_commands.handle_command(id); },
                          [this](int id) { return m_subtitle_commands.handle_command(id); },
                          [this](int id) { return m_tools.handle_command(id); }}),
      m_tools(*this) {
    m_active_playlist.SetLooping(m_prefs.playlistHandling.loop);
}

void AppWindow::Create(const KYV::string& commandLine, int width, int height) {
    const KYV::string className = LoadResourceText(IDS_WINDOW_CLASS);
    HINSTANCE instance = ResourceModule();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class can be registered only once per module, so a further Create reuses the one found
    // here.
    if (!GetClassInfoExW(instance, className.c_str(), &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // Without CS_DBLCLKS the window would get no double-click messages; the two redraw styles
        // repaint the whole client area when its size changes.
        wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = reinterpret_cast<WNDPROC>(&KYV::Window_procedure);
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELOMAPLAYER));
        wc.hIconSm = wc.hIcon;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The window gets its menu from the class, as create_os_window passes none.
        wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINMENU);
        wc.lpszClassName = className.c_str();
        // This throws a plain string literal, so it is caught as const char*, not as
        // std::exception.
        if (!RegisterClassExW(&wc)) throw "could not register kyvwindow window class";
    }

    m_title = LoadResourceText(IDS_APP_TITLE);
    // An underscore in the resource stands for a space: "A_B" is shown as "A B". This must precede
    // create_os_window, which passes the title on.
    for (wchar_t& c : m_title)
        if (c == L'_') c = L' ';

    create_os_window(className, width, height);
    m_scroll_bars.hide();
    const bool placed =
        KYV::RestorePlace(m_hWnd, m_prefs.windows.appWindowRect, m_monitor_layout.work_areas());
    StartupMark(L"main window made");

    // The window is shown and painted first; what it does not need to appear comes after it, still
    // before the command line's file and the first command: the full-screen layout a first run
    // derives (and saves with the preferences). The tool windows are made when first shown.
    ShowWindow(m_hWnd, placed && m_prefs.windows.appWindowMaximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Paints at once instead of waiting for the message loop, which does not run until Create has
    // returned.
    UpdateWindow(m_hWnd);
    StartupMark(L"main window shown");
    if (!m_size_commands.FullScreenConfigured()) m_size_commands.command_autoconfigure_fullscreen();
    StartupMark(L"full-screen layout");

    if (m_speech.Exists()) m_active_playlist.Set(&m_speech);
    m_active_playlist.Subscribe(this);

    get_library_lists_menu_handles();
    create_player_resources();
    load_MRU_file_list();
    update_menus();
    m_library_commands.load_libraries();
    m_scroll_bars.update();
    StartupMark(L"menus, recent files, control pictures");

    process_command_line(commandLine);
    StartupMark(L"command line");
}

void AppWindow::save_preferences() { SavePreferences(m_prefs); }

void AppWindow::create_os_window(const KYV::string& className, int width, int height) {
    CreateWin32Window(0, className.c_str(), m_title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, ResourceModule(),
                      nullptr);
    // The handle is kept because GetMenu gives null while the menu is detached from the window.
    m_menu = GetMenu(m_hWnd);
    if (m_menu) {
        KYV::make_menu_modeless(m_menu);
        SetMenu(m_hWnd, m_menu);
    }
    KYV::AcceptDroppedFiles(m_hWnd);
}

// Runs once: the first picture's existence stands for all five.
void AppWindow::create_player_resources() {
    if (m_control_bitmaps[0].exists()) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 5; ++i) {
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageW(ResourceModule(), MAKEINTRESOURCEW(kControlBitmaps[i]), IMAGE_BITMAP, 0, 0, 0));
        // A picture that fails to load leaves its own slot empty, and the others keep their
        // indices.
        if (!bitmap) continue;
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        const int w = info.bmWidth;
        // The height's sign is dropped, so -24 gives 24 rows.
        const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        HGDIOBJ old = SelectObject(memory, bitmap);
        m_control_bitmaps[size_t(i)].create(w, h);
        BitBlt(m_control_bitmaps[size_t(i)].dc(), 0, 0, w, h, memory, 0, 0, SRCCOPY);
        // The bitmap must leave the DC before it is deleted, as GDI does not delete a selected
        // one.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
}

void AppWindow::process_command_line(const KYV::string& commandLine) {
    if (commandLine.empty()) return;
    open_file(CommandLinePath(commandLine), true, true, true);
}

// Does not move the player; choose_resize_policy adds that step by running the layout at the
// present size.
void AppWindow::set(ChildWindowResizePolicy policy) {
    m_resize_policy = policy;
    update_menus();
    m_scroll_bars.update();
}

void AppWindow::choose_resize_policy(ChildWindowResizePolicy policy) {
    set(policy);
    resized(width(), height());
}

// A main window without a menu counts as full screen, so detaching the menu for another reason
// would change this answer.
bool AppWindow::is_full_screen() const { return GetMenu(m_hWnd) == nullptr; }

bool AppWindow::needs_idle_events() const { return m_player && m_player->needs_idle_events(); }

}  // namespace KYV::shell
