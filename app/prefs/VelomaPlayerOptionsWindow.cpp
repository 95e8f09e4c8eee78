/*
 * Shows the preferences' properties as grouped rows above a strip of buttons, and carries values
 * between the rows and the preferences. Create must come first, as it stores the preferences that
 * the groups point into. The Apply button only sends a notification; ApplyChanges then takes the
 * rows' contents into the properties and from there into the fields. In the other direction, a
 * property set while the window is open reaches OnNotify, which finds its row and brings the
 * control up to date.
 */
#include "app/prefs/VelomaPlayerOptionsWindow.h"

#include <algorithm>

#include "app/dialogs/ToolWindowClass.h"
#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_trace.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_utils.h"

namespace KYV::shell {

namespace {

// Loaded once per process; lives as long as the process.
HICON s_hPropertiesTitleIcon = nullptr;

}  // namespace

VelomaPlayerOptionsWindow::VelomaPlayerOptionsWindow() : m_style{0xF8F6F5, 0xE4E0DE, 0xEB6325} {}

VelomaPlayerOptionsWindow::~VelomaPlayerOptionsWindow() {
    // The preferences' properties outlive this window: none may keep it as a listener.
    for (KYV::DataProperty* property : m_refreshed) property->Unsubscribe(this);
    // Windows destroys an owned window together with its owner, so the window may be gone by now
    // and is destroyed only if it still exists.
    if (exists()) DestroyWindow(m_hWnd);
}

void VelomaPlayerOptionsWindow::Create(HWND owner, VelomaPlayerPrefs* prefs) {
    // Set before the window is made: the creation handling runs build_groups, which dereferences
    // this pointer.
    m_prefs = prefs;
    RegisterToolWindowClass(kClassName, 0xEEECEB);
    CreateWin32Window(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                      kInitialWidth, kInitialHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A failed load leaves the handle null: this window then goes without the icon, and the next
    // Create tries again.
    if (s_hPropertiesTitleIcon == nullptr)
        s_hPropertiesTitleIcon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VELOMAPLAYER), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (s_hPropertiesTitleIcon != nullptr) {
        // WM_SETICON does not pass ownership to the window, so one handle can serve both sizes and
        // later windows, and must not be destroyed with this one.
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(s_hPropertiesTitleIcon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s_hPropertiesTitleIcon));
    }
    AddKeepOnTopItem();
}

void VelomaPlayerOptionsWindow::handle_creation_event() {
    m_list.Create(m_hWnd, false, 0);
    KYV::PropertyListWindow& list = *m_list.GetPropertyList();
    if (KYV::file_exists(kDeveloperContentsFile)) list.SetContents(kDeveloperContentsFile);
    list.SetFonts(&m_fonts);
    list.SetStyle(&m_style);
    build_groups();
    // build_groups fills every group, but only those named here get rows and listeners. Adding a
    // group to this list is enough to show it and keep its boolean and font rows up to date.
    for (Group shown : {kGeneral, kPerformance, kPlayerControls, kStatistics}) {
        list.Add(m_groups[shown]);
        for (int i = 0; i < m_groups[shown].GetCount(); ++i) {
            KYV::DataProperty* member = m_groups[shown].GetItem(i);
            // Just the two row types that OnNotify can refresh. Each subscription is also recorded
            // in m_refreshed, from which the destructor takes it back; a subscription made without
            // that record would leave the property with a dangling listener.
            if (dynamic_cast<KYV::BooleanProperty*>(member) || dynamic_cast<KYV::FontProperty*>(member)) {
                member->Subscribe(this);
                m_refreshed.push_back(member);
            }
        }
    }

    struct Button {
        HWND* handle;
        const wchar_t* text;
        int id;
    };
    // Each entry holds the address of the member that receives the handle, so the loop below can
    // fill all three; GetButton and resized read those members later.
    const Button buttons[] = {{&m_apply, L"Apply", kApplyButton},
                              {&m_expandAll, L"Expand All", kExpandAllButton},
                              {&m_collapseAll, L"Collapse All", kCollapseAllButton}};
    for (const Button& b : buttons) {
        *b.handle = KYV::WidgetHelper::CreateChildWindow(L"Button", b.text, 0, 0, 0, kButtonWidth,
                                                         kButtonHeight, m_hWnd, b.id);
        // The font goes in before the text is measured; measured earlier, the width would not be
        // that of the font shown.
        SendMessageW(*b.handle, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.m_normalFont), FALSE);
        // Wide and high enough for its text in the font, which follows the display's dots per inch.
        const int width = std::max(KYV::DpiScaled(kButtonWidth),
                                   KYV::WidgetHelper::ControlTextWidth(*b.handle) + KYV::DpiScaled(8));
        // Sets the size alone. The buttons all stay at 0, 0 until the call of resized at the end
        // places them.
        SetWindowPos(*b.handle, nullptr, 0, 0, width, KYV::DpiScaled(kButtonHeight),
                     SWP_NOZORDER | SWP_NOMOVE);
    }
    m_list.show(true);
    // The size messages of the creation came before the list and the buttons existed.
    resized(width(), height());
}

