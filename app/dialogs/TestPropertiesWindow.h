// The developer's test bench of the property list: a tool window with three groups ("Group A" with
// an integer, "Resource-based" with the template-built row of file boxes, "Group B" with another
// integer) above an "Apply" button. It is on no menu: Ctrl+Shift+F2 in the main window makes a
// new one each time. A button notifies its id less kApplyButton ("Apply" 0); closing and its
// system menu's "Keep on Top" notify as every tool window does. The shell acts on none of them.
// UI thread only.
#pragma once

#include <windows.h>

#include "app/dialogs/ToolWindowClass.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_list_scroller.h"
#include "ui/kyv_window_fonts.h"

namespace KYV::shell {

class TestPropertiesWindow : public ListToolWindow {
public:
    static constexpr const wchar_t* kClassName = L"zunk_veloma_zuzidiv_udizev_properties_window";
    static constexpr const wchar_t* kTitle = L"Test Properties";
    static constexpr COLORREF kBackground = RGB(220, 220, 220);
    static constexpr int kApplyButton = 10;
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 21;
    static constexpr int kButtonAreaHeight = 23;
    static constexpr int kInitialWidth = 500;
    static constexpr int kInitialHeight = 400;

    TestPropertiesWindow();
    ~TestPropertiesWindow() override;

    // Registers the class once and creates the hidden window owned by owner. The template of the
    // resource-based row is taken from resources (the program's own module unless given).
    // Throws cant_register_window_class or cant_create_window.
    void Create(HWND owner, HINSTANCE resources = GetModuleHandleW(nullptr));

    void handle_creation_event() override;
    // Notifies the control id minus 10 ("Apply": 0); true.
    bool handle_button_click(unsigned int id) override;
    void OnNotify(KYV::Broadcaster&, int, void*) override {}

    // The height of the list area: the client height less the button strip.
    int computed_content_height() const override;
    HWND scrolled_list() const override { return m_scroller.GetConstHwnd(); }
    void resized(int width, int height) override;
    // The keyboard focus goes to the list's first focusable element.
    void SetFocus();
    // Copies the editors' values into the properties; both flags stay as they are.
    void ApplyChanges(bool& performanceChanged, bool& loggingChanged);

    KYV::PropertyListWindow* GetPropertyList() { return m_scroller.GetPropertyList(); }
    KYV::PropertyListWindowScroller& GetScroller() { return m_scroller; }
    HWND GetApplyButton() const { return m_apply_button; }

private:
    // The rows of the list refer to the groups and the fonts: the scroller, which owns the rows,
    // is declared last so that it goes first.
    KYV::WindowFonts m_fonts;
    KYV::GroupProperty m_resource_group;
    KYV::GroupProperty m_group_a;
    KYV::GroupProperty m_group_b;
    KYV::PropertyListWindowScroller m_scroller;
    HWND m_apply_button = nullptr;
    HINSTANCE m_resources = nullptr;
};

}  // namespace KYV::shell
