// The subtitle dialog (template 142) run for real under Xvfb and driven from a watcher thread:
// fields as the dialog opens, what OK hands back (line breaks kept, white space trimmed, time
// texts), its refusals, "Calculate" with and without a speech engine, and the texts it will not
// open with.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/dialogs/SubtitleDialog.h"
#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "common/kyv_error.h"
#include "ui/kyv_window.h"
#include "ui/kyv_window_error.h"
#include "support/app_window_fixture.h"
#include "support/subtitle_dialog_driver.h"
#include "ui/support/kyv_failing_window.h"

using namespace KYV::shell;

namespace apptest {
namespace {

KYV::Time Seconds(double seconds) {
    KYV::Time time;
    time.SetTotalSeconds(seconds);
    return time;
}

VideoSubtitleWithNarration Item(const std::wstring& text, double start, double end,
                                const std::wstring& narration) {
    VideoSubtitleWithNarration item;
    item.subtitle.SetText(text);
    item.subtitle.SetStartTime(Seconds(start));
    item.subtitle.SetEndTime(Seconds(end));
    item.narration = narration;
    return item;
}

// Times every text as a tenth of a second per character and remembers what it was asked.
class CountingSpeech : public KYV::ITextToSpeechSystem {
public:
    void Output(const wchar_t*) override {}
    void Mute(bool) override {}
    bool IsMute() const override { return false; }
    double GetDuration(const wchar_t* text) const override {
        asked.push_back(text);
        return 0.1 * double(wcslen(text));
    }
    mutable std::vector<std::wstring> asked;
};

class SubtitleDialogTest : public ::testing::Test {
protected:
    void SetUp() override { LoadResourcesOnce(); }

    bool Run(const VideoSubtitleWithNarration& item, KYV::ITextToSpeechSystem* speech,
             unsigned int templateId = IDD_SUBTITLE) {
        return dialog.Run(nullptr, templateId, L"Edit Subtitle", item, speech);
    }

    SubtitleDialog dialog;
    MessageBoxRecorder boxes;
};

TEST_F(SubtitleDialogTest, OpensWithTheItemAndHandsBackWhatOkAccepts) {
    std::vector<SubtitleDialogSeen> seen;
    bool accepted = false;
    {
        SubtitleStep step;
        step.start = L"1:30";
        step.duration = L"7";
        step.text = L"  First line  \r\n\r\n   second line\t\r\n  ";
        step.narration = L" Spoken\r\ntwice ";
        SubtitleDialogDriver driver({step});
        accepted = Run(Item(L"Hello\nworld", 65.04, 70.04, L"Said\nhere"), nullptr);
        seen = driver.Seen();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"Edit Subtitle");  // the caller's, not the template's caption
    EXPECT_EQ(seen[0].start, L"00:01:05.040");
    EXPECT_EQ(seen[0].duration, L"05.000");
    EXPECT_EQ(seen[0].text, L"Hello\r\nworld");
    EXPECT_EQ(seen[0].narration, L"Said\r\nhere");
    EXPECT_FALSE(seen[0].calculateEnabled);  // no speech system
    EXPECT_FALSE(seen[0].workingVisible);
    EXPECT_FALSE(seen[0].stayedOpen);
    ASSERT_TRUE(accepted);
    const VideoSubtitleWithNarration& out = dialog.item();
    EXPECT_EQ(out.subtitle.GetText(), L"First line\nsecond line");
    EXPECT_EQ(out.subtitle.GetStartTime(), Seconds(90));
    EXPECT_EQ(out.subtitle.GetEndTime(), Seconds(97));
    EXPECT_EQ(out.narration, L"Spoken\ntwice");
    EXPECT_TRUE(boxes.Get().empty());
}

TEST_F(SubtitleDialogTest, TimeTextsOfTheFields) {
    struct Row {
        double start, end;
        const wchar_t* startText;
        const wchar_t* durationText;
    };
    const Row rows[] = {
        {0, 5, L"00:00:00.000", L"05.000"},
        {3725.5, 3790.5, L"01:02:05.500", L"01:05.000"},
        {90061.007, 90062, L"1:01:01:01.007", L"00.993"},  // a day in front
    };
    for (const Row& row : rows) {
        SubtitleDialogDriver driver({SubtitleStep{{}, {}, {}, {}, false, IDCANCEL}});
        try {
            EXPECT_FALSE(Run(Item(L"x", row.start, row.end, L""), nullptr));
        } catch (const KYV::exception& e) {
            ADD_FAILURE() << testing::PrintToString(e.describe());
        }
        const std::vector<SubtitleDialogSeen> seen = driver.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].start, row.startText);
        EXPECT_EQ(seen[0].duration, row.durationText);
    }
}

