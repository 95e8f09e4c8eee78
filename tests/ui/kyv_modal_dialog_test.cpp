/*
 * Runs real modal dialogs with nobody at the keyboard: a scripted dialog posts its commands while
 * it starts, and the system's modal loop then handles them until one ends it. Hooks let a test
 * fail, open a second dialog or fill the script at a chosen moment, and the recorded calls are
 * checked after Perform returns. Two tests drive the loop by thread timers instead, reaching the
 * dialog through globals that must be set before a tick uses them. The last group checks which
 * errors Perform throws and which stay kept for another loop, so each of its tests first discards
 * what an earlier one may have left.
 */
#include "ui/kyv_modal_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "kyv_failing_window.h"
#include "kyv_message_box_recorder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"
#include "ui/kyv_field_hinter.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;
using kyvtest::MessageBoxRecorder;

// A dialog of the test template whose start posts the commands a person would give, so the
// system's modal loop runs them and returns. Nothing waits for a person.
class ScriptedDialog : public KYV::ModalDialog {
public:
    // The hook runs before the script is posted, so it may still fill the script, even with
    // handles of controls that exist only from now on. The commands are posted, not sent: they
    // wait in the queue until the start is over and the modal loop fetches them in order.
    bool OnInit(HWND dialog) override {
        KYV::ModalDialog::OnInit(dialog);
        wchar_t text[64] = {};
        GetWindowTextW(dialog, text, 64);
        caption = text;
        editFont =
            reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDC_UI_TEST_MODAL_START, WM_GETFONT, 0, 0));
        if (onInit) onInit(dialog);
        for (const auto& command : script) PostMessageW(dialog, WM_COMMAND, command.first, command.second);
        return true;
    }
    void OnUpdateData() override {
        // Counted before the hook runs, so an update that throws is still counted.
        ++updates;
        if (onUpdate) onUpdate();
    }
    void OnButtonClick(unsigned int id) override {
        buttons.push_back(id);
        if (onButton) onButton(id);
    }
    void OnTextEvent(unsigned int id, unsigned short code) override { texts.emplace_back(id, code); }
    HFONT NormalFont() const { return m_fonts.m_normalFont; }

    std::vector<std::pair<WPARAM, LPARAM>> script;
    std::function<void(HWND)> onInit;
    std::function<void()> onUpdate;
    std::function<void(unsigned int)> onButton;
    std::wstring caption;
    HFONT editFont = nullptr;
    int updates = 0;
    std::vector<unsigned int> buttons;
    std::vector<std::pair<unsigned int, unsigned short>> texts;
};

// Packs a WM_COMMAND as the system does: the id in the low word of wParam, the notification code
// in the high word, the control's handle in lParam. With the defaults, command(IDOK) is {1, 0}, a
// command that names no control.
std::pair<WPARAM, LPARAM> command(unsigned int id, unsigned short code = 0, LPARAM control = 0) {
    return {MAKEWPARAM(id, code), control};
}

TEST(ModalDialog, OkEndsItWithTheDataReadAndTheTitleShown) {
    HostWindow host(200, 100);
    ScriptedDialog dialog;
    dialog.script = {command(IDOK)};
    EXPECT_TRUE(dialog.Perform(host, IDD_UI_TEST_MODAL, L"Given title"));
    EXPECT_EQ(dialog.updates, 1);
    EXPECT_EQ(dialog.caption, L"Given title");
    // The field already has the dialog's normal font when the start hook asks, so the fonts are
    // set no later than the base class's OnInit.
    EXPECT_EQ(dialog.editFont, dialog.NormalFont());
    EXPECT_FALSE(IsWindow(dialog.GetHwnd()));
}

TEST(ModalDialog, CancelAndTheCloseBoxEndItUnconfirmed) {
    HostWindow host(200, 100);
    ScriptedDialog dialog;
    dialog.script = {command(IDCANCEL)};
    EXPECT_FALSE(dialog.Perform(host, IDD_UI_TEST_MODAL, KYV::string()));
    EXPECT_EQ(dialog.updates, 0);
    EXPECT_EQ(dialog.caption, L"Modal test");  // an empty title keeps the template's

    ScriptedDialog closed;
    // Posts what a click on the close box leads to, with no command in the script, so this message
    // alone has to end the dialog.
    closed.onInit = [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); };
    EXPECT_FALSE(closed.Perform(host, IDD_UI_TEST_MODAL, L"x"));
    EXPECT_EQ(closed.updates, 0);
}

