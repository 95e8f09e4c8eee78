/*
 * Supplies the parts of saving a frame that surround the dialog: the proposed name, the file types
 * on offer, and the format that follows from the type picked. The type list built for the dialog
 * must also be the one used to interpret its index, since the native-size entry shifts the
 * positions.
 */
#include "app/window/FrameSaving.h"

#include <commdlg.h>

#include "common/kyv_filelib.h"

namespace KYV::shell {

namespace {
KYV::FileDialogFunction s_saveDialog = nullptr;
}  // namespace

KYV::string ProposedFrameFileName(const KYV::string& filePath, const KYV::string& scaling, int frame) {
    KYV::string name;
    // For a name part "clip", scaling "2x" and frame 42 this gives "clip_2x_000042"; with empty
    // scaling, "clip_000042".
    name.format(L"%s%s%s_%06d", KYV::filename_from_filespec(filePath).c_str(), scaling.empty() ? L"" : L"_",
                scaling.c_str(), frame);
    return name;
}

std::vector<KYV::FileDialogFilter> FrameFileTypes(bool nativeSize) {
    std::vector<KYV::FileDialogFilter> types;
    if (nativeSize) types.emplace_back(L"Veloma image", L"zom");
    types.emplace_back(L"Windows bitmap", L"bmp");
    return types;
}

const KYV::FileDialogFilter& ChosenFrameType(const std::vector<KYV::FileDialogFilter>& types, int index) {
    // An index out of range falls back to the first type, so the list must not be empty.
    return index >= 0 && size_t(index) < types.size() ? types[size_t(index)] : types.front();
}

KYV::FrameFormat ChosenFrameFormat(const std::vector<KYV::FileDialogFilter>& types, int index) {
    return KYV::strequal_ci(ChosenFrameType(types, index).extension, L"zom") ? KYV::kFrameFormatZOM
                                                                             : KYV::kFrameFormatBMP;
}

KYV::FileDialogFunction SaveFileDialog() { return s_saveDialog ? s_saveDialog : ::GetSaveFileNameW; }

KYV::FileDialogFunction SetSaveFileDialog(KYV::FileDialogFunction dialog) {
    // Taken before the overwrite and never null; passing null brings the system dialog back.
    const KYV::FileDialogFunction previous = SaveFileDialog();
    s_saveDialog = dialog;
    return previous;
}

}  // namespace KYV::shell