// Refused entries keep the dialog open with a box owned by it; Cancel then makes Run false.
TEST_F(SubtitleDialogTest, RefusalsKeepTheDialogOpen) {
    struct Row {
        const wchar_t* name;
        SubtitleStep step;
        const wchar_t* box;
    };
    const Row rows[] = {
        {L"blanks only", SubtitleStep{{}, {}, L" \r\n \t ", {}, false, IDOK}, L"Please specify some text."},
        {L"start of six fields", SubtitleStep{L"1:2:3:4:5:6", {}, L"Text", {}, false, IDOK},
         L"data error: too many time elements specified"},
        {L"duration of five fields without a point", SubtitleStep{{}, L"1:2:3:4:5", L"Text", {}, false, IDOK},
         L"data error: too many time elements specified"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.Clear();
        std::vector<SubtitleDialogSeen> seen;
        bool accepted = true;
        {
            SubtitleDialogDriver driver({row.step});  // then Cancel
            accepted = Run(Item(L"Old", 1, 2, L""), nullptr);
            seen = driver.Seen();
        }
        EXPECT_FALSE(accepted);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen[0].stayedOpen);
        EXPECT_EQ(seen[1].text, std::wstring(row.step.text.value()));  // the entries as they were
        const std::vector<MessageBoxRecorder::Box> shown = boxes.Get();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find(row.box), std::wstring::npos) << shown[0].text;
        EXPECT_EQ(shown[0].caption, L"Error");
        EXPECT_EQ(shown[0].type & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_NE(shown[0].owner, nullptr);  // the dialog
    }
}

using kyvtest::FailingWindow;

TEST_F(SubtitleDialogTest, AnErrorKeptWhileItRanIsThrownAfterCancelAndKeptAfterOk) {
    KYV::DiscardWindowError();
    FailingWindow other;
    // Sent from the driver's thread, the failure is handled inside the dialog's loop before the
    // button is pressed. (A message posted before the dialog could still be waiting in the queue
    // when a quick button ended it, and then no loop of the dialog's would handle it.)
    const auto failWhileOpen = [&](HWND) { SendMessageW(other, FailingWindow::kFailNow, 0, 0); };
    {
        SubtitleStep cancel;
        cancel.button = IDCANCEL;
        cancel.first = failWhileOpen;
        SubtitleDialogDriver driver({cancel});
        try {
            Run(Item(L"Old", 1, 2, L""), nullptr);
            ADD_FAILURE() << "no error";
        } catch (const wchar_t* text) {
            EXPECT_EQ(std::wstring(text), L"other window failed");
        }
    }
    EXPECT_FALSE(KYV::HasWindowError());
    {
        SubtitleStep ok;
        ok.text = L"New";
        ok.first = failWhileOpen;
        SubtitleDialogDriver driver({ok});
        EXPECT_TRUE(Run(Item(L"Old", 1, 2, L""), nullptr));
    }
    EXPECT_EQ(dialog.item().subtitle.GetText(), L"New");
    // Left for the loop outside.
    EXPECT_TRUE(KYV::HasWindowError());
    KYV::DiscardWindowError();
}