struct FailureCase {
    const char* name;
    std::function<void()> fail;
    const wchar_t* shown;  // null: the exception's own description
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpdateFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailure, IsShownAndTheDialogStaysOpenUntilCancel) {
    const FailureCase& c = GetParam();
    HostWindow host(200, 100);
    MessageBoxRecorder boxes;
    ScriptedDialog dialog;
    // The OK fails and must leave the dialog open for the Cancel behind it. If the failure closed
    // the dialog as confirmed, Perform would return true; if the failed OK were tried again, there
    // would be two updates.
    dialog.script = {command(IDOK), command(IDCANCEL)};
    dialog.onUpdate = c.fail;
    EXPECT_FALSE(dialog.Perform(host, IDD_UI_TEST_MODAL, L"t"));
    EXPECT_EQ(dialog.updates, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONERROR);
    // An exception's description carries more than its message, such as the kind of error, so only
    // the message is looked for in it. The other cases must match in full.
    if (c.shown)
        EXPECT_EQ(boxes.Boxes()[0].text, c.shown);
    else
        EXPECT_NE(boxes.Boxes()[0].text.find(L"the start must come first"), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdateFailure,
    testing::Values(FailureCase{"Exception",
                                [] { KYV_THROW_NOTRACE(KYV::data_exception, L"the start must come first"); },
                                nullptr},
                    FailureCase{"NarrowText", [] { throw "narrow text"; }, L"narrow text"},
                    FailureCase{"WideText", [] { throw KYV::string(L"wide text"); }, L"wide text"},
                    FailureCase{"Other", [] { throw 42; }, L"An unknown error occurred."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(ModalDialog, ButtonAndEditCommandsReachTheirHandlersOthersNothing) {
    HostWindow host(200, 100);
    ScriptedDialog dialog;
    dialog.onInit = [&dialog](HWND d) {
        // Filled here rather than before Perform because GetDlgItem needs the created dialog. The
        // command with id 999 names no control and must reach neither handler.
        dialog.script = {command(IDC_UI_TEST_MODAL_BUTTON, BN_CLICKED,
                                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_UI_TEST_MODAL_BUTTON))),
                         command(IDC_UI_TEST_MODAL_END, EN_CHANGE,
                                 reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_UI_TEST_MODAL_END))),
                         command(999, BN_CLICKED), command(IDCANCEL)};
    };
    dialog.Perform(host, IDD_UI_TEST_MODAL, L"t");
    // An exact comparison: neither 999 nor the closing IDCANCEL may arrive as a button click.
    EXPECT_EQ(dialog.buttons, std::vector<unsigned int>{IDC_UI_TEST_MODAL_BUTTON});
    // Besides the focus notifications of the fields themselves, the posted change arrives.
    const std::pair<unsigned int, unsigned short> change(IDC_UI_TEST_MODAL_END, EN_CHANGE);
    EXPECT_NE(std::find(dialog.texts.begin(), dialog.texts.end(), change), dialog.texts.end());
    for (const auto& text : dialog.texts) EXPECT_NE(text.first, 999u);
}

TEST(ModalDialog, ErrorsOfTheDialogEndItAndAreThrownFromPerform) {
    HostWindow host(200, 100);
    ScriptedDialog failingStart;
    // Thrown while the system is calling the dialog, yet it must come out of Perform with its type
    // unchanged, after the window has gone. The ADD_FAILURE after the call catches a Perform that
    // returns as if nothing had happened.
    failingStart.onInit = [](HWND) { throw "no items specified for dialog"; };
    try {
        failingStart.Perform(host, IDD_UI_TEST_MODAL, L"t");
        ADD_FAILURE() << "no error";
    } catch (const char* text) {
        EXPECT_STREQ(text, "no items specified for dialog");
    }
    EXPECT_FALSE(IsWindow(failingStart.GetHwnd()));

    // No Cancel follows the button in this script, so Perform can return only if the error itself
    // ends the dialog.
    ScriptedDialog failingButton;
    failingButton.onInit = [&failingButton](HWND d) {
        failingButton.script = {command(IDC_UI_TEST_MODAL_BUTTON, BN_CLICKED,
                                        reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_UI_TEST_MODAL_BUTTON)))};
    };
    failingButton.onButton = [](unsigned int) { throw KYV::string(L"button failed"); };
    EXPECT_THROW(failingButton.Perform(host, IDD_UI_TEST_MODAL, L"t"), KYV::string);
    EXPECT_FALSE(failingButton.Result());
}

