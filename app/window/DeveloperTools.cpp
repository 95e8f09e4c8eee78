/*
 * Runs two developer checks against the main window. One keeps a single test properties window in
 * a member, replaced at each opening and reporting to the shared listener; the other runs a modal
 * dialog to its end and keeps its edited values in function statics.
 */
#include "app/window/DeveloperTools.h"

#include "app/dialogs/TestPropertiesWindow.h"
#include "app/program/ResourceModule.h"
#include "common/kyv_trace.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_modal_property_dialog.h"

namespace KYV::shell {

DeveloperTools::DeveloperTools(KYV::Window& owner, KYV::Listener& listener)
    : m_owner(owner), m_listener(listener) {}

// Defined here, where TestPropertiesWindow is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
DeveloperTools::~DeveloperTools() = default;

void DeveloperTools::open_test_window(bool show) {
    // Destroys the old window before the new one is constructed; the assignment alone would do so
    // only afterwards.
    m_test_window.reset();
    m_test_window = std::make_unique<TestPropertiesWindow>();
    m_test_window->Subscribe(&m_listener);
    m_test_window->Create(m_owner.GetHwnd(), ResourceModule());
    m_test_window->show(show);
}

void DeveloperTools::run_property_dialog_test() {
    static KYV::string* thefile = new KYV::string(L"c:\\localstorage\\test\\something_something.txt");
    static COLORREF theColor = RGB(255, 0, 0);
    KYV::ModalPropertyDialog dialog;
    dialog.Create(m_owner.GetHwnd(), L"KYV::ModalPropertyDialog Test");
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
    // Only an accepted dialog writes back to the statics, so a cancelled one reopens with the
    // earlier values.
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
