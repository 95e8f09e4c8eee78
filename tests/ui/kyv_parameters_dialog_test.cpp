/*
 * Runs the parameters dialog from test templates and plays the person by setting field texts and
 * sending button commands. Run returns while the dialog is still open, so a test can read labels,
 * fields and sizes from the live window, then press OK or Cancel and check the result, the values
 * and the done callback. Further tests cover failed starts, two dialogs at once, a second Run on
 * one object and a validator that throws. The last part calls the supplied validators directly,
 * from a table of texts and expected messages.
 */
#include "ui/kyv_user_parameters_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kyv_message_box_recorder.h"
#include "kyv_message_pump.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "kyv_variant_value.h"
#include "kyv_window_capture.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;
using kyvtest::MessageBoxRecorder;

// The label and field controls of the template, in order: parameter 0 uses the first pair,
// parameter 1 the second. Pairs beyond the number of parameters are hidden.
std::vector<KYV::UserDialogItem> four_pairs() {
    return {{IDC_UI_TEST_PARAM_LABEL1, IDC_UI_TEST_PARAM_FIELD1},
            {IDC_UI_TEST_PARAM_LABEL2, IDC_UI_TEST_PARAM_FIELD2},
            {IDC_UI_TEST_PARAM_LABEL3, IDC_UI_TEST_PARAM_FIELD3},
            {IDC_UI_TEST_PARAM_LABEL4, IDC_UI_TEST_PARAM_FIELD4}};
}

// What the done callback saw.
struct Done {
    int calls = 0;
    void* dialog = nullptr;
    // Static, so that it fits a plain function pointer; data is the address of the Done object
    // passed to Run. Counting the calls also reveals a second call for the same dialog.
    static void callback(void* dialog, void* data) {
        auto* done = static_cast<Done*>(data);
        ++done->calls;
        done->dialog = dialog;
    }
};

KYV::string text_of(HWND window) { return KYV::WidgetHelper::GetEditText(window); }

// Sends the command a button click would cause. No button needs to exist, and the dialog has dealt
// with the command when this returns.
void press(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The result is in the dialog's client coordinates, so it can be compared directly with the client
// rectangle.
RECT outer_in_dialog(HWND control) {
    RECT r{};
    KYV::child_decorated_rect(control, r);
    return r;
}

TEST(UserParametersDialog, ShowsTheParametersSizesTheFieldsAndHidesUnusedPairs) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    // The third member is the field's width in characters; -1 keeps the width from the template.
    const std::vector<KYV::UserDialogParameter> parameters{
        {L"&Frame:", kyvtest::VariantOf(42), 10, nullptr, nullptr}, {L"&Name:", kyvtest::VariantOf(L"clip"), -1, nullptr, nullptr}};
    // False here means that OK has not been pressed yet, not that the dialog failed to open.
    EXPECT_FALSE(
        dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"Go to Frame", parameters, nullptr, nullptr));
    HWND d = dialog.GetHwnd();
    ASSERT_TRUE(IsWindow(d));
    wchar_t caption[64] = {};
    GetWindowTextW(d, caption, 64);
    EXPECT_STREQ(caption, L"Go to Frame");
    EXPECT_EQ(text_of(dialog.GetLabel(0)), L"&Frame:");
    EXPECT_EQ(text_of(dialog.GetField(0)), L"42");
    EXPECT_EQ(text_of(dialog.GetField(1)), L"clip");
    EXPECT_EQ(KYV::width(outer_in_dialog(dialog.GetField(0))), 70);  // 10 characters of 7 pixels
    EXPECT_GT(KYV::width(outer_in_dialog(dialog.GetField(1))), 70);  // the template's width
    EXPECT_TRUE(IsWindowVisible(dialog.GetField(1)));
    EXPECT_FALSE(IsWindowVisible(dialog.GetField(2)));
    EXPECT_FALSE(IsWindowVisible(dialog.GetLabel(3)));

    // Sized to the used fields, with Cancel and OK at the bottom right.
    const RECT field0 = outer_in_dialog(dialog.GetField(0));
    const RECT field1 = outer_in_dialog(dialog.GetField(1));
    // The wider reach of the two used fields decides the dialog's width; the hidden pairs do not
    // count.
    const int right = std::max(field0.right, field1.right);
    const RECT cancel = outer_in_dialog(GetDlgItem(d, IDCANCEL));
    const RECT ok = outer_in_dialog(GetDlgItem(d, IDOK));
    const int w = KYV::width(cancel), h = KYV::height(cancel);
    RECT client{};
    GetClientRect(d, &client);
    EXPECT_EQ(client.right, right + 10);
    // The 30 pixels are 20 between the last field and the buttons plus 10 below them: cancel.top =
    // client.bottom - h - 10 = field1.bottom + 20.
    EXPECT_EQ(client.bottom, field1.bottom + h + 30);
    EXPECT_EQ(cancel.left, client.right - w - 10);
    EXPECT_EQ(cancel.top, client.bottom - h - 10);
    // With OK as wide as Cancel, it ends at client.right - w - 15, which leaves 5 pixels before
    // Cancel starts at client.right - w - 10.
    EXPECT_EQ(ok.left, client.right - 2 * w - 15);
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_TRUE(kyvtest::SaveScreenshot(d, L"parameters_dialog"));
}

