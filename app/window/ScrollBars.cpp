/*
 * Shows scroll bars when the player is larger than the main window's client area and keeps the
 * thumbs and the player's position in step. update decides which bars are needed, then sets their
 * pages and thumbs. From there control runs both ways: scroll turns a bar event into a player
 * position, while pan moves the player first and then places the thumbs. The hidden part of the
 * player, its size less the client size, is the distance both work with.
 */
#include "app/window/ScrollBars.h"

#include "app/window/AppLayout.h"
#include "common/kyv_geometry.h"
#include "common/logger/KYVLoggerHelper.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

RECT PlayerRect(KYV::DovivozEravereWindow& player) {
    RECT r{};
    return KYV::child_rect(player.GetHwnd(), r);
}

// What a vertical bar takes of the client area's width, and a horizontal one of its height.
SIZE BarThickness() { return SIZE{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)}; }

struct BarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int position = 0;
};

// The structure starts zeroed, so a bar that cannot be read gives zeros.
BarState ReadBar(HWND window, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(window, bar, &info);
    return BarState{info.nMin, info.nMax, int(info.nPage), info.nPos};
}

}  // namespace

SIZE ScrollBars::bare_client_size() const {
    bool horizontal = false, vertical = false;
    KYV::scrollbar_visibility(m_owner.GetHwnd(), horizontal, vertical);
    const SIZE bar = BarThickness();
    // A vertical bar narrows the client area and a horizontal one lowers it, so each adds to the
    // other dimension: a client width of 783 beside a 17-pixel vertical bar gives 800.
    return SIZE{m_owner.width() + (vertical ? bar.cx : 0), m_owner.height() + (horizontal ? bar.cy : 0)};
}

void ScrollBars::update() {
    // The application logger writes only while one is initialised.
    KYVLoggerHelper::Log(0, 0, __FILE__, __LINE__, "update", "", "ScrollBars::update()");
    KYV::DovivozEravereWindow* const player = m_player;
    // Full screen with the player's controls hidden: the bars it needs hide too.
    const bool hideIdle =
        player && m_full_screen() &&
        player->InputIdleSeconds() > KYV::DovivozEravereWindow::kDurationControlsVisibleDuringIdle;
    // Showing or hiding a bar resizes the client area, and Windows sends the size messages before
    // the call returns. The flag marks that span.
    m_updating_scrollbars = true;
    if (player && m_policy == kKeepChildSize) {
        const int playerWidth = player->width(), playerHeight = player->height();
        // Decided from the client area without bars, so that bars once shown go when the player
        // fits again.
        const SIZE bare = bare_client_size();
        const SIZE bar = BarThickness();
        // The bar sizes go in as well, because one bar takes room from the other direction and can
        // make the second bar necessary.
        const AppLayout::Bars need =
            AppLayout::NeededBars(bare.cx, bare.cy, playerWidth, playerHeight, bar.cx, bar.cy);
        const bool needH = need.horizontal;
        const bool needV = need.vertical;
        const bool hide = (needH || needV) && hideIdle;
        // Must run before the pages are set, since they are computed from the client size that
        // remains beside the bars.
        show(needH && !hide, needV && !hide);
        // The client area may have changed with the bars.
        auto setPage = [this](int bar, int client, int player) {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = kScrollRange;
            info.nPage = UINT(AppLayout::ScrollPage(client, player));
            SetScrollInfo(m_owner.GetHwnd(), bar, &info, FALSE);
        };
        if (needH) setPage(SB_HORZ, m_owner.width(), playerWidth);
        if (needV) setPage(SB_VERT, m_owner.height(), playerHeight);
        // The thumb comes after the page, because place_thumb reads the bar's range and page back
        // to compute the position.
        if (needH) place_thumb(*player, true);
        if (needV) place_thumb(*player, false);
    } else {
        show(false, false);
    }
    m_updating_scrollbars = false;
}

