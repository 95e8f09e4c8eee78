#pragma once
// The About box: the application's name and version, copyright, maker and maintenance texts and
// the installed components. The texts come from the optional "version.ini" beside the program,
// each key falling back to a text built into the program. The box is modeless; any number may be
// open, and the icons and brush they share live until the last of them is destroyed. GUI thread
// only.

#include <windows.h>

#include "app/program/AppVersion.h"
#include "common/kyv_string.h"

namespace KYV::shell {

// The texts of the box's controls, as read from one "version.ini".
struct AboutTexts {
    string nameAndVersion;  // 1000: the name, a line break, "Version <number> (<build type>) -- built <date>
                            // <time>"
    string copyright;       // 1031: the copyright text and the licensed portions, one per line
    string company;         // 1039: the maker's name, two address lines and telephone, one per line
    string website;         // 1033
    string maintenanceIntro;  // 1032
    string provider;          // 1037
    string providerWebsite;   // 1038
};

// The full path of "version.ini" in the program's folder; empty when the program's path can't be
// had. SetVersionIniPath replaces it for the whole process (an empty path restores it).
string GetVersionIniPath();
void SetVersionIniPath(const string& path);

// One key's value (at most 511 characters, the rest cut), or the default when the file, its
// section or the key is missing, or when path is empty.
string ReadVersionIniString(const string& path, const string& section, const string& key,
                            const string& defaultText);

// The eleven keys of the file at path, each with its built-in default, into the controls' texts.
AboutTexts ReadAboutTexts(const string& path, const string& name);

// The component list: five rows of a component name and its version tag.
struct LibraryVersion {
    const wchar_t* component;
    const wchar_t* tag;
};
extern const LibraryVersion libraryVersions[5];
// A row as the list box shows it: "<component>  --  <tag>".
string DescribeLibraryVersion(const LibraryVersion& row);

class ApplicationAboutDialog {
public:
    ApplicationAboutDialog(unsigned int templateId, const string& name, const version& appVersion);
    ApplicationAboutDialog(const ApplicationAboutDialog&) = delete;
    ApplicationAboutDialog& operator=(const ApplicationAboutDialog&) = delete;
    ~ApplicationAboutDialog() = default;

    // Creates the modeless box owned by owner and returns at once; the object is needed only
    // until then. Creation failures throw.
    void Run(HWND owner);

    const string& Name() const { return m_name; }

private:
    string m_name;
    version m_version;  // kept, not shown: the version line shows "version.ini"'s number
    unsigned int m_templateId;
};

INT_PTR CALLBACK ApplicationAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number of About boxes open now, and whether their shared icons exist (for tests).
int OpenAboutBoxes();
bool AboutIconsLoaded();

}  // namespace KYV::shell
