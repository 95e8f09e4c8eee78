/*
 * Lets the user set the library root folders and turns a library menu entry into the path of a
 * file to open. Commands enter through handle_command, which offers the id to the entry range
 * before the fixed commands. The folder dialog finishes in a static callback that stores the roots
 * in the shared preferences and saves them. Entry lookup compares menu texts with those same
 * stored roots, so the menu must show a root exactly as it is stored.
 */
#include "app/window/LibraryCommands.h"

#include <algorithm>
#include <vector>

#include "app/prefs/PreferencesStore.h"
#include "app/resources/resource.h"
#include "app/dialogs/ParametersDialogItems.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

constexpr int kLibraryRootCount = 4;
constexpr int kRootFieldChars = 50;
// Position, among the menu texts from the menu bar down, of the root folder's text.
constexpr size_t kRootTextIndex = 2;

// An empty root names no folder: it is neither a duplicate of another empty root nor a match
// for a menu text.
bool has_duplicate_roots(const KYV::string (&roots)[kLibraryRootCount]) {
    // Each pair is compared once. The comparison is of the plain text, so two spellings of one
    // folder count as different.
    for (int i = 0; i < kLibraryRootCount; ++i)
        for (int j = i + 1; j < kLibraryRootCount; ++j)
            if (!roots[i].empty() && roots[i] == roots[j]) return true;
    return false;
}

}  // namespace

LibraryCommands::LibraryCommands(KYV::Window& owner, VelomaPlayerPrefs& prefs, OpenFunction open)
    : m_owner(owner), m_prefs(prefs), m_open(std::move(open)) {}

bool LibraryCommands::handle_command(int id) {
    // The entry range takes every id from ID_LIBRARY_FIRST up, so an id handled in the switch
    // below must lie under it.
    if (handle_access_event(id)) return true;
    switch (id) {
        case ID_LIBRARIES_LOAD:
            load_libraries();
            return true;
        case ID_LIBRARIES_FOLDERS:
            command_set_folders();
            return true;
        default:
            return false;
    }
}

void LibraryCommands::command_set_folders() {
    std::vector<KYV::UserDialogParameter> parameters;
    for (int i = 0; i < kLibraryRootCount; ++i) {
        KYV::string label;
        label.format(L"Library #%d root:", i + 1);
        KYV::LiberalVariant root;
        root = m_prefs.libraryRoots[i];
        parameters.emplace_back(label, root, kRootFieldChars, &KYV::Validate_Dialog_Folder, nullptr);
    }
    // The object itself travels as the callback's data, so it must still exist when the dialog
    // finishes.
    m_dialog.Run(m_owner.GetHwnd(), IDD_GET_PARAMETERS, ParametersDialogItems(),
                 L"Set Libraries Root Folders", parameters, &command_set_folders_done, this);
}

void LibraryCommands::command_set_folders_done(void* dialog, void* data) {
    auto& commands = *static_cast<LibraryCommands*>(data);
    const auto& values = static_cast<KYV::UserParametersDialog*>(dialog)->GetData();
    // Bounded by both counts, so a shorter result leaves the remaining roots unchanged.
    for (int i = 0; i < kLibraryRootCount && i < int(values.size()); ++i)
        commands.m_prefs.libraryRoots[i] = values[size_t(i)].value.GetStringVal();
    // Duplicates only cause a warning; the roots are saved either way.
    if (has_duplicate_roots(commands.m_prefs.libraryRoots))
        KYV::ShowMessageBox(commands.m_owner.GetHwnd(), L"One or more library folders are duplicates.",
                            L"Warning", MB_ICONWARNING);
    SavePreferences(commands.m_prefs);
    commands.load_libraries();
}

void LibraryCommands::load_libraries() {}

bool LibraryCommands::handle_access_event(int id) {
    if (id < int(ID_LIBRARY_FIRST)) return false;
    HMENU found = nullptr;
    unsigned int position = 0;
    std::vector<KYV::string> texts;
    // An id in the range counts as handled even when no menu item carries it, so the caller looks
    // no further.
    if (!KYV::MenuHelper::FindMenuItem(GetMenu(m_owner.GetHwnd()), unsigned(id), found, position, &texts,
                                       nullptr))
        return true;
    // The texts are collected from the item upwards; reversed, index 0 is the menu bar's text and
    // index 2 the root's.
    std::reverse(texts.begin(), texts.end());
    if (texts.size() <= kRootTextIndex) return true;
    const KYV::string* root = nullptr;
    for (const KYV::string& candidate : m_prefs.libraryRoots) {
        if (!candidate.empty() && candidate == texts[kRootTextIndex]) {
            root = &candidate;
            break;
        }
    }
    if (!root) return true;
    KYV::string path = *root;
    // Texts after the root become path parts: root "D:\Video", then "Trips" and "a.zom", give
    // "D:\Video\Trips\a.zom".
    for (size_t i = kRootTextIndex + 1; i < texts.size(); ++i) path += L"\\" + texts[i];
    m_open(path);
    return true;
}

}  // namespace KYV::shell
