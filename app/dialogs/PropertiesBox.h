#pragma once
// The main window's properties dialog with the two texts it shows: the dialog reads the texts
// while it is open, so both live together until the next properties dialog replaces them or the
// main window goes.

#include <memory>

#include "common/kyv_string.h"
#include "ui/kyv_static_properties_dialog.h"

namespace KYV::shell {

struct PropertiesBox {
    KYV::string labels;
    KYV::string values;
    std::unique_ptr<KYV::StaticPropertiesDialog> dialog;
};

}  // namespace KYV::shell
