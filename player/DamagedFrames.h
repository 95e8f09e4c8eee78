// The frames of a clip that damage in its file took away, as reading finds them: ranges of clip
// frame numbers (from 1), each noted once however often reading passes it (a looping clip, seeks).
//
// Threads: the frame loader notes (or the UI thread while the loader is stopped); the UI thread reads
// to tell the user. One mutex of its own guards the list.
#pragma once

#include <mutex>
#include <vector>

namespace KYV {

class DamagedFrames {
public:
    struct Range {
        int first;
        int last;
    };

    // A range that starts where a noted one starts is that one again.
    void Note(int first, int last);
    std::vector<Range> Ranges() const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<Range> ranges;
};

}  // namespace KYV
