// The developer's test properties window of the main window: a new one on every Ctrl+Shift+F2.
#include "app/program/ResourceModule.h"
#include "app/window/AppWindow.h"
#include "app/dialogs/TestPropertiesWindow.h"

namespace KYV::shell {

void TestPropertiesWindowDeleter::operator()(TestPropertiesWindow* window) const { delete window; }

void AppWindow::create_test_properties_window(bool show) {
    m_test_properties_window.reset();
    m_test_properties_window.reset(new TestPropertiesWindow());
    m_test_properties_window->Subscribe(this);
    // Always owned by the main window, so always above it.
    m_test_properties_window->Create(m_hWnd, ResourceModule());
    m_test_properties_window->show(show);
}

}  // namespace KYV::shell
