#include "ui/kyv_modeless_dialog_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"
#include "kyv_variant_value.h"
#include "ui/kyv_user_parameters_dialog.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;

struct Done {
    int calls = 0;
    static void callback(void*, void* data) { ++static_cast<Done*>(data)->calls; }
};

// A dialog of the toolkit with four fields, opened as a modeless one.
struct FourFields {
    explicit FourFields(HWND owner) {
        const std::vector<KYV::UserDialogItem> items{{IDC_UI_TEST_PARAM_LABEL1, IDC_UI_TEST_PARAM_FIELD1},
                                                     {IDC_UI_TEST_PARAM_LABEL2, IDC_UI_TEST_PARAM_FIELD2},
                                                     {IDC_UI_TEST_PARAM_LABEL3, IDC_UI_TEST_PARAM_FIELD3},
                                                     {IDC_UI_TEST_PARAM_LABEL4, IDC_UI_TEST_PARAM_FIELD4}};
        dialog.Run(owner, IDD_UI_TEST_PARAMS, items, L"Rectangle",
                   {{L"Left:", kyvtest::VariantOf(1), -1, KYV::Validate_Dialog_Integer, nullptr},
                    {L"Top:", kyvtest::VariantOf(2), -1, KYV::Validate_Dialog_Integer, nullptr},
                    {L"Right:", kyvtest::VariantOf(3), -1, KYV::Validate_Dialog_Integer, nullptr},
                    {L"Bottom:", kyvtest::VariantOf(4), -1, KYV::Validate_Dialog_Integer, nullptr}},
                   &Done::callback, &done);
    }
    KYV::UserParametersDialog dialog;
    Done done;
};

// What became of a key: whether a modeless dialog took it, and the focus right after the dialog
// manager handled it.
struct KeyResult {
    bool taken = false;
    HWND focus = nullptr;
};

// A key as the message loop gets it for window, which is given the focus first, with Shift held in
// the thread's key state (which the dialog manager reads) when asked. Other test programs on the
// shared display may take the activation, and with it the thread's focus, whenever this thread
// next handles the display's events: the focus is read before any message is dispatched, since
// from the focus the dialog manager set, only such a loss of activation can take it.
KeyResult Key(HWND window, WPARAM key, bool shift = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SetFocus(window);
    MSG message{window, WM_KEYDOWN, key, 1, 0, {0, 0}};
    KeyResult result;
    result.taken = KYV::TranslateModelessDialogMessage(message);
    result.focus = GetFocus();
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    kyvtest::PumpMessages();
    return result;
}

TEST(ModelessDialogList, TabAndShiftTabWalkTheFieldsInOrder) {
    HostWindow host(200, 100);
    FourFields f(host);
    HWND dialog = f.dialog.GetHwnd();
    ASSERT_EQ(KYV::ModelessDialogOf(dialog), dialog);
    ASSERT_EQ(KYV::ModelessDialogOf(f.dialog.GetField(2)), dialog);
    // Each step starts from its field: other test programs on the shared display may take the
    // activation (and with it the thread's focus) between two steps.
    for (int i = 1; i < 4; ++i) {
        const KeyResult tab = Key(f.dialog.GetField(i - 1), VK_TAB);
        ASSERT_TRUE(tab.taken);
        EXPECT_EQ(tab.focus, f.dialog.GetField(i)) << i;
    }
    const KeyResult back = Key(f.dialog.GetField(3), VK_TAB, true);
    ASSERT_TRUE(back.taken);
    EXPECT_EQ(back.focus, f.dialog.GetField(2));
}

TEST(ModelessDialogList, EnterPressesTheDefaultButtonAndEscapeCancels) {
    HostWindow host(200, 100);
    struct Case {
        const char* name;
        WPARAM key;
        const wchar_t* typed;
        int doneCalls;
        const wchar_t* value;  // the field's value afterwards: what was typed only when applied
    };
    const Case cases[] = {{"Enter", VK_RETURN, L"20", 1, L"20"}, {"Escape", VK_ESCAPE, L"30", 0, L"2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FourFields f(host);
        HWND dialog = f.dialog.GetHwnd();
        SetWindowTextW(f.dialog.GetField(1), c.typed);
        ASSERT_TRUE(Key(f.dialog.GetField(1), c.key).taken);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(f.done.calls, c.doneCalls);
        EXPECT_EQ(KYV::string(f.dialog.GetData()[1].value), c.value);
    }
}

TEST(ModelessDialogList, OtherWindowsAndClosedDialogsTakeNothing) {
    HostWindow host(200, 100);
    HWND field = nullptr;
    {
        FourFields f(host);
        field = f.dialog.GetField(0);
        EXPECT_EQ(KYV::ModelessDialogOf(host.GetHwnd()), nullptr);
        MSG message{host.GetHwnd(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
        EXPECT_FALSE(KYV::TranslateModelessDialogMessage(message));
    }
    EXPECT_EQ(KYV::ModelessDialogOf(field), nullptr);
    MSG message{field, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    EXPECT_FALSE(KYV::TranslateModelessDialogMessage(message));
    EXPECT_EQ(KYV::ModelessDialogOf(nullptr), nullptr);
}

}  // namespace
