#include "player/SideAudioOpening.h"

#include <objbase.h>

#include <utility>

namespace KYV {

SideAudioOpening::SideAudioOpening(std::function<ISideAudio*()> maker, std::function<void()> tell)
    : make(std::move(maker)), told(std::move(tell)) {
    thread = std::thread([this] {
        // Media Foundation creates COM objects; the apartment ends with the thread, while the
        // objects, free-threaded, serve the window's thread afterwards.
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        try {
            audio = make();
        } catch (...) {
            failure = std::current_exception();
        }
        if (com) CoUninitialize();
        made.store(true, std::memory_order_release);
        if (told) told();
    });
}

SideAudioOpening::~SideAudioOpening() {
    wait();
    if (audio != nullptr) audio->Dispose();
}

void SideAudioOpening::wait() {
    if (thread.joinable()) thread.join();
}

ISideAudio* SideAudioOpening::Take() {
    wait();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    return std::exchange(audio, nullptr);
}

}  // namespace KYV