// Remembers the text it was given and refuses "bad".
bool picky_validator(int index, const KYV::string& text, KYV::string& message, void* data) {
    static_cast<std::vector<std::pair<int, KYV::string>>*>(data)->emplace_back(index, text);
    if (text == L"bad") {
        message = L"Not that one.";
        return false;
    }
    return true;
}

TEST(UserParametersDialog, ARefusedValueIsShownAndTheDialogStaysOpen) {
    HostWindow host(300, 200);
    MessageBoxRecorder boxes;
    KYV::UserParametersDialog dialog;
    std::vector<std::pair<int, KYV::string>> seen;
    Done done;
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"Crop",
               {{L"Left:", kyvtest::VariantOf(1), -1, KYV::Validate_Dialog_Integer, nullptr},
                {L"Top:", kyvtest::VariantOf(2), -1, picky_validator, &seen}},
               &Done::callback, &done);
    HWND d = dialog.GetHwnd();
    SetWindowTextW(dialog.GetField(0), L"5");
    SetWindowTextW(dialog.GetField(1), L"bad");
    // The fields are checked in order: "5" passes and is stored, then "bad" is refused. The
    // refusal shows one box, keeps the dialog open and holds back the done callback.
    press(d, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Not that one.");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_EQ(boxes.Boxes()[0].owner, d);
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONERROR);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(done.calls, 0);
    EXPECT_FALSE(dialog.Result());
    // The field before the refused one already took its value.
    EXPECT_EQ(KYV::string(dialog.GetData()[0].value), L"5");

    // The second field still says "bad", yet only one more box appears: checking stops at the
    // first refused field.
    SetWindowTextW(dialog.GetField(0), L"x1");
    press(d, IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, L"Please enter a number.");

    SetWindowTextW(dialog.GetField(0), L"7");
    SetWindowTextW(dialog.GetField(1), L"8");
    press(d, IDOK);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(done.calls, 1);
    // The callback gets the address of the dialog object, not its window handle.
    EXPECT_EQ(done.dialog, &dialog);
    EXPECT_TRUE(dialog.Result());
    // The value was typed as text and is converted to a number on reading.
    EXPECT_EQ(int(dialog.GetData()[0].value), 7);
    EXPECT_EQ(KYV::string(dialog.GetData()[1].value), L"8");
    EXPECT_EQ(seen.back(), (std::pair<int, KYV::string>(1, L"8")));
    // Ended for good: no hidden dialog stays behind.
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
}

TEST(UserParametersDialog, CancelEndsItWithoutTheCallback) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    Done done;
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), KYV::NO_TITLE,
               {{L"A:", kyvtest::VariantOf(1), -1, nullptr, nullptr}}, &Done::callback, &done);
    HWND d = dialog.GetHwnd();
    // Cancel reads no fields, so the value stays at the 1 it started with.
    SetWindowTextW(dialog.GetField(0), L"changed");
    press(d, IDCANCEL);
    EXPECT_EQ(done.calls, 0);
    EXPECT_FALSE(dialog.Result());
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(int(dialog.GetData()[0].value), 1);
}

TEST(UserParametersDialog, AFieldIsReadUpTo254Characters) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    std::vector<std::pair<int, KYV::string>> seen;
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"t",
               {{L"A:", kyvtest::VariantOf(L""), -1, picky_validator, &seen}}, nullptr, nullptr);
    // The text is cut before validation, so the validator judges the same 254 characters that are
    // stored.
    const KYV::string longText(300, L'z');
    SetWindowTextW(dialog.GetField(0), longText.c_str());
    press(dialog.GetHwnd(), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second.size(), 254u);
    EXPECT_EQ(KYV::string(dialog.GetData()[0].value).size(), 254u);
}

