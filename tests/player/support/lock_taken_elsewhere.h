// Whether a thread other than the caller can take an in-process mutex (the frame cache's) within a
// while: its holders never keep it long, so a thread that cannot take it in that time finds it held
// by the caller.
#pragma once

#include <windows.h>

#include <thread>

#include "common/kyv_thread.h"

namespace playertest {

// Tries from another thread for at most ms milliseconds; the mutex taken is released at once.
inline bool TakenElsewhereWithin(KYV::InProcessMutex& mutex, DWORD ms) {
    bool taken = false;
    std::thread other([&] {
        const ULONGLONG giveUp = GetTickCount64() + ms;
        for (;;) {
            if (mutex.try_lock()) {
                mutex.unlock();
                taken = true;
                return;
            }
            if (GetTickCount64() >= giveUp) return;
            Sleep(1);
        }
    });
    other.join();
    return taken;
}

}  // namespace playertest
