#pragma once
// What a name typed or pasted into a save dialog names: the file the system would make of it,
// worked out by the program itself, so that the program writes only there or refuses with the
// cause. The rules are the system's: a name without a drive or root goes into the dialog's folder,
// "\name" to the root of the folder's drive, "x:name" to drive x's current folder, "." and ".."
// steps are taken, trailing dots and spaces of the name are dropped, a name in quotes is the name
// within them, "\\?\C:\..." and "\\?\UNC\server\share\..." are the plain paths after the
// prefix when they name the same file as those, and names of devices ("\\.\" and the like among
// them), characters no file name holds and paths longer than the dialog takes are refused. Then the
// one step that makes the file a save writes of it: the chosen type's extension added, unless the
// name was given in quotes, and a name of the form of the program's own temporaries refused. Plain
// text work, no call to the system: the drive folders are asked of the caller.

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

// The file a save writes for a name resolved above, when the type chosen has extension (without its
// dot; empty for none): the name with "." and the extension added unless it ends in that extension
// already or was given in quotes (then it is written exactly as it stands). Refused when the name
// or the file has the form of the program's own temporaries, which the program deletes once the
// save that made them has ended, and when the file's path reaches longest characters. The question
// about replacing a file, the write and the confirmation all take this path.
SaveName SaveTarget(const SaveName& named, const string& extension, size_t longest);

// Whether two full paths name the same file (the system's names ignore letter case).
bool SameFilePath(const string& a, const string& b);

// The refusal told to the person: what was typed, and why nothing is saved under it.
string SaveNameRefusalText(const string& typed, const string& refusal);

}  // namespace KYV
