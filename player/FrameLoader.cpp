// The frame loader's thread (see the header).
#include "player/FrameLoader.h"

#include <cmath>

#include "common/kyv_error.h"
#include "common/kyv_time.h"
#include "player/ExceptionText.h"

namespace KYV {

void FrameLoader::Start() {
    window.LoaderStarting();
    thread.Start();
    try {
        thread.Create(&FrameLoader::Run, this);
    } catch (...) {
        thread.Stop();
        window.LoaderStopped();
        KYV_THROW(cant_create_thread, L"frame loading thread");
    }
    SetThreadName("player_frame_loader", static_cast<unsigned int>(thread.GetThreadID()));
}

bool FrameLoader::Stop() {
    // What ran beside it goes with the loader, also what a loader that stopped itself left running.
    if (!thread.Exists()) {
        window.LoaderStopped();
        return false;
    }
    // The loader may be waiting for a frame that a worker is still decoding (a large frame can take
    // a good part of a second): told to stop, it leaves that wait at once.
    thread.Stop();
    window.WakeForStop();
    thread.Destroy();
    window.LoaderStopped();
    return true;
}

unsigned long FrameLoader::Run(void* argument) {
    auto* loader = static_cast<FrameLoader*>(argument);
    Window& window = loader->window;
    loader->wait_for_first_draw();
    try {
        window.FeedBesideKept();
    } catch (...) {
        window.Failed(CurrentExceptionText());
    }
    try {
        // Before the engine decodes past the frame fed beside it: the first frame's pixels would
        // otherwise be copied out of the decoder's picture by the worker about to write it, and
        // once more into the picture.
        window.CopyKept();
    } catch (...) {
        window.Failed(CurrentExceptionText());
    }
    while (loader->thread.IsRunning()) {
        unsigned long rest = 0;
        try {
            rest = window.Pass();
        } catch (...) {
            window.Failed(CurrentExceptionText());
        }
        if (rest != 0) loader->rest(rest);
    }
    return 0;
}

void FrameLoader::wait_for_first_draw() {
    stopwatch waited;
    while (thread.IsRunning() && !window.FirstFrameDrawn()) {
        const double left = first_draw_wait_seconds - waited.elapsed();
        if (left <= 0.0) break;
        // The draw wakes it, and so does a stop.
        WaitForSingleObject(window.WakeEvent(), static_cast<DWORD>(std::ceil(left * 1000.0)));
    }
}

void FrameLoader::rest(unsigned long milliseconds) {
    // Everything that gives a loader with nothing to do work again wakes it: the clock retiring a
    // frame and every other move of the tail or emptying of the cache (the cache's room event), a
    // picture made for it, and a stop. So it waits without a limit (a paused window with a full
    // cache costs nothing), or as long as a pass asked.
    if (!thread.IsRunning()) return;
    const bool untilWoken = milliseconds == kRestsUntilWoken;
    const DWORD limit = untilWoken ? INFINITE : milliseconds;
    if (untilWoken) {
        // A change the pass may not have seen (the event set while it ran, or before) is looked
        // at first.
        if (WaitForSingleObject(window.WakeEvent(), 0) == WAIT_OBJECT_0) return;
        rest_limit_ms.store(limit, std::memory_order_release);
        resting.store(true, std::memory_order_release);
    } else {
        rest_limit_ms.store(limit, std::memory_order_release);
    }
    WaitForSingleObject(window.WakeEvent(), limit);
    resting.store(false, std::memory_order_release);
}

}  // namespace KYV
