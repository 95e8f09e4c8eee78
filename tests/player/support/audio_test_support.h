// Side audio in the window tests: a fake sound whose clock, end and readiness the test sets, a
// scope that makes the windows opened inside it use one, and a trace recorder that takes lines
// from any thread (Media Foundation traces from its own).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/kyv_trace.h"
#include "support/trace_recorder.h"
#include "player/SideAudio.h"
#include "tests/common/support/kyv_gate.h"

namespace playertest {

class FakeSideAudio : public KYV::ISideAudio {
public:
    void Play(const KYV::Time& position) override {
        plays.push_back(position.TotalSeconds());
        ended = false;
    }
    void Pause() override {
        ++pauses;
        if (on_pause) on_pause();
    }
    bool HasStream() const override { return has_stream; }
    bool IsReady() const override { return ready; }
    bool IsEndOfAudioStream() const override { return ended; }
    void MarkEnded() override {
        ended = true;
        ++marked_ended;
    }
    KYV::Time GetSessionTime() override {
        if (follow) seconds = follow();
        KYV::Time t;
        t.SetTotalSeconds(seconds);
        return t;
    }
    void SetVolume(float v) override {
        volume_calls.push_back(v);
        volume = v;
    }
    float GetVolume() override { return volume; }
    void SetMute(bool m) override {
        mute_calls.push_back(m);
        mute = m;
    }
    bool IsMute() const override { return mute; }
    bool TakeFailure(KYV::string& text) override {
        if (failure.empty()) return false;
        text = failure;
        failure.clear();
        return true;
    }
    void Dispose() noexcept override { ++disposed; }

    std::vector<double> plays;
    int pauses = 0;
    bool has_stream = true;
    bool ready = true;
    bool ended = false;
    int marked_ended = 0;
    double seconds = 0.0;            // the sound's clock, stream time
    std::function<double()> follow;  // when set, gives the clock at each reading
    std::function<void()> on_pause;  // when set, runs in each Pause
    float volume = 0.75f;
    bool mute = false;
    std::vector<float> volume_calls;
    std::vector<bool> mute_calls;
    KYV::string failure;  // reported once by TakeFailure
    int disposed = 0;
};

// Windows opened inside the scope get the given fake (kept by the test).
class FakeSideAudioScope {
public:
    explicit FakeSideAudioScope(FakeSideAudio& audio) {
        s_audio = &audio;
        m_previous = KYV::SetSideAudioFactory(&make);
    }
    ~FakeSideAudioScope() {
        KYV::SetSideAudioFactory(m_previous);
        s_audio = nullptr;
        s_hold = nullptr;
    }
    // While set, making the fake waits until the gate opens (at most 10 s, which only guards a
    // failing test): a sound that takes its time to be made.
    void HoldMaking(kyvtest::Gate* gate) { s_hold = gate; }

private:
    static KYV::ISideAudio* make(const KYV::string&) {
        if (s_hold != nullptr) s_hold->WaitFor(std::chrono::seconds(10));
        return s_audio;
    }
    inline static FakeSideAudio* s_audio = nullptr;
    inline static kyvtest::Gate* s_hold = nullptr;
    KYV::SideAudioFactory m_previous;
};

}  // namespace playertest
