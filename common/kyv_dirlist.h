// Listings of folder entries matching a wildcard pattern ("*" and "?"), flat or recursive.
#pragma once

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

struct filesystem_item {
    enum : unsigned int { kFile = 0, kFolder = 1 };

    filesystem_item() = default;
    filesystem_item(const string& itemName, unsigned int itemKind) : name(itemName), kind(itemKind) {}

    // By name, ignoring case.
    bool operator<(const filesystem_item& other) const;

    string name;  // the entry's own name, without folder
    unsigned int kind = kFile;
};

// Entries whose names begin with "." are never listed.
class filesystem_item_list {
public:
    filesystem_item_list() = default;
    virtual ~filesystem_item_list() = default;

    // A missing folder or a pattern that matches nothing gives an empty list.
    void perform(const wchar_t* pattern, bool sort);
    size_t size() const { return m_items.size(); }
    const filesystem_item& operator[](int index) const { return m_items[static_cast<size_t>(index)]; }

    virtual bool filter(const filesystem_item& item) const;

protected:
    std::vector<filesystem_item> m_items;
};

class filesystem_file_list : public filesystem_item_list {
public:
    bool filter(const filesystem_item& item) const override;
};

class filesystem_folder_list : public filesystem_item_list {
public:
    bool filter(const filesystem_item& item) const override;
};

// Full paths of the files matching the pattern's name mask in its folder and every folder below,
// depth-first: a folder's own files first. Junctions and links are not followed. A pattern
// without a folder part is taken relative to the current folder (".").
class recursive_file_list {
public:
    recursive_file_list() = default;
    virtual ~recursive_file_list() = default;

    virtual void perform(const string& pattern, bool sort);
    size_t size() const { return m_files.size(); }
    const string& operator[](int index) const { return m_files[static_cast<size_t>(index)]; }

private:
    std::vector<string> m_files;
};

// Names of every non-folder entry, dot names included, in the order the system returns them.
class file_list {
public:
    explicit file_list(const wchar_t* pattern) { init(pattern); }
    explicit file_list(const string& pattern) { init(pattern.c_str()); }

    void init(const wchar_t* pattern);
    size_t size() const { return m_names.size(); }
    const string& operator[](int index) const { return m_names[static_cast<size_t>(index)]; }
    const std::vector<string>& names() const { return m_names; }

private:
    std::vector<string> m_names;
};

}  // namespace KYV
