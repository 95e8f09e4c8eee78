#pragma once
// The developer's tests in the main window: the test properties window, a new one on every
// Ctrl+Shift+F2, and the modal property dialog's check on Ctrl+Shift+F3.

#include <memory>

#include "common/kyv_notify.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

class TestPropertiesWindow;

class DeveloperTools {
public:
    // The windows are owner's, and listener hears the test window; both outlive the tools.
    DeveloperTools(KYV::Window& owner, KYV::Listener& listener);
    ~DeveloperTools();
    DeveloperTools(const DeveloperTools&) = delete;
    DeveloperTools& operator=(const DeveloperTools&) = delete;

    // A new test properties window in place of the last one (its rows go with it), owned by the
    // main window and so always above it; shown when asked.
    void open_test_window(bool show);
    // Null until the first is opened.
    TestPropertiesWindow* test_window() const { return m_test_window.get(); }
    // Three kinds of rows in a modal dialog, the edited values kept for the next time and written
    // to the trace; returns once the dialog is closed. Throws what the dialog's making throws.
    void run_property_dialog_test();

private:
    KYV::Window& m_owner;
    KYV::Listener& m_listener;
    std::unique_ptr<TestPropertiesWindow> m_test_window;
};

}  // namespace KYV::shell
