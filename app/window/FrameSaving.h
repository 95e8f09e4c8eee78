#pragma once
// The pieces of "Save Current Frame" that need no window: the proposed file name, the offered file
// types and the chosen format, and the save dialog that the command runs, replaceable so that a
// test can answer it as a person would.

#include <vector>

#include "common/kyv_string.h"
#include "player/PlayerTypes.h"
#include "ui/kyv_file_dialogs.h"

namespace KYV::shell {

// "<file name>[_<scaling>]_<frame, 6 digits>": the file name is the text after the last path
// separator of filePath (extension kept); scaling is empty at native size and zoom scale 1.
KYV::string ProposedFrameFileName(const KYV::string& filePath, const KYV::string& scaling, int frame);

// At native size "Veloma image" (zom) then "Windows bitmap" (bmp); scaled, the bitmap alone (a ZOM
// holds the encoded frame, which knows nothing of the scaling).
std::vector<KYV::FileDialogFilter> FrameFileTypes(bool nativeSize);

// ZOM when the chosen type's extension is "zom", BMP otherwise; an index outside the list counts
// as the first type, which the dialog preselects.
KYV::FrameFormat ChosenFrameFormat(const std::vector<KYV::FileDialogFilter>& types, int index);
const KYV::FileDialogFilter& ChosenFrameType(const std::vector<KYV::FileDialogFilter>& types, int index);

// The save dialog of the shell's commands: GetSaveFileNameW unless replaced. Replacing it affects
// the whole process; null restores the system's dialog. Returns the previous function.
KYV::FileDialogFunction SaveFileDialog();
KYV::FileDialogFunction SetSaveFileDialog(KYV::FileDialogFunction dialog);

}  // namespace KYV::shell
