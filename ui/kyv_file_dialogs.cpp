#include "ui/kyv_file_dialogs.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <cstring>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_save_name.h"
#include "ui/kyv_widget_helper.h"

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

void FillFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* fileBuffer, size_t bufferLength,
                    const string& startPath, const string& filterText, int filterIndex, const string& title,
                    bool open) {
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = filterText.c_str();
    record.nFilterIndex = static_cast<DWORD>(filterIndex + 1);
    fileBuffer[0] = L'\0';
    // The system's dialog holds the name it shows in MAX_PATH characters (Wine's overruns its own
    // buffers with a longer one): a longer start is left out, the dialog opens with no name.
    if (startPath.size() < bufferLength && startPath.size() < MAX_PATH)
        std::memcpy(fileBuffer, startPath.c_str(), (startPath.size() + 1) * sizeof(wchar_t));
    record.lpstrFile = fileBuffer;
    record.nMaxFile = static_cast<DWORD>(bufferLength);
    record.lpstrTitle = title.c_str();
    record.Flags = open ? (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) : (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
}

string FileDialogFailure(DWORD code) {
    const wchar_t* cause = L"the dialog could not be shown";
    if (code == FNERR_BUFFERTOOSMALL)
        cause = L"the file name is too long";
    else if (code == FNERR_INVALIDFILENAME)
        cause = L"the file name is not valid";
    else if (code == FNERR_SUBCLASSFAILURE)
        cause = L"there was not enough memory";
    string text;
    text.format(L"The file dialog failed: %s (common dialog error 0x%04X).", cause, unsigned(code));
    return text;
}

HWND FileNameField(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, kFileNameEdit)) return edit;
    HWND combo = GetDlgItem(dialog, kFileNameCombo);
    if (!combo) return nullptr;
    // The name box is an extended combo box (its edit control is asked for) or a plain one.
    if (HWND edit = reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0))) return edit;
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
}

namespace {
constexpr wchar_t kFieldProcedure[] = L"kyv.file_name_field.procedure";
constexpr wchar_t kFieldRefusedAt[] = L"kyv.file_name_field.refused_at";
constexpr wchar_t kDialogProcedure[] = L"kyv.file_dialog.procedure";

// The clipboard's text up to its first line break, as a one-line field pastes it.
size_t clipboard_line_length(HWND owner) {
    size_t length = 0;
    if (!OpenClipboard(owner)) return 0;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            length = wcscspn(text, L"\r\n");
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return length;
}

// The characters that message would put into the field, or -1 when it puts none.
long long inserted_by(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
        case WM_IME_CHAR:
            if (wParam == 0x16) return static_cast<long long>(clipboard_line_length(field));  // Ctrl+V
            return wParam >= L' ' && wParam != 0x7F ? 1 : -1;
        case WM_PASTE:
            return static_cast<long long>(clipboard_line_length(field));
        case EM_REPLACESEL:
            return lParam ? static_cast<long long>(wcslen(reinterpret_cast<const wchar_t*>(lParam))) : -1;
        default:
            return -1;
    }
}

// The field's text stands as it was when an entry was refused: what it holds is the start of a
// path that did not fit, not a path the person gave.
bool stands_cut(HWND field) {
    const auto length = static_cast<INT_PTR>(GetWindowTextLengthW(field));
    return GetPropW(field, kFieldRefusedAt) == reinterpret_cast<HANDLE>(length + 1);
}

