/*
 * Keeps a list of recent paths in step with numbered registry values and with a menu or combo box.
 * Each change works on m_entries, writes it with SaveRegistry and then calls the virtual
 * UpdateFromList, which rebuilds the view from scratch. Add rereads the registry before changing
 * anything, while Clear does not. A list without settings works in memory alone. The derived Init
 * methods must store their view handle before calling the base Init, because that already
 * refreshes the view.
 */
#include "ui/kyv_mru_list.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "common/kyv_thread.h"
#include "ui/kyv_menu_helper.h"

namespace KYV {

const wchar_t* const kMruRegKey = L"Recent File List";

namespace {
string value_name(int number) { return string(L"File") + number; }

// The N of a value named "FileN" with N > 0, else 0.
int value_number(const string& name) {
    // Four letters and one to ten digits; ten digits cannot overflow the long long below. A
    // leading zero is refused because value_name(1) gives "File1" and would never find a value
    // named "File01".
    if (name.size() < 5 || name.size() > 14 || name.compare(0, 4, L"File") != 0 || name[4] == L'0') return 0;
    long long number = 0;
    for (size_t i = 4; i < name.size(); ++i) {
        if (!std::iswdigit(name[i])) return 0;
        number = number * 10 + (name[i] - L'0');
    }
    // Ten digits can exceed an int: "File2147483648" gives 0 and is ignored like a foreign name.
    return number > 0x7FFFFFFF ? 0 : int(number);
}
}  // namespace

bool MruList::IsValidEntry(const string& path) {
    bool visible = false;
    for (wchar_t c : path) {
        // The control test must come first: wcschr also finds the terminating zero, so a zero
        // character would match there.
        if (c < L' ' || wcschr(L"<>\"|?*", c) != nullptr) return false;
        if (!std::iswspace(c)) visible = true;
    }
    return visible;
}

MruList::MruList(const MruList& other)
    : m_capacity(other.m_capacity), m_entries(other.m_entries), m_appKey(other.m_appKey) {
    // Each list owns its settings object, so the copy opens another one. A source without settings
    // gives a copy without them.
    if (other.m_settings)
        m_settings = std::make_unique<ApplicationSettings>(m_appKey, ApplicationSettings::Write);
}

MruList::~MruList() = default;

void MruList::Init(const string& appKey, int capacity) {
    m_capacity = capacity;
    // A second Init keeps the key of the first and takes over just the new capacity.
    if (!m_settings) {
        m_appKey = appKey;
        m_settings = std::make_unique<ApplicationSettings>(m_appKey, ApplicationSettings::Write);
    }
    LoadRegistry();
    UpdateFromList();
}

bool MruList::Add(const string& path) {
    if (!IsValidEntry(path)) return false;
    // This clears and refills m_entries when there are settings, so path must not refer to an
    // element of the list.
    read_registry();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (strequal_ci(*it, path)) {
            m_entries.erase(it);
            break;
        }
    }
    // Tested after the old copy is removed, so that re-adding a path to a full list drops nothing.
    // With capacity 3 and a, b, c, adding b gives b, a, c; adding d instead gives d, a, b. The
    // empty test protects pop_back when the capacity is 0.
    if (!m_entries.empty() && Count() >= m_capacity) m_entries.pop_back();
    m_entries.push_front(path);
    SaveRegistry();
    UpdateFromList();
    return true;
}

string MruList::Select(int position) {
    // A position outside the list changes nothing and gives the newest entry, or an empty string
    // when there is none.
    if (position < 0 || position >= Count()) return m_entries.empty() ? string() : m_entries.front();
    // The entry the person saw, wherever another copy has put it since.
    const string entry = m_entries[size_t(position)];
    Add(entry);
    return m_entries.front();
}

void MruList::Clear() {
    m_entries.clear();
    // With a count of 0, SaveRegistry deletes every value numbered 1 or more, including those
    // another copy has written.
    SaveRegistry();
    UpdateFromList();
}

string MruList::GetSelectedText() {
    LoadRegistry();
    return m_entries.empty() ? string() : m_entries.front();
}

void MruList::LoadRegistry() {
    // Cleared here as well because read_registry leaves a list without settings untouched; such a
    // list ends up empty.
    m_entries.clear();
    read_registry();
    UpdateFromList();
}

