// The wait of a loop that gives a player window its idle turns: until the window's next turn is
// due, its wake event is set or a message arrives, whichever comes first.
#pragma once

#include "player/DovivozEravereWindow.h"

namespace KYV {

// The longest such a wait lasts, so that other idle work of the loop (the playlist's narration)
// still runs at least this often.
inline constexpr double kLongestIdleWaitSeconds = 0.05;

// Waits as the window's IdleWaitSeconds says, at most maxSeconds; returns at once when a turn is
// due now or a message is waiting.
void WaitForNextIdleTurn(const DovivozEravereWindow& player, double maxSeconds = kLongestIdleWaitSeconds);

}  // namespace KYV
