/*
 * Supplies one fixed table of fifteen label and field id pairs, so that the dialogs built on the
 * template agree on which controls belong together.
 */
#include "app/dialogs/ParametersDialogItems.h"

#include "app/resources/resource.h"

namespace KYV::shell {

const std::vector<KYV::UserDialogItem>& ParametersDialogItems() {
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // returned reference.
    static const std::vector<KYV::UserDialogItem> items = {
        {IDC_PARAM_LABEL_1, IDC_PARAM_FIELD_1},   {IDC_PARAM_LABEL_2, IDC_PARAM_FIELD_2},
        {IDC_PARAM_LABEL_3, IDC_PARAM_FIELD_3},   {IDC_PARAM_LABEL_4, IDC_PARAM_FIELD_4},
        {IDC_PARAM_LABEL_5, IDC_PARAM_FIELD_5},   {IDC_PARAM_LABEL_6, IDC_PARAM_FIELD_6},
        {IDC_PARAM_LABEL_7, IDC_PARAM_FIELD_7},   {IDC_PARAM_LABEL_8, IDC_PARAM_FIELD_8},
        {IDC_PARAM_LABEL_9, IDC_PARAM_FIELD_9},   {IDC_PARAM_LABEL_10, IDC_PARAM_FIELD_10},
        {IDC_PARAM_LABEL_11, IDC_PARAM_FIELD_11}, {IDC_PARAM_LABEL_12, IDC_PARAM_FIELD_12},
        {IDC_PARAM_LABEL_13, IDC_PARAM_FIELD_13}, {IDC_PARAM_LABEL_14, IDC_PARAM_FIELD_14},
        {IDC_PARAM_LABEL_15, IDC_PARAM_FIELD_15},
    };
    return items;
}

}  // namespace KYV::shell
