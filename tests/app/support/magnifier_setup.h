// The magnifier tests' set-up: a clip played a little and paused, and a magnifier window shown
// over it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>

#include "app/magnifier/CVUpsampler.h"
#include "app/magnifier/MagnifierWindow.h"
#include "support/playback_harness.h"
#include "ui/support/kyv_message_pump.h"

namespace apptest {

// Plays the harness's open clip at 30 frames a second until it has drawn frames frames, then
// pauses it and handles the messages that caused.
inline void PlayThenPause(playertest::PlaybackHarness& harness, size_t frames) {
    harness.step = 1.0 / 30;
    harness.Window().Play();
    ASSERT_TRUE(harness.RunUntil([&] { return harness.advanced.size() >= frames; }));
    harness.Window().Pause();
    kyvtest::PumpMessages();
}

// The magnifier made with strategy and a client area of width x height, shown without taking the
// activation.
inline void ShowMagnifier(KYV::shell::MagnifierWindow& magnifier, KYV::shell::IMagnifier& strategy, int width,
                          int height) {
    magnifier.SetMagnifier(&strategy);
    magnifier.Create(nullptr);
    magnifier.resize(width, height);
    ShowWindow(magnifier, SW_SHOWNOACTIVATE);
}

// The magnifier's menu command that chooses the sharpening kind.
inline unsigned int SharpenCommand(KYV::shell::CVUpsampler::SHARPENING_METHOD kind) {
    const KYV::shell::CVUpsampler::SharpeningKind* row = KYV::shell::CVUpsampler::FindSharpeningKind(kind);
    EXPECT_NE(row, nullptr) << "sharpening kind " << int(kind) << " has no row";
    return row ? row->command : 0;
}

}  // namespace apptest
