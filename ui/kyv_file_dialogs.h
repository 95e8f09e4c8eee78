#pragma once
// The open and save file dialogs with their filter lists and the overwrite
// confirmation, and the shell's folder chooser. The steps around the dialogs
// are functions of their own, so that they can be used (and tested) without a
// dialog on the screen; the dialog functions themselves are replaceable.

#include <windows.h>

#include <cderr.h>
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
// What made the last dialog return FALSE: 0 for Cancel, else a common dialog error code.
using FileDialogErrorFunction = DWORD(WINAPI*)();

// The room the dialogs give the chosen path, in characters with the terminating null: the longest
// path the system's file functions take, so a path that works anywhere else works here too.
inline constexpr size_t kFileDialogPathLength = 32768;

// The dialog's filter list: "desc (*.ext)", "*.ext" per filter; for open, "All known files"
// with every pattern when there is more than one filter, and "All files", "*.*" when asked.
// Every piece is closed by a null character (the result holds the nulls).
string FileDialogFilterText(const std::vector<FileDialogFilter>& filters, bool open, bool allFiles);

// Fills the dialog record. fileBuffer (bufferLength characters) receives the starting path, or
// an empty name when the path does not fit it or the MAX_PATH characters the system's dialog holds
// for the name it shows; filterText and title must outlive the record.
void FillFileDialog(OPENFILENAMEW& record, HWND owner, wchar_t* fileBuffer, size_t bufferLength,
                    const string& startPath, const string& filterText, int filterIndex, const string& title,
                    bool open);

// The file name field of the system's open or save dialog (its edit control), or null.
inline constexpr int kFileNameEdit = 0x480;   // edt1
inline constexpr int kFileNameCombo = 0x47C;  // cmb13
// The list of file types of the system's open or save dialog.
inline constexpr int kFileTypeCombo = 0x470;  // cmb1
HWND FileNameField(HWND dialog);

// The text of a dialog's failure: its cause in words and its common dialog error code.
string FileDialogFailure(DWORD code);

// The open dialog, owned by owner (modal for the whole program) and centred over it. On true,
// path holds the chosen file and filterIndex the chosen filter (0-based); false when the person
// cancelled. A failure of the dialog throws its text (FileDialogFailure).
bool GetOpenFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, bool allFiles, FileDialogFunction dialog = ::GetOpenFileNameW,
                     FileDialogErrorFunction error = ::CommDlgExtendedError);
// The save dialog, as the open dialog. On true, path is the file to write, decided once before any
// question (SaveTarget): the one the typed name names as the system resolves it (ResolveSaveName),
// also where the dialog's answer differs only in its form, with the chosen filter's extension
// appended when it lacks it, unless the name was given in quotes; the person has been asked before
// that very file, if it exists, is replaced. The writer writes exactly that path. The dialog's OK
// on a name the program will not write is refused there with the cause; a name the dialog took
// otherwise than the system would write it throws the refusal's text (SaveNameRefusalText), and
// nothing is written.
bool GetSaveFilespec(HWND owner, string& path, const std::vector<FileDialogFilter>& filters, int& filterIndex,
                     const string& title, FileDialogFunction dialog = ::GetSaveFileNameW,
                     FileDialogErrorFunction error = ::CommDlgExtendedError);

// The confirmation of a file saved where the save dialog said: "<description> file saved." with the
// file's path on a line of its own, so the person knows which file it was.
string SavedFileText(const string& description, const string& path);

// The path with "." and the extension appended unless it already ends in that extension.
string OverwriteCandidate(const string& path, const string& extension);
// True when the candidate does not exist or the user agrees to replace it ("Confirm Save").
bool okay_to_overwrite_file(HWND owner, const string& path, const string& extension);

// The folder chooser (COM must be initialised on the thread). Throws
// "can't create OpenFolderDialog" when the dialog object cannot be made, and the dialog's error
// when it fails otherwise than by Cancel.
bool GetOpenFolder(string& path);

}  // namespace KYV
