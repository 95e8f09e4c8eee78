// The player window's error record, and the answers of the base's own operations.
#include <gtest/gtest.h>

#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/test_player_window.h"
#include "tests/common/support/kyv_io_test_support.h"

using namespace KYV;
using playertest::TestPlayerWindow;

namespace {

// The file lies in the caller's folder, which must therefore be declared before the window that
// opens it.
std::wstring WriteSmallVideo(const kyvtest::TempFolder& folder) {
    playertest::FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(32, 16, 2, 2);
    return playertest::WriteFractalVideo(folder.path(), L"clip", recipe).path;
}

// Opens the video with an error buffer of the given length (none when null).
void Open(TestPlayerWindow& window, const std::wstring& path, wchar_t* buffer, int length) {
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
    // The window keeps this very pointer and writes to it when it reports an error, so the buffer
    // has to outlive its use by the window.
    p.error_buffer = buffer;
    p.error_buffer_length = length;
    window.Create(p);
}

// Stands in for a failing thread: puts the text in the slot of thread 0 or 1 and raises the flag.
// A second call for the same thread replaces its text.
void Record(TestPlayerWindow& window, int thread, const std::wstring& text) {
    window.error_messages[thread] = text;
    window.error_occurred = true;
}

}  // namespace

TEST(PlayerWindowErrors, MessagesOfBothThreadsAreJoinedInThreadOrder) {
    TestPlayerWindow window;
    EXPECT_FALSE(window.ErrorOccurred());
    EXPECT_STREQ(window.ErrorMessage(), L"");
    // Slot 1 is filled before slot 0, which shows that the index decides the order and not the
    // time of arrival. An empty slot adds no line break, neither before the other text nor after
    // it.
    window.error_messages[1] = L"loader failed";
    EXPECT_STREQ(window.ErrorMessage(), L"loader failed");
    window.error_messages[0] = L"drawing failed";
    EXPECT_STREQ(window.ErrorMessage(), L"drawing failed\nloader failed");
    window.error_messages[1].clear();
    EXPECT_STREQ(window.ErrorMessage(), L"drawing failed");
}

TEST(PlayerWindowErrors, AnErrorIsThrownIntoTheCallersBufferCutToItsCapacity) {
    kyvtest::TempFolder folder;
    const std::wstring path = WriteSmallVideo(folder);
    wchar_t buffer[1024];
    // The fill makes any write visible: the first call of process_error must leave it as it is.
    wmemset(buffer, L'#', 1024);
    TestPlayerWindow window;
    Open(window, path, buffer, 1024);
    EXPECT_EQ(window.error_buffer, buffer);
    // One character of the 1024 is kept back for the terminator.
    EXPECT_EQ(window.error_buffer_capacity, 1023u);
    window.process_error();  // nothing recorded: nothing happens
    EXPECT_EQ(buffer[0], L'#');

    // Longer than the buffer on purpose: of 1500 characters 1023 arrive. Building a string from
    // the buffer below also needs the terminator at index 1023.
    const std::wstring longText(1500, L'e');
    Record(window, 1, longText);
    try {
        window.process_error();
        ADD_FAILURE() << "nothing thrown";
    } catch (wchar_t* thrown) {
        // What is thrown is the caller's own pointer, not a copy, so the text can be read from
        // either.
        EXPECT_EQ(thrown, buffer);
        EXPECT_EQ(std::wstring(buffer), longText.substr(0, 1023));
    }
    EXPECT_TRUE(window.ErrorOccurred());  // the record stays

    // Thread 0 had no text so far, and thread 1's long one is replaced. The record can be thrown
    // again, and the new text overwrites the old one in the buffer.
    Record(window, 0, L"first");
    Record(window, 1, L"second");
    EXPECT_THROW(window.process_error(), wchar_t*);
    EXPECT_STREQ(buffer, L"first\nsecond");
}