TEST_F(SubtitleDialogTest, LettersAreZeroAndAPointStartsTheMilliseconds) {
    SubtitleDialogDriver driver({SubtitleStep{L"abc", L"2.250", L"Text", {}, false, IDOK}});
    ASSERT_TRUE(Run(Item(L"Old", 4, 5, L""), nullptr));
    EXPECT_EQ(dialog.item().subtitle.GetStartTime(), Seconds(0));
    EXPECT_EQ(dialog.item().subtitle.GetEndTime(), Seconds(2.25));
}

TEST_F(SubtitleDialogTest, CalculateTimesTheNarrationElseTheText) {
    CountingSpeech speech;
    SubtitleStep narrated{{}, {}, L"Four", L"Narration of 20 char", true, IDCANCEL};
    SubtitleStep textOnly{{}, {}, L" Twelve chars \r\n", L"   ", true, IDCANCEL};
    SubtitleStep nothing{{}, L"09.000", L"", L"", true, IDCANCEL};
    std::vector<SubtitleDialogSeen> seen;
    {
        SubtitleDialogDriver driver({narrated, textOnly, nothing});
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(Run(Item(L"x", 0, 1, L""), &speech));
        seen = driver.Seen();
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].calculateEnabled);
    EXPECT_EQ(seen[0].durationAfterCalculate, L"02.000");
    EXPECT_EQ(seen[1].durationAfterCalculate, L"01.200");
    EXPECT_EQ(seen[2].durationAfterCalculate, L"09.000");  // nothing to time: unchanged
    for (const SubtitleDialogSeen& s : seen) {
        EXPECT_TRUE(s.calculateEnabledAfter);
        EXPECT_FALSE(s.workingVisibleAfter);
    }
    EXPECT_EQ(speech.asked, (std::vector<std::wstring>{L"Narration of 20 char", L"Twelve chars"}));
    EXPECT_TRUE(boxes.Get().empty());
}

TEST_F(SubtitleDialogTest, CalculateWithoutAnEngineShowsTheErrorAndKeepsTheDuration) {
    KYV::WindowsTextToSpeechSystem speech;  // no engine here
    std::vector<SubtitleDialogSeen> seen;
    {
        SubtitleDialogDriver driver({SubtitleStep{{}, {}, L"Words", {}, true, IDCANCEL}});
        EXPECT_FALSE(Run(Item(L"x", 0, 3, L""), &speech));
        seen = driver.Seen();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].durationAfterCalculate, L"03.000");
    EXPECT_TRUE(seen[0].calculateEnabledAfter);
    EXPECT_FALSE(seen[0].workingVisibleAfter);
    ASSERT_EQ(boxes.Get().size(), 1u);
    EXPECT_NE(boxes.Get()[0].text.find(L"can't compute speech duration"), std::wstring::npos);
}

// A text that would not fit its field is refused before anything shows; one that fits exactly
// opens. A line break counts as the two characters the field shows.
TEST_F(SubtitleDialogTest, TextsLongerThanTheFieldAreRefusedBeforeOpening) {
    const std::wstring full(SubtitleDialog::kMaxSubtitleLen, L'a');
    std::wstring broken(SubtitleDialog::kMaxSubtitleLen - 1, L'b');
    broken[10] = L'\n';  // 1023 characters, 1024 in the field
    struct Row {
        std::wstring text, narration;
        bool opens;
    };
    const Row rows[] = {
        {full, L"", true},           {broken, L"", true},          {full + L"a", L"", false},
        {L"x", full + L"\n", false}, {broken + L"\n", L"", false},
    };
    for (const Row& row : rows) {
        SubtitleDialogDriver driver({SubtitleStep{{}, {}, {}, {}, false, IDCANCEL}});
        std::wstring error;
        try {
            Run(Item(row.text, 0, 1, row.narration), nullptr);
        } catch (const KYV::data_exception& e) {
            error = e.describe_simple();
        }
        EXPECT_EQ(error, row.opens ? L"" : L"data error: text too long") << row.text.size();
        const std::vector<SubtitleDialogSeen> seen = driver.Seen();
        ASSERT_EQ(seen.size(), row.opens ? 1u : 0u);
        if (row.opens) {
            EXPECT_EQ(seen[0].text, SubtitleDialog::FieldText(row.text));
        }
    }
}

