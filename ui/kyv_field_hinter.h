#pragma once
// A hint text inside empty edit fields of a dialog, in a second font and in the
// system's grey text colour, until a field gets the focus. The dialog calls
// ProcessFirstTime once its fields are filled and ProcessTextEvent with every
// edit-field notification. UI thread only.

#include <windows.h>

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

class TextFieldHinter {
public:
    TextFieldHinter();
    TextFieldHinter(const TextFieldHinter&) = delete;
    TextFieldHinter& operator=(const TextFieldHinter&) = delete;
    virtual ~TextFieldHinter();

    // Keeps the fonts (owned by the caller) and becomes active: an empty listed field gets the
    // hint font and the hint, a filled one the normal font.
    virtual void ProcessFirstTime(HFONT normalFont, HFONT hintFont, HWND dialog, const unsigned int* fieldIds,
                                  int count);
    // EN_SETFOCUS: a field showing the hint is emptied and gets the normal font; EN_KILLFOCUS:
    // an empty field gets the hint back. Nothing before ProcessFirstTime.
    virtual void ProcessTextEvent(HWND dialog, unsigned int fieldId, unsigned short code);

    bool IsActive() const { return m_active; }
    const string& HintText() const { return m_hint; }
    // Whether the field is one of the hinted fields and shows the hint now.
    bool IsShowingHint(HWND field) const;

protected:
    bool m_active = false;
    string m_hint;
    HFONT m_normalFont = nullptr;
    HFONT m_hintFont = nullptr;

private:
    static LRESULT CALLBACK dialog_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR data);
    void detach();

    HWND m_dialog = nullptr;
    std::vector<HWND> m_fields;
};

// The hint "hh:mm:ss.mss".
class TimecodeFieldHinter : public TextFieldHinter {
public:
    TimecodeFieldHinter();
};

}  // namespace KYV
