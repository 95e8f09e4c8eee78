#include "ui/kyv_save_name.h"

#include <cwchar>
#include <cwctype>
#include <vector>

#include "common/kyv_filelib.h"
#include "common/kyv_whole_file.h"

namespace KYV {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool is_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c; }

SaveName refused(const string& why, bool browses = false) {
    SaveName name;
    name.refusal = why;
    name.browses = browses;
    return name;
}

string joined(const string& folder, const string& name) {
    if (folder.empty() || is_separator(folder.back())) return folder + name;
    return folder + L"\\" + name;
}

// "X:" of a drive letter path, "\\server\share" of a network path, else empty.
string root_of(const string& path) {
    if (path.size() >= 2 && path[1] == L':' && is_letter(path[0])) return path.substr(0, 2);
    if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) return string();
    size_t server = 2;
    while (server < path.size() && !is_separator(path[server])) ++server;
    size_t share = server + 1;
    while (share < path.size() && !is_separator(path[share])) ++share;
    if (server == 2 || share >= path.size() + 1 || share == server + 1) return string();
    return path.substr(0, share);
}

// The system's own names for devices: a file of that name, whatever its extension, is the device.
bool is_device_name(const string& name) {
    string stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = upper(c);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

// The character no file name holds, or 0. A colon is a drive's, right after its letter.
wchar_t forbidden_character(const string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < L' ' || std::wcschr(L"<>|?*\"", c)) return c;
        if (c == L':' && !(i == 1 && is_letter(text[0]))) return c;
    }
    return 0;
}

// A name that begins with two separators, "?" or "." and a third: the system's own namespaces.
bool has_namespace_prefix(const string& name) {
    return name.size() >= 4 && is_separator(name[0]) && is_separator(name[1]) &&
           (name[2] == L'?' || name[2] == L'.') && is_separator(name[3]);
}

// What "\\?\" and its path name, as the plain path of the same file; refused when the path
// reaches something else than a file on a drive or a share, or holds what the prefix keeps as
// it stands and the plain path would not ("." and ".." steps, empty steps, a name ending in a
// dot or a space, "/" as a character of a name).
SaveName without_literal_prefix(const string& name) {
    string plain;
    const string rest = name.substr(4);
    if (rest.size() >= 3 && is_letter(rest[0]) && rest[1] == L':' && rest[2] == L'\\') {
        plain = rest;
    } else if (rest.size() >= 4 && upper(rest[0]) == L'U' && upper(rest[1]) == L'N' &&
               upper(rest[2]) == L'C' && rest[3] == L'\\') {
        plain = L"\\\\" + rest.substr(4);
    } else {
        return refused(
            L"after \"\\\\?\\\" only a drive path (\\\\?\\C:\\...) or a network path "
            L"(\\\\?\\UNC\\server\\share\\...) names a file the program writes");
    }
    if (plain.find(L'/') != string::npos)
        return refused(L"after \"\\\\?\\\" a \"/\" is a character of the name, which no file name holds");
    // The steps after the drive or the share, each kept as it stands by the prefix.
    size_t start = plain[1] == L':' ? 3 : 2;
    for (size_t end = start; end <= plain.size(); ++end) {
        if (end < plain.size() && plain[end] != L'\\') continue;
        const string step = plain.substr(start, end - start);
        start = end + 1;
        if (step.empty() && end == plain.size()) break;  // the folder's separator at the end
        string why;
        if (step.empty()) return refused(L"after \"\\\\?\\\" two separators in a row leave a name empty");
        if (step == L"." || step == L"..")
            return refused(
                why.format(L"after \"\\\\?\\\" \"%s\" is a name as it stands, not a step in "
                           L"the path, and no file or folder the program writes has it",
                           step.c_str()));
        if (step.back() == L'.' || step.back() == L' ')
            return refused(
                why.format(L"after \"\\\\?\\\" the name \"%s\" keeps its trailing dot or space, "
                           L"which no file or folder the program writes has",
                           step.c_str()));
    }
    SaveName result;
    result.path = plain;
    return result;
}