TEST(UserParametersDialog, NoParametersThrowAndLeaveNoDialog) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    try {
        // The error has to come out of Run as thrown, and the window must be gone by then. The
        // caption is not used by another test, so FindWindowW can tell whether this dialog was
        // left behind.
        dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"Nothing to ask", {}, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const char* text) {
        EXPECT_STREQ(text, "no items specified for dialog");
    }
    EXPECT_EQ(FindWindowW(nullptr, L"Nothing to ask"), nullptr);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    // An error thrown to the caller must not be kept for the message loop as well, or it would be
    // reported twice.
    EXPECT_FALSE(KYV::HasWindowError());
}

TEST(UserParametersDialog, AFailedStartIsThrownAndCleanedEvenWithAnotherWindowsErrorKept) {
    KYV::DiscardWindowError();
    HostWindow host(300, 200);
    // Stands for an error another window left for its message loop. Run must neither take it for
    // its own failure nor throw it in place of the real one.
    KYV::KeepWindowError(std::make_exception_ptr(L"earlier failure"));
    KYV::UserParametersDialog dialog;
    try {
        dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"Nothing to ask either", {}, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const char* text) {
        EXPECT_STREQ(text, "no items specified for dialog");
    }
    EXPECT_EQ(FindWindowW(nullptr, L"Nothing to ask either"), nullptr);
    EXPECT_EQ(dialog.GetHwnd(), nullptr);
    // The other window's error is still kept for its loop.
    try {
        KYV::RethrowWindowError();
        ADD_FAILURE() << "the earlier error went";
    } catch (const wchar_t* text) {
        EXPECT_EQ(std::wstring(text), L"earlier failure");
    }
}

TEST(UserParametersDialog, TwoDialogsAtOnceEachKeepTheirOwnFields) {
    HostWindow host(300, 200);
    Done doneA, doneB;
    KYV::UserParametersDialog a;
    // Held by pointer so that it can be deleted in the middle of the test, while its dialog is
    // still open.
    auto b = std::make_unique<KYV::UserParametersDialog>();
    a.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"First", {{L"A:", kyvtest::VariantOf(L"a"), -1, nullptr, nullptr}},
          &Done::callback, &doneA);
    b->Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"Second",
           {{L"B1:", kyvtest::VariantOf(L"b1"), -1, nullptr, nullptr}, {L"B2:", kyvtest::VariantOf(L"b2"), -1, nullptr, nullptr}},
           &Done::callback, &doneB);
    HWND da = a.GetHwnd(), db = b->GetHwnd();
    ASSERT_NE(da, db);
    EXPECT_EQ(text_of(a.GetField(0)), L"a");
    EXPECT_EQ(text_of(b->GetField(1)), L"b2");
    SetWindowTextW(a.GetField(0), L"typed in a");
    // OK in the first dialog must reach the first object alone: only its callback runs, and the
    // second window stays open.
    press(da, IDOK);
    EXPECT_EQ(doneA.calls, 1);
    EXPECT_EQ(doneA.dialog, &a);
    EXPECT_EQ(doneB.calls, 0);
    EXPECT_EQ(KYV::string(a.GetData()[0].value), L"typed in a");
    EXPECT_TRUE(IsWindow(db));
    // Deleting the other object closes its dialog; nothing is left pointing at it.
    b.reset();
    EXPECT_FALSE(IsWindow(db));
    // Handles messages still queued after the deletion; none of them may reach the deleted object.
    kyvtest::PumpMessages();
}

TEST(UserParametersDialog, ARunReplacesTheObjectsOpenDialog) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"t", {{L"A:", kyvtest::VariantOf(1), -1, nullptr, nullptr}},
               nullptr, nullptr);
    HWND first = dialog.GetHwnd();
    // The same object runs again without OK or Cancel in between. The first window has to be
    // destroyed, and the field then shows the new value 2.
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"t", {{L"A:", kyvtest::VariantOf(2), -1, nullptr, nullptr}},
               nullptr, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(text_of(dialog.GetField(0)), L"2");
}

TEST(UserParametersDialog, ATemplateWithoutButtonsStillRuns) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    // Neither OK nor Cancel exists in this template, so the layout has to do without their sizes
    // and positions.
    dialog.Run(host, IDD_UI_TEST_PARAMS_BARE, {{IDC_UI_TEST_BARE_LABEL, IDC_UI_TEST_BARE_FIELD}}, L"Bare",
               {{L"Only:", kyvtest::VariantOf(L"x"), 5, nullptr, nullptr}}, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(dialog.GetHwnd()));
    // The field is 5 characters wide at 7 pixels each, which makes 35.
    EXPECT_EQ(KYV::width(outer_in_dialog(dialog.GetField(0))), 35);
    press(dialog.GetHwnd(), IDOK);
    // GetHwnd is null once the dialog has ended, and IsWindow gives false for a null handle.
    EXPECT_FALSE(IsWindow(dialog.GetHwnd()));
}

