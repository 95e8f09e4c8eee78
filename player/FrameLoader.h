// The frame loader's thread: started and joined by the window, it first waits for the layout's
// first frame to be drawn (at most a fifth of a second unless told otherwise), so that the way to
// the first picture neither writes the loader's and the engine's memory nor shares the processors
// with them; then does its window's start work and runs its window's passes, resting after each as
// long as the pass asked, on its window's wake event. What the passes do (reading, feeding the
// engine, publishing frames) is the window's; what runs beside the thread (the picture maker) is
// started and stopped with it.
//
// Threads: Start and Stop on the UI thread; TellStop from any thread, the loader's own
// included (a thread cannot join itself). Resting and RestLimitMs are written by the loader and
// read by the tests.
#pragma once

#include <windows.h>

#include <atomic>

#include "common/kyv_string.h"
#include "common/kyv_thread.h"

namespace KYV {

class FrameLoader {
public:
    // What the part takes from its window.
    class Window {
    public:
        virtual ~Window() = default;
        // Before the thread starts: what runs beside it. After the thread was joined, or when none
        // ran: what ran beside it stops.
        virtual void LoaderStarting() = 0;
        virtual void LoaderStopped() = 0;
        // A stop wakes whatever a pass may wait for (a frame a worker is still decoding, the cache).
        virtual void WakeForStop() = 0;
        // The event a resting loader waits on; the first draw and a stop set it too.
        virtual HANDLE WakeEvent() const = 0;
        virtual bool FirstFrameDrawn() const = 0;
        // On the loader's thread: its start (the frame fed beside the pictures kept in the engine,
        // then their copy), each pass (how long the loader then rests: kGoesOn, kRestsUntilWoken or
        // milliseconds), and what any of them threw.
        virtual void FeedBesideKept() = 0;
        virtual void CopyKept() = 0;
        virtual unsigned long Pass() = 0;
        virtual void Failed(const string& text) = 0;
    };

    static constexpr unsigned long kGoesOn = 0;
    static constexpr unsigned long kRestsUntilWoken = 0xFFFFFFFFul;

    explicit FrameLoader(Window& window) : window(window) {}

    // Starts the thread. Throws cant_create_thread "frame loading thread" (nothing runs then).
    void Start();
    // Tells the thread to stop, wakes it and joins it; what ran beside it stops, also after a
    // thread that stopped itself. True when there was a thread to join.
    bool Stop();
    // Tells the thread to stop without joining it.
    void TellStop() { thread.Stop(); }
    bool Running() const { return thread.IsRunning(); }

    // The first wait's limit (tests may lengthen it).
    void SetFirstDrawWait(double seconds) { first_draw_wait_seconds = seconds; }
    // For the tests: the thread; whether it rests until something changes; the limit of its latest
    // rest in milliseconds (INFINITE: until woken), since a loader that woke now and then to look
    // would make no pass in a short look at it.
    HANDLE Handle() const { return thread.GetHandle(); }
    unsigned long ThreadId() const { return static_cast<unsigned long>(thread.GetThreadID()); }
    bool Resting() const { return resting.load(std::memory_order_acquire); }
    unsigned long RestLimitMs() const { return rest_limit_ms.load(std::memory_order_acquire); }

private:
    static unsigned long Run(void* loader);
    void wait_for_first_draw();
    void rest(unsigned long milliseconds);

    Window& window;
    Thread thread;
    double first_draw_wait_seconds = 0.2;
    std::atomic<bool> resting{false};
    std::atomic<unsigned long> rest_limit_ms{0};
};

}  // namespace KYV
