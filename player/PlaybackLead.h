// How many frames the cache must hold before the playback clock starts.
#pragma once

namespace KYV {

// The frames to cache before the clock starts, when target frames fill the cache (or the rest of
// the clip) and the loader supplies supplyRate frames per second to a clock showing playRate.
// Playing the lead must last while the rest of the target is supplied, as if none of it arrived
// before the whole target had: lead / playRate >= (target - lead) / supplyRate. A supply that is
// unknown (0) or no faster than playback cannot keep any lead: the whole target is waited for.
// Never fewer than two frames (the clip's first pair), never more than target.
int ClockStartLead(int target, double supplyRate, double playRate);

}  // namespace KYV
