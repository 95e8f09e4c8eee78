#pragma once
// The open and save file dialogs with their filter lists and the overwrite
// confirmation, and the shell's folder chooser. The steps around the dialogs
// are functions of their own, so that they can be used (and tested) without a
// dialog on the screen; the dialog functions themselves are replaceable.

#include <windows.h>

#include <commdlg.h>

#include <vector>

#include "common/kyv_string.h"

namespace KYV {

struct FileDialogFilter {
    FileDialogFilter() = default;
    FileDialogFilter(const string& description, const string& extension)
        : description(description), extension(extension) {}
    string description;  // the file type's name in the type list
    string extension;    // without the dot, e.g. "bmp"
};

using FileDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);

// The dialog's filter list: "desc (*.ext)", "*.ext" per filter; for open, "All known files"
// with every pattern when there is more than one filter, and "All files", "*.*" when asked.
// Every piece is closed by a null character (the result holds the nulls).
string FileDialogFilterText(const std::vector<FileDialogFilter>& filters, bool open, bool allFiles);

// Fills the dialog record. fileBuffer (MAX_PATH characters) receives the starting path, or
// an empty name when the path does not fit; filterText and title must outlive the record.
void FillFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* fileBuffer, const string& startPath,
                    const string& filterText, int filterIndex, const string& title, bool open);

// On true, path holds the chosen file and filterIndex the chosen filter (0-based).
bool GetOpenFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, FileDialogFunction dialog = ::GetOpenFileNameW);
// The save dialog; when the name lacks the chosen filter's extension, it is appended and the
// user asked before an existing file of that name is replaced. On true, path is the file to write.
bool GetSaveFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, FileDialogFunction dialog = ::GetSaveFileNameW);

// The path with "." and the extension appended unless it already ends in that extension.
string OverwriteCandidate(const string& path, const string& extension);
// True when the candidate does not exist or the user agrees to replace it ("Confirm Save").
bool okay_to_overwrite_file(HWND owner, const string& path, const string& extension);

// The folder chooser (COM must be initialised on the thread). Throws
// "can't create OpenFolderDialog" when the dialog object cannot be made.
bool GetOpenFolder(string& path);

}  // namespace KYV
