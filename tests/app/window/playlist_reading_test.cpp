// A playlist opening read while the main window answers: a close, an exit or another open asked
// during the reading stops it, nothing of it is kept, and what was asked is done. The reading is
// held at its start (the reading's seam) until its stop is set, and the request is posted to the
// window as it is held, so the order is fixed whatever the machine's load.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/playlist/PlaylistReading.h"
#include "app/resources/resource.h"
#include "app/window/AppWindow.h"
#include "support/app_window_fixture.h"
#include "support/playlist_fixtures.h"
#include "ui/support/kyv_message_pump.h"

namespace {

using namespace apptest;

class ReadingWindow : public TestAppWindow {
public:
    bool quit_asked() const { return m_quit_code.has_value(); }
};

struct Request {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool quits;            // the window's loop ends
    bool reopens;          // the recent file opens once the reading has ended
    bool withFile = true;  // a file is open as the playlist opens
};

// What the seam does: posts the request to the window and holds the reading until it is stopped.
// On the window's own thread nothing could answer the request before the reading ends: it goes on.
HWND g_window = nullptr;
HMENU g_menu = nullptr;
std::atomic<bool> g_closeEnabled{false};
DWORD g_windowThread = 0;
UINT g_message = 0;
WPARAM g_wParam = 0;
std::atomic<bool> g_held{false};
std::atomic<bool> g_sawStop{false};

void HoldUntilStopped(const std::atomic<bool>& stop) {
    g_held = true;
    g_closeEnabled = (GetMenuState(g_menu, ID_FILE_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    PostMessageW(g_window, g_message, g_wParam, 0);
    if (GetCurrentThreadId() == g_windowThread) return;
    // Only so that a reading nobody stops fails the case instead of holding the suite.
    const ULONGLONG giveUp = GetTickCount64() + 120000;
    while (!stop.load() && GetTickCount64() < giveUp) Sleep(1);
    g_sawStop = stop.load();
}

class PlaylistReadingTest : public AppWindowTest, public ::testing::WithParamInterface<Request> {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        window = std::make_unique<ReadingWindow>();
        previous = SetPlaylistReadSeam(&HoldUntilStopped);
    }
    void TearDown() override {
        SetPlaylistReadSeam(previous);
        MSG quit{};
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        AppWindowTest::TearDown();
    }
    ReadingWindow& Reading() { return static_cast<ReadingWindow&>(*window); }
    PlaylistReadSeam previous = nullptr;
};

TEST_P(PlaylistReadingTest, ARequestDuringTheReadingStopsItAndNothingOfItIsKept) {
    const Request& request = GetParam();
    Create();
    if (request.withFile) {
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    const std::wstring list = Folder().path(L"held.playlist");
    write_playlist(list, {{Sample(), true, L"first"}, {Sample(), true, L"second"}});

    g_window = window->GetHwnd();
    g_menu = window->menu();
    g_closeEnabled = false;
    g_windowThread = GetCurrentThreadId();
    g_message = request.message;
    g_wParam = request.wParam;
    g_held = false;
    g_sawStop = false;
    window->open_file(list, true, true, true);

    EXPECT_TRUE(g_held);
    // Ctrl+W's accelerator is translated only while File > Close is enabled.
    EXPECT_TRUE(g_closeEnabled) << request.name << ": File > Close was greyed during the reading";
    EXPECT_TRUE(g_sawStop) << request.name << ": the reading went on to its end";
    EXPECT_FALSE(window->reading_under_way());
    EXPECT_TRUE(window->active_playlist().IsEmpty()) << request.name << ": the playlist's entries were kept";
    EXPECT_TRUE(window->pending_item().GetReference().empty()) << request.name;
    EXPECT_EQ(Reading().quit_asked(), request.quits) << request.name;
    // The stopped playlist is not recorded among the recent files.
    if (request.withFile) {
        ASSERT_GE(window->mru_list().Count(), 1);
        EXPECT_EQ(std::wstring(window->mru_list()[0]), Sample()) << request.name;
    } else {
        EXPECT_EQ(window->mru_list().Count(), 0) << request.name;
    }
    if (request.reopens) {
        EXPECT_TRUE(window->file_is_open()) << request.name;
        EXPECT_EQ(std::wstring(window->file_path()), Sample());
    }
    if (request.message == WM_COMMAND && request.wParam == ID_FILE_CLOSE)
        EXPECT_FALSE(window->file_is_open());
    // Asked to quit, the loop ends at once.
    if (request.quits) EXPECT_EQ(window->RunEventLoop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, PlaylistReadingTest,
                         ::testing::Values(Request{"close", WM_CLOSE, 0, true, false},
                                           Request{"exit", WM_COMMAND, IDM_EXIT, true, false},
                                           Request{"close file", WM_COMMAND, ID_FILE_CLOSE, false, false},
                                           Request{"recent file", WM_COMMAND, ID_MRU_FIRST, false, true},
                                           Request{"close without file", WM_COMMAND, ID_FILE_CLOSE, false,
                                                   false, false}),
                         [](const ::testing::TestParamInfo<Request>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
