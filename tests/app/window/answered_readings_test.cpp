// The readings the main window answers beside, through their own face and no main window: the
// messages of the thread are taken while a reading runs, and what a message does (a stop, the
// window's end, a quit) decides whether the reading ends stopped; a playlist read so is handed over
// only when it was not stopped. The reading is held at its start until a message taken lets it go
// or its stop is set, so the order is fixed whatever the machine's load.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/playlist/PlaylistReading.h"
#include "app/window/AnsweredReadings.h"
#include "common/kyv_reader_budget.h"
#include "support/playlist_fixtures.h"

using namespace KYV::shell;

namespace {

std::atomic<bool> g_release{false};
std::atomic<bool> g_sawStop{false};

// Holds the reading until a message taken lets it go or its stop is set.
void HoldUntilReleased(const std::atomic<bool>& stop) {
    // Only so that a reading nobody ends fails the case instead of holding the suite.
    const ULONGLONG giveUp = GetTickCount64() + 120000;
    while (!g_release.load() && !stop.load() && GetTickCount64() < giveUp) Sleep(1);
    g_sawStop = stop.load();
}

// What a message taken during the reading does.
enum class Act { Nothing, Release, Stop, WindowGoes, QuitAsked, Throws };

constexpr UINT kAct = WM_APP + 0x31;
constexpr UINT kAfterThrow = WM_APP + 0x32;

class FakeWindow : public AnsweredReadings::Window {
public:
    void reading_under_way(KYV::ReadingUnderWay* reading) override {
        current = reading;
        told.push_back(reading);
        if (reading && failsWhenTold) throw std::runtime_error("the menus could not be redrawn");
    }
    void take(MSG& message, HACCEL) override {
        taken.push_back(message.message);
        if (message.message == kAfterThrow) {
            g_release = true;
            return;
        }
        if (message.message != kAct) return;
        underWayWhenTaken = current;
        switch (act) {
            case Act::Nothing: break;
            case Act::Release: g_release = true; break;
            // As a close, an exit or another open taken by the window does.
            case Act::Stop:
                if (current) current->Stop();
                break;
            case Act::WindowGoes: alive = false; break;
            case Act::QuitAsked: quit = true; break;
            case Act::Throws:
                PostThreadMessageW(GetCurrentThreadId(), kAfterThrow, 0, 0);
                throw std::runtime_error("a command failed");
        }
    }
    void show_current_error() override { ++errorsShown; }
    bool exists() const override { return alive; }
    bool quit_asked() const override { return quit; }

    Act act = Act::Release;
    bool failsWhenTold = false;
    bool alive = true;
    bool quit = false;
    KYV::ReadingUnderWay* current = nullptr;
    std::optional<KYV::ReadingUnderWay*> underWayWhenTaken;
    std::vector<KYV::ReadingUnderWay*> told;
    std::vector<UINT> taken;
    int errorsShown = 0;
};

bool Took(const std::vector<UINT>& taken, UINT message) {
    for (UINT m : taken)
        if (m == message) return true;
    return false;
}

// The quit code waiting in the thread's queue, taken out of it.
std::optional<int> QuitWaiting() {
    MSG quit{};
    std::optional<int> code;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) code = static_cast<int>(quit.wParam);
    return code;
}

class AnsweredReadingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_release = false;
        g_sawStop = false;
        // Nothing of an earlier case is left to be taken.
        MSG left{};
        while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { QuitWaiting(); }

    FakeWindow window;
    AnsweredReadings readings{window};
};

// A reading of any kind (a media file's opening among them): what the window's state is as the
// answering begins, what the message taken does, and how the reading ends.
struct AnswerCase {
    const char* name;
    bool aliveBefore;
    bool quitBefore;
    bool quitMessage;  // a WM_QUIT of code 7 waits in the queue as the answering begins
    Act act;
    bool stopped;
};

const AnswerCase kAnswerCases[] = {
    {"let go", true, false, false, Act::Release, false},
    {"stopped by a command", true, false, false, Act::Stop, true},
    {"window gone", true, false, false, Act::WindowGoes, true},
    {"quit asked", true, false, false, Act::QuitAsked, true},
    {"WM_QUIT", true, false, true, Act::Nothing, true},
    // A quit asked before the reading began, or a window gone before it, is not asked of it.
    {"quit asked before", true, true, false, Act::Release, false},
    {"window gone before", false, false, false, Act::Release, false},
    {"a message that throws", true, false, false, Act::Throws, false},
};

class AnsweredReading : public AnsweredReadingsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnsweredReading, TheReadingEndsStoppedOnlyByWhatWasAskedDuringIt) {
    const AnswerCase& c = GetParam();
    window.alive = c.aliveBefore;
    window.quit = c.quitBefore;
    window.act = c.act;
    KYV::ReadingUnderWay reading;
    window.current = &reading;
    if (c.quitMessage) PostQuitMessage(7);
    PostThreadMessageW(GetCurrentThreadId(), kAct, 0, 0);
    reading.Start(&HoldUntilReleased);
    readings.answer_until_ended(reading);

