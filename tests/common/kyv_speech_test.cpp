/*
 * Checks the mute, volume and speaking rules shared by the text-to-speech classes, without any
 * sound. Small subclasses stand in for an engine: one records the text that Speak hands to Output,
 * another keeps a settable volume. Muting must save the volume and set it to 0, and unmuting must
 * bring the saved value back, so the order of the calls matters in each test.
 */
#include "common/kyv_speech.h"

#include <gtest/gtest.h>

#include "common/kyv_error.h"

namespace {

// Counts what reaches the engine, to see when Speak passes text on.
class RecordingSpeech : public KYV::WindowsTextToSpeechSystem {
public:
    // Speak asks this inherited flag before it passes text to Output.
    explicit RecordingSpeech(bool engine) { exists = engine; }
    void Output(const wchar_t* text) override { spoken += text; }
    std::wstring spoken;
};

// Mutes (silent at volume 0), then unmutes (back at `restored`).
void ExpectMuteThenUnmute(KYV::WindowsTextToSpeechSystem& speech, double restored)
{
    speech.Mute(true);
    EXPECT_TRUE(speech.IsMute());
    EXPECT_EQ(speech.GetVolume(), 0.0);
    speech.Mute(false);
    EXPECT_FALSE(speech.IsMute());
    EXPECT_EQ(speech.GetVolume(), restored);
}

TEST(Speech, WindowsSystemHasNoEngine)
{
    KYV::WindowsTextToSpeechSystem speech;
    EXPECT_FALSE(speech.Exists());
    EXPECT_FALSE(speech.IsMute());
    EXPECT_EQ(speech.GetVolume(), 0.0);
    speech.Speak(L"hello");
    ExpectMuteThenUnmute(speech, 0.0);
}

TEST(Speech, SpeakNeedsAnEngineAndNoMute)
{
    RecordingSpeech silent(false), engine(true);
    silent.Speak(L"a");
    EXPECT_EQ(silent.spoken, L"");
    engine.Speak(L"b");
    EXPECT_EQ(engine.spoken, L"b");
    engine.Mute(true);
    engine.Speak(L"c");
    // The muted text is dropped, not added: Output appends, so a leak would read "bc".
    EXPECT_EQ(engine.spoken, L"b");
}

// Keeps a real volume so muting and unmuting can be watched.
class VolumeSpeech : public KYV::WindowsTextToSpeechSystem {
public:
    void SetVolume(double v) override { volume = v; }
    double GetVolume() const override { return volume; }
    double volume = 0.8;
};

TEST(Speech, MuteTwiceKeepsTheSavedVolume)
{
    VolumeSpeech speech;
    speech.Mute(true);
    EXPECT_EQ(speech.GetVolume(), 0.0);
    // The helper mutes a second time while the volume is already 0. If that call saved the volume
    // again, unmuting would give 0 instead of 0.8.
    ExpectMuteThenUnmute(speech, 0.8);
}

TEST(Speech, UnmuteRestoresTheVolumeOfTheLatestMute)
{
    VolumeSpeech speech;
    speech.Mute(true);
    speech.Mute(false);
    speech.SetVolume(0.3);
    speech.Mute(true);
    speech.Mute(false);
    // Each new mute must save afresh; a value kept from the first one would bring back 0.8.
    EXPECT_EQ(speech.GetVolume(), 0.3);
}

TEST(Speech, DurationFailsAndLeavesTheSystemUnmuted)
{
    KYV::WindowsTextToSpeechSystem speech;
    try {
        speech.GetDuration(L"some text");
        FAIL() << "no throw";
    } catch (const KYV::exception& e) {
        EXPECT_EQ(e.describe(), L"Unknown file(133), GetDuration: can't compute speech duration");
    }
    // The exception must not leave the system muted.
    EXPECT_FALSE(speech.IsMute());
}

TEST(Speech, InterfaceDefaults)
{
    struct Minimal : KYV::ITextToSpeechSystem {
        void Output(const wchar_t* text) override { last = text; }
        void Mute(bool) override {}
        bool IsMute() const override { return false; }
        double GetDuration(const wchar_t*) const override { return 1.0; }
        std::wstring last;
    } minimal;
    EXPECT_EQ(minimal.GetVolume(), 0.5);
    minimal.Cancel();
    // Cancel is not overridden, so the interface's own version runs and sends a single space
    // through Output.
    EXPECT_EQ(minimal.last, L" ");
}

}  // namespace
