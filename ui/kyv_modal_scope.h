#pragma once
// The one rule of the program's modal dialogs and message boxes: while one is open, the thread's
// other top-level windows take no input (as the system disables a modal dialog's owner), and
// ModalScope::IsOpen tells the program's command guard to refuse whatever would change the state
// the dialog was opened on. Every modal dialog, box and chooser of the toolkit runs inside a
// scope: the template dialogs (RunDialogBox), ShowMessageBox, the file dialogs and the folder
// chooser, the colour chooser and the modal property dialog. Scopes nest. UI thread only.
//
// What the system does for a person's input it cannot do for a message sent or posted to a window:
// HeldBeneathModal is the one guard that the toolkit's window procedure and its dialog procedures
// ask, so that no road (keys, mouse, menus, accelerators, button clicks, a dialog's OK) reaches a
// window that a modal dialog or box holds disabled.

#include <windows.h>

#include <vector>

namespace KYV {

class ModalScope {
public:
    // Disables every enabled top-level window of the thread, visible or of the toolkit, except
    // the root windows of spare and dialog. A system modal loop (a dialog box, a message box, a
    // common dialog) disables the dialog's owner itself and enables it again before the dialog
    // goes, so that the owner is activated: its owner is passed as spare. A loop of the program's
    // own passes its dialog.
    explicit ModalScope(HWND spare = nullptr, HWND dialog = nullptr);
    // Enables again the windows this scope disabled that still exist. A spare that was disabled
    // on entry (an outer dialog holds it) is disabled again: the system's loop enabled it.
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // A modal dialog or message box of the program is open.
    static bool IsOpen();
    // How many times the last open scope of the program closed: a change tells a loop that a
    // modal dialog or box came and went while it handled a message.
    static unsigned long long Closings();

private:
    std::vector<HWND> m_disabled;
    HWND m_spareHeld = nullptr;
};

// Input of a person, whatever road it took: keys, mouse buttons and moves, the context menu's
// request, a menu's or accelerator's command, a button's click, the system menu's opening, scrolls
// and dropped files.
bool IsInputMessage(UINT message, WPARAM wParam, LPARAM lParam);

// True when a modal dialog or box is open and window, or a window it lies in, is disabled: the
// message, when it is input, must be dropped. True too for the release of a key that was down when
// the last dialog went (Escape or Enter that ended it): the program's windows act on a key's
// release, and the key was the dialog's.
bool HeldBeneathModal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// DialogBoxParamW inside a modal scope, with the dialog centred over its owner once its
// WM_INITDIALOG has run.
INT_PTR RunDialogBox(HINSTANCE instance, unsigned int templateId, HWND owner, DLGPROC procedure,
                     LPARAM parameter);

// While it lives, the first dialog that the thread opens owned by owner's root window is moved
// centred over that window once its WM_INITDIALOG has run: the message boxes and the common
// dialogs of the system place themselves by rules of their own (the screen's centre, its corner).
class CentreDialogOverOwner {
public:
    // prepare, when given, runs on that dialog once it is centred.
    explicit CentreDialogOverOwner(HWND owner, void (*prepare)(HWND dialog) = nullptr);
    ~CentreDialogOverOwner();
    CentreDialogOverOwner(const CentreDialogOverOwner&) = delete;
    CentreDialogOverOwner& operator=(const CentreDialogOverOwner&) = delete;

private:
    HHOOK m_hook = nullptr;
    HWND m_previousOwner = nullptr;
    bool m_previousDone = false;
    void (*m_previousPrepare)(HWND) = nullptr;
};

}  // namespace KYV
