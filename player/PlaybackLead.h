// How many frames the cache must hold before the playback clock starts.
#pragma once

namespace KYV {

// Seconds of playing that the frames cached when the clock starts cover beyond what the supply's
// rate needs: a frame that takes longer than most (a key frame, a busy machine) eats into them.
inline constexpr double kLeadCushionSeconds = 0.15;

// The longest a refill waits for its lead once it has a frame to show, in seconds of the loader's
// supply: whatever the cache's size and the machine's load, the clip moves this soon, or once its
// next frame is there when one frame takes longer. A supply that stays below the clip's rate could
// never cache enough to play the rest at the rate anyway: the clip then plays at the rate it can.
inline constexpr double kLeadMostSeconds = 0.5;

// The frames to cache before the clock starts, when target frames fill the cache (or the rest of
// the clip) and the loader supplies supplyRate frames per second to a clock showing playRate.
// Playing the lead must not run the cache dry while the loader supplies on: with a supply at least
// as fast as playing, the cache never shrinks and only the cushion is waited for, however large
// the cache; a slower one covers what playing the target outruns it by, target x (1 - supplyRate /
// playRate), plus the cushion, but no more than the frames in order bring in kLeadMostSeconds.
// Those come at chainRate, what one decoding thread supplies (a group's frames are decoded one
// after another by one decoder, however many threads decode other groups meanwhile), or at
// supplyRate when that is slower or chainRate unknown (0): so more threads never make the clock
// wait for more frames than one thread would bring. A supply that is unknown (0) or a clock without
// a rate waits for the whole target (the clock bounds that wait in time). Never fewer than two
// frames (the clip's first pair), never more than target.
int ClockStartLead(int target, double supplyRate, double playRate, double chainRate = 0.0);

}  // namespace KYV
