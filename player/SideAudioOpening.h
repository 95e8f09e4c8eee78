// The side audio of a video window being opened, made on a thread of its own.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "player/SideAudio.h"

namespace KYV {

// Media Foundation takes a good tenth of a second to find out whether a file has sound (under
// Wine most of it in its media back end), time the user would otherwise wait for the first
// frame: the window has it look while the file is opened and the decoding engine is made.
class SideAudioOpening {
public:
    // Starts a thread that calls make; the thread's COM apartment is the multithreaded one. Once
    // make has returned (or thrown) and Made says so, the thread calls told, when given: whoever
    // waits for the sound without blocking on it learns it can be taken.
    explicit SideAudioOpening(std::function<ISideAudio*()> make, std::function<void()> told = {});
    // Waits for the thread; disposes of a side audio nobody took.
    ~SideAudioOpening();
    SideAudioOpening(const SideAudioOpening&) = delete;
    SideAudioOpening& operator=(const SideAudioOpening&) = delete;

    // Waits for the thread and hands over what make returned (the caller disposes of it), or
    // throws what make threw. Once.
    ISideAudio* Take();
    // Whether make has returned: Take would not wait.
    bool Made() const { return made.load(std::memory_order_acquire); }

private:
    void wait();

    std::function<ISideAudio*()> make;
    std::function<void()> told;
    ISideAudio* audio = nullptr;
    std::exception_ptr failure;
    std::atomic<bool> made{false};
    std::thread thread;
};

}  // namespace KYV
