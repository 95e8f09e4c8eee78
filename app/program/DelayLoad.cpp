#include "app/program/DelayLoad.h"

#include <cstring>

namespace KYV::shell {

namespace {

// Every row's stand-in; a function of x86-64 that takes nothing may be called with any arguments.
template <INT_PTR kResult>
INT_PTR WINAPI Fails() {
    return kResult;
}

struct Row {
    const char* function;
    FARPROC failure;
};

#define KYV_FAILURE_ROW(library, function, result) {#function, &Fails<INT_PTR(result)>},
const Row kRows[] = {KYV_DELAY_LOADED_FUNCTIONS(KYV_FAILURE_ROW)};
#undef KYV_FAILURE_ROW

}  // namespace

FARPROC DelayLoadFailure(const char* function) {
    for (const Row& row : kRows)
        if (std::strcmp(row.function, function) == 0) return row.failure;
    return nullptr;
}

FARPROC WINAPI DelayLoadHook(unsigned reason, DelayLoadInfo* info) {
    if (!info->dlp.fImportByName) return nullptr;  // every row names its function
    switch (reason) {
        case dliStartProcessing:
            // Loaded before, or loadable now: the helper finds it and goes on as usual.
            if (GetModuleHandleA(info->szDll) || LoadLibraryA(info->szDll)) return nullptr;
            return DelayLoadFailure(info->dlp.szProcName);
        case dliFailGetProc:
            return DelayLoadFailure(info->dlp.szProcName);
        default:
            return nullptr;
    }
}

}  // namespace KYV::shell
