/*
 * Drives a Narrator through short cue files and checks which text is spoken at which moment. A
 * typical test writes its cues, opens them, then moves a hand-set clock and makes one idle call at
 * a time, reading the outcome from the recorded speech and from CurrentElement. An element is due
 * from its start up to and including its end; one whose end has passed is skipped, and after the
 * last one the list starts over with the clock at zero. Further tests cover refused files, a list
 * that cannot start over, closing, and the default clock.
 */
#include "app/playlist/Narrator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/kyv_disposal.h"
#include "support/playlist_fixtures.h"
#include "tests/common/support/kyv_held_disposal.h"

using namespace KYV::shell;

namespace {

using apptest::Cue;
using Spoken = std::vector<std::wstring>;

// A narrator on a narration file of the given cues, with a recording speech system and a clock
// the test drives; the clock reads zero right after Open.
class NarratorTest : public ::testing::Test {
protected:
    // The time source goes in before the file is opened, so the seconds of idle_at count from the
    // driven clock's reading at that moment. Cue times are in milliseconds: {"A", 0, 2000} runs
    // from 0 to 2 s.
    void open(const std::vector<Cue>& cues) {
        const std::wstring path = folder.path(L"show.narration");
        apptest::write_srt(path, cues);
        narrator.SetTimeSource(clock.source());
        narrator.Set(&speech);
        narrator.Open(path);
    }
    // One idle call with the narrator's clock at the given seconds since the open.
    void idle_at(double seconds) {
        // The seconds count from the clock's starting value, not from the narrator's own zero.
        // After a start-over or a Reset the two differ: with a Reset at 4 s, idle_at(9.0) finds
        // the narrator at 5 s.
        clock.now = opened + seconds;
        narrator.HandleIdleEvent();
    }

    apptest::TempFolder folder;
    apptest::DrivenClock clock;
    // Initialised from clock, so it must stay declared after it. The narrator, declared last, is
    // destroyed first, while the clock and the speech system it was given still exist.
    const double opened = clock.now;
    apptest::RecordingSpeech speech;
    KYV::shell::Narrator narrator;
};

TEST_F(NarratorTest, SpeaksDueElementsSkipsLateOnesAndStartsOverAfterTheLast) {
    open({{"A", 0, 2000}, {"B", 5000, 7000}});
    apptest::TraceRecorder traces;
    idle_at(0.1);
    EXPECT_EQ(speech.spoken, Spoken({L"A"}));
    idle_at(3.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A"})) << "nothing is due between the elements";
    // B has ended: it is skipped, the narration starts over with its clock at zero, and A is due.
    idle_at(7.5);
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"A"}));
    // The last three traces all come from the one call at 7.5 s: B is passed, A is fetched again
    // and spoken without waiting for another idle call.
    EXPECT_EQ(
        apptest::TraceRecorder::starting_with({L"Skipping", L"Got next", L"Spoke"}),
        Spoken({L"Spoke A\n", L"Skipping speech element\n", L"Got next speech element A\n", L"Spoke A\n"}));
    EXPECT_DOUBLE_EQ(narrator.Elapsed(), 0.0) << "the clock restarted at the start-over";
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"B");
}

TEST_F(NarratorTest, SpeaksOneElementPerCallWhenSeveralAreDue) {
    open({{"A", 0, 2000}, {"B", 2000, 4000}, {"C", 6000, 8000}});
    idle_at(2.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A"}));
    // The clock stands still between these calls. A went with the first; B, which starts at
    // exactly 2.0, goes with this one; the third finds only C, which starts at 6.0.
    idle_at(2.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"B"}));
    idle_at(2.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"B"})) << "C is not due yet";
}

TEST_F(NarratorTest, ElementsWhoseEndHasPassedAreNeverSpokenLate) {
    open({{"A", 0, 1000}, {"B", 2000, 3000}, {"C", 4000, 6000}});
    // One call passes both A, ended at 1.0, and B, ended at 3.0, and stops at C, which starts at
    // 4.0 and has to wait.
    idle_at(3.5);
    EXPECT_TRUE(speech.spoken.empty());
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"C");
    idle_at(4.0);
    EXPECT_EQ(speech.spoken, Spoken({L"C"}));
}

