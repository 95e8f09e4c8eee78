// The side files of an opened video are read on a thread of their own: the open returns and the
// first picture is drawn while their reading is held, and once it ends the subtitle over the frame
// shown appears without anything asked; a window closed while its side files are held neither
// waits for them nor leaves their thread behind; and a reading stopped midway ends at its next
// count of work.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/kyv_reader_budget.h"
#include "player/SideFileReading.h"
#include "support/held_side_files.h"
#include "support/subtitle_clip.h"

using namespace KYV;
using playertest::HeldSideFiles;
using playertest::SubtitleClip;

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);

int YellowLetters(const SubtitleClip& c, const playertest::DrawnFrame& d) {
    return c.Count(d, RECT{0, 0, LONG(c.options.width), LONG(c.options.height)},
                   [](COLORREF drawn, COLORREF picture) { return drawn == kYellow && picture != kYellow; });
}

}  // namespace

TEST(SideFileReading, TheFirstPictureIsDrawnWhileTheSideFilesAreHeldAndTheSubtitleFollowsUnasked) {
    HeldSideFiles held;
    SubtitleClip c;
    c.Open({.frames = 10, .subtitles = {{L"Held back", 0, 5000}}, .take_in_side_lists = false});
    auto& w = c.W();
    w.EnableSubtitles(true);  // as the shell does right after the opening
    c.h.capture = true;
    ASSERT_TRUE(c.h.RunUntil([&] { return !c.h.drawn.empty(); }));
    // The first picture is on screen, the reading not over: nothing of the lists yet. (On a busy
    // machine the reading's thread may not have reached its hold yet; it has not passed it.)
    EXPECT_EQ(held.Ended(), HeldSideFiles::End::kNotYet);
    EXPECT_FALSE(w.SideListsTakenIn());
    EXPECT_EQ(w.GetConstSubtitles().Count(), 0);
    EXPECT_EQ(c.h.drawn.front().frame_number, 0);
    EXPECT_EQ(YellowLetters(c, c.h.drawn.front()), 0);

    // Paused with the cache filled: nothing but the lists' coming draws the frame again.
    ASSERT_TRUE(c.h.RunUntil([&] { return !w.needs_idle_events(); }));
    ASSERT_TRUE(c.h.RunUntil([&] { return held.Holding(); }));
    EXPECT_FALSE(w.SideListsTakenIn());
    held.LetGo();
    ASSERT_TRUE(c.h.RunUntil([&] { return w.SideListsTakenIn(); }));
    const size_t before = c.h.drawn.size();
    ASSERT_TRUE(c.h.RunUntil([&] { return c.h.drawn.size() > before; }, 2000000, 20000));
    EXPECT_EQ(held.Ended(), HeldSideFiles::End::kLetGo);
    EXPECT_EQ(c.h.counts[PlayerNotification::kSideFilesRead], 1);
    ASSERT_EQ(w.GetConstSubtitles().Count(), 1);
    ASSERT_NE(w.GetConstSubtitles().current, nullptr);
    // The paused first frame drawn again, with the subtitle over it.
    EXPECT_TRUE(w.IsPaused());
    EXPECT_EQ(c.h.drawn.back().frame_number, 0);
    EXPECT_GT(YellowLetters(c, c.h.drawn.back()), 20);
}

TEST(SideFileReading, AWindowClosedWhileItsSideFilesAreHeldNeitherWaitsForThemNorLeavesTheirThread) {
    HeldSideFiles held;
    SubtitleClip c;
    // Without speech: the clip's speech reaches into the window it was opened with.
    c.Open({.frames = 10,
            .subtitles = {{L"Never shown", 0, 5000}},
            .speech = false,
            .take_in_side_lists = false});
    ASSERT_TRUE(c.h.RunUntil([&] { return held.Thread() != 0 && !c.h.drawn.empty(); }));
    const unsigned long reader = held.Thread();
    c.h.Close();
    // Stopped, not let go and not ended by the hold's guard: the close did not wait it out.
    EXPECT_EQ(held.Ended(), HeldSideFiles::End::kStopped);
    EXPECT_TRUE(playertest::ThreadEnded(reader));
    // The reading's word, if it came, finds no window: another file opens and takes its own in.
    held.LetGo();
    c.h.Open(playertest::OpenParameters(c.video.path));
    ASSERT_TRUE(c.h.TakeInSideLists());
    EXPECT_EQ(c.W().GetConstSubtitles().Count(), 1);
}

// A reading whose stop is set ends at its next count of work: its file counts as failed, and
// the entries it read are dropped.
TEST(SideFileReading, AStoppedReadingEndsAtItsNextCountOfWork) {
    kyvtest::TempFolder folder;
    const std::wstring video = folder.path() + L"\\clip.hwo";
    playertest::SideItems many;
    for (int i = 0; i < 200; ++i) many.push_back({L"entry " + std::to_wstring(i), 1000 * i, 1000 * i + 500});
    playertest::WriteSideFile(video, L"srt", many);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "not stopped");
        const std::atomic<bool> stop{stopped};
        SideLists lists;
        ReadSideFiles(video, lists, &stop);
        EXPECT_EQ(lists.subtitles.Count(), stopped ? 0 : 200);
        EXPECT_EQ(lists.subtitle_file.origin(), stopped ? SideFile::Origin::kFailed : SideFile::Origin::kRead);
        if (stopped) {
            EXPECT_NE(lists.subtitle_file.error().find(L"reading stopped"), std::wstring::npos);
        }
        // No narration file: nothing to read, whether stopped or not.
        EXPECT_EQ(lists.narration_file.origin(), SideFile::Origin::kNone);
    }
}
