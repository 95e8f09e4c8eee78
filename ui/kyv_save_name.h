#pragma once
// What a name typed or pasted into a save dialog names: the file the system would make of it,
// worked out by the program itself, so that the program writes only there or refuses with the
// cause. The rules are the system's: a name without a drive or root goes into the dialog's folder,
// "\name" to the root of the folder's drive, "x:name" to drive x's current folder, "." and ".."
// steps are taken, trailing dots and spaces of the name are dropped, a name in quotes is the name
// within them, and names of devices, characters no file name holds and paths longer than the
// dialog takes are refused. Plain text work, no call to the system: the drive folders are asked of
// the caller.

#include <functional>

#include "common/kyv_string.h"

namespace KYV {

struct SaveName {
    string path;     // the file named, in full; empty when refused
    string refusal;  // why no file is named, in words; empty when one is
    bool quoted = false;  // the name was given in quotes: written as it stands, no extension added
    bool browses = false;  // refused as naming a folder, or nothing: a dialog goes there instead
    explicit operator bool() const { return refusal.empty(); }
};

// The current folder of a drive other than the dialog folder's (letter in upper case); an empty
// answer stands for the drive's root.
using DriveFolder = std::function<string(wchar_t drive)>;

// The file that text names when typed into a save dialog showing folder (a full path). A path
// whose folder and name together reach longest characters is refused.
SaveName ResolveSaveName(const string& text, const string& folder, const DriveFolder& driveFolder,
                         size_t longest);

// Whether two full paths name the same file (the system's names ignore letter case).
bool SameFilePath(const string& a, const string& b);

// The refusal told to the person: what was typed, and why nothing is saved under it.
string SaveNameRefusalText(const string& typed, const string& refusal);

}  // namespace KYV
