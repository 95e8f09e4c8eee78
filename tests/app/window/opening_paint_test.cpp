// What an opening and a command cost the display: a command repaints none of the main window's
// frame (a frame repainted is the whole window's under Wine once the thread has been busy).
#include <gtest/gtest.h>

#include <memory>

#include "app/resources/resource.h"
#include "support/app_window_fixture.h"
#include "ui/support/kyv_message_pump.h"

namespace apptest {
namespace {

// The main window counting the repaints of its frame (caption, menu bar, borders).
class FramePaintCountingWindow : public TestAppWindow {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (message == WM_NCPAINT) ++frame_paints;
        return TestAppWindow::handle_window_event(message, wParam, lParam, result);
    }
    int frame_paints = 0;
};

class OpeningPaintTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        auto counting = std::make_unique<FramePaintCountingWindow>();
        counter = counting.get();
        window = std::move(counting);
    }
    bool Checked(unsigned int id) {
        return (GetMenuState(GetMenu(*window), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    FramePaintCountingWindow* counter = nullptr;
};

// Every command ends by setting the menus' checks and greys, which are drawn when a menu opens:
// the menu bar's own items never change with them, so its frame is not repainted.
TEST_F(OpeningPaintTest, ACommandRepaintsNoneOfTheFrame) {
    Create();
    window->open_file(Sample(), true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const bool before = Checked(ID_PAUSE_ON_OPEN);
        counter->frame_paints = 0;
        SendMessageW(*window, WM_COMMAND, ID_PAUSE_ON_OPEN, 0);
        EXPECT_NE(Checked(ID_PAUSE_ON_OPEN), before);  // the command ran and its check changed
        EXPECT_EQ(counter->frame_paints, 0);
    }
}

}  // namespace
}  // namespace apptest
