#include "ui/kyv_file_dialogs.h"

#include <shobjidl.h>

#include <cstring>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "ui/kyv_message_box.h"

namespace KYV {

static_assert(sizeof(OPENFILENAMEW) == 152, "the dialog record of a 64-bit process");

string FileDialogFilterText(const std::vector<FileDialogFilter>& filters, bool open, bool allFiles) {
    // Built with tabs first, which become the null characters at the end.
    string text;
    string known;
    for (const FileDialogFilter& filter : filters) {
        text += filter.description + L" (*." + filter.extension + L")\t*." + filter.extension + L"\t";
        if (!known.empty()) known += L";";
        known += L"*." + filter.extension;
    }
    if (open) {
        if (filters.size() > 1) text += L"All known files\t" + known + L"\t";
        if (allFiles) text += L"All files\t*.*\t";
    }
    for (wchar_t& c : text) {
        if (c == L'\t') c = L'\0';
    }
    return text;
}

void FillFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* fileBuffer, const string& startPath,
                    const string& filterText, int filterIndex, const string& title, bool open) {
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = filterText.c_str();
    record.nFilterIndex = static_cast<DWORD>(filterIndex + 1);
    fileBuffer[0] = L'\0';
    if (startPath.size() < MAX_PATH)
        std::memcpy(fileBuffer, startPath.c_str(), (startPath.size() + 1) * sizeof(wchar_t));
    record.lpstrFile = fileBuffer;
    record.nMaxFile = MAX_PATH;
    record.lpstrTitle = title.c_str();
    record.Flags = open ? (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) : (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
}

namespace {
bool run_file_dialog(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, bool open, FileDialogFunction dialog) {
    const string filterText = FileDialogFilterText(filters, open, allFiles);
    wchar_t buffer[MAX_PATH];
    OPENFILENAMEW record;
    FillFileDialog(record, owner, buffer, path, filterText, filterIndex, title, open);
    if (dialog(&record) != 1) return false;
    buffer[MAX_PATH - 1] = L'\0';
    path = buffer;
    filterIndex = static_cast<int>(record.nFilterIndex) - 1;
    return true;
}
}  // namespace

bool GetOpenFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, FileDialogFunction dialog) {
    return run_file_dialog(owner, path, filters, filterIndex, title, allFiles, true, dialog);
}

bool GetSaveFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, FileDialogFunction dialog) {
    string chosen = path;
    int index = filterIndex;
    if (!run_file_dialog(owner, chosen, filters, index, title, false, false, dialog)) return false;
    if (index >= 0 && size_t(index) < filters.size()) {
        const string& extension = filters[index].extension;
        if (!extension.empty() && !filename_extension_is(chosen, extension)) {
            // The dialog asked about the name as typed; ask about the file really written.
            if (!okay_to_overwrite_file(owner, chosen, extension)) return false;
            chosen = OverwriteCandidate(chosen, extension);
        }
    }
    path = chosen;
    filterIndex = index;
    return true;
}

string OverwriteCandidate(const string& path, const string& extension) {
    if (extension.empty() || filename_extension_is(path, extension)) return path;
    return path + L"." + extension;
}

bool okay_to_overwrite_file(HWND owner, const string& path, const string& extension) {
    if (!file_exists(OverwriteCandidate(path, extension))) return true;
    const string text = filename_from_filespec(path) + L" already exists.\nDo you want to replace it?";
    return ShowMessageBox(owner, text.c_str(), L"Confirm Save", MB_YESNO | MB_ICONWARNING) == IDYES;
}

namespace {
// Releases a COM interface at the end of its scope.
template <class T>
struct ComOwner {
    T* p = nullptr;
    ~ComOwner() {
        if (p) p->Release();
    }
};
}  // namespace

bool GetOpenFolder(string& path) {
    ComOwner<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                reinterpret_cast<void**>(&dialog.p))) ||
        !dialog.p)
        KYV_THROW(exception, L"can't create OpenFolderDialog");
    {
        ComOwner<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder.p))) &&
            folder.p)
            dialog.p->SetFolder(folder.p);
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_PICKFOLDERS);
    if (dialog.p->Show(nullptr) != S_OK) return false;
    ComOwner<IShellItem> result;
    if (SUCCEEDED(dialog.p->GetResult(&result.p)) && result.p) {
        wchar_t* name = nullptr;
        if (SUCCEEDED(result.p->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name) {
            path = name;
            CoTaskMemFree(name);
        }
    }
    return true;
}

}  // namespace KYV