void MruList::read_registry() {
    if (m_settings) {
        m_entries.clear();
        // In the order of their numbers, whatever numbers are missing; values that are empty,
        // invalid or repeated are passed over.
        std::vector<string> names;
        m_settings->EnumValueNames(kMruRegKey, names);
        std::vector<int> numbers;
        for (const string& name : names) {
            if (const int number = value_number(name)) numbers.push_back(number);
        }
        // Sorted as numbers, so that File10 comes after File2.
        std::sort(numbers.begin(), numbers.end());
        for (int number : numbers) {
            // Counts accepted entries, so skipped values take no place. With capacity 2 and File1
            // empty, File3 "a", File7 "A" and File9 "b", the list becomes a, b.
            if (Count() >= m_capacity) break;
            string path;
            m_settings->GetValue(path, kMruRegKey, value_name(number));
            if (!IsValidEntry(path)) continue;
            const bool repeated = std::any_of(m_entries.begin(), m_entries.end(),
                                              [&](const string& entry) { return strequal_ci(entry, path); });
            if (!repeated) m_entries.push_back(path);
        }
    }
}

void MruList::SaveRegistry() const {
    if (!m_settings) return;
    for (int i = 0; i < Count(); ++i)
        m_settings->SetValue(m_entries[size_t(i)], kMruRegKey, value_name(i + 1));
    // Entries stored by a longer list must not come back at the next load.
    std::vector<string> names;
    m_settings->EnumValueNames(kMruRegKey, names);
    for (const string& name : names) {
        // Foreign names have the number 0 and are never above the count, so they stay. The names
        // were collected beforehand, so deleting does not disturb the enumeration.
        if (value_number(name) > Count()) m_settings->DeleteValue(kMruRegKey, name);
    }
}

MruListForMenu::MruListForMenu(const MruListForMenu& other)
    : MruList(), m_firstCommandId(other.m_firstCommandId), m_menu(other.m_menu) {}

MruListForMenu::~MruListForMenu() = default;

void MruListForMenu::SetShortcuts(HACCEL table, unsigned int firstKeyCommand) {
    m_shortcuts = table;
    m_firstKeyCommand = firstKeyCommand;
    UpdateFromList();
}

void MruListForMenu::Init(HMENU menu, const string& appKey, unsigned int firstCommandId, int capacity) {
    m_menu = menu;
    m_firstCommandId = firstCommandId;
    MruList::Init(appKey, capacity);
}

void MruListForMenu::UpdateFromList() {
    if (!is_valid_win32_handle(m_menu)) return;
    MenuHelper::DeleteAllMenuItems(m_menu);
    unsigned int appended = 0;
    for (int i = 0; i < Count(); ++i) {
        const string& path = m_entries[size_t(i)];
        if (path.empty()) continue;
        const string number = string() + (i + 1);
        // The ampersand makes the first digit the menu's access key. With first id 100, the second
        // entry reads "&2 path" and has id 101. Label and shortcut follow the position, the id
        // follows the items appended; they agree as long as no entry is empty, which Add and
        // read_registry ensure.
        string text = L"&" + number + L" " + path;
        const string key = AcceleratorKeyText(m_shortcuts, m_firstKeyCommand + unsigned(i));
        if (!key.empty()) text += L"\t" + key;
        AppendMenuW(m_menu, MF_STRING, m_firstCommandId + appended, text.c_str());
        ++appended;
    }
    if (appended == 0)
        AppendMenuW(m_menu, MF_STRING | menu_flags(false, false), m_firstCommandId, L"(Empty)");
}

MruListForComboBox::MruListForComboBox(const MruListForComboBox& other)
    : MruList(), m_comboBox(other.m_comboBox) {}

MruListForComboBox::~MruListForComboBox() = default;

void MruListForComboBox::Init(HWND comboBox, const string& appKey, int capacity) {
    m_comboBox = comboBox;
    MruList::Init(appKey, capacity);
}

void MruListForComboBox::UpdateFromList() {
    if (!is_valid_win32_handle(m_comboBox)) return;
    // Resetting the content also empties the edit field. The selection, packed as start and end in
    // one value, is therefore read first and put back after the newest entry has been selected.
    const LRESULT selection = SendMessageW(m_comboBox, CB_GETEDITSEL, 0, 0);
    SendMessageW(m_comboBox, CB_RESETCONTENT, 0, 0);
    for (const string& entry : m_entries)
        SendMessageW(m_comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageW(m_comboBox, CB_SETCURSEL, 0, 0);
    SendMessageW(m_comboBox, CB_SETEDITSEL, 0, MAKELPARAM(LOWORD(selection), HIWORD(selection)));
}

string MruListForComboBox::GetSelectedText() {
    wchar_t text[260] = {};
    // Reads what the field shows now, without reloading the list as the base method does.
    GetWindowTextW(m_comboBox, text, 260);
    return string(text);
}

}  // namespace KYV
