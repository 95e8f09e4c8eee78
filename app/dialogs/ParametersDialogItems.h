#pragma once
// The label and field pairs of the program's parameters dialog template (IDD_GET_PARAMETERS), in
// field order: every parameters dialog of the program (the main window's, the magnifier's) shows
// its values in them.

#include <vector>

#include "ui/kyv_user_parameters_dialog.h"

namespace KYV::shell {

const std::vector<KYV::UserDialogItem>& ParametersDialogItems();

}  // namespace KYV::shell
