/*
 * Lists folder entries through the Windows find functions, with find_search holding the handle and
 * the current entry. filesystem_item_list::perform walks the matches and asks the virtual filter
 * which to keep, so the file and folder lists differ in that test alone. recursive_file_list
 * combines the two at each level and repeats itself in the subfolders. file_list does its own
 * walk, without sorting or skipping names.
 */
#include "common/kyv_dirlist.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "common/kyv_filelib.h"

namespace KYV {

namespace {
// Owns one find handle.
class find_search {
public:
    // A successful open already loads the first entry, so callers read entry() before next(),
    // which overwrites it.
    explicit find_search(const wchar_t* pattern) : m_handle(FindFirstFileW(pattern, &m_data)) {}
    ~find_search() {
        if (valid()) FindClose(m_handle);
    }
    find_search(const find_search&) = delete;
    find_search& operator=(const find_search&) = delete;

    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& entry() const { return m_data; }
    bool next() { return FindNextFileW(m_handle, &m_data) != 0; }

private:
    WIN32_FIND_DATAW m_data;
    HANDLE m_handle;
};

bool is_folder(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A failed query returns a value with all bits set, so it is ruled out first; such a path counts
// as an ordinary folder.
bool is_reparse_point(const string& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
}  // namespace

bool filesystem_item::operator<(const filesystem_item& other) const {
    return _wcsicmp(name.c_str(), other.name.c_str()) < 0;
}

void filesystem_item_list::perform(const wchar_t* pattern, bool sort) {
    m_items.clear();
    find_search search(pattern);
    if (!search.valid()) return;
    do {
        const WIN32_FIND_DATAW& data = search.entry();
        // This also drops "." and "..", which would send the recursive listing round in circles.
        // The continue still runs next() in the loop's condition.
        if (data.cFileName[0] == L'.') continue;
        filesystem_item item(data.cFileName,
                             is_folder(data) ? filesystem_item::kFolder : filesystem_item::kFile);
        if (filter(item)) m_items.push_back(std::move(item));
    } while (search.next());
    if (sort) std::sort(m_items.begin(), m_items.end());
}

bool filesystem_item_list::filter(const filesystem_item&) const { return true; }

bool filesystem_file_list::filter(const filesystem_item& item) const {
    return item.kind == filesystem_item::kFile;
}

bool filesystem_folder_list::filter(const filesystem_item& item) const {
    return item.kind == filesystem_item::kFolder;
}

void recursive_file_list::perform(const string& pattern, bool sort) {
    m_files.clear();
    string folder = parent_of_filespec(pattern);
    string mask = filename_from_filespec(pattern);
    string searched = pattern;
    // A parent equal to the pattern is taken to mean no folder part: "*.txt" is then searched in
    // ".", and the results begin with "." too.
    if (folder == pattern) {
        folder = L".";
        searched = folder + kPathSep + mask;
    }

    filesystem_file_list files;
    files.perform(searched.c_str(), sort);
    for (size_t i = 0; i < files.size(); ++i)
        m_files.push_back(folder + kPathSep + files[static_cast<int>(i)].name);

    filesystem_folder_list folders;
    // Folders are searched with "*" instead of the mask, so that "*.txt" also reaches files in
    // folders whose names do not match it.
    folders.perform((folder + kPathSep + L"*").c_str(), sort);
    for (size_t i = 0; i < folders.size(); ++i) {
        string sub = folder + kPathSep + folders[static_cast<int>(i)].name;
        // Junctions and symbolic links may loop back up the tree.
        if (is_reparse_point(sub)) continue;
        // perform clears its own results first, so each subfolder needs a separate object. Sorting
        // therefore applies within a folder, not across the whole list.
        recursive_file_list below;
        below.perform(sub + kPathSep + mask, sort);
        m_files.insert(m_files.end(), below.m_files.begin(), below.m_files.end());
    }
}

void file_list::init(const wchar_t* pattern) {
    m_names.clear();
    find_search search(pattern);
    if (!search.valid()) return;
    do {
        if (!is_folder(search.entry())) m_names.emplace_back(search.entry().cFileName);
    } while (search.next());
}

}  // namespace KYV
