// The subtitles and narration part through its face, over a window made up for the test: the
// lists' time of a frame, when speech is available, what is spoken and when (once an item, only
// for frames the running clock shows, again after the clip comes back to an earlier frame), and
// where the subtitle's picture goes: above a play bar shown at the bottom, else near the bottom of
// the visible area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dibsection.h"
#include "player/SubtitlesAndNarration.h"
#include "tests/media/support/SubtitleTestSupport.h"

using namespace KYV;
using kyvtest::item;
using kyvtest::ms;

namespace {

class MadeUpWindow : public SubtitlesAndNarration::Window {
public:
    int PhysicalFrame() const override { return frame; }
    double NativeFrameRate() const override { return rate; }
    Time ClipStart() const override { return start; }
    bool FollowsPlayback() const override { return follows; }
    RECT Visible() const override { return visible; }
    const RECT* BottomPlayBar() const override { return bar.left == -1 ? nullptr : &bar; }
    bool HasSpeech() const override { return speech; }
    void Speak(const wchar_t* text) override { spoken.push_back(text); }
    void CancelSpeech() override { spoken.push_back(L"(cancelled)"); }

    int frame = 0;
    double rate = 10;
    Time start = ms(2000);
    bool follows = true;
    RECT visible{0, 0, 320, 240};
    RECT bar{-1, -1, -1, -1};
    bool speech = true;
    std::vector<std::wstring> spoken;
};

class SubtitlesAndNarrationTest : public testing::Test {
protected:
    SubtitlesAndNarrationTest() { picture.create32(320, 240, L"Arial", 16, false); }
    // Draws frame (numbered from 1) as the window would.
    void DrawFrame(int frame, bool controlsVisible = false) {
        window.frame = frame;
        part.Draw(window, picture.dc(), controlsVisible);
    }
    // The rows of the picture holding the subtitle's yellow.
    std::vector<int> YellowRows() {
        GdiFlush();
        std::vector<int> rows;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const uint8_t* p = picture.pixel_addr() + y * picture.rowbytes() + x * 4;
                if (p[0] == 0 && p[1] == 255 && p[2] == 255) {
                    rows.push_back(y);
                    break;
                }
            }
        return rows;
    }

    MadeUpWindow window;
    SubtitleContent subtitles;
    NarrationContent narration;
    SubtitlesAndNarration part{subtitles, narration};
    textual_dibsection picture;
};

}  // namespace

TEST_F(SubtitlesAndNarrationTest, AFramesTimeIsTheClipStartPlusItsDistanceAtTheStreamsOwnRate) {
    struct Case {
        int frame;
        double rate;
        double seconds;
    };
    for (const Case& c :
         {Case{0, 10, 2.0}, Case{1, 10, 2.0}, Case{11, 10, 3.0}, Case{4, 25, 2.12}, Case{7, 0, 2.0}}) {
        SCOPED_TRACE(c.frame);
        EXPECT_DOUBLE_EQ(SubtitlesAndNarration::FrameTime(c.frame, c.rate, ms(2000)), c.seconds);
    }
}

TEST_F(SubtitlesAndNarrationTest, SpeechIsAvailableWithAnInterfaceAndSomethingToSpeak) {
    struct Case {
        const char* name;
        bool speech, subtitles, speaking, narration;
        bool available;
    };
    const Case cases[] = {
        {"nothing to speak", true, false, false, false, false},
        {"subtitles not spoken", true, true, false, false, false},
        {"spoken subtitles", true, true, true, false, true},
        {"narration", true, false, false, true, true},
        {"no speech interface", false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleContent s;
        NarrationContent n;
        if (c.subtitles) s.visual_subtitles.Add(item(L"seen", 0, 1000));
        s.visual_subtitles.speaking = c.speaking;
        if (c.narration) n.spoken_subtitles.Add(item(L"heard", 0, 1000));
        EXPECT_EQ(SubtitlesAndNarration(s, n).SpeechAvailable(c.speech), c.available);
    }
}

TEST_F(SubtitlesAndNarrationTest, NarrationSpeaksEachItemOnceForFramesThePlayingClockShows) {
    narration.spoken_subtitles.Add(item(L"one", 2000, 2500));
    narration.spoken_subtitles.Add(item(L"two", 3000, 3500));
    narration.spoken_subtitles.Seek(ms(2000));
    narration.Enable(true);
    window.follows = false;  // paused on the first frame: nothing spoken
    DrawFrame(1);
    EXPECT_TRUE(window.spoken.empty());
    window.follows = true;
    for (int frame = 1; frame <= 16; ++frame) DrawFrame(frame);
    EXPECT_EQ(window.spoken, (std::vector<std::wstring>{L"one", L"two"}));
    // Back at the clip's start (a looping clip's next pass): its narration is spoken again.
    DrawFrame(1);
    EXPECT_EQ(window.spoken, (std::vector<std::wstring>{L"one", L"two", L"one"}));
    // Disabled, nothing is spoken.
    narration.Enable(false);
    for (int frame = 2; frame <= 16; ++frame) DrawFrame(frame);
    EXPECT_EQ(window.spoken.size(), 3u);
}

TEST_F(SubtitlesAndNarrationTest, SpokenSubtitlesCutTheItemBeforeShortAndGiveWayToNarration) {
    subtitles.visual_subtitles.Add(item(L"first", 2000, 2500));
    subtitles.visual_subtitles.Add(item(L"second", 2500, 3000));
    subtitles.visual_subtitles.speaking = true;
    subtitles.visual_subtitles.Seek(ms(2000));
    subtitles.Enable(true);
    DrawFrame(1);
    DrawFrame(2);
    DrawFrame(6);  // "first" ends at this frame's time: still on
    DrawFrame(7);
    EXPECT_EQ(window.spoken,
              (std::vector<std::wstring>{L"(cancelled)", L"first", L"(cancelled)", L"second"}));
    // With narration switched on, the subtitles are drawn but not spoken.
    window.spoken.clear();
    narration.spoken_subtitles.Add(item(L"told", 5000, 6000));
    narration.Enable(true);
    subtitles.visual_subtitles.Seek(ms(2000));
    DrawFrame(1);
    EXPECT_TRUE(window.spoken.empty());
}

TEST_F(SubtitlesAndNarrationTest, TheSubtitleSitsAboveAPlayBarShownAtTheBottom) {
    subtitles.visual_subtitles.Add(item(L"Hello", 2000, 9000));
    subtitles.visual_subtitles.Seek(ms(2000));
    subtitles.Enable(true);
    window.bar = RECT{0, 200, 320, 220};
    struct Case {
        const char* name;
        bool controlsVisible;
        RECT bar;
        int bottom;  // the subtitle's picture ends above this row
    };
    const Case cases[] = {
        {"controls shown", true, RECT{0, 200, 320, 220}, 190},
        {"controls hidden", false, RECT{0, 200, 320, 220}, 235},
        {"no play bar at the bottom", true, RECT{-1, -1, -1, -1}, 235},
        {"play bar not laid out", true, RECT{0, 0, 0, 0}, 235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.bar = c.bar;
        PatBlt(picture.dc(), 0, 0, 320, 240, BLACKNESS);
        DrawFrame(1, c.controlsVisible);
        const std::vector<int> rows = YellowRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.back(), c.bottom);
        EXPECT_GT(rows.back(), c.bottom - 12) << "the picture ends a few rows above, with its outline";
    }
}
