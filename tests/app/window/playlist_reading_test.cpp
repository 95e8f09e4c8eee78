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
#include "support/reading_requests.h"
#include "ui/support/kyv_message_pump.h"

namespace {

using namespace apptest;

HeldRequest g_request;
std::atomic<bool> g_held{false};

void HoldUntilStopped(const std::atomic<bool>& stop) {
    g_held = true;
    if (g_request.Post()) g_request.HoldUntil(stop);
}

class PlaylistReadingTest : public AppWindowTest, public ::testing::WithParamInterface<ReadingRequest> {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        window = std::make_unique<ReadingWindow>();
        previous = SetPlaylistReadSeam(&HoldUntilStopped);
    }
    void TearDown() override {
        SetPlaylistReadSeam(previous);
        DropPostedQuits();
        AppWindowTest::TearDown();
    }
    ReadingWindow& Reading() { return static_cast<ReadingWindow&>(*window); }
    PlaylistReadSeam previous = nullptr;
};

TEST_P(PlaylistReadingTest, ARequestDuringTheReadingStopsItAndNothingOfItIsKept) {
    const ReadingRequest& request = GetParam();
    Create();
    if (request.withFile) {
        window->open_file(Sample(), true, true, true);
        kyvtest::PumpMessages();
        ASSERT_TRUE(window->file_is_open());
    }
    const std::wstring list = Folder().path(L"held.playlist");
    write_playlist(list, {{Sample(), true, L"first"}, {Sample(), true, L"second"}});

    g_request.Arm(window->GetHwnd(), window->menu(), request);
    g_held = false;
    window->open_file(list, true, true, true);

    EXPECT_TRUE(g_held);
    // Ctrl+W's accelerator is translated only while File > Close is enabled.
    EXPECT_TRUE(g_request.closeEnabled) << request.name << ": File > Close was greyed during the reading";
    EXPECT_TRUE(g_request.sawStop) << request.name << ": the reading went on to its end";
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
    if (request.message == WM_COMMAND && request.wParam == ID_FILE_CLOSE) {
        EXPECT_FALSE(window->file_is_open());
    }
    // Asked to quit, the loop ends at once.
    if (request.quits) { EXPECT_EQ(window->RunEventLoop(), 0); }
}

INSTANTIATE_TEST_SUITE_P(Requests, PlaylistReadingTest, ::testing::ValuesIn(kReadingRequests), ReadingRequestName);

}  // namespace
