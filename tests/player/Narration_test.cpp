// Narration and spoken subtitles through a recording speech system: each narration item spoken
// once at the first frame of its time (with a clip start and player rates other than the native
// one), again in each pass of a looping clip and after a seek back; speech cancelled on seek, pause
// and disable; subtitles spoken only while narration is not in use; the window's edits of both
// lists; and the landed Windows speech system, which has no engine.
#include <gtest/gtest.h>

#include "support/subtitle_clip.h"

using namespace KYV;
using namespace KYV::PlayerNotification;
using playertest::RecordingSpeech;
using playertest::SubtitleClip;

namespace {

const playertest::SideItems kStory = {{L"one", 200, 500}, {L"two", 800, 1000}, {L"three", 1200, 1600}};

std::vector<std::wstring> Texts(std::initializer_list<const wchar_t*> texts) {
    return std::vector<std::wstring>(texts.begin(), texts.end());
}

struct NarrationCase {
    double start;   // clip start, seconds
    double rate;    // player rate, 0: native
    int frames[3];  // the clip frames at which "one", "two" and "three" are spoken
};

void PrintTo(const NarrationCase& c, std::ostream* os) {
    *os << "start " << c.start << " s, rate " << c.rate;
}

class NarrationTiming : public testing::TestWithParam<NarrationCase> {};

}  // namespace

TEST_P(NarrationTiming, EachItemIsSpokenOnceAtTheFirstFrameOfItsTime) {
    const NarrationCase nc = GetParam();
    SubtitleClip c;
    c.Open({.frames = 50, .start_seconds = nc.start, .rate = nc.rate, .narration = kStory});
    c.W().EnableNarration(true);
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(c.speech.Spoken(), Texts({L"one", L"two", L"three"}));
    int k = 0;
    bool speaking = false;
    for (const RecordingSpeech::Call& call : c.speech.calls) {
        if (call.cancel) {
            // Nothing cuts the narration short while it plays on undisturbed.
            EXPECT_FALSE(speaking) << "cancel at frame " << call.frame;
            continue;
        }
        speaking = true;
        if (k < 3) {
            EXPECT_EQ(call.frame, nc.frames[k]) << std::string(call.text.begin(), call.text.end());
        }
        ++k;
    }
}

// t = clip start + (frame - 1) / 25: "one" from 0.2 s, "two" from 0.8 s, "three" from 1.2 s. (The
// clip starts snap to key frames, one every fifth frame.)
INSTANTIATE_TEST_SUITE_P(StartsAndRates, NarrationTiming,
                         testing::Values(NarrationCase{0, 0, {6, 21, 31}},
                                         NarrationCase{0.2, 50, {1, 16, 26}},
                                         NarrationCase{0.4, 10, {1, 11, 21}}));

TEST(Narration, PauseSeekAndDisableCancelTheSpeech) {
    SubtitleClip c;
    c.Open({.frames = 50, .narration = kStory});
    auto& w = c.W();
    auto& speech = c.speech;
    w.EnableNarration(true);
    w.Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return speech.Spoken().size() == 1; }));

    size_t n = speech.calls.size();
    w.Pause();
    ASSERT_EQ(speech.calls.size(), n + 1);
    EXPECT_TRUE(speech.calls.back().cancel);

    w.EnableNarration(false);
    ASSERT_EQ(speech.calls.size(), n + 2);
    EXPECT_TRUE(speech.calls.back().cancel);
    // On again: the item already spoken is not repeated on the frame shown.
    w.EnableNarration(true);
    c.Redraw();
    EXPECT_EQ(speech.calls.size(), n + 2);

    // Playing on starts the item that the pause cut short again.
    w.Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return speech.Spoken().size() == 3; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"one", L"one", L"two"}));

    // A seek cancels at once; one back over an item speaks it again.
    n = speech.calls.size();
    w.SeekToVideoFrameHighLevel(8);
    ASSERT_GT(speech.calls.size(), n);
    EXPECT_TRUE(speech.calls[n].cancel);
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"one", L"one", L"two", L"one", L"two", L"three"}));

    // A seek to the frame shown does nothing at all.
    n = speech.calls.size();
    w.SeekToVideoFrameHighLevel(w.CurrentPhysicalVideoFrame());
    EXPECT_EQ(speech.calls.size(), n);
}

TEST(Narration, ALoopingClipSpeaksItsNarrationInEveryPass) {
    SubtitleClip c;
    c.Open({.frames = 20, .loop = true, .narration = {{L"again", 200, 400}}});
    c.W().EnableNarration(true);
    c.W().Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.advanced.size() >= 50; }));
    EXPECT_GE(c.speech.Spoken().size(), 2u);
    for (const RecordingSpeech::Call& call : c.speech.calls)
        if (!call.cancel) {
            EXPECT_EQ(call.frame, 6);
        }
}

