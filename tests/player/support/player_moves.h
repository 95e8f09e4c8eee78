// A person's move over a paused clip, made on the test window, and the frame it should land on
// (0: refused, the frame shown stays): a jump, or a key as the window takes it.
#pragma once

#include <functional>

#include "support/playback_harness.h"

namespace playertest {

struct Move {
    const char* what;
    std::function<void(TestVideoWindow&)> act;
    int lands;
};

// The jump of Go to Frame.
inline Move GoTo(int frame, int lands) {
    return {"go-to", [frame](TestVideoWindow& w) { w.SeekToVideoFrameHighLevel(frame); }, lands};
}

// A key's press, and its release, which is where the window acts on some keys.
inline Move KeyDown(const char* what, int key, int lands) {
    return {what,
            [key](TestVideoWindow& w) {
                long long result = 0;
                w.handle_keydown_event(key, result);
            },
            lands};
}
inline Move KeyUp(const char* what, int key, int lands) {
    return {what,
            [key](TestVideoWindow& w) {
                long long result = 0;
                w.handle_keyboard_event(key, result);
            },
            lands};
}

}  // namespace playertest
