#pragma once
// A modeless dialog that asks for a few values: a template gives label and edit
// field pairs, the caller gives labels, initial values, field widths and
// validators, and a function called with the dialog once the user confirmed
// valid values. Run returns at once; the caller continues in its callback.
// Each dialog finds its object through its own window (DWLP_USER), so several
// may be open at once. UI thread only.

#include <windows.h>

#include <vector>

#include "common/kyv_string.h"
#include "common/kyv_variant.h"

namespace KYV {

// An empty title.
inline const string NO_TITLE;

// True to accept text; otherwise fills message. index is the field's position.
using DialogValidator = bool (*)(int index, const string& text, string& message, void* data);
// Called with the dialog (a UserParametersDialog*) after the user confirmed valid values.
using DialogDoneCallback = void (*)(void* dialog, void* data);

// One label and field pair of a template.
struct UserDialogItem {
    UserDialogItem(unsigned int labelId, unsigned int fieldId) : labelId(labelId), fieldId(fieldId) {}
    unsigned int labelId;
    unsigned int fieldId;
};

// One value to ask for.
struct UserDialogParameter {
    // widthInChars -1 keeps the template's width; otherwise 7 pixels per character.
    UserDialogParameter(const string& label, const LiberalVariant& value, int widthInChars,
                        DialogValidator validator, void* validatorData)
        : label(label),
          value(value),
          widthInChars(widthInChars),
          validator(validator),
          validatorData(validatorData) {}

    string label;
    // The initial value; after a confirmed run, the text entered.
    LiberalVariant value;
    int widthInChars;
    DialogValidator validator;
    void* validatorData;
};

class UserParametersDialog {
public:
    UserParametersDialog();
    UserParametersDialog(const UserParametersDialog&) = delete;
    UserParametersDialog& operator=(const UserParametersDialog&) = delete;
    // Destroys its dialog when one is still open.
    ~UserParametersDialog();

    // Shows template templateId of the program's module owned by parent, with the parameters in
    // the first items (there must be at least as many items as parameters) and OK and Cancel at
    // the bottom right, and returns at once (false: nothing is confirmed yet). A dialog of this
    // object that is still open is closed first. An empty parameter list throws the bare narrow
    // text "no items specified for dialog".
    bool Run(HWND parent, unsigned int templateId, const std::vector<UserDialogItem>& items,
             const string& title, const std::vector<UserDialogParameter>& parameters, DialogDoneCallback done,
             void* doneData);

    // The parameters, with the entered values after a confirmed run.
    const std::vector<UserDialogParameter>& GetData() const { return m_parameters; }
    HWND GetItem(unsigned int id) const;
    HWND GetField(int index) const;
    HWND GetLabel(int index) const;
    HWND GetHwnd() const { return m_hDlg; }
    // True after the user confirmed valid values, false after Cancel.
    bool Result() const { return m_result; }

private:
    friend INT_PTR CALLBACK UserParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    void initialize(HWND dialog);
    void handle_end(HWND dialog, unsigned int id);

    string m_title;
    std::vector<UserDialogParameter> m_parameters;
    std::vector<UserDialogItem> m_items;
    bool m_result = false;
    HWND m_hDlg = nullptr;
    DialogDoneCallback m_done = nullptr;
    void* m_doneData = nullptr;
};

INT_PTR CALLBACK UserParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Field validators; they ignore index and data.
// Not a number (an empty text neither): "Please enter a number."; not whole: "Please enter a whole number.".
bool Validate_Dialog_Integer(int index, const string& text, string& message, void* data);
// Empty, or an existing file: otherwise "The file "<text>" does not exist.".
bool Validate_Dialog_File(int index, const string& text, string& message, void* data);
// Empty, or an existing folder: otherwise "The folder "<text>" does not exist.".
bool Validate_Dialog_Folder(int index, const string& text, string& message, void* data);
// A time that KYV::TimeFromString reads: otherwise "Invalid time value (use hh:mm:ss.mss format).".
bool Validate_Dialog_Time(int index, const string& text, string& message, void* data);

}  // namespace KYV
