#pragma once
// The play-range dialog "Play Subrange": a start and an end time, run modally; OK is refused with
// an "Error" box while the start is not earlier than the end or a time can't be read.

#include <windows.h>

#include "common/kyv_time.h"
#include "ui/kyv_field_hinter.h"
#include "ui/kyv_modal_dialog.h"

namespace KYV::shell {

struct MediaSubrange {
    KYV::Time start;
    KYV::Time end;

    MediaSubrange() = default;
    MediaSubrange(const MediaSubrange&) = default;
    MediaSubrange& operator=(const MediaSubrange&) = default;
};

class PlaySubrangeDialog : public KYV::ModalDialog {
public:
    static constexpr unsigned int kStartField = 1002;
    static constexpr unsigned int kEndField = 1003;
    static constexpr int kMaxFieldChars = 20;

    // Shows range in the fields; true when OK ended the dialog, and Range() holds the times read.
    bool Run(HWND owner, unsigned int templateId, const MediaSubrange& range);

    bool OnInit(HWND dialog) override;
    void OnUpdateData() override;
    void OnTextEvent(unsigned int controlId, unsigned short notification) override;

    const MediaSubrange& Range() const { return m_range; }

private:
    KYV::TimecodeFieldHinter m_hinter;
    MediaSubrange m_range;
};

}  // namespace KYV::shell
