#pragma once
// The recent-file list: newest first, no duplicates (ignoring case), at most
// a capacity of entries, kept in the registry as "File1", "File2", ... in the
// sub-key "Recent File List" of the application's key, shown in a menu or a
// combo box. Every change is written at once, onto the list as the registry
// holds it then: another copy of the program may have written it meanwhile,
// and its entries stay. UI thread only.

#include <windows.h>

#include <deque>
#include <memory>

#include "common/kyv_string.h"
#include "ui/kyv_registry.h"

namespace KYV {

extern const wchar_t* const kMruRegKey;  // "Recent File List"

class MruList {
public:
    MruList() = default;
    // Takes the entries and capacity and opens settings of its own on the same key.
    MruList(const MruList& other);
    MruList& operator=(const MruList&) = delete;
    virtual ~MruList() = 0;
    virtual void UpdateFromList() = 0;

    // Opens the settings on appKey (once), then loads the list and refreshes the view.
    void Init(const string& appKey, int capacity);
    // Puts path at the front; an empty path, one of blanks only or one with a character that no
    // path holds (controls, < > " | ? *) is refused: false, and nothing changes.
    bool Add(const string& path);
    static bool IsValidEntry(const string& path);
    // Moves the entry shown at position to the front and returns it.
    string Select(int position);
    void Clear();
    // Reloads from the registry and returns the newest entry (empty when none).
    virtual string GetSelectedText();
    string& operator[](int position) { return m_entries[size_t(position)]; }
    const string& operator[](int position) const { return m_entries[size_t(position)]; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    int Capacity() const { return m_capacity; }

    // The stored values in the order of their numbers up to the capacity; a missing number, an
    // invalid or a repeated entry is skipped.
    void LoadRegistry();
    // Writes every entry and deletes the stored values numbered above the count.
    void SaveRegistry() const;

protected:
    // The list as the registry holds it now, when the list has settings; the view is not touched.
    void read_registry();

    int m_capacity = 10;
    std::unique_ptr<ApplicationSettings> m_settings;
    std::deque<string> m_entries;
    string m_appKey;
};

class MruListForMenu : public MruList {
public:
    MruListForMenu() = default;
    // Takes the menu and first id only: empty, capacity 10, no settings.
    MruListForMenu(const MruListForMenu& other);
    ~MruListForMenu() override;

    // The entry at position i has the key that the accelerator table gives the command
    // firstKeyCommand + i, when the table has one (before Init, or the view is refreshed).
    void SetShortcuts(HACCEL table, unsigned int firstKeyCommand);
    void Init(HMENU menu, const string& appKey, unsigned int firstCommandId, int capacity);
    // "&1 path\tCtrl+1" ... with consecutive ids, the key named only where one exists, or a
    // greyed "(Empty)".
    void UpdateFromList() override;

private:
    unsigned int m_firstCommandId = 0;
    HMENU m_menu = nullptr;
    HACCEL m_shortcuts = nullptr;
    unsigned int m_firstKeyCommand = 0;
};

class MruListForComboBox : public MruList {
public:
    MruListForComboBox() = default;
    // Takes the combo box only: empty, capacity 10, no settings.
    MruListForComboBox(const MruListForComboBox& other);
    ~MruListForComboBox() override;

    void Init(HWND comboBox, const string& appKey, int capacity);
    void UpdateFromList() override;
    // The combo box's current text, at most 259 characters.
    string GetSelectedText() override;

private:
    HWND m_comboBox = nullptr;
};

}  // namespace KYV
