#pragma once
// The speech interface that narration and spoken subtitles use. Callers test
// Exists and stay silent when no speech engine is behind it.

#include "common/kyv_string.h"

namespace KYV {

class ITextToSpeechSystem {
public:
    virtual void Output(const wchar_t* text) = 0;
    virtual ~ITextToSpeechSystem() = default;
    virtual bool Exists() const { return exists; }
    // Speaks only when an engine exists and the system is not muted.
    virtual void Speak(const wchar_t* text)
    {
        if (Exists() && !IsMute())
            Output(text);
    }
    // Cuts the current speech short by speaking a single blank.
    virtual void Cancel() { Output(L" "); }
    virtual void Mute(bool mute) = 0;
    virtual bool IsMute() const = 0;
    virtual void SetVolume(double) {}
    virtual double GetVolume() const { return 0.5; }
    // Seconds that speaking the text takes.
    virtual double GetDuration(const wchar_t* text) const = 0;

protected:
    bool exists = false;  // true only with a working engine
};

// The Windows speech system: no engine, so it speaks nothing, keeps the volume at 0
// and cannot tell durations.
class WindowsTextToSpeechSystem : public ITextToSpeechSystem {
public:
    WindowsTextToSpeechSystem() = default;
    ~WindowsTextToSpeechSystem() override = default;

    void Output(const wchar_t* text) override;
    void Cancel() override;
    void Mute(bool mute) override;
    bool IsMute() const override { return mute; }
    void SetVolume(double volume) override;
    double GetVolume() const override { return 0.0; }
    // Throws KYV::exception "can't compute speech duration" while no engine exists.
    double GetDuration(const wchar_t* text) const override;

private:
    bool mute = false;
    double savedVolume = 0.5;  // restored when unmuted
};

}  // namespace KYV