void tell_too_long(HWND field) {
    string text;
    text.format(
        L"The path is too long for this dialog, which takes at most %d characters, the folder "
        L"included. What goes past them is not used: choose a shorter name or a folder nearer the "
        L"top of the drive.",
        MAX_PATH - 1);
    HWND dialog = GetAncestor(field, GA_ROOT);
    wchar_t caption[256] = L"";
    GetWindowTextW(dialog, caption, 256);
    ShowMessageBox(dialog, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

// The file name field takes a typed or pasted text whole or not at all: a path cut to the field's
// limit would be saved under a name the person never typed. The first refusal says why; another
// one while the field stands as it was only beeps, and the dialog's OK is refused until the
// person changes the field.
LRESULT CALLBACK whole_name_field(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(field, kFieldProcedure));
    if (message == WM_NCDESTROY) {
        RemovePropW(field, kFieldRefusedAt);
        RemovePropW(field, kFieldProcedure);
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    } else if (const long long inserted = inserted_by(field, message, wParam, lParam); inserted >= 0) {
        DWORD start = 0, end = 0;
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const long long length = GetWindowTextLengthW(field);
        const long long limit = static_cast<long long>(SendMessageW(field, EM_GETLIMITTEXT, 0, 0));
        const long long selected = static_cast<long long>(end) - static_cast<long long>(start);
        if (length - selected + inserted > limit) {
            if (stands_cut(field)) {
                MessageBeep(MB_ICONWARNING);
            } else {
                SetPropW(field, kFieldRefusedAt, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(length + 1)));
                tell_too_long(field);
            }
            return 0;
        }
    }
    return previous ? CallWindowProcW(previous, field, message, wParam, lParam)
                    : DefWindowProcW(field, message, wParam, lParam);
}

// A name typed without a drive or root goes into the dialog's folder: the two together must fit the
// MAX_PATH characters that the system's dialog holds (Wine's refuses a longer one without a word).
bool too_long_with_folder(HWND dialog, HWND field) {
    const string name = WidgetHelper::GetEditText(field, MAX_PATH + 1);
    const bool rooted = name.size() >= 2 && (name[1] == L':' || name[0] == L'\\' || name[0] == L'/');
    if (rooted || name.empty()) return false;
    std::vector<wchar_t> folder(kFileDialogPathLength, L'\0');
    const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, WPARAM(folder.size()),
                                        reinterpret_cast<LPARAM>(folder.data()));
    if (length <= 0) return false;
    const size_t folderLength = wcslen(folder.data());
    const bool separated =
        folderLength > 0 && (folder[folderLength - 1] == L'\\' || folder[folderLength - 1] == L'/');
    return folderLength + (separated ? 0 : 1) + name.size() >= MAX_PATH;
}

// What the person gave a save dialog: the name field's text, the folder the dialog showed and the
// type chosen at the last OK, and whether the dialog was handed the file to be written in full (so
// that its own question about replacing a file was about that one). Set while a save dialog of the
// thread runs.
struct TypedName {
    const std::vector<FileDialogFilter>* filters = nullptr;
    int type = 0;  // the type chosen when the dialog opened, then at OK
    bool seen = false;
    bool handed_target = false;
    string text;
    string folder;
};
thread_local TypedName* t_typed = nullptr;

string dialog_folder(HWND dialog) {
    std::vector<wchar_t> folder(kFileDialogPathLength, L'\0');
    const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, WPARAM(folder.size() - 1),
                                        reinterpret_cast<LPARAM>(folder.data()));
    return length > 0 ? string(folder.data()) : string();
}

// Where the system takes "x:name" of a drive that is not the dialog's: the drive's own current
// folder, or its root.
string current_folder_of_drive(wchar_t drive) {
    const wchar_t relative[] = {drive, L':', L'\0'};
    wchar_t full[MAX_PATH + 1] = L"";
    const DWORD length = GetFullPathNameW(relative, MAX_PATH + 1, full, nullptr);
    return length > 0 && length <= MAX_PATH ? string(full) : string();
}

// The extension of a type of the list, empty for none.
string extension_of(const std::vector<FileDialogFilter>* filters, int type) {
    if (!filters || type < 0 || size_t(type) >= filters->size()) return string();
    return (*filters)[size_t(type)].extension;
}

// The type chosen in the dialog's list of types now, or fallback when the list cannot tell.
int chosen_type(HWND dialog, int fallback) {
    HWND list = GetDlgItem(dialog, kFileTypeCombo);
    const LRESULT selected = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : CB_ERR;
    return selected == CB_ERR ? fallback : int(selected);
}

void tell_refused_name(HWND dialog, const string& typed, const string& refusal) {
    wchar_t caption[256] = L"";
    GetWindowTextW(dialog, caption, 256);
    ShowMessageBox(dialog, SaveNameRefusalText(typed, refusal).c_str(), caption, MB_OK | MB_ICONWARNING);
}

