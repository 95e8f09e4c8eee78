#include "common/kyv_speech.h"

#include "common/kyv_error.h"
#include "common/kyv_time.h"

namespace KYV {

void WindowsTextToSpeechSystem::Output(const wchar_t*) {}

void WindowsTextToSpeechSystem::Cancel() {}

void WindowsTextToSpeechSystem::SetVolume(double) {}

void WindowsTextToSpeechSystem::Mute(bool muteNow)
{
    if (muteNow) {
        Cancel();
        // A second mute must not replace the kept volume with the muted 0.
        if (!mute)
            savedVolume = GetVolume();
        mute = false;
        SetVolume(0.0);
        mute = true;
    } else {
        mute = false;
        SetVolume(savedVolume);
    }
}

double WindowsTextToSpeechSystem::GetDuration(const wchar_t*) const
{
    // Measuring speaks the text muted; the object is logically unchanged afterwards.
    auto* self = const_cast<WindowsTextToSpeechSystem*>(this);
    self->Mute(true);
    stopwatch watch;
    const double seconds = watch.elapsed();
    self->Mute(false);
    if (!exists)
        throw_traced(exception(L"can't compute speech duration", L"Unknown file", 133, "GetDuration"));
    return seconds;
}

}  // namespace KYV
