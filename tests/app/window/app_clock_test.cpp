// The main loop and the playback clock: frames come on time while a modal loop of the system runs
// (the menu bar, the context menu, a keyboard move or size of the window), on virtual time moved
// by a second thread; and while a clip plays the loop waits for the next frame instead of
// turning without pause.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "player/PlayerNotifications.h"
#include "player/VovudivOvavaWindow.h"
#include "support/app_window_fixture.h"

namespace apptest {

namespace {

// The ending of a menu, posted by the test thread and answered inside the menu's loop.
constexpr unsigned int kEndMenuMessage = WM_APP + 71;
constexpr double kSampleRate = 30.0;  // the sample's frames per second
constexpr ULONGLONG kStartLimitMs = 60000;
constexpr ULONGLONG kFrameLimitMs = 10000;

// Seconds that move only when the test thread says so; read on the UI thread.
class SharedVirtualTime : public KYV::IPlayerTimeSource {
public:
    double Now() const override { return seconds.load(); }
    void Advance(double by) { seconds.store(seconds.load() + by); }
    std::atomic<double> seconds{500.0};
};

// The main window with what the test thread watches: idle turns, the clock's frames and the ends
// of refills (the player's redraw), and whether a menu or a move or size loop is running.
class ClockWindow : public TestAppWindow {
public:
    void handle_idle_event() override {
        ++idle_turns;
        TestAppWindow::handle_idle_event();
    }
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override {
        if (&broadcaster == static_cast<KYV::Broadcaster*>(player())) {
            if (code == KYV::PlayerNotification::kFrameAdvanced) ++frames;
            if (code == KYV::PlayerNotification::kRedraw) ++refills_ended;
        }
        TestAppWindow::OnNotify(broadcaster, code, data);
    }
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        switch (message) {
            case WM_ENTERMENULOOP:
            case WM_ENTERSIZEMOVE:
                in_modal_loop = true;
                break;
            case WM_EXITMENULOOP:
            case WM_EXITSIZEMOVE:
                in_modal_loop = false;
                break;
            case kEndMenuMessage:
                EndMenu();
                result = 0;
                return true;
        }
        return TestAppWindow::handle_window_event(message, wParam, lParam, result);
    }

    std::atomic<long> idle_turns{0};
    std::atomic<int> frames{0};
    std::atomic<int> refills_ended{0};
    std::atomic<bool> in_modal_loop{false};
};

bool WaitFor(const std::function<bool()>& done, ULONGLONG limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > deadline) return false;
        Sleep(2);
    }
    return true;
}

// How a modal loop is opened through the main loop and ended from the test thread.
struct ModalCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    WPARAM firstKey;  // posted after the opening message (0: none)
    bool menu;        // ended by EndMenu, else by Return
};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class AppClockTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        window = std::make_unique<ClockWindow>();
    }
    ClockWindow& Window() { return static_cast<ClockWindow&>(*window); }
    // The sample, playing on the test's virtual time.
    void OpenOnVirtualTime() {
        Create();
        window->open_file(Sample(), true, true, true);
        auto* video = dynamic_cast<KYV::VovudivOvavaWindow*>(window->player());
        ASSERT_NE(video, nullptr);
        video->SetTimeSource(&time);
    }
    // Playing steadily: three frames in a row, each drawn after its own frame period of virtual
    // time. The opening's layouts may restart the clock (and so hold back the frame of a period)
    // after its first refill has ended.
    bool Steady() {
        for (int tries = 0, inRow = 0; tries < 100; ++tries) {
            const int before = Window().frames.load();
            time.Advance(1.0 / kSampleRate + 1e-6);
            inRow = WaitFor([&] { return Window().frames.load() > before; }, 1000) ? inRow + 1 : 0;
            if (inRow == 3) return true;
        }
        failure = "the clip never played steadily";
        return false;
    }
    // One frame period of virtual time at a time, each frame awaited before the next period.
    bool FramesOneByOne(int count, const std::string& where) {
        for (int i = 0; i < count; ++i) {
            const int before = Window().frames.load();
            time.Advance(1.0 / kSampleRate + 1e-6);
            if (!WaitFor([&] { return Window().frames.load() > before; }, kFrameLimitMs)) {
                failure = "frame " + std::to_string(i + 1) + " " + where + " was not drawn";
                return false;
            }
        }
        return true;
    }

    SharedVirtualTime time;
    std::string failure;  // written by the test thread, read after the loop ended
};

}  // namespace

