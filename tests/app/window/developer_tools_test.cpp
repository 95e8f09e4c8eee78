// The developer's tools through their own face: each test window opened replaces the last, owned by
// the window the tools were given and heard by their listener, and goes with the tools.
#include <gtest/gtest.h>

#include <vector>

#include "app/dialogs/TestPropertiesWindow.h"
#include "app/window/DeveloperTools.h"
#include "support/app_window_fixture.h"

using namespace KYV::shell;

namespace apptest {
namespace {

class Heard : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster&, int code, void*) override { codes.push_back(code); }
    std::vector<int> codes;
};

class DeveloperToolsTest : public AppWindowTest {};

TEST_F(DeveloperToolsTest, EachTestWindowReplacesTheLastAndGoesWithTheTools) {
    Create();
    Heard heard;
    HWND first = nullptr, second = nullptr;
    {
        DeveloperTools tools(*window, heard);
        EXPECT_EQ(tools.test_window(), nullptr);
        tools.open_test_window(false);
        ASSERT_NE(tools.test_window(), nullptr);
        first = tools.test_window()->GetHwnd();
        ASSERT_TRUE(IsWindow(first));
        EXPECT_FALSE(IsWindowVisible(first));
        EXPECT_EQ(GetWindow(first, GW_OWNER), window->GetHwnd());

        tools.open_test_window(true);
        second = tools.test_window()->GetHwnd();
        EXPECT_NE(second, first);
        EXPECT_FALSE(IsWindow(first));
        EXPECT_TRUE(IsWindowVisible(second));
        EXPECT_EQ(GetWindow(second, GW_OWNER), window->GetHwnd());

        // Its "Apply" (code 0) reaches the listener the tools were given.
        SendMessageW(tools.test_window()->GetApplyButton(), BM_CLICK, 0, 0);
        KYV::RethrowWindowError();
        kyvtest::PumpMessages();
        EXPECT_EQ(heard.codes, std::vector<int>{0});
    }
    EXPECT_FALSE(IsWindow(second));
    // The main window's own tools are others: none of these was theirs.
    EXPECT_EQ(window->developer_tools().test_window(), nullptr);
}

}  // namespace
}  // namespace apptest
