/*
 * Shows a modeless about box whose texts come from "version.ini", with a built-in default for each
 * value the file lacks. Run publishes its object in a static pointer just for the creation call;
 * WM_INITDIALOG takes the name from it, has the texts read and joined, and fills the controls and
 * the library list. The icons and the accent brush are shared between boxes: made when first
 * needed, freed when the count of open boxes returns to zero. The statics have no lock, so boxes
 * must be opened and closed on one thread.
 */
#include "app/dialogs/AboutDialog.h"

#include "app/resources/resource.h"
#include "common/kyv_filelib.h"
#include "common/kyv_release.h"
#include "ui/kyv_modeless_dialog.h"
#include "app/resources/VelomaColors.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_beside.h"

namespace KYV::shell {

// One list row per entry, added in this order; the first reads "VELOMA Common Library  --
// WQN3.1-5f2db3e".
const LibraryVersion libraryVersions[5] = {
    {L"VELOMA Common Library", L"WQN3.1-5f2db3e"}, {L"VELOMA Decoder", L"WQN3.1-5f2db3e"},
    {L"VELOMA Player Library", L"WQN3.1-5f2db3e"}, {L"VELOMA Playlist Library", L"WQN3.1-5f2db3e"},
    {L"Brennix Tarsel", L"WQN3.1-5f2db3e"},
};

namespace {

// GetPrivateProfileStringW's buffer: a value is cut at 511 characters.
constexpr DWORD kIniValueLength = 512;
constexpr int kLogoSize = 48;

// The built-in texts of a distribution without "version.ini".
constexpr const wchar_t* kDefaultNumber = L"VELOMA_WQN_3.1.20260707.47";
constexpr const wchar_t* kDefaultCopyright =
    L"Copyright (C) 2026 the VELOMA developers. All rights reserved.";
constexpr const wchar_t* kDefaultLicensedPortions =
    L"Portions of this program are licensed from third parties.";
constexpr const wchar_t* kDefaultWebsite = L"https://www.veloma.example/";
constexpr const wchar_t* kDefaultIntro = L"Upgrades and maintenance of this program are provided by:";
constexpr const wchar_t* kDefaultProvider = L"VELOMA Support Services";
constexpr const wchar_t* kDefaultProviderWebsite = L"https://support.veloma.example/";
constexpr const wchar_t* kDefaultCompany = L"VELOMA Media Systems";
constexpr const wchar_t* kDefaultAddress1 = L"1 Example Road";
constexpr const wchar_t* kDefaultAddress2 = L"Example City, EX 10001";
constexpr const wchar_t* kDefaultPhone = L"Telephone +1 555 0100";

// Empty means no override: GetVersionIniPath then looks beside the program, so setting an empty
// path restores the normal place.
string s_iniPathOverride;

// Shared by every open box; made by the first box, destroyed with the last one.
ApplicationAboutDialog* s_pDlg = nullptr;
HICON s_hAboutLogo = nullptr;
HICON s_hAboutTitleIcon = nullptr;
HBRUSH s_hAboutAccentBrush = nullptr;
int s_openBoxes = 0;

// Each handle is tested on its own, so later boxes reuse what is loaded, and an icon that failed
// to load is tried again by the next box.
void load_shared_icons() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (!s_hAboutLogo)
        s_hAboutLogo = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(IDI_VELOMAPLAYER), IMAGE_ICON, kLogoSize, kLogoSize, 0));
    if (!s_hAboutTitleIcon)
        s_hAboutTitleIcon =
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_VELOMAPLAYER), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

// The icons were loaded without LR_SHARED, so they must be destroyed here. Setting the handles to
// null makes the next box load afresh instead of using a destroyed object.
void release_shared_objects() {
    if (s_hAboutLogo) DestroyIcon(s_hAboutLogo);
    if (s_hAboutTitleIcon) DestroyIcon(s_hAboutTitleIcon);
    if (s_hAboutAccentBrush) DeleteObject(s_hAboutAccentBrush);
    s_hAboutLogo = nullptr;
    s_hAboutTitleIcon = nullptr;
    s_hAboutAccentBrush = nullptr;
}

void initialize(HWND dialog, const string& name) {
    string caption;
    caption.format(L"About the %s", name.c_str());
    SetWindowTextW(dialog, caption.c_str());
    // Read again for each box, so an edited "version.ini" shows in the next one opened.
    const AboutTexts texts = ReadAboutTexts(GetVersionIniPath(), name);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_NAME_VERSION, texts.nameAndVersion);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_COPYRIGHT, texts.copyright);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_COMPANY, texts.company);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_WEBSITE, texts.website);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_MAINT_INTRO, texts.maintenanceIntro);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_MAINT_PROVIDER, texts.provider);
    WidgetHelper::SetEditText(dialog, IDC_ABOUT_MAINT_WEBSITE, texts.providerWebsite);
    HWND list = GetDlgItem(dialog, IDC_ABOUT_COMPONENTS);
    for (const LibraryVersion& row : libraryVersions)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DescribeLibraryVersion(row).c_str()));
    load_shared_icons();
    if (s_hAboutLogo)
        SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(s_hAboutLogo), 0);
    if (s_hAboutTitleIcon) {
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(s_hAboutTitleIcon));
        SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s_hAboutTitleIcon));
    }
}

// Picks the controls drawn in the accent colour: the name and version, and the two web sites.
bool is_accent_control(HWND control) {
    const int id = GetDlgCtrlID(control);
    return id == IDC_ABOUT_NAME_VERSION || id == IDC_ABOUT_WEBSITE || id == IDC_ABOUT_MAINT_WEBSITE;
}

}  // namespace

