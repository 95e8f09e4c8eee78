// The keyboard in the shell's modeless dialogs through the main loop's message step: Enter, Escape
// and Tab in the go-to and full-screen rectangle dialogs, and the accelerators that reach the main
// window from a dialog's field for the keys the field does not need.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "app/resources/resource.h"
#include "support/command_fixture.h"
#include "ui/support/kyv_message_pump.h"

using namespace KYV::shell;

namespace apptest {
namespace {

// Holds the modifiers in the thread's key state, which the accelerators and the dialog manager
// read, for its lifetime.
class HeldModifiers {
public:
    HeldModifiers(bool control, bool shift) {
        GetKeyboardState(m_saved);
        BYTE keys[256];
        CopyMemory(keys, m_saved, sizeof(keys));
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    ~HeldModifiers() { SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

class DialogKeysTest : public CommandTest {
protected:
    void OpenSample() {
        Create(L"\"" + Sample() + L"\"");
        ASSERT_TRUE(window->file_is_open());
    }
    // A key pressed in the focused window, as the main loop gets it.
    void Key(WPARAM key, bool control = false, bool shift = false, HACCEL table = nullptr) {
        HeldModifiers held(control, shift);
        MSG message{GetFocus(), WM_KEYDOWN, key, 1, 0, {0, 0}};
        window->process_message(message, table);
        kyvtest::PumpMessages();
    }
    void Type(const std::wstring& text) {
        for (wchar_t c : text) {
            MSG message{GetFocus(), WM_CHAR, WPARAM(c), 1, 0, {0, 0}};
            window->process_message(message, nullptr);
        }
        kyvtest::PumpMessages();
    }
    HWND OpenGoTo() {
        Command(ID_VIEW_GO_TO_FRAME);
        HWND dialog = window->frame_commands().go_to_frame_dialog().GetHwnd();
        HWND field = window->frame_commands().go_to_frame_dialog().GetField(0);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return dialog;
    }
};

TEST_F(DialogKeysTest, TypingANumberAndEnterGoesToTheFrame) {
    OpenSample();
    HWND dialog = OpenGoTo();
    ASSERT_NE(dialog, nullptr);
    Type(L"7");
    Key(VK_RETURN);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Player().CurrentPhysicalVideoFrame(), 7);
    EXPECT_EQ(window->frame_commands().last_go_to_frame(), 7);
}

TEST_F(DialogKeysTest, EscapeClosesTheDialogWithNothingChanged) {
    OpenSample();
    HWND dialog = OpenGoTo();
    ASSERT_NE(dialog, nullptr);
    const int before = Player().CurrentPhysicalVideoFrame();
    Type(L"9");
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Player().CurrentPhysicalVideoFrame(), before);
    EXPECT_EQ(window->frame_commands().last_go_to_frame(), 1);
}

TEST_F(DialogKeysTest, TabWalksTheRectangleFieldsInOrderAndShiftTabBack) {
    Create();
    Command(ID_FULLSCREEN_MANUAL);
    KYV::UserParametersDialog& dialog = window->size_commands().fullscreen_dialog();
    ASSERT_NE(dialog.GetHwnd(), nullptr);
    // Each step starts from its field: other test programs on the shared display may take the
    // activation (and with it the thread's focus) between two steps.
    for (int i = 1; i < 4; ++i) {
        SetFocus(dialog.GetField(i - 1));
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), dialog.GetField(i)) << i;
    }
    SetFocus(dialog.GetField(3));
    Key(VK_TAB, false, true);
    EXPECT_EQ(GetFocus(), dialog.GetField(2));
    Key(VK_ESCAPE);
    EXPECT_EQ(dialog.GetHwnd() ? IsWindow(dialog.GetHwnd()) : FALSE, FALSE);
}

TEST_F(DialogKeysTest, AcceleratorsReachTheMainWindowFromAFieldOnlyForKeysItDoesNotNeed) {
    OpenSample();
    // Every key of this table is a command; from the field only those a field does not need are.
    constexpr WORD kCommand = ID_VIEW_STATISTICS;
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'W', kCommand}, {FVIRTKEY, VK_F5, kCommand},
                       {FVIRTKEY | FCONTROL, '2', kCommand}, {FVIRTKEY, 'X', kCommand},
                       {FVIRTKEY, VK_LEFT, kCommand},        {FVIRTKEY, VK_BACK, kCommand},
                       {FVIRTKEY, VK_DELETE, kCommand},      {FVIRTKEY, VK_HOME, kCommand},
                       {FVIRTKEY | FCONTROL, 'V', kCommand}, {FVIRTKEY, '4', kCommand}};
    HACCEL table = CreateAcceleratorTableW(entries, int(std::size(entries)));
    ASSERT_NE(table, nullptr);
    struct Case {
        WPARAM key;
        bool control;
        bool command;
    };
    const Case cases[] = {{'W', true, true},        {VK_F5, false, true},     {'2', true, true},
                          {'X', false, false},      {VK_LEFT, false, false},  {VK_BACK, false, false},
                          {VK_DELETE, false, false}, {VK_HOME, false, false}, {'V', true, false},
                          {'4', false, false}};
    HWND dialog = OpenGoTo();
    ASSERT_NE(dialog, nullptr);
    HWND field = window->frame_commands().go_to_frame_dialog().GetField(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.control ? " with Ctrl" : ""));
        SetFocus(field);
        window->commands.clear();
        Key(c.key, c.control, false, table);
        EXPECT_EQ(std::count(window->commands.begin(), window->commands.end(), kCommand), c.command ? 1 : 0);
    }
    // In the main window every key of the table is a command.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main window, key " << c.key);
        window->commands.clear();
        HeldModifiers held(c.control, false);
        MSG message{window->GetHwnd(), WM_KEYDOWN, c.key, 1, 0, {0, 0}};
        window->process_message(message, table);
        kyvtest::PumpMessages();
        EXPECT_EQ(std::count(window->commands.begin(), window->commands.end(), kCommand), 1);
    }
    DestroyAcceleratorTable(table);
}

}  // namespace
}  // namespace apptest
