/*
 * Computes where a player sits in a client area, which scroll bars it needs, and how scroll
 * positions map to a fraction from 0 to 1. ThumbPosition and ThumbFraction convert in opposite
 * directions over the same range, and ScrollFraction uses the latter when the thumb is dragged.
 * Nothing is kept between calls, so the caller passes in the current state each time.
 */
#include "app/window/AppLayout.h"

#include <algorithm>
#include <cmath>

#include "common/kyv_geometry.h"

namespace KYV::shell {

namespace AppLayout {

Placement Place(ChildWindowResizePolicy policy, int clientWidth, int clientHeight, int playerWidth,
                int playerHeight, bool centerWhenZooming) {
    Placement out;
    switch (policy) {
        case kFitChildToClient:
            out = Placement{true, 0, 0, clientWidth, clientHeight};
            break;
        case kKeepChildSize: {
            int x = (clientWidth - playerWidth) / 2;
            int y = (clientHeight - playerHeight) / 2;
            // A player larger than the client gets a negative offset: 800 wide in 640 gives x =
            // -80, which centres it. Without centring the offset is held at 0, so its left and top
            // edges stay in view.
            if (!centerWhenZooming) {
                x = std::max(x, 0);
                y = std::max(y, 0);
            }
            out = Placement{true, x, y, playerWidth, playerHeight};
            break;
        }
        case kScaleChildToFit: {
            if (playerWidth <= 0 || playerHeight <= 0) break;  // nothing to scale from
            // The smaller ratio keeps the whole player visible: 1920 x 1080 in 800 x 600 gives s =
            // 0.4167, so 800 x 450 placed at y = 75.
            const double s = std::min(double(clientWidth) / playerWidth, double(clientHeight) / playerHeight);
            int width = KYV::round(playerWidth * s);
            // Rounding may miss the client's edge by a pixel; snapping to it leaves no thin strip
            // uncovered.
            if (std::abs(width - clientWidth) <= 1) width = clientWidth;
            int height = KYV::round(playerHeight * s);
            if (std::abs(height - clientHeight) <= 1) height = clientHeight;
            out = Placement{true, (clientWidth - width) / 2, (clientHeight - height) / 2, width, height};
            break;
        }
    }
    return out;
}

Bars NeededBars(int bareWidth, int bareHeight, int playerWidth, int playerHeight, int barWidth, int barHeight) {
    Bars bars{bareWidth < playerWidth, bareHeight < playerHeight};
    // A bar on one axis takes room from the other and may call for the second bar. With 800 x 600
    // bare, a player of 810 x 590 and bars of 17, the horizontal bar leaves 583 rows, so the
    // vertical one is needed too.
    if (bars.horizontal && !bars.vertical) bars.vertical = bareHeight - barHeight < playerHeight;
    if (bars.vertical && !bars.horizontal) bars.horizontal = bareWidth - barWidth < playerWidth;
    return bars;
}

int ScrollPage(int client, int player) {
    if (player <= 0) return 0;
    return KYV::round(client * 100.0 / player);
}

namespace {

// The last position the thumb can take.
int ThumbTop(int max, int page) { return max - std::max(page, 1) + 1; }

}  // namespace

// With min 0, max 100 and page 25 the thumb stops at 76, so a fraction of 0.5 gives position 38. A
// page that fills the range leaves no travel, and the result is min.
int ThumbPosition(double fraction, int min, int max, int page) {
    const int top = ThumbTop(max, page);
    if (top <= min) return min;
    return KYV::round(KYV::lerp(min, top, std::clamp(fraction, 0.0, 1.0)));
}

double ThumbFraction(int position, int min, int max, int page) {
    const int top = ThumbTop(max, page);
    if (top <= min) return 0.0;
    return std::clamp(KYV::norm(position, min, top), 0.0, 1.0);
}

// Returns false only for the end of scrolling, leaving result untouched; an unknown code gives
// back the current fraction, clamped.
bool ScrollFraction(int code, double current, int thumb, int min, int max, int page, int client, int extent,
                    double& result) {
    double t = current;
    const double line = extent > 0 ? KYV::norm(kLineStep, 0, extent) : 0.0;
    // A page moves three quarters of the client, so some of the old view stays visible: client 600
    // and extent 1200 give 0.375.
    const double pageStep = extent > 0 ? KYV::norm(client * 3 / 4, 0, extent) : 0.0;
    switch (code) {
        case SB_LINEUP:
            t -= line;
            break;
        case SB_LINEDOWN:
            t += line;
            break;
        case SB_PAGEUP:
            t -= pageStep;
            break;
        case SB_PAGEDOWN:
            t += pageStep;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            t = ThumbFraction(thumb, min, max, page);
            break;
        case SB_TOP:
            t = 0.0;
            break;
        case SB_BOTTOM:
            t = 1.0;
            break;
        case SB_ENDSCROLL:
            return false;
        default:
            break;
    }
    result = std::clamp(t, 0.0, 1.0);
    return true;
}

// Lets a drag go only until the player's overhanging edge meets the client's. With the right edges
// at 900 and 800, a dx of -150 becomes -100; with no overhang on that side the movement is 0.
void LimitPan(const RECT& start, const RECT& client, int& dx, int& dy) {
    auto limit = [](int d, int roomBefore, int roomAfter) {
        if (d < 0) return roomBefore > 0 ? std::max(d, -roomBefore) : 0;
        if (d > 0) return roomAfter > 0 ? std::min(d, roomAfter) : 0;
        return 0;
    };
    dx = limit(dx, start.right - client.right, client.left - start.left);
    dy = limit(dy, start.bottom - client.bottom, client.top - start.top);
}

KYV::string DescribeScaling(double sx, double sy, double zoom) {
    KYV::string text;
    if (sx != 1.0 || sy != 1.0) {
        // Nearly equal scales share one number: 0.5 and 0.51 with zoom 2 give "50s200fz", while
        // 0.5 and 0.75 without zoom give "50sx75sy". Unscaled and unzoomed, the text is empty.
        if (std::fabs(sx - sy) <= 0.02)
            text.format(L"%ds", KYV::round(sx * 100));
        else
            text.format(L"%dsx%dsy", KYV::round(sx * 100), KYV::round(sy * 100));
    }
    if (zoom != 1.0) {
        KYV::string part;
        part.format(L"%dfz", KYV::round(zoom * 100));
        text += part;
    }
    return text;
}

}  // namespace AppLayout

}  // namespace KYV::shell
