// The player's place in the main window's client area, the scroll bars and panning.
#include <cstdio>

#include "app/window/AppWindow.h"
#include "common/logger/KYVLoggerHelper.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

RECT PlayerRect(KYV::DovivozEravereWindow& player) {
    RECT r{};
    return KYV::child_rect(player.GetHwnd(), r);
}

// What a vertical bar takes of the client area's width, and a horizontal one of its height.
SIZE BarThickness() { return SIZE{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)}; }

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
    if (!m_updating_scrollbars) {
        // Asked for the client area as it is, the player goes by the one the bars leave.
        const bool current = width == this->width() && height == this->height();
        update_scrollbars();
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

SIZE AppWindow::bare_client_size() const {
    bool horizontal = false, vertical = false;
    KYV::scrollbar_visibility(m_hWnd, horizontal, vertical);
    const SIZE bar = BarThickness();
    return SIZE{width() + (vertical ? bar.cx : 0), height() + (horizontal ? bar.cy : 0)};
}

void AppWindow::resize(int w, int h) {
    // The frame is measured again after each step: the bars of the layout before go with the first,
    // and the menu bar may take more or fewer lines at the new width. A window that cannot be made
    // that narrow keeps its narrowest width.
    for (int step = 0; step < 3; ++step) {
        const SIZE bare = bare_client_size();
        if (bare.cx == w && bare.cy == h) break;
        SetWindowPos(m_hWnd, nullptr, 0, 0, decorated_width() + w - bare.cx, decorated_height() + h - bare.cy,
                     SWP_NOZORDER | SWP_NOMOVE);
    }
    // Also when the size stayed: the bars and the player's place are the new layout's.
    resized(width(), height());
}

void AppWindow::update_scrollbars() {
    LogLayout("update_scrollbars", "AppWindow::update_scrollbars()");
    m_updating_scrollbars = true;
    if (m_player && m_resize_policy == kKeepChildSize) {
        const int playerWidth = m_player->width(), playerHeight = m_player->height();
        // Decided from the client area without bars, so that bars once shown go when the player
        // fits again.
        const SIZE bare = bare_client_size();
        const SIZE bar = BarThickness();
        const AppLayout::Bars need =
            AppLayout::NeededBars(bare.cx, bare.cy, playerWidth, playerHeight, bar.cx, bar.cy);
        const bool needH = need.horizontal;
        const bool needV = need.vertical;
        const bool hide =
            (needH || needV) && is_full_screen() &&
            m_player->InputIdleSeconds() > KYV::DovivozEravereWindow::kDurationControlsVisibleDuringIdle;
        set_scrollbar_visibility(needH && !hide, needV && !hide);
        // The client area may have changed with the bars.
        auto setPage = [this](int bar, int client, int player) {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = kScrollRange;
            info.nPage = UINT(AppLayout::ScrollPage(client, player));
            SetScrollInfo(m_hWnd, bar, &info, FALSE);
        };
        if (needH) setPage(SB_HORZ, width(), playerWidth);
        if (needV) setPage(SB_VERT, height(), playerHeight);
        if (needH) update_scrollbar_thumb(true);
        if (needV) update_scrollbar_thumb(false);
    } else {
        set_scrollbar_visibility(false, false);
    }
    m_updating_scrollbars = false;
}

namespace {

struct BarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int position = 0;
};

BarState ReadBar(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(window, bar, &info);
    return BarState{info.nMin, info.nMax, int(info.nPage), info.nPos};
}

}  // namespace

void AppWindow::update_scrollbar_thumb(bool horizontal) {
    if (!m_player) return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    const RECT r = PlayerRect(*m_player);
    const int offset = horizontal ? -r.left : -r.top;
    const int extent = horizontal ? m_player->width() - width() : m_player->height() - height();
    const BarState state = ReadBar(m_hWnd, bar);
    const double t = extent > 0 ? KYV::norm(offset, 0, extent) : 0.0;
    SetScrollPos(m_hWnd, bar, AppLayout::ThumbPosition(t, state.min, state.max, state.page), FALSE);
}

void AppWindow::set_scrollbar_visibility(bool horizontal, bool vertical) {
    KYV::set_scrollbar_visibility(m_hWnd, horizontal, vertical);
}

void AppWindow::handle_scroll_event(bool horizontal, int code, int position) {
    if (!m_player) return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    const BarState state = ReadBar(m_hWnd, bar);
    const int client = horizontal ? width() : height();
    const int extent = (horizontal ? m_player->width() : m_player->height()) - client;
    if (extent <= 0) return;  // nothing to scroll in that direction
    const double current = AppLayout::ThumbFraction(state.position, state.min, state.max, state.page);
    double t = current;
    if (!AppLayout::ScrollFraction(code, current, position, state.min, state.max, state.page, client, extent,
                                   t))
        return;
    SetScrollPos(m_hWnd, bar, AppLayout::ThumbPosition(t, state.min, state.max, state.page), FALSE);
    const RECT r = PlayerRect(*m_player);
    const int edge = -KYV::round(extent * t);
    if (horizontal)
        MoveWindow(m_player->GetHwnd(), edge, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    else
        MoveWindow(m_player->GetHwnd(), r.left, edge, r.right - r.left, r.bottom - r.top, TRUE);
    m_player->RelationshipToParentHasChanged();
}

bool AppWindow::can_scroll(bool horizontal) const {
    if (!m_player) return false;
    return horizontal ? width() < m_player->width() : height() < m_player->height();
}

void AppWindow::handle_post_zoom() {
    if (!m_prefs.centerWhenZooming || !m_player || !can_scroll()) return;
    const int w = m_player->width(), h = m_player->height();
    MoveWindow(m_player->GetHwnd(), (width() - w) / 2, (height() - h) / 2, w, h, TRUE);
    m_player->RelationshipToParentHasChanged();
}

void AppWindow::pan_player(int dx, int dy) {
    if (!m_player) return;
    KYV::Rect client;
    rect(client);
    const RECT clientRect{client.left, client.top, client.right, client.bottom};
    AppLayout::LimitPan(m_pan_start_rect, clientRect, dx, dy);
    if (dx == 0 && dy == 0) return;
    m_player->set_position(m_pan_start_rect.left + dx, m_pan_start_rect.top + dy);
    m_player->RelationshipToParentHasChanged();
    invalidate_windows();
    update_windows();
    if (can_scroll(true)) update_scrollbar_thumb(true);
    if (can_scroll(false)) update_scrollbar_thumb(false);
}

KYV::string AppWindow::describe_player_scaling() const {
    if (!m_player) return KYV::string();
    const double sx = double(m_player->width()) / m_player->VideoFrameWidth();
    const double sy = double(m_player->height()) / m_player->VideoFrameHeight();
    return AppLayout::DescribeScaling(sx, sy, m_player->CurrentZoomScale());
}

}  // namespace KYV::shell
