// The options tool window: the editable preferences in a scrolling property list, grouped under
// collapsible headings, with "Apply", "Expand All" and "Collapse All" beneath. Edits reach the
// preferences only through "Apply": the window tells its listeners (kNotifyApply) and the
// shell then calls ApplyChanges. Closing only hides it. UI thread only; no locks.
#pragma once

#include <windows.h>

#include <vector>

#include "app/dialogs/ToolWindowClass.h"
#include "app/prefs/VelomaPlayerPrefs.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_list_scroller.h"
#include "ui/kyv_property_window.h"
#include "ui/kyv_window_fonts.h"

namespace KYV::shell {

class VelomaPlayerOptionsWindow : public ListToolWindow {
public:
    static constexpr const wchar_t* kClassName = L"zunk_veloma_player_properties_window";
    static constexpr const wchar_t* kTitle = L"VELOMA Video Player Options";
    // Buttons beneath the list.
    static constexpr int kApplyButton = 10;
    static constexpr int kExpandAllButton = 11;
    static constexpr int kCollapseAllButton = 12;
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 21;
    static constexpr int kButtonAreaHeight = 23;
    static constexpr int kInitialWidth = 500;
    static constexpr int kInitialHeight = 400;
    // Notifications to the listeners (no data), beside the tool window's closing and "Keep on Top".
    static constexpr int kNotifyApply = 0;
    // A developer's XML file whose element tree the list writes to the trace; nothing of it shows.
    static constexpr const wchar_t* kDeveloperContentsFile = L"c:\\localstorage\\test\\propwnd.xml";

    // The eight groups, in the order they are built; the list shows four of them, in its own order
    // (general, performance, player controls, statistics: as handle_creation_event adds them).
    enum Group : int {
        kGeneral,
        kPerformance,
        kPlayerControls,
        kSubtitles,
        kStatistics,
        kPlaylistBehavior,
        kPlaylistWindow,
        kHelperApplications,
        kGroupCount
    };

    VelomaPlayerOptionsWindow();
    ~VelomaPlayerOptionsWindow() override;

    // Registers the class once and creates the hidden window owned by owner (may be null) over
    // prefs (not owned; must outlive the window). Throws cant_register_window_class or
    // cant_create_window.
    void Create(HWND owner, VelomaPlayerPrefs* prefs);
    // The keyboard focus goes to the list's first focusable element.
    void SetFocus();
    // Commits what the editors hold into the properties, then copies the properties into the
    // preferences and reports the two kinds of change (VelomaPlayerPrefs::UpdateFromProperties).
    void ApplyChanges(bool& performanceChanged, bool& loggingChanged);

    void handle_creation_event() override;
    // True for every id.
    bool handle_button_click(unsigned int id) override;
    // A shown boolean or font property set from outside (a menu command) shows in its row.
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;

    // Lays the list and the buttons out for a client area of that size.
    void resized(int width, int height) override;
    int computed_content_height() const override;
    HWND scrolled_list() const override { return m_list.GetConstHwnd(); }

    KYV::PropertyListWindow* GetPropertyList() { return m_list.GetPropertyList(); }
    KYV::PropertyListWindowScroller& GetListHost() { return m_list; }
    const KYV::GroupProperty& GetGroup(Group group) const { return m_groups[group]; }
    HWND GetButton(int id) const;

private:
    void build_groups();
    KYV::PropertyWindow* row_of(const KYV::DataProperty* property);

    VelomaPlayerPrefs* m_prefs = nullptr;
    // The list's rows listen to the groups and use the fonts and the style: all three are
    // declared first so that they outlive the list.
    KYV::WindowFonts m_fonts;
    KYV::PropertyListStyle m_style;
    KYV::GroupProperty m_groups[kGroupCount];
    KYV::PropertyListWindowScroller m_list;
    HWND m_apply = nullptr;
    HWND m_expandAll = nullptr;
    HWND m_collapseAll = nullptr;
    // The shown properties whose rows do not follow their value by themselves; this window
    // listens to them.
    std::vector<KYV::DataProperty*> m_refreshed;
};

}  // namespace KYV::shell