TEST_F(NarratorTest, AnElementAtItsExactEndIsStillSpoken) {
    open({{"A", 1000, 2000}, {"B", 5000, 6000}});
    idle_at(2.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A"}));
}

TEST_F(NarratorTest, SpeakingTheLastElementStartsTheNarrationOver) {
    open({{"A", 0, 1000}, {"B", 2000, 3000}});
    idle_at(0.0);
    idle_at(2.5);
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"B"}));
    EXPECT_DOUBLE_EQ(narrator.Elapsed(), 0.0);
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"A");
    idle_at(2.5);  // the clock has not moved since the start-over
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"B", L"A"}));
}

TEST_F(NarratorTest, TextsAreSpokenWholeHoweverLongAndWhateverTheyHold) {
    // The percent signs would change the text if it were ever used as a format string, and the
    // length would show a cut by a small fixed buffer.
    const std::string text = "100% sure: %s %n %d " + std::string(3000, 'x');
    open({{text, 0, 2000}});
    idle_at(0.0);
    EXPECT_EQ(speech.spoken, Spoken({KYV::string(text)}));
}

TEST_F(NarratorTest, ResetRestartsTimingButKeepsTheCurrentElement) {
    open({{"A", 0, 2000}, {"B", 5000, 7000}});
    idle_at(0.0);
    // The clock moves without an idle call, so Reset alone acts at 4 s. B's start of 5 s then
    // falls 9 s after the open.
    clock.now = opened + 4.0;
    narrator.Reset();
    EXPECT_DOUBLE_EQ(narrator.Elapsed(), 0.0);
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"B");
    idle_at(4.0 + 4.9);
    EXPECT_EQ(speech.spoken, Spoken({L"A"})) << "B is due 5 s after the reset, not before";
    idle_at(4.0 + 5.0);
    EXPECT_EQ(speech.spoken, Spoken({L"A", L"B"}));
}

TEST_F(NarratorTest, ADisabledNarratorSpeaksNothingAndDoesNotCatchUp) {
    open({{"A", 0, 2000}, {"B", 5000, 7000}});
    narrator.Enable(false);
    for (double t : {0.0, 1.0, 5.5, 40.0}) idle_at(t);
    EXPECT_TRUE(speech.spoken.empty());
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"A") << "nothing moves while disabled";
    narrator.Enable(true);
    // The clock goes back from 40 s to a time inside B's 5 to 7 s. Had the disabled calls moved
    // the list, B would not be the one spoken here.
    idle_at(5.5);
    EXPECT_EQ(speech.spoken, Spoken({L"B"})) << "A ended while disabled and is skipped";
}

TEST_F(NarratorTest, DueElementsPassWithoutASpeechSystemOrEngine) {
    open({{"A", 0, 2000}, {"B", 5000, 7000}});
    // With no speech system the element still counts as done, so the narration keeps its place in
    // time instead of stopping at A.
    narrator.Set(nullptr);
    idle_at(0.5);
    ASSERT_NE(narrator.CurrentElement(), nullptr);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"B");

    KYV::WindowsTextToSpeechSystem windows;  // reports no engine: Speak says nothing
    narrator.Set(&windows);
    // B is due and passes unspoken; being the last, it makes the list start over at A.
    idle_at(5.5);
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"A");
    EXPECT_TRUE(speech.spoken.empty());
}

TEST_F(NarratorTest, AMutedSpeechSystemIsPassedOverToo) {
    open({{"A", 0, 2000}, {"B", 5000, 7000}});
    speech.Mute(true);
    idle_at(0.5);
    EXPECT_TRUE(speech.spoken.empty());
    EXPECT_EQ(narrator.CurrentElement()->GetText(), L"B");
}

TEST_F(NarratorTest, AFileWithoutElementsIsRefusedAndLeavesTheNarratorClosed) {
    // A file of no bytes and one of blank lines only both give no elements and must end in the
    // same error.
    for (const std::string& content : {std::string(), std::string("\r\n\r\n  \r\n")}) {
        const std::wstring path = folder.path(L"empty.narration");
        apptest::write_text(path, content);
        EXPECT_EQ(apptest::error_of([&] { narrator.Open(path); }), L"Playlist narration file is empty.");
        EXPECT_FALSE(narrator.Exists());
        EXPECT_EQ(narrator.CurrentElement(), nullptr);
    }
}

