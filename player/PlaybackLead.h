// How many frames the cache must hold before the playback clock starts.
#pragma once

namespace KYV {

// Seconds of playing that the frames cached when the clock starts cover beyond what the supply's
// rate needs: a frame that takes longer than most (a key frame, a busy machine) eats into them.
inline constexpr double kLeadCushionSeconds = 0.15;

// The frames to cache before the clock starts, when target frames fill the cache (or the rest of
// the clip) and the loader supplies supplyRate frames per second to a clock showing playRate.
// Playing the target must not run the cache dry while the loader supplies on: with a supply at
// least as fast as playing, the cache never shrinks and only the cushion is waited for, however
// large the cache; a slower one must cover what playing the target outruns it by, target x (1 -
// supplyRate / playRate), plus the cushion. A supply that is unknown (0) or a clock without a rate
// waits for the whole target. Never fewer than two frames (the clip's first pair), never more
// than target.
int ClockStartLead(int target, double supplyRate, double playRate);

}  // namespace KYV
