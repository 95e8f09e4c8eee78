// The subtitle dialog: its procedure, the filling of its fields and the reading of the entered item.
#include "app/dialogs/SubtitleDialog.h"

#include <vector>

#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "common/kyv_error.h"
#include "common/kyv_time.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_fonts.h"
#include "ui/kyv_window_beside.h"

namespace KYV::shell {

namespace {

// The dialog being run; only one is up at a time, as it is modal on the GUI thread.
SubtitleDialog* s_pDlg = nullptr;

// Read with room for a full field and the line breaks' second characters.
constexpr int kFieldReadSize = 2048;

// The controls the template must hold. The plain GetDlgItem calls further down use their results
// without a null check and rely on look_up_controls having passed.
const int kControls[] = {IDC_SUBTITLE_START,     IDC_SUBTITLE_DURATION,        IDC_SUBTITLE_TEXT,
                         IDC_SUBTITLE_NARRATION, IDC_SUBTITLE_NARRATION_LABEL, IDC_SUBTITLE_WORKING,
                         IDC_SUBTITLE_CALCULATE};

// Fails with "no such control" when the template lacks one of the dialog's controls.
void look_up_controls(HWND dialog) {
    for (int id : kControls) KYV::WidgetHelper::GetDlgItemSafe(dialog, id);
}

KYV::string start_text(const KYV::Time& time) { return KYV::StringFromTime(time, false, true); }
KYV::string duration_text(const KYV::Time& time) { return KYV::StringFromTime(time, true, true); }

KYV::string field(HWND dialog, int id) { return KYV::WidgetHelper::GetEditText(dialog, id, kFieldReadSize); }

// Every kind of line break ("\r\n", "\r", "\n") as one "\n".
KYV::string item_breaks(const KYV::string& text) {
    // The pair has to go first: were "\r" replaced before it, "a\r\nb" would become "a\n\nb" and
    // gain a blank line.
    return KYV::string_replace(KYV::string_replace(text, L"\r\n", L"\n"), L"\r", L"\n");
}

}  // namespace

KYV::string SubtitleDialog::FieldText(const KYV::string& text) {
    // Reducing the breaks to "\n" first keeps a text that already holds "\r\n" from ending up with
    // "\r\r\n".
    return KYV::string_replace(item_breaks(text), L"\n", L"\r\n");
}

KYV::string SubtitleDialog::ItemText(const KYV::string& field) {
    const KYV::string text = item_breaks(field);
    KYV::string result;
    size_t start = 0;
    // Each pass takes one line, and the last one sets start to size() + 1, which ends the loop. An
    // empty text gets a single pass that adds nothing. For example, " a \r\n\r\n b" gives "a\nb".
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == KYV::string::npos) end = text.size();
        KYV::string line = text.substr(start, end - start);
        // The trimming relies on KYV::trim changing line itself, as line is what gets appended
        // below.
        if (!KYV::trim(line).empty()) {
            if (!result.empty()) result += L"\n";
            result += line;
        }
        start = end + 1;
    }
    return result;
}

void SubtitleDialog::RefuseTooLong(const VideoSubtitleWithNarration& item) {
    const size_t limit = size_t(kMaxSubtitleLen);
    // Measured in the field's form, where a break counts twice: 1000 characters of which 25 are
    // "\n" make 1025 in the field and are refused, though the item itself is within 1024.
    if (FieldText(item.subtitle.GetText()).size() > limit || FieldText(item.narration).size() > limit)
        KYV_THROW(KYV::data_exception, L"text too long");
}

bool SubtitleDialog::Run(HWND owner, unsigned int templateId, const KYV::string& title,
                         const VideoSubtitleWithNarration& item, KYV::ITextToSpeechSystem* speechSystem) {
    // Checked before any member changes, so a refused item leaves the object as the last run left
    // it.
    RefuseTooLong(item);
    m_item = item;
    m_speech_system = speechSystem;
    m_title = title;
    m_failure = nullptr;
    m_accepted = false;
    // The dialog gets 0 as its parameter, so SubtitleDlgProc finds the object through this pointer
    // alone. It must be set before the dialog is created, as WM_INITDIALOG arrives during the next
    // call.
    s_pDlg = this;
    KYV::ModalLoopErrors loopErrors;
    const INT_PTR result = KYV::RunDialogBox(ResourceModule(), templateId, owner, &SubtitleDlgProc, 0);
    s_pDlg = nullptr;
    // An error while opening ends the dialog with IDCANCEL, so the result looks like the user's
    // cancel; only m_failure tells the two apart.
    if (m_failure) std::rethrow_exception(m_failure);
    if (result == -1) KYV_THROW(KYV::exception, L"can't show the subtitle dialog");
    loopErrors.Finish(m_accepted);
    return m_accepted;
}

KYV::string SubtitleDialog::GetText(HWND dialog) const { return ItemText(field(dialog, IDC_SUBTITLE_TEXT)); }

KYV::string SubtitleDialog::GetNarration(HWND dialog) const {
    return ItemText(field(dialog, IDC_SUBTITLE_NARRATION));
}