TEST(UserParametersDialog, AValidatorsErrorIsKeptForTheMessageLoop) {
    HostWindow host(300, 200);
    KYV::UserParametersDialog dialog;
    auto throwing = [](int, const KYV::string&, KYV::string&, void*) -> bool {
        throw KYV::string(L"validator broke");
    };
    dialog.Run(host, IDD_UI_TEST_PARAMS, four_pairs(), L"t", {{L"A:", kyvtest::VariantOf(1), -1, throwing, nullptr}},
               nullptr, nullptr);
    // Posted rather than sent, so that the message loop delivers it. The exception is kept while
    // the window procedure returns, and PumpMessages throws it again. BN_CLICKED is 0, so IDOK
    // alone is the full wParam.
    PostMessageW(dialog.GetHwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_THROW(kyvtest::PumpMessages(), KYV::string);
    // A validator that throws does not end the dialog.
    EXPECT_TRUE(IsWindow(dialog.GetHwnd()));
}

struct ValidatorCase {
    const char* name;
    KYV::DialogValidator validator;
    std::wstring text;  // "<file>" and "<folder>" stand for a real file and folder
    bool accepted;
    std::wstring message;  // "%s" stands for the text
};

void PrintTo(const ValidatorCase& c, std::ostream* os) { *os << c.name; }

class Validators : public testing::TestWithParam<ValidatorCase> {};

TEST_P(Validators, AcceptOrExplain) {
    const ValidatorCase& c = GetParam();
    kyvtest::ScratchFolder folder;
    const std::wstring file = folder.file(L"present.txt");
    FILE* out = _wfopen(file.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    fclose(out);
    // The scratch folder gets its path only when the test runs, after the table was built, so the
    // table holds markers that are replaced here. "<missing>" becomes a path inside the folder
    // that is never created.
    std::wstring text = c.text;
    if (text == L"<file>") text = file;
    if (text == L"<folder>") text = folder.path();
    if (text == L"<missing>") text = folder.file(L"missing");
    KYV::string message;
    // The index is arbitrary and there is no data: the expected results depend on the text alone.
    EXPECT_EQ(c.validator(3, text, message, nullptr), c.accepted);
    std::wstring expected = c.message;
    // The message quotes the text as entered, so the replaced path has to appear in it. An
    // accepted text must leave the message empty.
    const size_t at = expected.find(L"%s");
    if (at != std::wstring::npos) expected.replace(at, 2, text);
    EXPECT_EQ(message, expected);
}

// An empty text is accepted as a file or folder but refused as an integer. A number with a
// fraction gets a different message from a text that is no number at all, and an existing folder
// does not pass as a file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Validators,
    testing::Values(
        ValidatorCase{"IntegerWhole", KYV::Validate_Dialog_Integer, L"12", true, L""},
        ValidatorCase{"IntegerNegative", KYV::Validate_Dialog_Integer, L"-3", true, L""},
        ValidatorCase{"IntegerFraction", KYV::Validate_Dialog_Integer, L"1.5", false,
                      L"Please enter a whole number."},
        ValidatorCase{"IntegerText", KYV::Validate_Dialog_Integer, L"abc", false, L"Please enter a number."},
        ValidatorCase{"IntegerEmpty", KYV::Validate_Dialog_Integer, L"", false, L"Please enter a number."},
        ValidatorCase{"FileEmpty", KYV::Validate_Dialog_File, L"", true, L""},
        ValidatorCase{"FilePresent", KYV::Validate_Dialog_File, L"<file>", true, L""},
        ValidatorCase{"FileMissing", KYV::Validate_Dialog_File, L"<missing>", false,
                      L"The file \"%s\" does not exist."},
        ValidatorCase{"FileIsAFolder", KYV::Validate_Dialog_File, L"<folder>", false,
                      L"The file \"%s\" does not exist."},
        ValidatorCase{"FolderEmpty", KYV::Validate_Dialog_Folder, L"", true, L""},
        ValidatorCase{"FolderPresent", KYV::Validate_Dialog_Folder, L"<folder>", true, L""},
        ValidatorCase{"FolderMissing", KYV::Validate_Dialog_Folder, L"<missing>", false,
                      L"The folder \"%s\" does not exist."},
        ValidatorCase{"TimeGood", KYV::Validate_Dialog_Time, L"01:02:03.456", true, L""},
        ValidatorCase{"TimeBad", KYV::Validate_Dialog_Time, L"1:2:3:4:5", false,
                      L"Invalid time value (use hh:mm:ss.mss format)."}),
    [](const testing::TestParamInfo<ValidatorCase>& info) { return std::string(info.param.name); });

}  // namespace
