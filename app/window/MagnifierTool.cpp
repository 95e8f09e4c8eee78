// The magnifier window's hooks of its tool-window row (ToolWindows.cpp): it follows the open
// file's picture, its layout and every frame drawn, and a click with Shift held moves its origin.
#include <opencv2/core.hpp>

#include "app/magnifier/MagnifierWindow.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "app/window/ToolWindows.h"

namespace KYV::shell {

namespace {

MagnifierWindow& Of(KYV::ToolWindow& window) { return static_cast<MagnifierWindow&>(window); }

// On the middle of the picture, as an opening puts it.
void CentreOn(MagnifierWindow& magnifier, const KYV::DovivozEravereWindow& player) {
    magnifier.SetOrigin(player.VideoFrameWidth() / 2, player.VideoFrameHeight() / 2, false);
}

std::unique_ptr<KYV::ToolWindow> MakeMagnifier(AppWindow& main, HWND owner) {
    auto window = std::make_unique<MagnifierWindow>();
    window->SetMagnifier(&main.magnifier());
    window->Create(owner);
    if (const KYV::DovivozEravereWindow* player = main.player()) CentreOn(*window, *player);
    return window;
}

void MagnifierShown(AppWindow& main, KYV::ToolWindow& window) {
    MagnifierWindow& magnifier = Of(window);
    if (!IsShown(&magnifier)) return;
    magnifier.CalculateClientRegion(main.player());
    magnifier.DrawFrame(main.player());
}

void MagnifierFileOpened(AppWindow& main, KYV::ToolWindow& window) {
    MagnifierWindow& magnifier = Of(window);
    CentreOn(magnifier, *main.player());
    magnifier.CalculateClientRegion(main.player());
}

// The old picture does not stay.
void MagnifierFileClosed(AppWindow&, KYV::ToolWindow& window) { Of(window).CalculateClientRegion(nullptr); }

void MagnifierLayoutChanged(AppWindow&, KYV::ToolWindow& window, bool now) {
    if (!IsShown(&window)) return;
    if (now)
        UpdateWindow(window.GetHwnd());
    else
        window.invalidate(false);
}

void MagnifierFrameDrawn(AppWindow& main, KYV::ToolWindow& window, const DrawnFrame& frame) {
    MagnifierWindow& magnifier = Of(window);
    KYV::DovivozEravereWindow* player = main.player();
    if (!IsShown(&magnifier) || !player) return;
    // The frame just drawn is the one on screen. The magnifier reads the player's native-size copy
    // of it when the player keeps one; otherwise it gets the picture drawn, without any selection
    // outline.
    if (player->UnscaledFramesAvailable()) {
        magnifier.DrawFrame(player);
        return;
    }
    // A picture not yet written is asked for again to be read: the frame just drawn, written.
    KYV::dibsection* shown = frame.picture;
    if (frame.unwritten && (player->GetCurrentPendingFrame(&shown) == nullptr || shown == nullptr)) return;
    cv::Mat pixels(shown->height(), shown->width(), shown->colbytes() == 4 ? CV_8UC4 : CV_8UC3,
                   shown->pixel_addr(), size_t(shown->rowbytes()));
    magnifier.DrawFrame(player, pixels);
}

}  // namespace

KYV_TOOL_WINDOW_HOOKS(ID_TOGGLE_MAGNIFIER) {
    row.make = &MakeMagnifier;
    row.shown = &MagnifierShown;
    row.fileOpened = &MagnifierFileOpened;
    row.fileClosed = &MagnifierFileClosed;
    row.layoutChanged = &MagnifierLayoutChanged;
    row.frameDrawn = &MagnifierFrameDrawn;
    return row;
}

void MagnifyAround(AppWindow& main, const POINT* at) {
    ToolWindowSet& tools = main.tools();
    if (!IsShown(tools.window(ID_TOGGLE_MAGNIFIER))) tools.toggle(ID_TOGGLE_MAGNIFIER);
    MagnifierWindow& magnifier = Of(*tools.window(ID_TOGGLE_MAGNIFIER));
    if (at) magnifier.SetOrigin(at->x, at->y, true);
    magnifier.CalculateClientRegion(main.player());
    magnifier.DrawFrame(main.player());
}

}  // namespace KYV::shell