TEST(PlayerWindowErrors, WithoutABufferTheLibrarysOwnTextIsThrown) {
    kyvtest::TempFolder folder;
    const std::wstring path = WriteSmallVideo(folder);
    struct Case {
        const char* name;
        bool buffer;
        int length;
    };
    // A length below 1 has no room for the terminator: the buffer is not used.
    const Case cases[] = {{"no buffer", false, 1024}, {"length 0", true, 0}, {"negative length", true, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t buffer[8] = L"keep";
        TestPlayerWindow window;
        // The first case passes a usable length with a null pointer, the other two a real buffer
        // with an unusable length; each alone must be enough to leave the window without a buffer.
        Open(window, path, c.buffer ? buffer : nullptr, c.length);
        EXPECT_EQ(window.error_buffer, nullptr);
        Record(window, 1, L"loader failed");
        try {
            window.process_error();
            ADD_FAILURE() << "nothing thrown";
        } catch (const wchar_t* text) {
            // This handler would also catch a wchar_t* to a caller's buffer, so it is the text
            // that tells the two apart.
            EXPECT_STREQ(text, L"error occurred in Zuzidiv Udizev library");
        }
        EXPECT_STREQ(buffer, L"keep");
    }

    // A buffer of one character receives the terminator alone.
    wchar_t one[1] = {L'x'};
    TestPlayerWindow window;
    // The capacity is 1 - 1 = 0 here, yet the buffer counts as usable: it is thrown like any
    // other, holding an empty text.
    Open(window, path, one, 1);
    Record(window, 0, L"failed");
    EXPECT_THROW(window.process_error(), wchar_t*);
    EXPECT_EQ(one[0], L'\0');
}

namespace {

// Notes what it is asked instead of passing it on, so the test can see which state the toggle
// requests.
class MuteRecordingWindow : public TestPlayerWindow {
public:
    void MuteAudio(bool mute) override { mutes.push_back(mute); }
    std::vector<bool> mutes;
};

// A speech system that makes no sound and keeps what the window asks of it: texts, cancels, muting
// and volume.
class RecordingSpeech : public ITextToSpeechSystem {
public:
    RecordingSpeech() { exists = true; }
    void Output(const wchar_t* text) override { spoken.push_back(text); }
    void Cancel() override { ++cancels; }
    void Mute(bool on) override { muted = on; }
    bool IsMute() const override { return muted; }
    void SetVolume(double v) override { volume = v; }
    double GetVolume() const override { return volume; }
    double GetDuration(const wchar_t*) const override { return 0; }

    std::vector<std::wstring> spoken;
    int cancels = 0;
    bool muted = false;
    // Differs from the 0.0 that a window without a speech system answers and from the 0.5 of its
    // audio volume, so reading 0.25 proves that the value came from here.
    double volume = 0.25;
};

}  // namespace

// The window is never given a file, so these are the answers of a window with nothing opened.
TEST(PlayerWindowErrors, TheBaseAnswersForAudioSpeechSubtitlesAndControls) {
    MuteRecordingWindow window;
    EXPECT_EQ(window.GetAudioVolume(), 0.5);
    EXPECT_TRUE(window.IsAudioMute());
    // The window answers that it is muted, so toggling must ask for false, and just once.
    window.ToggleAudioMuting();
    EXPECT_EQ(window.mutes, std::vector<bool>{false});

    // The flag is set by hand before each toggle: a paused window must play and a playing one must
    // pause, which gives one call of each.
    window.paused = true;
    window.TogglePausePlay();
    window.paused = false;
    window.TogglePausePlay();
    EXPECT_EQ(window.plays, 1);
    EXPECT_EQ(window.pauses, 1);

    // Speech without a speech system.
    EXPECT_EQ(window.GetSpeechVolume(), 0.0);
    EXPECT_TRUE(window.IsSpeechMute());
    // There is no result to check for these two calls; they must simply return without a speech
    // system.
    window.Speak(L"nobody hears this");
    window.ToggleSpeechMuting();

    EXPECT_FALSE(window.HasSubtitles());
    EXPECT_FALSE(window.HasNarration());
    EXPECT_FALSE(window.AreSubtitlesEnabled());
    EXPECT_FALSE(window.IsNarrationEnabled());
    // Having subtitles and showing them are separate: they can be enabled while there are none.
    window.EnableSubtitles(true);
    EXPECT_TRUE(window.AreSubtitlesEnabled());
    window.GetSubtitles().Add(VideoSubtitle(L"a", Time(), Time(uint64_t(1000000))));
    window.GetNarration().Add(VideoSubtitle(L"b", Time(), Time(uint64_t(1000000))));
    EXPECT_TRUE(window.HasSubtitles());
    EXPECT_TRUE(window.HasNarration());
    // Adding and deleting through the window is the video window's.
    window.AddSubtitle(VideoSubtitle(L"c", Time(uint64_t(2000000)), Time(uint64_t(3000000))));
    // Time zero falls in the first subtitle, which runs from 0 to 1,000,000, and not in the one
    // from 2,000,000 to 3,000,000, so one of the two remains.
    window.DeleteSubtitle(Time());
    EXPECT_EQ(window.GetConstSubtitles().Count(), 1);

    window.SetControlsAutoHide(false);
    window.SetControlsRequireMouseOver(false);
    window.SetMouseCanBeInParentWindow(false);
    window.SetControlsPosition(kControlsAtTop);
    // Just after the reset the idle time must be near zero. The limit of 60 seconds is wide so
    // that a slow machine doesn't fail the test.
    window.ResetInputIdleClock();
    EXPECT_LT(window.InputIdleSeconds(), 60.0);
    EXPECT_GE(window.InputIdleSeconds(), 0.0);
}

TEST(PlayerWindowErrors, SpeechGoesToTheSpeechSystemOfTheParameters) {
    kyvtest::TempFolder folder;
    const std::wstring path = WriteSmallVideo(folder);
    // Declared outside the inner block because the window calls Cancel on it while being
    // destroyed, and the count is read after that.
    RecordingSpeech speech;
    {
        TestPlayerWindow window;
        DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
        p.speech_system = &speech;
        window.Create(p);
        window.Speak(L"hello");
        EXPECT_EQ(speech.spoken, std::vector<std::wstring>{L"hello"});
        EXPECT_EQ(window.GetSpeechVolume(), 0.25);
        window.SetSpeechVolume(0.75);
        EXPECT_EQ(speech.volume, 0.75);
        window.ToggleSpeechMuting();
        EXPECT_TRUE(speech.muted);
        EXPECT_TRUE(window.IsSpeechMute());
        // Turning narration on cancels nothing. Turning it off, the direct call and the end of the
        // window cancel once each, so the count goes 0, 1, 2, 3.
        window.EnableNarration(true);
        EXPECT_EQ(speech.cancels, 0);
        window.EnableNarration(false);
        EXPECT_EQ(speech.cancels, 1);
        window.CancelSpeech();
        EXPECT_EQ(speech.cancels, 2);
    }
    EXPECT_EQ(speech.cancels, 3);  // the window cancels speech as it goes
}
