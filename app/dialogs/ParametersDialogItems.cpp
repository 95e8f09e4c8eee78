#include "app/window/ParametersDialogItems.h"

namespace KYV::shell {

const std::vector<KYV::UserDialogItem>& ParametersDialogItems() {
    static const std::vector<KYV::UserDialogItem> items = [] {
        static constexpr unsigned int kItems[15][2] = {{1001, 1033}, {1004, 1034}, {1006, 1035}, {1008, 1007},
                                                       {1021, 1017}, {1022, 1018}, {1023, 1019}, {1024, 1020},
                                                       {1009, 1010}, {1011, 1012}, {1013, 1014}, {1025, 1026},
                                                       {1027, 1028}, {1029, 1030}, {1031, 1032}};
        std::vector<KYV::UserDialogItem> list;
        for (const auto& item : kItems) list.emplace_back(item[0], item[1]);
        return list;
    }();
    return items;
}

}  // namespace KYV::shell