TEST(ModalDialog, ADialogOpenedFromADialogReachesItsOwnObject) {
    HostWindow host(200, 100);
    ScriptedDialog outer, inner;
    inner.script = {command(IDOK)};
    bool innerResult = false;
    outer.onInit = [&outer](HWND d) {
        outer.script = {command(IDC_UI_TEST_MODAL_BUTTON, BN_CLICKED,
                                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_UI_TEST_MODAL_BUTTON)))};
    };
    // The outer dialog is cancelled once the inner one has gone: while it is open, the outer one
    // takes no command, as it takes no click.
    outer.onButton = [&](unsigned int) {
        // Runs a second modal loop inside the outer dialog's button handler. Both objects use the
        // same template on the same thread, so the counts below show whether each OK or Cancel
        // reached the right one.
        innerResult = inner.Perform(outer.GetHwnd(), IDD_UI_TEST_MODAL, L"inner");
        PostMessageW(outer.GetHwnd(), WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_FALSE(outer.Perform(host, IDD_UI_TEST_MODAL, L"outer"));
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(inner.updates, 1);
    EXPECT_EQ(outer.updates, 0);
    // The object runs again, on a fresh dialog.
    outer.onInit = nullptr;
    // The old start hook would replace the script with the button command again, so both hooks are
    // cleared before the plain OK is set.
    outer.onButton = nullptr;
    outer.script = {command(IDOK)};
    EXPECT_TRUE(outer.Perform(host, IDD_UI_TEST_MODAL, L"again"));
}

// A thread timer drives the dialog, as a person's later click would.
HWND g_timerDialog = nullptr;
int g_timerTicks = 0;
void CALLBACK press_ok_later(HWND, UINT, UINT_PTR id, DWORD) {
    // The first two ticks only count; the third, with a dialog known, stops the timer and posts
    // OK. A timer without a window gets its id from the system, so the id passed in is the one to
    // kill.
    if (++g_timerTicks < 3 || !g_timerDialog) return;
    KillTimer(nullptr, id);
    PostMessageW(g_timerDialog, WM_COMMAND, IDOK, 0);
}

TEST(ModalDialog, ATimerCanEndIt) {
    HostWindow host(200, 100);
    ScriptedDialog dialog;
    dialog.onInit = [](HWND d) { g_timerDialog = d; };
    g_timerTicks = 0;
    // Started before Perform, which does not return until the dialog ends. The dialog's own loop
    // dispatches the ticks.
    SetTimer(nullptr, 0, 1, press_ok_later);
    EXPECT_TRUE(dialog.Perform(host, IDD_UI_TEST_MODAL, L"t"));
    EXPECT_GE(g_timerTicks, 3);
    g_timerDialog = nullptr;
}

// The shell's sub-range dialog: two time fields with the timecode hint.
class SubrangeDialog : public ScriptedDialog {
public:
    bool OnInit(HWND dialog) override {
        ScriptedDialog::OnInit(dialog);
        // Must come before the hinter's first pass: the start field then counts as filled and
        // keeps its text, while the end field is still empty and gets the hint.
        SetDlgItemTextW(dialog, IDC_UI_TEST_MODAL_START, L"00:00:01.000");
        const unsigned int fields[] = {IDC_UI_TEST_MODAL_START, IDC_UI_TEST_MODAL_END};
        hinter.ProcessFirstTime(m_fonts.m_normalFont, m_fonts.m_emphasisFont, dialog, fields, 2);
        return true;
    }
    // Each notification is recorded first and then handed to the hinter, which relies on them to
    // learn that a field gained or lost the focus.
    void OnTextEvent(unsigned int id, unsigned short code) override {
        ScriptedDialog::OnTextEvent(id, code);
        hinter.ProcessTextEvent(m_hDlg, id, code);
    }
    HFONT HintFont() const { return m_fonts.m_emphasisFont; }
    KYV::TimecodeFieldHinter hinter;
};

// What a field shows at one moment. The last two are pixel counts, which prove the colour actually
// drawn where text and font alone could not.
struct FieldLook {
    std::wstring text;
    HFONT font;
    int grey;
    int black;
};

FieldLook look(HWND field) {
    kyvtest::CapturedImage image;
    kyvtest::CaptureClientArea(field, image);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    return FieldLook{KYV::WidgetHelper::GetEditText(field),
                     reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)),
                     image.count_of(image.whole(), grey), image.count_of(image.whole(), RGB(0, 0, 0))};
}

