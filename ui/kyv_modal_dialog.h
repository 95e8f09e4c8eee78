#pragma once
// A modal dialog from a template of the program's resources, run by the
// system's modal dialog loop, whose messages reach an object that a subclass
// overrides. UI thread only.

#include <windows.h>

#include <exception>

#include "common/kyv_string.h"
#include "ui/kyv_window_fonts.h"

namespace KYV {

class ModalDialog {
public:
    ModalDialog();
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;
    virtual ~ModalDialog();

    // Runs template templateId of the program's module owned by parent until it ends; true when
    // OK ended it. An error thrown by the dialog's operations (other than OnUpdateData, whose
    // errors are shown while the dialog stays open) ends the dialog and is thrown from here. An
    // error that another window kept before stays kept for the loop outside; one kept while the
    // dialog ran is thrown after a cancelled dialog and left kept after a confirmed one.
    virtual bool Perform(HWND parent, unsigned int templateId, const string& title);
    // Keeps the handle, sets the caption unless the title is empty and applies the dialog
    // fonts; a subclass calls it first and then fills its controls.
    virtual bool OnInit(HWND dialog);
    // Called on OK before the dialog ends; throw to keep the dialog open.
    virtual void OnUpdateData();
    // A command of a "Button" control other than OK and Cancel.
    virtual void OnButtonClick(unsigned int id);
    // A command of an "Edit" control with its notification code.
    virtual void OnTextEvent(unsigned int id, unsigned short code);

    HWND GetHwnd() const { return m_hDlg; }
    bool Result() const { return m_result; }

protected:
    friend INT_PTR CALLBACK ModalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hDlg = nullptr;
    WindowFonts m_fonts;
    string m_title;
    bool m_result = false;
    // The dialog's own error, thrown by Perform.
    std::exception_ptr m_error;
};

INT_PTR CALLBACK ModalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace KYV