    EXPECT_EQ(reading.Stopped(), c.stopped) << c.name;
    EXPECT_EQ(g_sawStop.load(), c.stopped) << c.name << ": the reading's end was not waited for";
    EXPECT_EQ(WaitForSingleObject(reading.Ended(), 0), WAIT_OBJECT_0) << c.name;
    EXPECT_TRUE(Took(window.taken, kAct)) << c.name << ": the window took no message";
    EXPECT_FALSE(Took(window.taken, WM_QUIT)) << c.name << ": a WM_QUIT was handed to the window";
    // The quit goes back to the queue for the main loop to end on, and only when one was taken.
    EXPECT_EQ(QuitWaiting(), c.quitMessage ? std::optional<int>(7) : std::nullopt) << c.name;
    EXPECT_EQ(window.errorsShown, c.act == Act::Throws ? 1 : 0) << c.name;
    if (c.act == Act::Throws) {
        EXPECT_TRUE(Took(window.taken, kAfterThrow)) << "the answering ended at the error";
    }
    reading.Wait();
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsweredReading, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

class AnsweredPlaylistReading : public AnsweredReadingsTest {
protected:
    void SetUp() override {
        AnsweredReadingsTest::SetUp();
        previous = SetPlaylistReadSeam(&HoldUntilReleased);
        apptest::touch(folder.path(L"a.kyv"));
        apptest::touch(folder.path(L"b.kyv"));
        apptest::write_playlist(folder.path(L"two.playlist"), {{L"a.kyv", true, L"A"}, {L"b.kyv", true, L"B"}});
        // What the window's active playlist holds before: one entry of another list.
        KYV::PlaylistItem kept;
        kept.SetReference(folder.path(L"kept.kyv"));
        into.Append(kept);
    }
    void TearDown() override {
        SetPlaylistReadSeam(previous);
        AnsweredReadingsTest::TearDown();
    }
    bool Read(Act act, const std::wstring& name = L"two.playlist") {
        window.act = act;
        PostThreadMessageW(GetCurrentThreadId(), kAct, 0, 0);
        return readings.read_playlist(folder.path(name), into);
    }
    // The window was told of the reading before any message was taken, and of its end after.
    void ExpectToldAround() {
        ASSERT_EQ(window.told.size(), 2u);
        EXPECT_NE(window.told[0], nullptr);
        EXPECT_EQ(window.told[1], nullptr);
        ASSERT_TRUE(window.underWayWhenTaken.has_value()) << "the window took no message during the reading";
        EXPECT_EQ(*window.underWayWhenTaken, window.told[0]) << "a message was taken with no reading under way";
    }

    apptest::TempFolder folder;
    ActivePlaylist into{false};
    PlaylistReadSeam previous = nullptr;
};

TEST_F(AnsweredPlaylistReading, AReadingLetGoIsHandedOverAndEnabled) {
    EXPECT_TRUE(Read(Act::Release));
    ExpectToldAround();
    EXPECT_EQ(apptest::references(into),
              (std::vector<std::wstring>{folder.path(L"a.kyv"), folder.path(L"b.kyv")}));
    EXPECT_TRUE(into.Enabled());
}

TEST_F(AnsweredPlaylistReading, AStoppedReadingLeavesThePlaylistAsItWas) {
    EXPECT_FALSE(Read(Act::Stop));
    ExpectToldAround();
    EXPECT_TRUE(g_sawStop.load());
    EXPECT_EQ(apptest::references(into), std::vector<std::wstring>{folder.path(L"kept.kyv")});
    EXPECT_FALSE(into.Enabled());
}

// A window that fails as it is told of the reading is still told that no reading is under way.
TEST_F(AnsweredPlaylistReading, AWindowThatFailsAsItIsToldIsToldTheReadingEnded) {
    window.failsWhenTold = true;
    EXPECT_THROW(Read(Act::Release), std::runtime_error);
    ASSERT_EQ(window.told.size(), 2u);
    EXPECT_EQ(window.told[1], nullptr) << "the window was left with a reading under way";
    EXPECT_EQ(apptest::references(into), std::vector<std::wstring>{folder.path(L"kept.kyv")});
}

TEST_F(AnsweredPlaylistReading, AReadingsErrorGoesToTheCallerOnceTheWindowIsToldItEnded) {
    apptest::write_playlist(folder.path(L"self.playlist"), {{L"self.playlist", true, L"itself"}});
    try {
        Read(Act::Release, L"self.playlist");
        ADD_FAILURE() << "a playlist naming itself was read without an error";
    } catch (const char* text) {
        EXPECT_NE(std::string(text).find("circular playlist reference"), std::string::npos) << text;
    }
    ExpectToldAround();
    EXPECT_EQ(apptest::references(into), std::vector<std::wstring>{folder.path(L"kept.kyv")});
}

}  // namespace