// The save dialog's OK, which is kept as what the person gave it; on a name the program will not
// write it is told here, and the dialog stays open. A name that is a folder, or none, is left to
// the dialog, which goes into that folder. (What was given is read now: once the dialog has taken
// a name, it clears up before it goes, and its folder cannot be asked any more.)
bool refused_at_ok(HWND dialog, HWND field) {
    TypedName& typed = *t_typed;
    typed.text = WidgetHelper::GetEditText(field, MAX_PATH + 1);
    typed.folder = dialog_folder(dialog);
    typed.type = chosen_type(dialog, typed.type);
    typed.seen = !typed.folder.empty();
    typed.handed_target = false;
    if (!typed.seen) return false;
    const SaveName name = ResolveSaveName(typed.text, typed.folder, &current_folder_of_drive, MAX_PATH);
    const SaveName target = SaveTarget(name, extension_of(typed.filters, typed.type), MAX_PATH);
    if (target) {
        // The dialog is handed the file to be written in full: its own reading of a drive-relative
        // name, of quotes or of trailing dots is not the system's, and it must take the very file
        // named; with the extension added, its question about replacing a file is about the one
        // written (which is why that file must fit the dialog too).
        typed.handed_target = true;
        if (target.path != typed.text) SetWindowTextW(field, target.path.c_str());
        return false;
    }
    typed.seen = false;  // not a file the dialog takes: what it takes next is given anew
    if (target.browses) return false;
    tell_refused_name(dialog, typed.text, target.refusal);
    return true;
}

// The dialog's OK (its button, Enter) is refused while the name field holds a path cut short, or a
// name that is too long in the dialog's folder; a save dialog's also on a name that no file can
// have where the system would put it.
LRESULT CALLBACK refusing_cut_name(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(dialog, kDialogProcedure));
    if (message == WM_NCDESTROY) {
        RemovePropW(dialog, kDialogProcedure);
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        HWND field = FileNameField(dialog);
        if (field && stands_cut(field)) {
            tell_too_long(field);
            return 0;
        }
        if (field && !t_typed && too_long_with_folder(dialog, field)) {
            tell_too_long(field);
            return 0;
        }
        if (field && t_typed && refused_at_ok(dialog, field)) return 0;
        if (t_typed && t_typed->seen && previous) {
            const LRESULT result = CallWindowProcW(previous, dialog, message, wParam, lParam);
            // Still shown, the dialog did not take the name (it went into that folder, or refused
            // it itself): a file chosen later from its list is not the one typed here.
            if (IsWindow(dialog) && IsWindowVisible(dialog)) t_typed->seen = false;
            return result;
        }
    }
    return previous ? CallWindowProcW(previous, dialog, message, wParam, lParam)
                    : DefWindowProcW(dialog, message, wParam, lParam);
}

// Puts procedure in front of window's own, which a property of that name keeps.
void subclass(HWND window, const wchar_t* property, WNDPROC procedure) {
    if (GetPropW(window, property)) return;
    SetPropW(window, property, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

// The system dialog's own code builds the chosen path in a buffer of MAX_PATH characters (Wine's
// overruns it, and the program falls, with a longer name typed): its file name field takes no
// more, and what does not fit is refused whole, as is the dialog's OK on a path cut short. Longer
// paths come from the command line and from dropped files; the program's buffer takes whatever the
// dialog gives.
void limit_typed_name(HWND dialog) {
    HWND edit = FileNameField(dialog);
    if (!edit) return;
    SendMessageW(edit, EM_LIMITTEXT, MAX_PATH - 1, 0);
    subclass(edit, kFieldProcedure, &whole_name_field);
    subclass(dialog, kDialogProcedure, &refusing_cut_name);
}

bool run_file_dialog(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, bool open, FileDialogFunction dialog,
                     FileDialogErrorFunction error) {
    const string filterText = FileDialogFilterText(filters, open, allFiles);
    std::vector<wchar_t> buffer(kFileDialogPathLength, L'\0');
    OPENFILENAMEW record;
    FillFileDialog(record, owner, buffer.data(), buffer.size(), path, filterText, filterIndex, title, open);
    BOOL chosen = FALSE;
    {
        ModalScope modal(owner);
        CentreDialogOverOwner centred(owner, &limit_typed_name);
        chosen = dialog(&record);
    }
    if (chosen != 1) {
        // Cancel leaves no error; anything else is a failure that the person must hear about.
        const DWORD code = chosen == FALSE ? error() : 0;
        if (code != 0) throw FileDialogFailure(code);
        return false;
    }
    buffer.back() = L'\0';
    path = buffer.data();
    filterIndex = static_cast<int>(record.nFilterIndex) - 1;
    return true;
}
}  // namespace

bool GetOpenFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, FileDialogFunction dialog,
                     FileDialogErrorFunction error) {
    return run_file_dialog(owner, path, filters, filterIndex, title, allFiles, true, dialog, error);
}

