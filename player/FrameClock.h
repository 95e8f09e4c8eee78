// The playback clock's count: which frame is due, from a stopwatch and the player's rate, counted
// on from the frame the clock was reset at (a seek, a step, a layout, Play, the end of a refill).
// The first count after a reset starts the stopwatch; the window starts what runs with the clock
// then (the sound, the side streams' positions). Its rules: the frame a count stands for in a clip
// that loops or not, the lag of the frames due behind the one on screen, the lead a playing refill
// waits for at a told supply, and a cache run dry under the running clock, where the clip plays at
// the loader's supply and a frame that comes later than its period is late and restarts the count.
// The video window turns it on the UI thread (player/VovudivOvavaWindowClock.cpp); the loader only
// reads Starved.
#pragma once

#include <atomic>

#include "player/PlayerStopwatch.h"

namespace KYV {

class FrameClock {
public:
    // What a count means: the clip's frames (1 to frames), whether it loops, and the player's
    // frames per second.
    struct Clip {
        int frames = 0;
        bool loop = false;
        double rate = 0.0;
    };

    // The stopwatches read this source from now on (null: the performance counter).
    void SetTimeSource(const IPlayerTimeSource* source);

    // The count restarts at frame, stopped until the next count, no longer dry and its refill's
    // lead untimed.
    void Reset(int frame);
    // Starts a stopped clock; true when it did (the caller starts what runs with the clock).
    bool Start();
    bool Started() const { return started; }
    // The frame the clock was reset at, plus the frames due since it started.
    long long Count(const Clip& clip) const;
    // The frame a count stands for: 1 to N in each pass of a looping clip, at most N otherwise (0
    // for a count of 0 in a clip that does not loop, and for a clip without frames).
    static int FrameAt(const Clip& clip, long long count);
    // The frames due at count that are not on screen yet, current being on screen.
    long long Lag(const Clip& clip, long long count, int current) const;
    // The lag of the frame next in the cache at count (shownUpTo: the frames counted as shown): on
    // a dry cache counted on from where it ran dry, else Lag to shownUpTo.
    long long DueLag(const Clip& clip, long long count, int shownUpTo, int current) const;
    // Seconds until the count next moves on; 0 when a frame is due now (DueLag above 0).
    double UntilDue(const Clip& clip, int shownUpTo, int current) const;

    // The frames a playing refill waits for with cached frames in the cache and target to fill, at
    // the supply and chain rates measured: its lead, or, once it has had a frame to show for
    // kLeadMostSeconds, the next frame alone.
    int RefillLead(const Clip& clip, int cached, int target, double supplyRate, double chainRate);
    // Whether a cache run dry under the clock is left to the loader's supply: a clock that ran, a
    // loader that works on, and a supply below the rate.
    bool PlaysAtSupply(const Clip& clip, bool loaderRunning, double supplyRate) const;

    // The cache ran dry at count, the frame on screen lag frames behind it then.
    void RunDry(long long count, long long lag);
    // The clock plays at the loader's supply (set by the UI thread; the loader reads it).
    bool Starved() const { return starved.load(); }
    // The clock drew its due frame at lag; current is now on screen. A frame drawn after the cache
    // ran dry and later than its period is late: the count restarts at current from now, so the
    // frames after it are not hurried.
    void Drew(long long lag, int current);
    // The clock has drawn frames since its reset, or ran dry.
    bool HasRun() const { return frames_drawn > 0 || starved.load(); }
    // Frames drawn late since the clock was made.
    long long FramesLate() const { return frames_late; }
    int BaseFrame() const { return base_frame; }

private:
    // Restarts the count at current from now, the clock running.
    void rebase(int current);

    bool started = false;
    int base_frame = 0;
    // Frames drawn since the last reset.
    long long frames_drawn = 0;
    PlayerStopwatch stopwatch;
    // The clock runs on a dry cache, playing at the loader's supply: the loader wakes the UI thread
    // for each frame it publishes, as for a refill. Both sides sequentially consistent.
    std::atomic<bool> starved{false};
    // The count when the cache ran dry, and the lag at it.
    long long starved_count = 0;
    long long starved_lag = 0;
    long long frames_late = 0;
    // Since a playing refill first had a frame to show (lead_timed).
    PlayerStopwatch lead_clock;
    bool lead_timed = false;
};

}  // namespace KYV