// The full path, "." and ".." steps taken, with the name's trailing dots and spaces dropped.
SaveName normalised(const string& full) {
    const string root = root_of(full);
    if (root.empty()) return refused(L"the network path names no server and share");
    std::vector<string> steps;
    string step;
    const string rest = full.substr(root.size());
    string last;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !is_separator(rest[i])) {
            step += rest[i];
            continue;
        }
        last = step;
        if (step == L"..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != L".") {
            steps.push_back(step);
        }
        step.clear();
    }
    if (last.empty() || last == L"." || last == L"..") return refused(L"it names a folder, not a file", true);
    string& name = steps.back();
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) return refused(L"a file name cannot be only dots and spaces");
    if (is_device_name(name)) {
        string why;
        return refused(why.format(L"%s is the name of a device, not of a file", name.c_str()));
    }
    SaveName result;
    result.path = root;
    for (const string& s : steps) result.path += L"\\" + s;
    return result;
}

}  // namespace

SaveName ResolveSaveName(const string& text, const string& folder, const DriveFolder& driveFolder,
                         size_t longest) {
    string name = text;
    bool quoted = false;
    // A name in quotes is the name within them; a quote anywhere else is a character of the name.
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"' &&
        name.find(L'"', 1) == name.size() - 1) {
        name = name.substr(1, name.size() - 2);
        quoted = true;
    }
    if (name.find_first_not_of(L' ') == string::npos) return refused(L"no file name was given", true);
    // "\\?\" asks for the path after it exactly as it stands: the plain path when that is the same
    // file. Every other form of the kind ("\\.\", "//?/") reaches the system's devices.
    if (has_namespace_prefix(name)) {
        string why;
        if (name.compare(0, 4, L"\\\\?\\") != 0)
            return refused(why.format(L"a path that begins \"%s\" names a device of the system, not a file",
                                      name.substr(0, 4).c_str()));
        const SaveName plain = without_literal_prefix(name);
        if (!plain) return plain;
        name = plain.path;
    }
    if (const wchar_t c = forbidden_character(name)) {
        string why;
        if (c < L' ') return refused(L"a file name cannot hold control characters");
        return refused(why.format(L"a file name cannot hold the character %c", c));
    }
    string full;
    if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
        full = name;  // a network path
    } else if (name.size() >= 2 && name[1] == L':') {
        const wchar_t drive = upper(name[0]);
        if (name.size() >= 3 && is_separator(name[2])) {
            full = name;
        } else {
            // "x:name": in drive x's current folder, which on the dialog's drive is its folder.
            string base = root_of(folder).size() == 2 && upper(folder[0]) == drive ? folder : driveFolder(drive);
            if (base.empty()) base = string(1, drive) + L":\\";
            full = joined(base, name.substr(2));
        }
    } else if (!name.empty() && is_separator(name[0])) {
        full = root_of(folder) + name;
    } else {
        full = joined(folder, name);
    }
    if (full.size() >= longest) {
        string why;
        return refused(why.format(L"the path is too long for this dialog, which takes at most %d characters, "
                                  L"the folder included",
                                  int(longest - 1)));
    }
    SaveName result = normalised(full);
    result.quoted = quoted;
    return result;
}

SaveName SaveTarget(const SaveName& named, const string& extension, size_t longest) {
    if (!named) return named;
    SaveName target = named;
    if (!named.quoted && !extension.empty() && !filename_extension_is(named.path, extension))
        target.path = named.path + L"." + extension;
    if (target.path.size() >= longest) {
        string why;
        return refused(
            why.format(L"the path is too long for this dialog, which takes at most %d characters, "
                       L"the folder and the extension .%s included",
                       int(longest - 1), extension.c_str()));
    }
    // The clean-up of abandoned saves deletes files of that form: the person's file would go with them.
    for (const string* path : {&named.path, static_cast<const string*>(&target.path)}) {
        const string name = filename_from_filespec(*path);
        if (!is_whole_file_temporary(name)) continue;
        string why;
        return refused(
            why.format(L"%s has the form of the names the program gives its own temporary files "
                       L"while it saves, and such files are deleted; choose another name",
                       name.c_str()));
    }
    return target;
}

bool SameFilePath(const string& a, const string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

string SaveNameRefusalText(const string& typed, const string& refusal) {
    string text;
    return text.format(L"Nothing was saved under \"%s\": %s.", typed.c_str(), refusal.c_str());
}

}  // namespace KYV