namespace {
// What the save dialog gave: the file the person named and the file a save of the chosen type
// writes for it (SaveTarget).
struct DialogAnswer {
    SaveName named;
    SaveName target;
};

// The file the person named in the save dialog, which must be the one the dialog chose: a dialog
// that reads a name otherwise than the system writes it (a quote taken as the start of a list of
// names, trailing dots kept) must not have a file written where the person did not ask.
DialogAnswer named_in_dialog(const TypedName& typed, const string& chosen, const string& extension) {
    const string text = typed.seen ? typed.text : chosen;
    DialogAnswer answer;
    answer.named = ResolveSaveName(text, typed.seen ? typed.folder : string(), &current_folder_of_drive,
                                   typed.seen ? size_t(MAX_PATH) : kFileDialogPathLength);
    answer.target =
        SaveTarget(answer.named, extension, typed.seen ? size_t(MAX_PATH) : kFileDialogPathLength);
    if (!answer.target) throw SaveNameRefusalText(text, answer.target.refusal);
    const SaveName given = ResolveSaveName(chosen, typed.seen ? typed.folder : string(), &current_folder_of_drive,
                                           kFileDialogPathLength);
    const string& expected = typed.seen && typed.handed_target ? answer.target.path : answer.named.path;
    if (!given || !SameFilePath(given.path, expected)) {
        string why;
        why.format(L"the dialog chose \"%s\" instead, and nothing is written where it was not asked", chosen.c_str());
        throw SaveNameRefusalText(text, why);
    }
    return answer;
}

// Sets the thread's record of the save dialog's name while it lives.
class TypedNameScope {
public:
    explicit TypedNameScope(TypedName& typed) : m_previous(t_typed) { t_typed = &typed; }
    ~TypedNameScope() { t_typed = m_previous; }
    TypedNameScope(const TypedNameScope&) = delete;
    TypedNameScope& operator=(const TypedNameScope&) = delete;

private:
    TypedName* m_previous;
};
}  // namespace

bool GetSaveFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, FileDialogFunction dialog, FileDialogErrorFunction error) {
    string chosen = path;
    int index = filterIndex;
    TypedName typed;
    typed.filters = &filters;
    typed.type = filterIndex;
    {
        TypedNameScope scope(typed);
        if (!run_file_dialog(owner, chosen, filters, index, title, false, false, dialog, error)) return false;
    }
    const string extension = extension_of(&filters, index);
    const DialogAnswer answer = named_in_dialog(typed, chosen, extension);
    // The dialog asked about the file it was handed; when that was the name without the extension,
    // the program asks about the file really written.
    if (!(typed.seen && typed.handed_target) && !SameFilePath(answer.target.path, answer.named.path) &&
        !okay_to_overwrite_file(owner, answer.target.path, extension))
        return false;
    path = answer.target.path;
    filterIndex = index;
    return true;
}

string SavedFileText(const string& description, const string& path) {
    string text;
    return text.format(L"%s file saved.\n%s", description.c_str(), path.c_str());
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
    HRESULT shown = S_OK;
    {
        ModalScope modal;
        shown = dialog.p->Show(nullptr);
    }
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
    if (shown != S_OK) {
        string text;
        text.format(L"The folder dialog failed (error 0x%08X).", unsigned(shown));
        throw text;
    }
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