TEST_F(NarratorTest, ReadingErrorsPassThroughAndLeaveTheNarratorClosed) {
    // A good file is opened first, so the checks below show that a failed Open also drops the list
    // that was open before it.
    open({{"A", 0, 2000}});
    ASSERT_TRUE(narrator.Exists());
    const std::wstring broken = folder.path(L"broken.narration");
    apptest::write_text(broken, "1\r\nnot a time line\r\nA\r\n");
    EXPECT_NE(apptest::error_of([&] { narrator.Open(broken); }).find(L"expected start/end times not found"),
              std::wstring::npos);
    EXPECT_FALSE(narrator.Exists());
    EXPECT_NE(apptest::error_of([&] { narrator.Open(folder.path(L"missing.narration")); }), L"");
    EXPECT_FALSE(narrator.Exists());
    narrator.HandleIdleEvent();  // closed: nothing happens
    EXPECT_TRUE(speech.spoken.empty());
}

// Elements that all end at time zero are spoken once; there is nothing to start over with, so
// the narration stops quietly and leaves one notice that says why.
TEST_F(NarratorTest, StartingOverWithNothingEndingAfterZeroStopsWithANotice) {
    // Starting over needs an element that ends after zero. Without one, each restart at time zero
    // would find the same elements due again.
    const std::vector<std::vector<Cue>> files = {{{"A", 0, 0}}, {{"A", 0, 0}, {"B", 0, 0}}};
    for (const std::vector<Cue>& cues : files) {
        speech.spoken.clear();
        clock.now = opened;
        open(cues);
        // Three turns are more than either file needs: the single cue is used up in the first
        // turn, the pair in the second, and the rest must stay silent.
        for (int turn = 0; turn < 3; ++turn) {
            EXPECT_EQ(apptest::error_of([&] { narrator.HandleIdleEvent(); }), L"") << "turn " << turn;
        }
        EXPECT_EQ(speech.spoken.size(), cues.size()) << "each element once";
        EXPECT_EQ(narrator.CurrentElement(), nullptr);
        EXPECT_EQ(narrator.TakeNotice(), KYV::shell::Narrator::kCannotStartOverNotice);
        EXPECT_EQ(narrator.TakeNotice(), L"") << "the notice is taken once";
        // Later idle calls neither crash nor speak.
        const size_t spoken = speech.spoken.size();
        idle_at(1.0);
        idle_at(100.0);
        EXPECT_EQ(speech.spoken.size(), spoken);
        // Having stopped is not being closed: the list is still there although no element is
        // current.
        EXPECT_TRUE(narrator.Exists());
    }
}

TEST_F(NarratorTest, CloseForgetsTheList) {
    open({{"A", 0, 2000}});
    narrator.Close();
    EXPECT_FALSE(narrator.Exists());
    EXPECT_EQ(narrator.CurrentElement(), nullptr);
    idle_at(0.5);
    EXPECT_TRUE(speech.spoken.empty());
}

// A long narration's elements are freed on the disposal thread: closing it (a close, an exit or a
// new open of the playlist) does not wait for them.
TEST_F(NarratorTest, CloseLeavesALongListToTheDisposalThread) {
    std::vector<Cue> many;
    for (int i = 0; i < 5000; ++i) many.push_back({"said " + std::to_string(i), 2000 * i, 2000 * i + 1000});
    open(many);
    kyvtest::HeldDisposal held;
    // The baseline is taken before the close. The whole list of 5000 elements is handed over as
    // one disposal, hence the count of one more.
    const size_t waiting = KYV::PendingDisposals();
    narrator.Close();
    EXPECT_FALSE(narrator.Exists());
    EXPECT_EQ(KYV::PendingDisposals(), waiting + 1);
}

TEST(Narrator, RunsOnThePerformanceCounterWithoutATimeSource) {
    KYV::shell::Narrator narrator;
    EXPECT_TRUE(narrator.IsEnabled());
    EXPECT_FALSE(narrator.Exists());
    const double first = narrator.Elapsed();
    // The real clock gives no exact values, so the test asks only for a reading that is not
    // negative, does not run backwards and is well under a minute.
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 60.0);
    EXPECT_GE(narrator.Elapsed(), first);
    narrator.Reset();
    EXPECT_LT(narrator.Elapsed(), 60.0);
}

}  // namespace
