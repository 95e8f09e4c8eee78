#include "player/FrameAccount.h"

#include <algorithm>

namespace KYV {

namespace {

bool is_damage(FrameAccount::State state) {
    return state == FrameAccount::State::Lost || state == FrameAccount::State::Undecodable;
}

// What a frame known as now becomes when next is noted: undecodable stands (and whole, when asked
// to), else the latest note.
FrameAccount::State after_note(FrameAccount::State now, FrameAccount::State next, bool keepWhole) {
    if (now == FrameAccount::State::Undecodable) return now;
    if (keepWhole && now == FrameAccount::State::Whole) return now;
    return next;
}

}  // namespace

void FrameAccount::Reset(int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    length = counted = std::max(frames, 0);
    runs.clear();
    ++damage_version;
}

int FrameAccount::Length() const {
    std::lock_guard<std::mutex> lock(mutex);
    return length;
}

void FrameAccount::EndAfter(int last) {
    std::lock_guard<std::mutex> lock(mutex);
    length = std::clamp(last, 0, length);
}

void FrameAccount::Note(int first, int last, State state, bool keepWhole) {
    std::lock_guard<std::mutex> lock(mutex);
    first = std::max(first, 1);
    last = std::min(last, counted);
    if (last < first || state == State::NotRead) return;
    std::vector<Run> next;
    next.reserve(runs.size() + 3);
    bool changed = false;
    // Places the span's pieces between the noted runs that it crosses.
    auto place = [&](int from, int to, State now) {
        const State becomes = after_note(now, state, keepWhole);
        if (becomes != now && (is_damage(now) || is_damage(becomes))) changed = true;
        next.push_back(Run{from, to, becomes});
    };
    int cursor = first;  // the span's first frame not placed yet
    for (const Run& run : runs) {
        if (run.last < first || run.first > last) {
            if (run.first > last && cursor <= last) {
                place(cursor, last, State::NotRead);
                cursor = last + 1;
            }
            next.push_back(run);
            continue;
        }
        if (run.first < first) next.push_back(Run{run.first, first - 1, run.state});
        const int from = std::max(run.first, first), to = std::min(run.last, last);
        if (cursor < from) place(cursor, from - 1, State::NotRead);
        place(from, to, run.state);
        cursor = to + 1;
        if (run.last > last) next.push_back(Run{last + 1, run.last, run.state});
    }
    if (cursor <= last) place(cursor, last, State::NotRead);
    // Runs that touch in one state become one.
    runs.clear();
    for (const Run& run : next) {
        if (!runs.empty() && runs.back().state == run.state && runs.back().last + 1 == run.first)
            runs.back().last = run.last;
        else
            runs.push_back(run);
    }
    if (changed) ++damage_version;
}

FrameAccount::State FrameAccount::at_locked(int frame) const {
    auto after = std::upper_bound(runs.begin(), runs.end(), frame,
                                  [](int f, const Run& run) { return f < run.first; });
    if (after == runs.begin()) return State::NotRead;
    const Run& run = *(after - 1);
    return frame <= run.last ? run.state : State::NotRead;
}

FrameAccount::State FrameAccount::At(int frame) const {
    std::lock_guard<std::mutex> lock(mutex);
    return at_locked(frame);
}

bool FrameAccount::CanShow(int frame) const {
    std::lock_guard<std::mutex> lock(mutex);
    return frame >= 1 && frame <= length && !is_damage(at_locked(frame));
}

int FrameAccount::NearestShowable(int from, int direction) const {
    std::lock_guard<std::mutex> lock(mutex);
    int frame = direction >= 0 ? std::max(from, 1) : std::min(from, length);
    // Each step leaves a run of damage at once: the walk is as long as the runs it crosses.
    while (frame >= 1 && frame <= length) {
        auto after = std::upper_bound(runs.begin(), runs.end(), frame,
                                      [](int f, const Run& run) { return f < run.first; });
        if (after == runs.begin()) return frame;
        const Run& run = *(after - 1);
        if (frame > run.last || !is_damage(run.state)) return frame;
        frame = direction >= 0 ? run.last + 1 : run.first - 1;
    }
    return 0;
}

std::vector<FrameAccount::Run> FrameAccount::Damage() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Run> damage;
    for (const Run& run : runs)
        if (is_damage(run.state)) damage.push_back(run);
    return damage;
}

unsigned long long FrameAccount::DamageVersion() const {
    std::lock_guard<std::mutex> lock(mutex);
    return damage_version;
}

void FrameChain::Restart(bool atClipStart) {
    broken = !atClipStart;
    last = 0;
}

bool FrameChain::Next(unsigned long long number, bool key, bool decoded) {
    // Numbers that jump passed over frames lost: the frames after them in their group were made
    // from pictures the decoder never had.
    const bool gap = last != 0 && number != last + 1;
    if (key)
        broken = !decoded;
    else if (gap)
        broken = true;
    const bool shown = decoded && (key || !broken);
    if (!decoded) broken = true;
    last = number;
    return shown;
}

}  // namespace KYV
