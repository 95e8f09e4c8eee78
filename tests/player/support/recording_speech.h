// A speech system for the tests: it has an engine, speaks nothing aloud and records every Speak and
// Cancel with the clip frame on screen at the time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/kyv_speech.h"

namespace playertest {

class RecordingSpeech : public KYV::ITextToSpeechSystem {
public:
    struct Call {
        bool cancel;        // Cancel, else Speak
        std::wstring text;  // what Speak was given
        int frame;          // the clip frame (from 1) that frame() gave, 0 without one
    };

    RecordingSpeech() { exists = true; }

    void Output(const wchar_t*) override {}
    void Speak(const wchar_t* text) override { calls.push_back({false, text, frame ? frame() : 0}); }
    void Cancel() override { calls.push_back({true, L"", frame ? frame() : 0}); }
    void Mute(bool on) override { muted = on; }
    bool IsMute() const override { return muted; }
    void SetVolume(double value) override { volume = value; }
    double GetVolume() const override { return volume; }
    double GetDuration(const wchar_t*) const override { return 1.0; }

    // The texts spoken, in order.
    std::vector<std::wstring> Spoken() const {
        std::vector<std::wstring> out;
        for (const Call& c : calls)
            if (!c.cancel) out.push_back(c.text);
        return out;
    }
    int Cancels() const {
        int n = 0;
        for (const Call& c : calls) n += c.cancel ? 1 : 0;
        return n;
    }

    std::vector<Call> calls;
    std::function<int()> frame;
    bool muted = false;
    double volume = 0.5;
};

}  // namespace playertest