// The checks of the hint test, run by a thread timer from inside the dialog's own loop.
struct HintScript {
    // Null until the dialog's start hook sets it; ticks before that do nothing.
    HWND dialog = nullptr;
    std::vector<FieldLook> end, start;
};
HintScript* g_hintScript = nullptr;

void CALLBACK run_hint_script(HWND, UINT, UINT_PTR id, DWORD) {
    HintScript& s = *g_hintScript;
    // The modal loop shows the dialog at its first idle turn; a tick may come before that, and a
    // hidden field has no pixels to look at yet.
    if (!s.dialog || !IsWindowVisible(s.dialog)) return;
    // Stopped before the steps, so that a later tick cannot run them again and add more than the
    // six looks expected.
    KillTimer(nullptr, id);
    HWND startField = GetDlgItem(s.dialog, IDC_UI_TEST_MODAL_START);
    HWND endField = GetDlgItem(s.dialog, IDC_UI_TEST_MODAL_END);
    s.end.push_back(look(endField));      // 0: the hint
    s.start.push_back(look(startField));  // 0: filled, normal
    // SetFocus sends its notifications before it returns, so the next look already sees the
    // hinter's response without any messages being pumped.
    SetFocus(endField);
    s.end.push_back(look(endField));  // 1: focused: emptied
    SetWindowTextW(endField, L"00:01:00.000");
    s.end.push_back(look(endField));  // 2: typed: black
    SetFocus(startField);
    s.end.push_back(look(endField));  // 3: left filled: no hint
    SetWindowTextW(endField, L"");
    // Clearing the text alone is not the case under test: the field has to gain and then lose the
    // focus while empty for the hint to return.
    SetFocus(endField);
    SetFocus(startField);
    s.end.push_back(look(endField));  // 4: left empty: the hint is back
    SetFocus(endField);
    SetWindowTextW(endField, L"hh:mm:ss.mss");
    SetFocus(startField);
    SetFocus(endField);
    s.end.push_back(look(endField));  // 5: the hint typed by hand is emptied too
    PostMessageW(s.dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST(FieldHinter, AGreyHintStandsInEmptyFieldsUntilTheyAreFocused) {
    HostWindow host(200, 100);
    SubrangeDialog dialog;
    HintScript script;
    // Set before the timer starts, since the callback dereferences it on every tick, and cleared
    // once the dialog has ended because it points to a local.
    g_hintScript = &script;
    dialog.onInit = [&script](HWND d) { script.dialog = d; };
    SetTimer(nullptr, 0, 1, run_hint_script);
    dialog.Perform(host, IDD_UI_TEST_MODAL, L"Play Subrange");
    g_hintScript = nullptr;
    const std::vector<FieldLook>& end = script.end;
    const std::vector<FieldLook>& start = script.start;
    // An assertion rather than an expectation, because the lines below index up to end[5].
    ASSERT_EQ(end.size(), 6u);
    EXPECT_EQ(end[0].text, L"hh:mm:ss.mss");
    EXPECT_EQ(end[0].font, dialog.HintFont());
    EXPECT_GT(end[0].grey, 0);
    EXPECT_EQ(end[0].black, 0);
    EXPECT_EQ(start[0].text, L"00:00:01.000");
    EXPECT_EQ(start[0].font, dialog.NormalFont());
    EXPECT_EQ(end[1].text, L"");
    EXPECT_EQ(end[1].font, dialog.NormalFont());
    EXPECT_EQ(end[2].grey, 0);
    EXPECT_GT(end[2].black, 0);
    EXPECT_EQ(end[3].text, L"00:01:00.000");
    EXPECT_EQ(end[4].text, L"hh:mm:ss.mss");
    EXPECT_EQ(end[4].font, dialog.HintFont());
    EXPECT_GT(end[4].grey, 0);
    EXPECT_EQ(end[5].text, L"");
}

TEST(FieldHinter, DoesNothingBeforeItsFirstTime) {
    HostWindow host(200, 100);
    // For a child window the menu argument is its control id, so this field is the 5 that the
    // event below names.
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, host,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    KYV::TimecodeFieldHinter hinter;
    EXPECT_EQ(hinter.HintText(), L"hh:mm:ss.mss");
    EXPECT_FALSE(hinter.IsActive());
    // Leaving an empty field would bring up the hint if the hinter had been started; here the
    // field must stay empty.
    hinter.ProcessTextEvent(host, 5, EN_KILLFOCUS);
    EXPECT_EQ(KYV::WidgetHelper::GetEditText(edit), L"");
}

}  // namespace

namespace {

using kyvtest::FailingWindow;

// Turns the kept error into text that can be compared. If nothing is kept, the rethrow returns and
// the marker at the end is given, so a lost error shows up as a mismatch.
std::wstring take_kept_text() {
    try {
        KYV::RethrowWindowError();
    } catch (const wchar_t* text) {
        return text;
    } catch (const char* text) {
        return KYV::string(text);
    }
    return L"<nothing>";
}

TEST(ModalDialogErrors, AnEarlierErrorOfAnotherWindowIsNotThrownFromAConfirmedDialog) {
    KYV::DiscardWindowError();
    HostWindow host(200, 100);
    // make_exception_ptr takes its argument by value, so the literal is kept as a const wchar_t*
    // and matches the handler in take_kept_text.
    KYV::KeepWindowError(std::make_exception_ptr(L"earlier failure"));
    ScriptedDialog dialog;
    dialog.script = {command(IDOK)};
    EXPECT_TRUE(dialog.Perform(host, IDD_UI_TEST_MODAL, L"t"));
    EXPECT_EQ(dialog.updates, 1);
    // Still kept for the loop that the other window belongs to.
    EXPECT_EQ(take_kept_text(), L"earlier failure");

    // Nor from a cancelled one: it is not the dialog's.
    KYV::KeepWindowError(std::make_exception_ptr(L"earlier failure"));
    ScriptedDialog cancelled;
    cancelled.script = {command(IDCANCEL)};
    EXPECT_FALSE(cancelled.Perform(host, IDD_UI_TEST_MODAL, L"t"));
    EXPECT_EQ(take_kept_text(), L"earlier failure");
}

TEST(ModalDialogErrors, AnErrorWhileTheDialogRanIsThrownUnlessTheDialogWasConfirmed) {
    KYV::DiscardWindowError();
    HostWindow host(200, 100);
    FailingWindow other;
    ScriptedDialog cancelled;
    // Posted from the start hook, so it is queued ahead of the script's Cancel: the other window
    // fails while the dialog is still running, not after it.
    cancelled.onInit = [&](HWND) { PostMessageW(other, FailingWindow::kFailNow, 0, 0); };
    cancelled.script = {command(IDCANCEL)};
    try {
        cancelled.Perform(host, IDD_UI_TEST_MODAL, L"t");
        ADD_FAILURE() << "no error";
    } catch (const wchar_t* text) {
        EXPECT_EQ(std::wstring(text), L"other window failed");
    }
    // Having been thrown from Perform, the error must not also stay kept, or an outer loop would
    // report it a second time.
    EXPECT_FALSE(KYV::HasWindowError());

    ScriptedDialog confirmed;
    confirmed.onInit = [&](HWND) { PostMessageW(other, FailingWindow::kFailNow, 0, 0); };
    confirmed.script = {command(IDOK)};
    // The same failure, but confirmed: throwing would lose the user's OK, so Perform returns true
    // and the error stays kept for a later loop.
    EXPECT_TRUE(confirmed.Perform(host, IDD_UI_TEST_MODAL, L"t"));
    EXPECT_EQ(take_kept_text(), L"other window failed");
}

TEST(ModalDialogErrors, TheDialogsOwnErrorIsThrownEvenWithAnEarlierOneKept) {
    KYV::DiscardWindowError();
    HostWindow host(200, 100);
    KYV::KeepWindowError(std::make_exception_ptr(L"earlier failure"));
    ScriptedDialog failing;
    failing.onInit = [](HWND) { throw "start failed"; };
    try {
        failing.Perform(host, IDD_UI_TEST_MODAL, L"t");
        ADD_FAILURE() << "no error";
    } catch (const char* text) {
        EXPECT_STREQ(text, "start failed");
    }
    EXPECT_FALSE(IsWindow(failing.GetHwnd()));
    // The dialog's own error did not replace the earlier one, which is still there for the loop it
    // belongs to.
    EXPECT_EQ(take_kept_text(), L"earlier failure");
}

}  // namespace
