#include "app/window/ContextMenu.h"

#include <string>

#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

HMENU ContextMenu::Make(const Player& player, const CommandFacts& facts) {
    // The same greys as the menu bar's: a still has no frame to go to and no rate to play at.
    auto enabled = [&facts](unsigned int id) { return CommandEnabled(id, facts); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | KYV::menu_flags(false, enabled(ID_VIEW_GO_TO_FRAME)), ID_VIEW_GO_TO_FRAME,
                L"Go to Frame...");

    HMENU rates = CreatePopupMenu();
    for (const FrameRateCommand& row : g_frameRateCmds) {
        const KYV::string text = std::to_wstring(int(row.framesPerSecond)) + L" fps";
        AppendMenuW(rates,
                    MF_STRING | KYV::menu_flags(row.framesPerSecond == player.frameRate, enabled(unsigned(row.id))),
                    UINT_PTR(row.id), text.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rates), L"Frame Rate");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);

    AppendMenuW(menu, MF_STRING | KYV::menu_flags(player.statisticsVisible, true), ID_VIEW_STATISTICS,
                L"Show Statistics");
    HMENU sizes = CreatePopupMenu();
    for (const StatsFontSizeCommand& row : g_statsFontSizes) {
        const KYV::string text = std::to_wstring(int(row.points));
        AppendMenuW(sizes, MF_STRING | KYV::menu_flags(row.points == player.statisticsFontSize, true),
                    UINT_PTR(row.id), text.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sizes), L"Statistics Font Size");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | KYV::menu_flags(false, enabled(ID_FILE_PROPERTIES)), ID_FILE_PROPERTIES,
                L"Properties...");

    KYV::make_menu_modeless(menu);
    return menu;
}

void ContextMenu::Show(HWND owner, POINT screen, HMENU menu) {
    // A menu still shown is closed first; the new one is kept until the next, so that a modeless
    // popup delivers its choice even when showing it returns before the choice is made.
    if (m_menu.get()) EndMenu();
    m_menu.reset(menu);
    if (!m_menu.get()) return;
    TrackPopupMenu(m_menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner,
                   nullptr);
}

POINT ContextMenu::PictureCentre(HWND owner, HWND picture) {
    // The part of the picture that shows: a zoomed or panned picture reaches past the client area.
    RECT client{};
    GetClientRect(owner, &client);
    RECT placed{};
    KYV::child_rect(picture, placed);
    RECT visible{};
    if (!IntersectRect(&visible, &placed, &client)) visible = client;
    POINT centre{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    ClientToScreen(owner, &centre);
    return centre;
}

}  // namespace KYV::shell