void VelomaPlayerOptionsWindow::build_groups() {
    VelomaPlayerPrefs& p = *m_prefs;
    // The members are addresses inside the preferences, not copies, so the preferences must
    // outlive their use here. Each entry names its group, so the order of the entries does not
    // matter, while the members are added in the order written.
    const struct {
        Group group;
        const wchar_t* name;
        std::vector<KYV::DataProperty*> members;
    } groups[] = {
        {kGeneral,
         L"General settings",
         {&p.backgroundColorProperty, &p.pauseOnOpenProperty, &p.keepWindowSizeProperty,
          &p.centerWhenZoomingProperty, &p.localNarration.enabledProperty, &p.disableScreensaverProperty}},
        {kPerformance,
         L"Performance",
         {&p.autoCalcPerformanceProperty, &p.bufferFileReadingProperty, &p.fileBufferSizeProperty,
          &p.playerFrameCacheSizeProperty, &p.numberOfDecodingThreadsProperty}},
        {kPlayerControls,
         L"Player controls",
         {&p.playerControls.positionProperty, &p.playerControls.autoHideProperty,
          &p.playerControls.visibleWhenMouseOverProperty, &p.playerControls.mouseCanBeOutsideProperty}},
        {kSubtitles,
         L"Subtitles",
         {&p.subtitles.enabledProperty, &p.subtitles.speakProperty, &p.subtitles.fontProperty,
          &p.subtitles.fontSizeFullScreenProperty, &p.subtitles.fontColorProperty,
          &p.subtitles.textProtectionProperty}},
        {kStatistics,
         L"Statistics",
         {&p.statistics.drawLinesProperty, &p.statistics.fontProperty, &p.statistics.textProtectionProperty}},
        {kPlaylistBehavior,
         L"Playlist behavior",
         {&p.playlistHandling.loopProperty, &p.playlistHandling.keepWindowSizeProperty}},
        {kPlaylistWindow,
         L"Playlist window",
         {&p.playlistHandling.fontProperty, &p.playlistHandling.itemSpacingProperty,
          &p.playlistHandling.window.gridHeaderBkgndProperty,
          &p.playlistHandling.window.gridHeaderTextBkgndProperty,
          &p.playlistHandling.window.gridHeaderTextProperty, &p.playlistHandling.window.gridBodyBkgndProperty,
          &p.playlistHandling.window.gridBodyTextProperty,
          &p.playlistHandling.window.gridBodySelectedTextProperty,
          &p.playlistHandling.window.gridBodySelectionProperty,
          &p.playlistHandling.window.gridBodyTrackedItemProperty,
          &p.playlistHandling.window.gridBodyDragTargetProperty}},
        {kHelperApplications,
         L"Helper applications",
         {&p.subtitles.editorAppProperty, &p.playlistHandling.editorAppProperty}},
    };
    for (const auto& g : groups) {
        m_groups[g.group].SetName(g.name);
        for (KYV::DataProperty* member : g.members) m_groups[g.group].Add(member);
    }
}

void VelomaPlayerOptionsWindow::SetFocus() {
    KYV::PropertyListWindow& list = *m_list.GetPropertyList();
    list.SetFocus(list.GetFirstFocusableElement());
}

// The order matters: UpdateData first brings the rows' contents into the properties, and only then
// can UpdateFromProperties take them over. Reversed, the preferences would get the values from
// before the edits. Both flags are passed on for the preferences to fill.
void VelomaPlayerOptionsWindow::ApplyChanges(bool& performanceChanged, bool& loggingChanged) {
    KYV::trace(L"Apply clicked\n");
    m_list.GetPropertyList()->UpdateData();
    m_prefs->UpdateFromProperties(performanceChanged, loggingChanged);
}

// The same subtraction as in resized, made on the window's current height; the two must stay in
// step.
int VelomaPlayerOptionsWindow::computed_content_height() const {
    return height() - KYV::DpiScaled(kButtonAreaHeight);
}