class ModalLoops : public AppClockTest, public testing::WithParamInterface<ModalCase> {};

TEST_P(ModalLoops, TheClockDrawsEachDueFrameWhileTheModalLoopRuns) {
    const ModalCase& c = GetParam();
    OpenOnVirtualTime();
    const HWND main = *window;
    ClockWindow& w = Window();
    bool entered = false, left = false;
    std::thread driver([&] {
        if (!WaitFor([&] { return w.refills_ended.load() > 0; }, kStartLimitMs)) {
            failure = "the clip never started playing";
        } else if (Steady()) {
            PostMessageW(main, c.message, c.wParam, c.lParam);
            if (c.firstKey != 0) PostMessageW(main, WM_KEYDOWN, c.firstKey, 0);
            entered = WaitFor([&] { return w.in_modal_loop.load(); }, kStartLimitMs);
            if (!entered)
                failure = "the modal loop never started";
            else
                FramesOneByOne(5, "inside the modal loop");
        }
        if (w.in_modal_loop.load()) {
            if (c.menu)
                PostMessageW(main, kEndMenuMessage, 0, 0);
            else
                PostMessageW(main, WM_KEYDOWN, VK_RETURN, 0);
            left = WaitFor([&] { return !w.in_modal_loop.load(); }, kStartLimitMs);
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(window->RunEventLoop(), 0);
    driver.join();
    EXPECT_EQ(failure, "") << "paused " << Player().IsPaused() << ", refilling "
                           << Player().IsRefillingVideoFrameCache() << ", cached "
                           << Player().NumberOfVideoFramesCached() << ", frame "
                           << Player().CurrentLogicalVideoFrame() << ", turns " << w.idle_turns.load()
                           << ", frames " << w.frames.load() << ", refills " << w.refills_ended.load();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(left) << "the modal loop did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ModalLoops,
    testing::Values(ModalCase{"MenuBar", WM_SYSCOMMAND, SC_KEYMENU, 'h', 0, true},
                    ModalCase{"ContextMenu", WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1), 0, true},
                    ModalCase{"KeyboardMove", WM_SYSCOMMAND, SC_MOVE, 0, 0, false},
                    ModalCase{"KeyboardSize", WM_SYSCOMMAND, SC_SIZE, 0, VK_RIGHT, false}),
    [](const testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

TEST_F(AppClockTest, WhilePlayingTheLoopWaitsForTheNextFrameInsteadOfTurning) {
    Create();
    window->open_file(Sample(), true, true, true);
    const HWND main = *window;
    ClockWindow& w = Window();
    long turns = 0;
    int frames = 0;
    std::thread driver([&] {
        if (WaitFor([&] { return w.refills_ended.load() > 0; }, kStartLimitMs)) {
            const long turnsBefore = w.idle_turns.load();
            const int framesBefore = w.frames.load();
            Sleep(1500);
            turns = w.idle_turns.load() - turnsBefore;
            frames = w.frames.load() - framesBefore;
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(window->RunEventLoop(), 0);
    driver.join();
    ASSERT_GT(frames, 0) << "the clip did not play";
    // A turn for each frame due, one for each frame the loader brings (at most one more a frame on
    // a looping clip the cache holds whole), one each twentieth of a second for the other idle
    // work: a loop that never waits turns thousands of times a second instead.
    EXPECT_LE(turns, 4 * frames + 60) << frames << " frames";
}

}  // namespace apptest
