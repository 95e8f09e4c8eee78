#pragma once
// A modal window of the toolkit that edits a few properties in a property list
// with OK and Cancel, running a message loop of its own that can call an idle
// function while it waits. Keyboard and mouse input of the thread's other
// windows is dropped while it runs; their other messages (paint, timers) are
// dispatched, so they repaint but stay inert. UI thread only.

#include "ui/kyv_property_list.h"

namespace KYV {

class ModalPropertyDialog : public Window, public Listener {
public:
    static constexpr unsigned int kOkId = 10;
    static constexpr unsigned int kCancelId = 11;

    ModalPropertyDialog();
    ~ModalPropertyDialog() override;

    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override;
    void handle_creation_event() override;
    // OK (10) writes the edited values back and ends the loop; a value that does not read back
    // gets an error box owned by the dialog, which stays open with the focus on that row.
    // Cancel (11) only ends the loop.
    virtual bool handle_button_click(unsigned int id);
    // Tab and Shift+Tab move the focus through the list's controls, Enter is OK, Escape Cancel.
    void OnNotify(Broadcaster& broadcaster, int code, void* data) override;

    // A 50 x 40 top-level window owned by owner (may be null) of class
    // "zunk_veloma_modal_property_dialog"; not shown.
    void Create(HWND owner, const string& title);
    void AddItem(DataProperty& property);
    // Lays the dialog out, shows it and runs its loop until OK, Cancel or closing; true for
    // OK. Without an idle function the loop waits for the next message. A quit for the thread
    // ends the loop and is posted again for the loop outside. Another error of the dialog's
    // windows is thrown from here. The window is
    // hidden when the loop ends; it goes with the object.
    bool DoModal(void (*idle)(void*), void* data);

    PropertyListWindow& GetPropertyList() { return m_list; }
    HWND OkButton() const { return m_okButton; }
    HWND CancelButton() const { return m_cancelButton; }
    bool Result() const { return m_result; }

private:
    void layout(int width, int height);
    void end_loop();
    bool belongs_to_dialog(HWND window) const;

    PropertyListWindow m_list;
    WindowFonts m_fonts;
    HWND m_okButton = nullptr;
    HWND m_cancelButton = nullptr;
    HWND m_owner = nullptr;
    int m_minTrackWidth = 0;
    int m_minTrackHeight = 0;
    bool m_result = false;
    bool m_inLoop = false;
    bool m_closing = false;
};

}  // namespace KYV
