// The player's place in the main window's client area under the resize policy.
#include <cstdio>
#include <utility>

#include "app/window/AppWindow.h"
#include "common/logger/KYVLoggerHelper.h"
#include "ui/kyv_window_beside.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

RECT PlayerRect(KYV::DovivozEravereWindow& player) {
    RECT r{};
    return KYV::child_rect(player.GetHwnd(), r);
}

// The application logger writes only while one is initialised.
void LogLayout(const char* function, const char* text) {
    KYVLoggerHelper::Log(0, 0, __FILE__, __LINE__, function, "", text);
}

}  // namespace

void AppWindow::invalidate_windows() {
    if (m_player) m_player->invalidate(false);
    m_tools.run(&ToolWindowRow::layoutChanged, false);
}

void AppWindow::update_windows() {
    if (m_player) UpdateWindow(m_player->GetHwnd());
    m_tools.run(&ToolWindowRow::layoutChanged, true);
}

void AppWindow::remember_position_and_size() {
    // Full screen covers the configured rectangle: the window's own place stays the one from before.
    if (is_full_screen()) return;
    KYV::Rect r;
    decorated_rect(r);
    m_window_position.Set(r.left, r.top, r.Width(), r.Height());
}

void AppWindow::remember_player_position_and_size() {
    if (!m_player) return;
    const RECT r = PlayerRect(*m_player);
    m_player_position.Set(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void AppWindow::resized(int width, int height) {
    char text[128];
    std::snprintf(text, sizeof text, "AppWindow::resized(%d, %d)", width, height);
    LogLayout("resized", text);
    if (!m_scroll_bars.updating()) {
        // Asked for the client area as it is, the player goes by the one the bars leave.
        const bool current = width == this->width() && height == this->height();
        m_scroll_bars.update();
        if (current) {
            width = this->width();
            height = this->height();
        }
    }
    if (!m_player) return;
    const AppLayout::Placement place = AppLayout::Place(m_resize_policy, width, height, m_player->width(),
                                                        m_player->height(), m_prefs.centerWhenZooming);
    if (place.move) MoveWindow(m_player->GetHwnd(), place.x, place.y, place.width, place.height, TRUE);
    m_player->RelationshipToParentHasChanged();
    invalidate_windows();
}

void AppWindow::resize(int w, int h) {
    // The frame is measured again after each step: the bars of the layout before go with the first,
    // and the menu bar may take more or fewer lines at the new width. A window that cannot be made
    // that narrow keeps its narrowest width.
    for (int step = 0; step < 3; ++step) {
        const SIZE bare = m_scroll_bars.bare_client_size();
        if (bare.cx == w && bare.cy == h) break;
        SetWindowPos(m_hWnd, nullptr, 0, 0, decorated_width() + w - bare.cx, decorated_height() + h - bare.cy,
                     SWP_NOZORDER | SWP_NOMOVE);
    }
    // Also when the size stayed: the bars and the player's place are the new layout's.
    resized(width(), height());
}

void AppWindow::fit_to_children() {
    // As the toolkit's fit (resize, then kept inside the work area), with the frame moved once to
    // its place and size inside the work area rather than grown first and cut after: each move of
    // the frame is a resize of the display's window and a layout of the player.
    if (!GetWindow(m_hWnd, GW_CHILD)) return;
    const SIZE children = children_size();
    const int w = children.cx, h = children.cy;
    const RECT area = KYV::WorkAreaOf(m_hWnd);
    // Measured again after each step, as resize does (the bars of the layout before go with the
    // first, the menu bar may take more or fewer lines at the new width); a window cut to the work
    // area stays as it was cut.
    for (int step = 0; step < 3; ++step) {
        const SIZE bare = m_scroll_bars.bare_client_size();
        if (bare.cx == w && bare.cy == h) break;
        RECT now{};
        GetWindowRect(m_hWnd, &now);
        const RECT wanted = KYV::Inside(now.left, now.top, decorated_width() + w - bare.cx,
                                        decorated_height() + h - bare.cy, area);
        if (EqualRect(&wanted, &now)) break;
        SetWindowPos(m_hWnd, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                     wanted.bottom - wanted.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    resized(width(), height());
    invalidate(false);
}

void AppWindow::fit_to_opened_player() {
    // The fit moves the frame up to three times (the size, the work area, the bars), and each move
    // repaints the whole frame: under Wine, once the thread has been busy for 50 ms, each repaint
    // also hands the whole window to the X server. The frame is painted once, when the fit is
    // over, while the player decodes its first frame: that frame is never shown in a frame of the
    // window's size before.
    struct HeldFramePaints {
        AppWindow& window;
        explicit HeldFramePaints(AppWindow& w) : window(w) { window.m_frame_paints_held = true; }
        ~HeldFramePaints() {
            window.m_frame_paints_held = false;
            if (std::exchange(window.m_frame_paint_owed, false) && window.exists())
                RedrawWindow(window.m_hWnd, nullptr, nullptr,
                             RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
        }
    } held(*this);
    if (!is_full_screen()) fit_to_children();
    m_player->RelationshipToParentHasChanged();
    m_tools.keep_clear();
}

void AppWindow::handle_post_zoom() {
    if (!m_prefs.centerWhenZooming || !m_player || !m_scroll_bars.can_scroll()) return;
    const int w = m_player->width(), h = m_player->height();
    MoveWindow(m_player->GetHwnd(), (width() - w) / 2, (height() - h) / 2, w, h, TRUE);
    m_player->RelationshipToParentHasChanged();
}

KYV::string AppWindow::describe_player_scaling() const {
    if (!m_player) return KYV::string();
    const double sx = double(m_player->width()) / m_player->VideoFrameWidth();
    const double sy = double(m_player->height()) / m_player->VideoFrameHeight();
    return AppLayout::DescribeScaling(sx, sy, m_player->CurrentZoomScale());
}

}  // namespace KYV::shell
