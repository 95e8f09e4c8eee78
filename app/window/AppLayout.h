#pragma once
// The arithmetic of the main window's layout: where the player goes in the client area under each
// resize policy, the scroll bars' page and thumb, the scroll commands, panning limits and the text
// that describes the player's display scale. Pure functions, so the figures can be checked apart
// from any window.

#include <windows.h>

#include "common/kyv_string.h"

namespace KYV::shell {

// How the player follows the main window's client area.
enum ChildWindowResizePolicy : int {
    kKeepChildSize = 0,     // keeps its size, centred, with scroll bars when larger
    kFitChildToClient = 1,  // placed at the client origin and sized to the client area
    kScaleChildToFit = 2,   // scaled to fit the client area keeping its aspect ratio
};

namespace AppLayout {

inline constexpr int kLineStep = 32;  // pixels per line of a scroll bar

struct Placement {
    bool move = false;  // false: the policy leaves the player where it is
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The player's place for a client area of clientWidth x clientHeight.
Placement Place(ChildWindowResizePolicy policy, int clientWidth, int clientHeight, int playerWidth,
                int playerHeight, bool centerWhenZooming);

struct Bars {
    bool horizontal = false;
    bool vertical = false;
};

// The scroll bars a player needs in a client area of bareWidth x bareHeight counted without bars,
// when a vertical bar takes barWidth of its width and a horizontal one barHeight of its height:
// one bar can make the other needed.
Bars NeededBars(int bareWidth, int bareHeight, int playerWidth, int playerHeight, int barWidth, int barHeight);

// The page of a bar of range 0..100 when client of player pixels are visible.
int ScrollPage(int client, int player);

// The thumb of a bar with range min..max and page p covers positions min..max - p + 1 only; the
// player's whole extent maps onto that span, so the thumb reaches both ends of the player.
int ThumbPosition(double fraction, int min, int max, int page);
double ThumbFraction(int position, int min, int max, int page);

// The fraction of the extent scrolled after a scroll code (SB_LINEUP .. SB_ENDSCROLL); current is
// the fraction before, thumb the position that codes 4 and 5 carry. False for SB_ENDSCROLL, which
// changes nothing.
bool ScrollFraction(int code, double current, int thumb, int min, int max, int page, int client, int extent,
                    double& result);

// Limits a drag delta so that the player (its rectangle at the drag's start) never uncovers the
// client area's edges; a direction in which the player is not larger gets 0.
void LimitPan(const RECT& start, const RECT& client, int& dx, int& dy);

// "150s", "150sx140sy", "200s200fz" or empty for an unscaled, unzoomed player.
KYV::string DescribeScaling(double sx, double sy, double zoom);

}  // namespace AppLayout

}  // namespace KYV::shell
