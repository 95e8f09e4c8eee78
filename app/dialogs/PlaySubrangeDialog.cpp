/*
 * Edits a time range through two text fields: Run takes the caller's range, OnInit formats it into
 * the fields, and OnUpdateData parses the fields and checks their order before storing them.
 */
#include "app/dialogs/PlaySubrangeDialog.h"

#include "ui/kyv_widget_helper.h"

namespace KYV::shell {

bool PlaySubrangeDialog::Run(HWND owner, unsigned int templateId, const MediaSubrange& range) {
    // Stored before the dialog opens, because OnInit fills the fields from m_range.
    m_range = range;
    // An empty title keeps the template's caption.
    return Perform(owner, templateId, KYV::string());
}

bool PlaySubrangeDialog::OnInit(HWND dialog) {
    if (!KYV::ModalDialog::OnInit(dialog)) return false;
    KYV::WidgetHelper::SetEditText(dialog, kStartField, KYV::StringFromTime(m_range.start, false, true));
    KYV::WidgetHelper::SetEditText(dialog, kEndField, KYV::StringFromTime(m_range.end, false, true));
    const unsigned int fields[] = {kStartField, kEndField};
    m_hinter.ProcessFirstTime(m_fonts.m_normalFont, m_fonts.m_emphasisFont, dialog, fields, 2);
    return true;
}

void PlaySubrangeDialog::OnUpdateData() {
    // Both are read before either is stored: a refused OK leaves the range as it was.
    const KYV::Time start =
        KYV::TimeFromString(KYV::WidgetHelper::GetEditText(m_hDlg, kStartField, kMaxFieldChars + 2));
    const KYV::Time end =
        KYV::TimeFromString(KYV::WidgetHelper::GetEditText(m_hDlg, kEndField, kMaxFieldChars + 2));
    // Equal times are refused as well, since the test is a strict "less than": 5 s to 5 s throws,
    // 5 s to 6 s passes.
    if (!(start < end)) throw L"The end time must be greater than the start time.";
    m_range.start = start;
    m_range.end = end;
}

void PlaySubrangeDialog::OnTextEvent(unsigned int controlId, unsigned short notification) {
    m_hinter.ProcessTextEvent(m_hDlg, controlId, notification);
}

}  // namespace KYV::shell