void ScrollBars::place_thumb(KYV::DovivozEravereWindow& player, bool horizontal) {
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    const RECT r = PlayerRect(player);
    // A scrolled player has a negative left or top edge: at left -200, 200 pixels are hidden on
    // that side. With an extent of 500 the fraction is 0.4.
    const int offset = horizontal ? -r.left : -r.top;
    const int extent = horizontal ? player.width() - m_owner.width() : player.height() - m_owner.height();
    const BarState state = ReadBar(m_owner.GetHwnd(), bar);
    // Without a hidden part there is no range to divide by, so the thumb goes to the start.
    const double t = extent > 0 ? KYV::norm(offset, 0, extent) : 0.0;
    SetScrollPos(m_owner.GetHwnd(), bar, AppLayout::ThumbPosition(t, state.min, state.max, state.page),
                 FALSE);
}

void ScrollBars::hide() { show(false, false); }

void ScrollBars::show(bool horizontal, bool vertical) {
    KYV::set_scrollbar_visibility(m_owner.GetHwnd(), horizontal, vertical);
}

void ScrollBars::scroll(bool horizontal, int code, int position) {
    if (!m_player) return;
    KYV::DovivozEravereWindow& player = *m_player;
    const HWND window = m_owner.GetHwnd();
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    const BarState state = ReadBar(window, bar);
    const int client = horizontal ? m_owner.width() : m_owner.height();
    const int extent = (horizontal ? player.width() : player.height()) - client;
    if (extent <= 0) return;  // nothing to scroll in that direction
    // The current place is taken from the thumb, not from the player's window, so every other way
    // of moving the player has to place the thumb too.
    const double current = AppLayout::ThumbFraction(state.position, state.min, state.max, state.page);
    double t = current;
    // A false result means this scroll code moves nothing, and bar and player stay as they are.
    if (!AppLayout::ScrollFraction(code, current, position, state.min, state.max, state.page, client, extent,
                                   t))
        return;
    SetScrollPos(window, bar, AppLayout::ThumbPosition(t, state.min, state.max, state.page), FALSE);
    const RECT r = PlayerRect(player);
    // The inverse of place_thumb: an extent of 500 at fraction 0.4 puts the edge at -200. The
    // other edge and the size are passed on unchanged.
    const int edge = -KYV::round(extent * t);
    if (horizontal)
        MoveWindow(player.GetHwnd(), edge, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    else
        MoveWindow(player.GetHwnd(), r.left, edge, r.right - r.left, r.bottom - r.top, TRUE);
    player.RelationshipToParentHasChanged();
}

bool ScrollBars::can_scroll(bool horizontal) const {
    if (!m_player) return false;
    return horizontal ? m_owner.width() < m_player->width() : m_owner.height() < m_player->height();
}

void ScrollBars::begin_pan() {
    // Stores where the player is at the press; pan measures its offsets from this rectangle, so it
    // must run before the first pan of a drag.
    if (m_player) KYV::child_rect(m_player->GetHwnd(), m_pan_start_rect);
}

bool ScrollBars::pan(int dx, int dy) {
    if (!m_player) return false;
    KYV::Rect client;
    m_owner.rect(client);
    // Limits dx and dy in place, so the test below sees the offsets that are really applied.
    AppLayout::LimitPan(m_pan_start_rect, RECT{client.left, client.top, client.right, client.bottom}, dx, dy);
    if (dx == 0 && dy == 0) return false;
    m_player->set_position(m_pan_start_rect.left + dx, m_pan_start_rect.top + dy);
    m_player->RelationshipToParentHasChanged();
    // Only a direction with a hidden part has a thumb to move; without this step the next scroll
    // would start from the old position.
    if (can_scroll(true)) place_thumb(*m_player, true);
    if (can_scroll(false)) place_thumb(*m_player, false);
    return true;
}

void ScrollBars::show_pan_cursor() const {
    static const wchar_t* const kCursors[4] = {IDC_ARROW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL};
    // Horizontal scrolling adds 2 and vertical adds 1, so a player that is only too tall gets
    // index 1, the up-down cursor.
    const int index = (can_scroll(true) ? 2 : 0) + (can_scroll(false) ? 1 : 0);
    SetCursor(LoadCursorW(nullptr, kCursors[index]));
}

}  // namespace KYV::shell
