// The main window's developer tests: the test properties window, a new one on every
// Ctrl+Shift+F2, and the modal property dialog's check on Ctrl+Shift+F3.
#include "app/program/ResourceModule.h"
#include "app/window/AppWindow.h"
#include "app/dialogs/TestPropertiesWindow.h"
#include "common/kyv_trace.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_modal_property_dialog.h"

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

// The developer's check of the modal property dialog: three kinds of rows, the edited values kept
// for the next time and written to the trace.
void AppWindow::run_property_dialog_test() {
    static KYV::string* thefile = new KYV::string(L"c:\\localstorage\\test\\something_something.txt");
    static COLORREF theColor = RGB(255, 0, 0);
    KYV::ModalPropertyDialog dialog;
    dialog.Create(m_hWnd, L"KYV::ModalPropertyDialog Test");
    KYV::TextProperty file;
    file.SetName(L"File to open:");
    file.SetValue(*thefile);
    file.SetDefaultChars(40);
    KYV::RgbColorProperty colour;
    colour.SetName(L"Color to apply:");
    colour.SetValue(theColor);
    KYV::ImageProperty photo;
    photo.SetName(L"Photo:");
    photo.SetValueFromText(L"c:\\localstorage\\test\\rgb.bmp");
    dialog.AddItem(file);
    dialog.AddItem(colour);
    dialog.AddItem(photo);
    if (dialog.DoModal(nullptr, nullptr)) {
        file.GetValue(*thefile);
        theColor = colour.GetValue();
        KYV::string text;
        KYV::trace(L"Filename is now: %s\n", thefile->c_str());
        KYV::trace(L"Color is now: %s\n", colour.GetValueAsText(text).c_str());
    } else {
        KYV::trace(L"modal dialog was cancelled\n");
    }
}

}  // namespace KYV::shell
