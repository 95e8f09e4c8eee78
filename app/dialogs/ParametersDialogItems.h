#pragma once
// The label and field pairs of the program's parameters dialog template, in field order: every
// parameters dialog of the main window shows its values in them.

#include <vector>

#include "ui/kyv_user_parameters_dialog.h"

namespace KYV::shell {

const std::vector<KYV::UserDialogItem>& ParametersDialogItems();

}  // namespace KYV::shell