string GetVersionIniPath() {
    if (!s_iniPathOverride.empty()) return s_iniPathOverride;
    wchar_t module[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // A path that does not fit is cut and the returned length equals MAX_PATH, so 260 means
    // failure here. The empty result makes every text fall back to its default.
    if (length == 0 || length >= MAX_PATH) return string();
    return parent_of_filespec(module) + kPathSep + L"version.ini";
}

void SetVersionIniPath(const string& path) { s_iniPathOverride = path; }

// The default stands in for a missing file, section or key. A key that is present with nothing
// after the "=" gives an empty text, not the default.
string ReadVersionIniString(const string& path, const string& section, const string& key,
                            const string& defaultText) {
    if (path.empty()) return defaultText;
    wchar_t value[kIniValueLength] = L"";
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultText.c_str(), value,
                                                  kIniValueLength, path.c_str());
    // The returned length excludes the terminator: a value of 600 characters comes back as 511.
    return string(value, length);
}

AboutTexts ReadAboutTexts(const string& path, const string& name) {
    auto read = [&path](const wchar_t* section, const wchar_t* key, const wchar_t* defaultText) {
        return ReadVersionIniString(path, section, key, defaultText);
    };
    // In the order of the file's table.
    const string number = read(L"Version", L"Number", kDefaultNumber);
    const string copyright = read(L"Copyright", L"Text", kDefaultCopyright);
    const string licensed = read(L"Copyright", L"LicensedPortions", kDefaultLicensedPortions);
    const string website = read(L"Copyright", L"Website", kDefaultWebsite);
    const string intro = read(L"Maintenance", L"IntroText", kDefaultIntro);
    const string provider = read(L"Maintenance", L"ProviderName", kDefaultProvider);
    const string providerWebsite = read(L"Maintenance", L"Website", kDefaultProviderWebsite);
    const string company = read(L"Company", L"Name", kDefaultCompany);
    const string address1 = read(L"Company", L"AddressLine1", kDefaultAddress1);
    const string address2 = read(L"Company", L"AddressLine2", kDefaultAddress2);
    const string phone = read(L"Company", L"Phone", kDefaultPhone);

    // Joined rather than formatted: four values of 511 characters exceed the formatter's room.
    AboutTexts texts;
    // The date and time are those of compiling this source file; a build that does not recompile
    // it keeps the old ones. The narrow literals are wrapped in string to join the wide text.
    texts.nameAndVersion = name + L"\nVersion " + number + L" (" + g_szReleaseMode + L") -- built " +
                           string(__DATE__) + L" " + string(__TIME__);
    texts.copyright = copyright + L"\n" + licensed;
    // The line breaks are added whatever the values hold, so an empty address line leaves a blank
    // line in the box.
    texts.company = company + L"\n" + address1 + L"\n" + address2 + L"\n" + phone;
    texts.website = website;
    texts.maintenanceIntro = intro;
    texts.provider = provider;
    texts.providerWebsite = providerWebsite;
    return texts;
}

string DescribeLibraryVersion(const LibraryVersion& row) {
    return string(row.component) + L"  --  " + row.tag;
}

ApplicationAboutDialog::ApplicationAboutDialog(unsigned int templateId, const string& name,
                                               const version& appVersion)
    : m_name(name), m_version(appVersion), m_templateId(templateId) {}

void ApplicationAboutDialog::Run(HWND owner) {
    s_pDlg = this;
    // The procedure reads the object only while the dialog is being created.
    struct Clear {
        // Runs on every way out of Run, a thrown exception included, so the pointer never outlives
        // the call that set it.
        ~Clear() { s_pDlg = nullptr; }
    } clear;
    CreateModelessDialog(m_templateId, owner, ApplicationAboutDlgProc, 0);
}

INT_PTR CALLBACK ApplicationAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Counted before anything can fail: the box's WM_DESTROY always follows.
            ++s_openBoxes;
            // Null when the dialog was not created through Run; the box then keeps its template's
            // texts and gets no icons, but is still counted and placed.
            if (s_pDlg) {
                const string name = s_pDlg->Name();
                CallKeepingWindowError([&] { initialize(dialog, name); });
            }
            KYV::PlaceOverOwner(dialog);
            // TRUE leaves the initial keyboard focus to the dialog manager.
            return TRUE;
        case WM_CTLCOLORSTATIC:
            if (!is_accent_control(reinterpret_cast<HWND>(lParam))) return FALSE;
            // Made at the first accent control drawn and kept for later paints, since the caller
            // of this message does not free the brush.
            if (!s_hAboutAccentBrush) s_hAboutAccentBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            SetTextColor(reinterpret_cast<HDC>(wParam), kVelomaBlue);
            // Without this the text would be drawn on the device context's own background colour
            // rather than on the brush.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            // For this message a dialog procedure returns the brush itself as its result, not
            // TRUE.
            return reinterpret_cast<INT_PTR>(s_hAboutAccentBrush);
        case WM_COMMAND:
            // The title bar's close button also arrives here, as IDCANCEL, through the default
            // dialog handling of WM_CLOSE.
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            // A modeless box ends by being destroyed.
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            // With two boxes open, closing one takes the count from 2 to 1 and keeps the shared
            // objects; closing the other reaches 0 and frees them. The first test keeps the count
            // from going below zero.
            if (s_openBoxes > 0 && --s_openBoxes == 0) release_shared_objects();
            return FALSE;
        default:
            return FALSE;
    }
}

int OpenAboutBoxes() { return s_openBoxes; }

// True if either icon is held; the accent brush is not considered.
bool AboutIconsLoaded() { return s_hAboutLogo != nullptr || s_hAboutTitleIcon != nullptr; }

}  // namespace KYV::shell
