#pragma once
// The modal dialog in which the user enters or changes one subtitle with its optional narration:
// start time, duration, text and narration, and a "Calculate" button that times the spoken text.
//
// Texts keep their line breaks. The lists and their SRT side files hold a break as "\n"; the
// multi-line fields show it as "\r\n". What the dialog hands back is already in the form an SRT
// file keeps: lines trimmed, blank lines dropped, so a saved side file reads back the same item.

#include <windows.h>

#include <exception>

#include "common/kyv_speech.h"
#include "common/kyv_string.h"
#include "media/VideoSubtitle.h"

namespace KYV::shell {

// A subtitle and the narration text spoken for it (empty for none).
struct VideoSubtitleWithNarration {
    KYV::VideoSubtitle subtitle;
    KYV::string narration;
};

class SubtitleDialog {
public:
    // The most characters a text or narration field holds, counting a line break as the two
    // characters the field shows it with.
    static constexpr int kMaxSubtitleLen = 1024;

    SubtitleDialog() = default;
    SubtitleDialog(const SubtitleDialog&) = delete;
    SubtitleDialog& operator=(const SubtitleDialog&) = delete;
    virtual ~SubtitleDialog() = default;

    // Shows the dialog template of the program's resources modally over the owner with the title
    // in place of the template's caption, filled from the item; true when it ended with OK, and
    // then item() holds the entered item. An item whose text or narration does not fit its field
    // is refused before anything shows (RefuseTooLong). Errors of the look-up and filling of the
    // controls leave Run after the dialog has gone.
    bool Run(HWND owner, unsigned int templateId, const KYV::string& title,
             const VideoSubtitleWithNarration& item, KYV::ITextToSpeechSystem* speechSystem);
    const VideoSubtitleWithNarration& item() const { return m_item; }

    // The text and narration fields in the item's form (see above), trimmed.
    KYV::string GetText(HWND dialog) const;
    KYV::string GetNarration(HWND dialog) const;

    // Throws data_exception "text too long" when the text or the narration would not fit its field.
    static void RefuseTooLong(const VideoSubtitleWithNarration& item);
    // "\n" as the field shows it ("\r\n").
    static KYV::string FieldText(const KYV::string& text);
    // A field's text as an item keeps it: every kind of line break one "\n", each line trimmed,
    // blank lines dropped.
    static KYV::string ItemText(const KYV::string& field);

private:
    friend INT_PTR CALLBACK SubtitleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void init(HWND dialog);
    void calculate(HWND dialog);
    bool accept(HWND dialog);

    bool m_accepted = false;
    KYV::string m_title;
    KYV::ITextToSpeechSystem* m_speech_system = nullptr;  // lent, may be null
    VideoSubtitleWithNarration m_item;
    std::exception_ptr m_failure;  // an error of the opening, rethrown by Run
};

INT_PTR CALLBACK SubtitleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace KYV::shell