// A template without the dialog's controls: the look-up's error leaves Run once the dialog has
// gone, instead of crossing the system's dialog code.
TEST_F(SubtitleDialogTest, ATemplateWithoutTheControlsFailsRun) {
    std::wstring error;
    try {
        Run(Item(L"x", 0, 1, L""), nullptr, IDD_GET_PARAMETERS);
    } catch (const KYV::exception& e) {
        error = e.describe_simple();
    }
    EXPECT_NE(error.find(L"no such control"), std::wstring::npos) << error;
    EXPECT_THROW(Run(Item(L"x", 0, 1, L""), nullptr, 4242), KYV::exception);
}

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The template as the dialog needs it: caption, size, the controls in tab order with their texts,
// multi-line fields that take Enter as a line break, and the hidden "Working..." label.
TEST_F(SubtitleDialogTest, TheTemplateHoldsTheControlsInTabOrder) {
    HMODULE module = ResourceModule();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_SUBTITLE), MAKEINTRESOURCEW(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    auto* tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    HWND dialog = CreateDialogIndirectParamW(module, tmpl, nullptr, &QuietDialog, 0);
    ASSERT_NE(dialog, nullptr);
    wchar_t text[64] = L"";
    GetWindowTextW(dialog, text, 64);
    EXPECT_STREQ(text, L"Add/Edit Subtitle");
    RECT units{0, 0, 309, 138}, client{};
    MapDialogRect(dialog, &units);
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);

    const int tabOrder[] = {IDC_SUBTITLE_START,
                            IDC_SUBTITLE_DURATION,
                            IDC_SUBTITLE_CALCULATE,
                            IDC_SUBTITLE_TEXT,
                            IDC_SUBTITLE_NARRATION,
                            IDOK,
                            IDCANCEL};
    HWND control = GetDlgItem(dialog, IDC_SUBTITLE_START);
    for (int id : tabOrder) {
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), id);
        control = GetNextDlgTabItem(dialog, control, FALSE);
    }
    EXPECT_EQ(GetDlgCtrlID(control), IDC_SUBTITLE_START);  // round again
    for (int id : {IDC_SUBTITLE_TEXT, IDC_SUBTITLE_NARRATION}) {
        const LONG_PTR style = GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE);
        EXPECT_EQ(style & (ES_MULTILINE | ES_WANTRETURN), ES_MULTILINE | ES_WANTRETURN) << id;
    }
    const std::pair<int, const wchar_t*> texts[] = {{IDC_SUBTITLE_CALCULATE, L"Calculate"},
                                                    {IDOK, L"OK"},
                                                    {IDCANCEL, L"Cancel"},
                                                    {IDC_SUBTITLE_NARRATION_LABEL, L"Narration:"},
                                                    {IDC_SUBTITLE_WORKING, L"Working..."}};
    for (const auto& [id, expected] : texts) {
        GetDlgItemTextW(dialog, id, text, 64);
        EXPECT_STREQ(text, expected);
    }
    EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(dialog, IDC_SUBTITLE_WORKING), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_DEFPUSHBUTTON);
    DestroyWindow(dialog);
}

TEST(SubtitleDialogText, FieldAndItemForms) {
    EXPECT_EQ(SubtitleDialog::FieldText(L"a\nb\r\nc\rd"), L"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(SubtitleDialog::ItemText(L"  a \r\n\r\n \t\r\n b\rc\n\n"), L"a\nb\nc");
    EXPECT_EQ(SubtitleDialog::ItemText(L" \r\n "), L"");
    EXPECT_EQ(SubtitleDialog::ItemText(L"one"), L"one");
}

}  // namespace
}  // namespace apptest
