/*
 * Drives real tool windows through Win32 messages and checks what the user and the listeners would
 * notice. Windows are built through a small subclass that can add the menu item and records layout
 * sizes. The message cases share one body: subscribe, create, set codes, show, send one message,
 * then compare visibility, minimised state and the codes heard. Queued messages are pumped before
 * and after the send, so showing the window is finished before the message under test arrives.
 */
#include "ui/kyv_tool_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyv_message_pump.h"
#include "kyv_notification_recorder.h"

namespace {

using kyvtest::NotificationRecorder;

// Lies below 0xF000, where the system's own SC_ commands begin, so it cannot be taken for
// SC_MINIMIZE. Create reads 0 as "no item", so this must not be 0.
constexpr unsigned int kKeepOnTop = 32999;

// A tool window that records the sizes it was laid out for.
class RecordingToolWindow : public KYV::ToolWindow {
public:
    // The item is added last because it goes into the system menu of a window that must already
    // exist. With keepOnTop 0 the text is ignored; with a null text the wording is left to
    // AddKeepOnTopItem.
    void Create(unsigned int keepOnTop, const wchar_t* itemText = nullptr) {
        KYV::RegisterWindowClass(L"kyv_test_tool_window", CS_HREDRAW | CS_VREDRAW, nullptr);
        CreateWin32Window(0, L"kyv_test_tool_window", L"tool", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (keepOnTop != 0 && itemText) AddKeepOnTopItem(keepOnTop, itemText);
        if (keepOnTop != 0 && !itemText) AddKeepOnTopItem(keepOnTop);
    }
    using KYV::ToolWindow::SetNotificationCodes;
    void resized(int width, int height) override { sizes.push_back(SIZE{width, height}); }
    std::vector<SIZE> sizes;
};

std::wstring MenuText(HMENU menu, unsigned int id) {
    wchar_t text[64] = {};
    if (GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND) <= 0) return L"<none>";
    return text;
}

TEST(ToolWindow, TheKeepOnTopItemIsAddedOnlyWhenAsked) {
    RecordingToolWindow with, without;
    with.Create(kKeepOnTop);
    without.Create(0);
    // FALSE asks for the window's current menu; TRUE would reset it to the default and lose the
    // added item.
    EXPECT_EQ(MenuText(GetSystemMenu(with, FALSE), kKeepOnTop), L"Keep on Top");
    EXPECT_EQ(MenuText(GetSystemMenu(without, FALSE), kKeepOnTop), L"<none>");
    RecordingToolWindow worded;
    worded.Create(kKeepOnTop, L"&Keep on Top of Main");
    EXPECT_EQ(MenuText(GetSystemMenu(worded, FALSE), kKeepOnTop), L"&Keep on Top of Main");
}

// What each message does to a shown tool window: whether it stays visible (and is still a
// window), whether it ends minimised, and what its listeners hear.
struct MessageCase {
    const char* name;
    bool withItem;
    UINT message;
    WPARAM wParam;
    bool visibleAfter;
    bool iconicAfter;
    // Compared as a whole, so order and count matter, and an empty list means that nothing may be
    // heard.
    std::vector<int> codes;
    // The codes the window was given for closing and "Keep on Top" (its own by default).
    int closedCode = KYV::ToolWindow::kNotifyClosed;
    int keepOnTopCode = KYV::ToolWindow::kNotifyKeepOnTop;
};

class ToolWindowMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(ToolWindowMessages, AnswerAsAToolWindowShould) {
    const MessageCase& c = GetParam();
    RecordingToolWindow window;
    NotificationRecorder listener;
    // Subscribed before creation, so a code sent while creating or showing the window would also
    // fail the comparison.
    window.Subscribe(&listener);
    window.Create(c.withItem ? kKeepOnTop : 0);
    window.SetNotificationCodes(c.closedCode, c.keepOnTopCode);
    window.show(true);
    kyvtest::PumpMessages();
    SendMessageW(window, c.message, c.wParam, 0);
    kyvtest::PumpMessages();
    // The default answer to WM_CLOSE destroys the window, so being hidden is not enough: it must
    // still exist.
    EXPECT_TRUE(window.exists());
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visibleAfter);
    EXPECT_EQ(IsIconic(window) != FALSE, c.iconicAfter);
    EXPECT_EQ(listener.codes, c.codes);
    for (void* data : listener.data_pointers) EXPECT_EQ(data, nullptr);
}

// The last two values replace the closing and "Keep on Top" codes: with 7, 8 a close is heard as 7
// and the item as 8. A code of -1 silences the notification but not the hiding. A minimised window
// still counts as visible, hence true, true for SC_MINIMIZE.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolWindowMessages,
    testing::Values(
        MessageCase{"close hides", true, WM_CLOSE, 0, false, false, {1005}},
        MessageCase{"close hides without the item too", false, WM_CLOSE, 0, false, false, {1005}},
        MessageCase{"keep on top", true, WM_SYSCOMMAND, kKeepOnTop, true, false, {1006}},
        MessageCase{"keep on top's id without the item", false, WM_SYSCOMMAND, kKeepOnTop, true, false, {}},
        MessageCase{"minimise keeps its default", true, WM_SYSCOMMAND, SC_MINIMIZE, true, true, {}},
        MessageCase{"close sends the code given", true, WM_CLOSE, 0, false, false, {7}, 7, 8},
        MessageCase{
            "keep on top sends the code given", true, WM_SYSCOMMAND, kKeepOnTop, true, false, {8}, 7, 8},
        MessageCase{"no code given, close still hides", true, WM_CLOSE, 0, false, false, {}, -1, -1},
        MessageCase{
            "no code given for keep on top", true, WM_SYSCOMMAND, kKeepOnTop, true, false, {}, -1, -1}),
    [](const testing::TestParamInfo<MessageCase>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "close hides" becomes
        // "close_hides"; names must stay distinct after this.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ToolWindow, SizeChangesLayItOutButNotWhenMinimised) {
    RecordingToolWindow window;
    window.Create(kKeepOnTop);
    window.show(true);
    // Drops the sizes recorded while creating and showing, so that only the resize is judged.
    window.sizes.clear();
    window.resize(420, 260);
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(window.sizes.empty());
    EXPECT_EQ(window.sizes.back().cx, 420);
    EXPECT_EQ(window.sizes.back().cy, 260);
    window.sizes.clear();
    ShowWindow(window, SW_MINIMIZE);
    kyvtest::PumpMessages();
    ASSERT_TRUE(IsIconic(window));
    EXPECT_TRUE(window.sizes.empty());
}

}  // namespace