TEST(Narration, SubtitlesAreSpokenOnlyWhileNarrationIsNotInUse) {
    SubtitleClip c;
    c.Open({.frames = 40,
            .subtitles = {{L"alpha", 200, 500}, {L"beta", 800, 1000}},
            .narration = {{L"story", 100, 1500}}});
    auto& w = c.W();
    auto& speech = c.speech;
    w.EnableSubtitles(true);
    w.GetSubtitles().SetSpeaking(true);
    w.EnableNarration(true);
    w.Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"story"}));

    // Narration off: the subtitles speak, each new item cutting the last one short.
    w.EnableNarration(false);
    speech.calls.clear();
    c.h.counts.clear();
    w.SeekToVideoFrameHighLevel(1);
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"alpha", L"beta"}));
    for (size_t i = 0; i < speech.calls.size(); ++i)
        if (!speech.calls[i].cancel) {
            ASSERT_GT(i, 0u);
            EXPECT_TRUE(speech.calls[i - 1].cancel);
        }
    for (const RecordingSpeech::Call& call : speech.calls)
        if (!call.cancel) {
            EXPECT_EQ(call.frame, call.text == L"alpha" ? 6 : 21);
        }

    // Back over the subtitle spoken last: not again. Further back over the one before: again.
    c.h.counts.clear();
    w.SeekToVideoFrameHighLevel(22);
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"alpha", L"beta"}));
    c.h.counts.clear();
    w.SeekToVideoFrameHighLevel(7);
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(speech.Spoken(), Texts({L"alpha", L"beta", L"alpha", L"beta"}));
}

TEST(Narration, NarrationAudioNeedsASpeechSystemAndSomethingToSpeak) {
    {
        SubtitleClip c;
        c.Open({.frames = 5, .subtitles = {{L"text", 0, 100}}});
        EXPECT_FALSE(c.W().IsNarrationAudioAvailable());  // subtitles that are not spoken
        c.W().GetSubtitles().SetSpeaking(true);
        EXPECT_TRUE(c.W().IsNarrationAudioAvailable());
    }
    {
        SubtitleClip c;
        c.Open({.frames = 5, .narration = {{L"text", 0, 100}}});
        EXPECT_TRUE(c.W().IsNarrationAudioAvailable());
        EXPECT_FALSE(c.W().IsSpeechMute());
        c.W().MuteSpeech(true);
        EXPECT_TRUE(c.speech.muted);
    }
    {
        SubtitleClip c;
        c.Open({.frames = 5, .narration = {{L"text", 0, 100}}, .speech = false});
        EXPECT_FALSE(c.W().IsNarrationAudioAvailable());
        EXPECT_TRUE(c.W().IsSpeechMute());
        EXPECT_EQ(c.W().GetSpeechVolume(), 0.0);
        c.W().EnableNarration(true);
        c.W().Play();
        EXPECT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));  // plays on in silence
    }
}

TEST(Narration, TheWindowsSpeechSystemHasNoEngineAndTheClipPlaysOnSilently) {
    WindowsTextToSpeechSystem windows;
    EXPECT_FALSE(windows.Exists());
    SubtitleClip c;
    c.Open({.frames = 20, .narration = kStory, .other_speech = &windows});
    auto& w = c.W();
    EXPECT_TRUE(w.IsNarrationAudioAvailable());
    EXPECT_EQ(w.GetSpeechVolume(), 0.0);
    w.EnableNarration(true);
    w.Play();
    EXPECT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    w.Pause();
    w.EnableNarration(false);
    EXPECT_FALSE(w.ErrorOccurred());
}

TEST(Narration, EditsRefuseOverlapsWithTheirOwnTextsAndStayMarkedAsUnsaved) {
    SubtitleClip c;
    c.Open({.frames = 30, .subtitles = {{L"first", 200, 500}}, .narration = {{L"spoken", 200, 500}}});
    auto& w = c.W();
    const auto refusal = [](const std::function<void()>& edit) -> std::string {
        try {
            edit();
        } catch (const char* text) {
            return text;
        }
        return "";
    };
    EXPECT_EQ(refusal([&] { w.AddSubtitle(kyvtest::item(L"x", 400, 700)); }),
              "Can't add subtitle; it overlaps an existing subtitle.");
    EXPECT_EQ(refusal([&] { w.AddNarrationItem(kyvtest::item(L"x", 0, 300)); }),
              "Can't add narration item; it overlaps an existing item.");
    EXPECT_EQ(w.GetSubtitles().Count(), 1);
    EXPECT_EQ(w.GetNarration().Count(), 1);
    w.AddSubtitle(kyvtest::item(L"second", 600, 900));
    w.AddNarrationItem(kyvtest::item(L"more", 600, 900));
    EXPECT_EQ(w.GetSubtitles().Count(), 2);
    EXPECT_EQ(w.GetNarration().Count(), 2);
    w.DeleteSubtitle(kyvtest::ms(300));
    ASSERT_EQ(w.GetSubtitles().Count(), 1);
    EXPECT_EQ(w.GetSubtitles().GetConst(0).GetText(), L"second");

    // Playing the edited lists neither loses their items nor the mark that they need saving.
    w.EnableSubtitles(true);
    w.EnableNarration(true);
    w.SeekToVideoFrameHighLevel(2);
    w.Play();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.counts[kNoFramesLeft] > 0; }));
    EXPECT_EQ(c.speech.Spoken(), Texts({L"spoken", L"more"}));
    EXPECT_TRUE(w.GetSubtitles().IsDirty());
    EXPECT_TRUE(w.GetNarration().IsDirty());
}
