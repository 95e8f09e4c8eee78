// What is known of each frame of a clip (numbered from 1): read whole, lost to damage in the file,
// not decodable, or not read yet. Reading and decoding fill it as they learn; every move of the
// picture (steps, seeks, the clock) asks it where it may land, and the notices of damage are told
// from it. A frame not read yet counts as one that can be shown until something learns otherwise.
//
// A note of a frame that cannot be decoded stands: reading the frame whole again says nothing of
// its decoding. Otherwise the latest note wins (a frame lost from one place of reading may be read
// whole from another).
//
// Threads: the frame loader notes (or the UI thread while the loader is stopped); the UI thread
// asks. One mutex of its own guards the runs; memory grows with the runs of damage, not with the
// clip's length.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace KYV {

class FrameAccount {
public:
    enum class State : uint8_t { NotRead, Whole, Lost, Undecodable };
    // Frames first to last, all in one state.
    struct Run {
        int first;
        int last;
        State state;
        bool operator==(const Run&) const = default;
    };

    // A clip of length frames, nothing known of any.
    void Reset(int length);
    int Length() const;
    // The clip ends after frame last, where its stream ended: the frames after it are gone. Their
    // runs of damage stay, to be told.
    void EndAfter(int last);
    // What was learned of frames first to last (clamped to the clip as first counted). Lost frames
    // that were only not reached from one place of reading (keepWhole) stay whole where they were
    // read whole before.
    void Note(int first, int last, State state, bool keepWhole = false);
    State At(int frame) const;
    // Within the clip, neither lost nor undecodable.
    bool CanShow(int frame) const;
    // The nearest frame from `from` (itself included) going direction (+1 forward, -1 back) that can
    // be shown; 0 when there is none before the clip's end that way.
    int NearestShowable(int from, int direction) const;
    // The runs of frames lost or undecodable, in order; a lost run and an undecodable one side by
    // side are two runs.
    std::vector<Run> Damage() const;
    // Moves whenever a note changes what is known of a frame that cannot be shown.
    unsigned long long DamageVersion() const;

private:
    State at_locked(int frame) const;

    mutable std::mutex mutex;
    int length = 0;
    int counted = 0;  // the length given to Reset: damage is noted up to it
    // Noted runs, in order, apart and merged where they touch in one state; frames outside them
    // are not read yet.
    std::vector<Run> runs;
    unsigned long long damage_version = 0;
};

// The order frames decode in: each frame from the pictures of the frames of its group before it.
// A frame can be shown only when it is a key frame, or when every frame of its group before it was
// read and decoded, in the stream's order since the content was positioned. Fed the frames in that
// order, it tells which can be shown; fed them as they are read (each taken as decoding), it tells
// what reading alone shows: the frames after a frame lost, up to the next key frame, cannot be.
class FrameChain {
public:
    // After a positioning: at the clip's start its first frame starts a chain (the content's opening
    // rules chose it), elsewhere only a key frame does.
    void Restart(bool atClipStart);
    // The frame numbered number comes next; decoded: it decoded. Whether it can be shown.
    bool Next(unsigned long long number, bool key, bool decoded = true);

private:
    bool broken = false;
    unsigned long long last = 0;  // the frame before it since the restart, 0 for none
};

}  // namespace KYV
