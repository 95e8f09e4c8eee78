// The on-screen controls' tests: a video window whose side audio is a recorded volume and mute
// state and whose seeks are recorded, a speech system that records its volume and muting, and five
// control bitmaps of the tests' own, each of one colour.
#pragma once

#include <memory>
#include <vector>

#include "common/kyv_drawing.h"
#include "common/kyv_speech.h"
#include "support/playback_harness.h"

namespace playertest {

class ControlsWindow : public TestVideoWindow {
public:
    using VovudivOvavaWindow::control_top;
    using VovudivOvavaWindow::controls;
    using VovudivOvavaWindow::controls_visible;
    using VovudivOvavaWindow::handle_control_click;
    using VovudivOvavaWindow::mouse_location_shows_controls;

    // Side audio: the main volume control shows while it is available.
    bool controls_have_main_volume() const override { return audio_available; }
    double GetAudioVolume() const override { return volume; }
    void SetAudioVolume(double value) override {
        volume = value;
        volumes_set.push_back(value);
    }
    void MuteAudio(bool on) override { muted = on; }
    bool IsAudioMute() const override { return muted; }

    void SeekHighLevel(double position) override {
        seeks.push_back(position);
        VovudivOvavaWindow::SeekHighLevel(position);
    }

    bool audio_available = false;
    double volume = 0.5;
    bool muted = false;
    std::vector<double> volumes_set;
    std::vector<double> seeks;
};

inline void UseControlsWindow(PlaybackHarness& h) {
    h.make_window = [] { return std::unique_ptr<TestVideoWindow>(new ControlsWindow()); };
}

inline ControlsWindow& Controls(PlaybackHarness& h) { return static_cast<ControlsWindow&>(h.Window()); }

// A speech engine that speaks nothing and keeps what it was told.
class FakeSpeech : public KYV::ITextToSpeechSystem {
public:
    FakeSpeech() { exists = true; }
    void Output(const wchar_t* text) override { spoken.push_back(text); }
    void Mute(bool on) override { muted = on; }
    bool IsMute() const override { return muted; }
    void SetVolume(double value) override {
        volume = value;
        volumes_set.push_back(value);
    }
    double GetVolume() const override { return volume; }
    double GetDuration(const wchar_t*) const override { return 1.0; }

    bool muted = false;
    double volume = 0.5;
    std::vector<double> volumes_set;
    std::vector<std::wstring> spoken;
};

// The five control bitmaps: index i is kIconWidth x kIconHeight of IconColour(i).
constexpr int kIconWidth = 20, kIconHeight = 16;

inline COLORREF IconColour(int index) {
    const COLORREF colours[5] = {RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 128, 0), RGB(0, 200, 0),
                                 RGB(255, 255, 0)};
    return colours[index];
}

inline std::unique_ptr<KYV::dibsection[]> MakeControlBitmaps() {
    std::unique_ptr<KYV::dibsection[]> bitmaps(new KYV::dibsection[5]);
    for (int i = 0; i < 5; ++i) {
        bitmaps[i].create32(kIconWidth, kIconHeight);
        KYV::clear(bitmaps[i].dc(), IconColour(i));
    }
    GdiFlush();
    return bitmaps;
}

}  // namespace playertest