// Can run before the children exist, so the list and the buttons are checked before they are
// moved. In a client area of 600 by 400, an Apply button of 90 by 30 goes to 510, 370, the bottom
// right corner; an Expand All button of that size goes to 0, 370, and Collapse All starts right
// beside it at 90.
void VelomaPlayerOptionsWindow::resized(int width, int height) {
    const int contentHeight = height - KYV::DpiScaled(kButtonAreaHeight);
    if (m_list.exists()) SetWindowPos(m_list, nullptr, 0, 0, width, contentHeight, SWP_NOZORDER | SWP_NOMOVE);
    // GetWindowRect answers in screen coordinates, but only the differences are used, so no
    // conversion to the client area is needed.
    auto size = [](HWND button) {
        RECT r{};
        GetWindowRect(button, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    // With SWP_NOSIZE the zero width and height passed below are ignored, and the buttons keep the
    // size they got at creation.
    const UINT flags = SWP_NOZORDER | SWP_NOSIZE;
    if (m_apply) {
        const SIZE s = size(m_apply);
        SetWindowPos(m_apply, nullptr, width - s.cx, height - s.cy, 0, 0, flags);
    }
    // Both are required, since the width of Expand All is the left edge of Collapse All.
    if (m_expandAll && m_collapseAll) {
        const SIZE expand = size(m_expandAll), collapse = size(m_collapseAll);
        SetWindowPos(m_expandAll, nullptr, 0, height - expand.cy, 0, 0, flags);
        SetWindowPos(m_collapseAll, nullptr, expand.cx, height - collapse.cy, 0, 0, flags);
    }
}

bool VelomaPlayerOptionsWindow::handle_button_click(unsigned int id) {
    switch (id) {
        case kApplyButton:
            // Changes no preference itself: the listener decides when to call ApplyChanges.
            NotifyListeners(kNotifyApply, nullptr);
            break;
        case kExpandAllButton:
            m_list.GetPropertyList()->ExpandAllChildren(true);
            break;
        case kCollapseAllButton:
            m_list.GetPropertyList()->ExpandAllChildren(false);
            break;
        default:
            break;
    }
    // An unknown id is reported as handled too.
    return true;
}

HWND VelomaPlayerOptionsWindow::GetButton(int id) const {
    switch (id) {
        case kApplyButton:
            return m_apply;
        case kExpandAllButton:
            return m_expandAll;
        case kCollapseAllButton:
            return m_collapseAll;
        default:
            return nullptr;
    }
}

// Looks exactly two levels deep: the groups in the list, then the rows in each group. Rows are
// matched by the property's address, not by name or value, so two properties with equal values are
// never confused. A property whose group is not shown has no row and gives null.
KYV::PropertyWindow* VelomaPlayerOptionsWindow::row_of(const KYV::DataProperty* property) {
    for (KYV::PropertyWindow* item : m_list.GetPropertyList()->Items())
        if (auto* group = dynamic_cast<KYV::PropertyListWindow*>(item))
            for (KYV::PropertyWindow* row : group->Items())
                if (row->GetConstData() == property) return row;
    return nullptr;
}

// The boolean and font rows show their property's value only when they are made. A command that
// changes such a preference while the window is open sets the property; showing it here keeps
// "Apply" from writing the row's older value back.
void VelomaPlayerOptionsWindow::OnNotify(KYV::Broadcaster& broadcaster, int code, void*) {
    if (code != KYV::kPropertyValueSet) return;
    const auto* property = dynamic_cast<const KYV::DataProperty*>(&broadcaster);
    KYV::PropertyWindow* row = row_of(property);
    // A null row fails both casts, so a property without a row is passed over. The static casts to
    // the property's type rely on a check box row belonging to a boolean property and a font row
    // to a font property.
    if (auto* check = dynamic_cast<KYV::BooleanPropertyWindow*>(row)) {
        KYV::WidgetHelper::CheckButton(check->CheckBox(),
                                       static_cast<const KYV::BooleanProperty*>(property)->GetValue());
    } else if (auto* fontRow = dynamic_cast<KYV::FontPropertyWindow*>(row)) {
        const auto* fontProperty = static_cast<const KYV::FontProperty*>(property);
        const KYV::Font font = fontProperty->GetValue();
        KYV::SelectComboBoxText(fontRow->FaceControl(), font.faceName);
        const KYV::string size = std::to_wstring(font.size);
        // Without a choice list the size is written as plain text. With one, it is selected if
        // listed; otherwise it is written as text unless the choices are fixed. So size 17 against
        // a list of 16 and 18 appears as typed text when free sizes are allowed, and no text is
        // written when they are not.
        if (!fontProperty->GetSizeChoiceList() ||
            (KYV::SelectComboBoxText(fontRow->SizeControl(), size) == CB_ERR &&
             !fontProperty->AreSizeChoicesFixed()))
            SetWindowTextW(fontRow->SizeControl(), size.c_str());
        KYV::WidgetHelper::CheckButton(fontRow->BoldCheckBox(), font.bold);
    }
}

}  // namespace KYV::shell
