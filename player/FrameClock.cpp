#include "player/FrameClock.h"

#include <algorithm>
#include <cmath>

#include "player/PlaybackLead.h"

namespace KYV {

void FrameClock::SetTimeSource(const IPlayerTimeSource* source) {
    stopwatch.SetSource(source);
    lead_clock.SetSource(source);
}

void FrameClock::Reset(int frame) {
    base_frame = frame;
    frames_drawn = 0;
    started = false;
    starved = false;
    lead_timed = false;
}

bool FrameClock::Start() {
    if (started) return false;
    stopwatch.reset();
    started = true;
    return true;
}

long long FrameClock::Count(const Clip& clip) const {
    return static_cast<long long>(base_frame) + static_cast<long long>(clip.rate * stopwatch.elapsed());
}

int FrameClock::FrameAt(const Clip& clip, long long count) {
    const int frames = clip.frames;
    if (frames <= 0) return 0;
    // A clip that does not loop stops at its last frame, however late the clock is.
    if (!clip.loop) return static_cast<int>(std::clamp<long long>(count, 0, frames));
    // The frames count from 1: each pass ends on frame N, the counts that are multiples of N.
    const long long r = count % frames;
    return r <= 0 ? static_cast<int>(r + frames) : static_cast<int>(r);
}

long long FrameClock::Lag(const Clip& clip, long long count, int current) const {
    const int n = clip.frames;
    // A clip that does not loop never wraps: a lag is its real size.
    if (!clip.loop) return std::clamp<long long>(count, 0, n) - current;
    // One frame: its number cannot tell one pass from the next, the frames drawn since the reset
    // can.
    if (n <= 1) return count - (static_cast<long long>(base_frame) + frames_drawn);
    // Looping: the frames from the one on screen forward to the one due, across the wrap. A
    // display ahead of the clock (a redraw showed the next frame early) reads as a distance of
    // most of a pass, which is taken as negative for clips long enough to tell the two apart.
    const int next = FrameAt(clip, count);
    const int ahead = ((next - current) % n + n) % n;
    if (n >= 3 && ahead > (2 * n) / 3) return ahead - n;
    return ahead;
}

long long FrameClock::DueLag(const Clip& clip, long long count, int shownUpTo, int current) const {
    if (!starved) return Lag(clip, count, shownUpTo);
    // A frame that comes after the cache ran dry is due by the time since then, not by its place in
    // a pass: across the wrap of a looping clip, a loader that took a whole pass or more for it would
    // have it read as on time, or as ahead of the clock and held back. The frames lost between the
    // one on screen and the one that came were due before it.
    const int n = clip.frames;
    long long passed = static_cast<long long>(shownUpTo) - current;
    if (clip.loop && n > 0) passed = (passed % n + n) % n;
    return starved_lag + (count - starved_count) - passed;
}

double FrameClock::UntilDue(const Clip& clip, int shownUpTo, int current) const {
    const double elapsed = stopwatch.elapsed();
    const double periods = clip.rate * elapsed;
    const long long count = static_cast<long long>(base_frame) + static_cast<long long>(periods);
    if (DueLag(clip, count, shownUpTo, current) > 0) return 0.0;
    // The count moves on at the next whole frame period.
    return (std::floor(periods) + 1.0) / clip.rate - elapsed;
}

int FrameClock::RefillLead(const Clip& clip, int cached, int target, double supplyRate, double chainRate) {
    const int lead = ClockStartLead(target, supplyRate, clip.rate, chainRate);
    if (cached == 0) {
        lead_timed = false;
        return lead;
    }
    // However slow the supply, or not yet measured, a refill with a frame to show moves within
    // kLeadMostSeconds, or once its next frame is there.
    if (!lead_timed) {
        lead_clock.reset();
        lead_timed = true;
    }
    if (lead_clock.elapsed() < kLeadMostSeconds) return lead;
    return std::min(lead, std::min(2, target));
}

bool FrameClock::PlaysAtSupply(const Clip& clip, bool loaderRunning, double supplyRate) const {
    // A refill would wait for a lead that a supply below the rate could never keep: the clip would
    // stand, play the lead at the rate and stand again. Only a clock that ran, with a loader that
    // works on: a cache emptied by a seek or a step, or a stopped loader, refills.
    if (!started || !loaderRunning) return false;
    return supplyRate < clip.rate;
}

void FrameClock::RunDry(long long count, long long lag) {
    starved_count = count;
    starved_lag = lag;
    starved = true;
}

void FrameClock::Drew(long long lag, int current) {
    ++frames_drawn;
    if (!starved) return;
    // Drawn after the cache ran dry. A frame later than its period is late by the time the loader
    // took, which the clock does not make up by hurrying the frames after it.
    starved = false;
    if (lag > 1) {
        ++frames_late;
        rebase(current);
    }
}

void FrameClock::rebase(int current) {
    base_frame = current;
    frames_drawn = 0;
    stopwatch.reset();
}

}  // namespace KYV
