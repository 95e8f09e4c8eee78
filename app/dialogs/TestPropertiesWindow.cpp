/*
 * Shows a window with three property groups in a scrolling list above an Apply button. Create
 * makes the window, and handle_creation_event builds its contents from properties shared by all
 * such windows, then calls resized to lay them out. A click on the button only notifies the
 * listeners; the list's values are updated when ApplyChanges is called.
 */
#include "app/dialogs/TestPropertiesWindow.h"

#include "app/dialogs/TestPropertiesRow.h"
#include "app/dialogs/ToolWindowClass.h"
#include "common/kyv_trace.h"
#include "ui/kyv_widget_helper.h"

namespace KYV::shell {

namespace {

// The shown properties and the row factory: made on the first creation of a test window, shared
// by every later one and kept until the process ends.
struct SharedProperties {
    explicit SharedProperties(HINSTANCE resources) : ourFactory(resources) {}
    KYV::IntegerProperty intProp;
    OurRezBasedProperty prop;
    KYV::IntegerProperty intProp2;
    OurWindowFactory ourFactory;
};

SharedProperties& Shared(HINSTANCE resources) {
    // Only the first call's resources are used; later calls get the same object whatever they
    // pass. It is never deleted, so no window can outlive its properties.
    static SharedProperties* shared = new SharedProperties(resources);
    return *shared;
}

}  // namespace

TestPropertiesWindow::TestPropertiesWindow() = default;

TestPropertiesWindow::~TestPropertiesWindow() {
    if (exists()) DestroyWindow(m_hWnd);
}

void TestPropertiesWindow::Create(HWND owner, HINSTANCE resources) {
    // Set before the window is created, because handle_creation_event passes it to Shared.
    m_resources = resources;
    RegisterToolWindowClass(kClassName, kBackground);
    CreateWin32Window(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                      kInitialWidth, kInitialHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    AddKeepOnTopItem();
}

void TestPropertiesWindow::handle_creation_event() {
    SharedProperties& shared = Shared(m_resources);
    m_scroller.Create(m_hWnd, false, 0);
    KYV::PropertyListWindow& list = *m_scroller.GetPropertyList();
    list.SetFonts(&m_fonts);
    list.SetWindowFactory(&shared.ourFactory);

    shared.intProp.SetName(L"An integer");
    m_group_a.SetName(L"Group A");
    // The group is given the address of the shared property, not one of its own, so several open
    // windows refer to the same object.
    m_group_a.Add(&shared.intProp);
    list.Add(m_group_a);

    m_resource_group.SetName(L"Resource-based");
    m_resource_group.Add(&shared.prop);
    list.Add(m_resource_group);

    shared.intProp2.SetName(L"Another integer");
    m_group_b.SetName(L"Group B");
    m_group_b.Add(&shared.intProp2);
    list.Add(m_group_b);

    m_apply_button = KYV::WidgetHelper::CreateChildWindow(L"Button", L"Apply", 0, 0, 0, kButtonWidth,
                                                          kButtonHeight, m_hWnd, kApplyButton);
    SendMessageW(m_apply_button, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.m_normalFont), FALSE);
    m_scroller.show(true);
    // The size messages of the creation came before the list and the button existed.
    resized(width(), height());
}

int TestPropertiesWindow::computed_content_height() const { return height() - kButtonAreaHeight; }

void TestPropertiesWindow::resized(int width, int height) {
    // The flags make the list change only its size and the button only its position, so the zeros
    // passed for the rest have no effect.
    if (m_scroller.exists())
        SetWindowPos(m_scroller, nullptr, 0, 0, width, height - kButtonAreaHeight, SWP_NOZORDER | SWP_NOMOVE);
    if (m_apply_button)
        SetWindowPos(m_apply_button, nullptr, width - kButtonWidth, height - kButtonHeight, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE);
}

bool TestPropertiesWindow::handle_button_click(unsigned int id) {
    // Listeners get the id's distance from kApplyButton, so Apply arrives as 0.
    NotifyListeners(int(id) - kApplyButton, nullptr);
    return true;
}

void TestPropertiesWindow::SetFocus() {
    KYV::PropertyListWindow& list = *m_scroller.GetPropertyList();
    list.SetFocus(list.GetFirstFocusableElement());
}

void TestPropertiesWindow::ApplyChanges(bool&, bool&) {
    KYV::trace(L"Apply clicked\n");
    // Both flags are left as the caller set them. The resource-based row's own UpdateData is
    // empty, so nothing is written back from it.
    m_scroller.GetPropertyList()->UpdateData();
}

}  // namespace KYV::shell