void SubtitleDialog::init(HWND dialog) {
    // Comes first so that a missing control fails before anything is filled in. SubtitleDlgProc
    // catches the error and keeps it for Run.
    look_up_controls(dialog);
    SetWindowTextW(dialog, m_title.c_str());
    const KYV::VideoSubtitle& subtitle = m_item.subtitle;
    KYV::WidgetHelper::SetEditText(dialog, IDC_SUBTITLE_START, start_text(subtitle.GetStartTime()));
    KYV::WidgetHelper::SetEditText(dialog, IDC_SUBTITLE_DURATION, duration_text(subtitle.Duration()));
    // What the user types stays within what the dialog can open again.
    for (int id : {IDC_SUBTITLE_TEXT, IDC_SUBTITLE_NARRATION})
        SendDlgItemMessageW(dialog, id, EM_SETLIMITTEXT, WPARAM(kMaxSubtitleLen), 0);
    // EM_SETLIMITTEXT restrains typing, not text set by the program; that these texts fit was
    // settled by RefuseTooLong in Run.
    KYV::WidgetHelper::SetEditText(dialog, IDC_SUBTITLE_TEXT, FieldText(subtitle.GetText()), kMaxSubtitleLen);
    KYV::WidgetHelper::SetEditText(dialog, IDC_SUBTITLE_NARRATION, FieldText(m_item.narration),
                                   kMaxSubtitleLen);
    // calculate uses m_speech_system without a null check, so without one the button is disabled;
    // SubtitleDlgProc tests the pointer again.
    if (m_speech_system == nullptr) EnableWindow(GetDlgItem(dialog, IDC_SUBTITLE_CALCULATE), FALSE);
}

void SubtitleDialog::calculate(HWND dialog) {
    HWND working = GetDlgItem(dialog, IDC_SUBTITLE_WORKING);
    HWND button = GetDlgItem(dialog, IDC_SUBTITLE_CALCULATE);
    try {
        KYV::WaitCursor wait;
        ShowWindow(working, SW_SHOW);
        InvalidateRect(dialog, nullptr, FALSE);
        EnableWindow(button, FALSE);
        // Paints now, because the duration is worked out within this call and painting left to the
        // message loop could come after the label is hidden again.
        UpdateWindow(dialog);
        KYV::string spoken = GetNarration(dialog);
        // The narration is what gets spoken; the subtitle's text stands in when there is none.
        // With both blank, the duration field keeps its value.
        if (spoken.empty()) spoken = GetText(dialog);
        if (!spoken.empty()) {
            KYV::Time duration;
            duration.SetTotalSeconds(m_speech_system->GetDuration(spoken.c_str()));
            KYV::WidgetHelper::SetEditText(dialog, IDC_SUBTITLE_DURATION, duration_text(duration));
            // Selects the whole result and moves the focus there, so that typing replaces it.
            SendDlgItemMessageW(dialog, IDC_SUBTITLE_DURATION, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, IDC_SUBTITLE_DURATION));
        }
    } catch (...) {
        KYV::ShowCurrentErrorMessage(dialog);
    }
    // Reached after an error too, since the catch block doesn't rethrow, so the button can be used
    // again.
    ShowWindow(working, SW_HIDE);
    EnableWindow(button, TRUE);
}

bool SubtitleDialog::accept(HWND dialog) {
    try {
        const KYV::string text = GetText(dialog);
        // Spaces and line breaks alone count as no text, because GetText drops blank lines. The
        // narration, by contrast, may be empty.
        if (text.empty()) throw "Please specify some text.";
        m_item.subtitle.SetText(text);
        // The item is filled step by step, so a time that can't be read leaves the text already
        // stored. item() is the entered item only once Run has returned true.
        m_item.subtitle.SetStartTime(KYV::TimeFromString(field(dialog, IDC_SUBTITLE_START)));
        m_item.subtitle.SetDuration(KYV::TimeFromString(field(dialog, IDC_SUBTITLE_DURATION)));
        m_item.narration = GetNarration(dialog);
        return true;
    } catch (...) {
        KYV::ShowCurrentErrorMessage(dialog);
        return false;
    }
}

INT_PTR CALLBACK SubtitleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    SubtitleDialog* self = s_pDlg;
    if (self == nullptr) return FALSE;
    // No error may cross the system's dialog code: an error while opening ends the dialog and
    // leaves Run, any other is shown here.
    if (message == WM_INITDIALOG) {
        try {
            self->init(dialog);
            KYV::PlaceOverOwner(dialog);
        } catch (...) {
            // Kept for Run to rethrow once the dialog is gone.
            self->m_failure = std::current_exception();
            EndDialog(dialog, IDCANCEL);
        }
        // TRUE lets the system give the focus to the first control that can take it.
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // A box over the dialog (its own error box) holds it: OK is not taken twice.
    if (KYV::HeldBeneathModal(dialog, message, wParam, lParam)) return TRUE;
    try {
        look_up_controls(dialog);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(dialog);
        return TRUE;
    }
    const int id = LOWORD(wParam);
    switch (id) {
        case IDC_SUBTITLE_CALCULATE:
            if (self->m_speech_system != nullptr) self->calculate(dialog);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // Cancel skips accept. A refused OK returns before EndDialog, so the dialog stays open
            // for the user to correct the entry.
            if (id == IDOK && !self->accept(dialog)) return FALSE;
            self->m_accepted = id == IDOK;
            EndDialog(dialog, id);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace KYV::shell
