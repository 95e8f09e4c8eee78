// The libraries the program loads on first use: when one cannot be loaded, or a function is missing
// from it, each function of the rows gives its own failure, and a feature reports it as it
// reports any refusal of the system; a library that loads is left to the delay-load helper.
#include <gtest/gtest.h>

#include "app/program/DelayLoad.h"
#include "ui/kyv_file_dialogs.h"

using namespace KYV::shell;

namespace {

constexpr char kMissingLibrary[] = "kyv_no_such_library.dll";

struct Row {
    const char* library;
    const char* function;
    INT_PTR failure;
};
#define KYV_ROW(library, function, result) {library, #function, INT_PTR(result)},
const Row kRows[] = {KYV_DELAY_LOADED_FUNCTIONS(KYV_ROW)};
#undef KYV_ROW

// What the helper hands its hook for the first call of function in library.
DelayLoadInfo Call(const char* library, const char* function) {
    DelayLoadInfo info{};
    info.cb = sizeof(info);
    info.szDll = library;
    info.dlp.fImportByName = TRUE;
    info.dlp.szProcName = function;
    return info;
}

TEST(DelayLoad, EveryFunctionOfALibraryThatCannotBeLoadedGivesItsOwnFailure) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.function);
        DelayLoadInfo info = Call(kMissingLibrary, row.function);
        const FARPROC standIn = DelayLoadHook(dliStartProcessing, &info);
        ASSERT_NE(standIn, nullptr);
        // The low 32 bits: what a caller of a BOOL, DWORD, UINT, MMRESULT or HRESULT function reads.
        EXPECT_EQ(static_cast<unsigned>(standIn()), static_cast<unsigned>(row.failure));
        // A function missing from a library that loads gives the same.
        info = Call(row.library, row.function);
        EXPECT_EQ(DelayLoadHook(dliFailGetProc, &info), standIn);
    }
}

TEST(DelayLoad, ALibraryThatLoadsIsLeftToTheHelper) {
    const char* library =
        "msimg32.dll";  // not imported by this test program: loaded now, or by a step before
    DelayLoadInfo info = Call(library, "AlphaBlend");
    EXPECT_EQ(DelayLoadHook(dliStartProcessing, &info), nullptr);
    EXPECT_NE(GetModuleHandleA(library), nullptr);
    info = Call("kernel32.dll", "GetTickCount64");
    EXPECT_EQ(DelayLoadHook(dliStartProcessing, &info), nullptr);
}

TEST(DelayLoad, AFunctionNoRowNamesIsLeftToTheHelper) {
    DelayLoadInfo info = Call(kMissingLibrary, "NoSuchFunction");
    EXPECT_EQ(DelayLoadHook(dliStartProcessing, &info), nullptr);  // the helper raises its exception
    EXPECT_EQ(DelayLoadHook(dliFailGetProc, &info), nullptr);
    EXPECT_EQ(DelayLoadFailure("NoSuchFunction"), nullptr);
}

// A stand-in as the function it stands in for.
template <typename Function>
Function As(FARPROC standIn) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(standIn));
}

// The open dialog of a system without the dialogs' library: a failure with its text, not a cancel.
TEST(DelayLoad, AFileDialogWhoseLibraryCannotBeLoadedFails) {
    const auto dialog = As<KYV::FileDialogFunction>(DelayLoadFailure("GetOpenFileNameW"));
    const auto error = As<KYV::FileDialogErrorFunction>(DelayLoadFailure("CommDlgExtendedError"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(error, nullptr);
    KYV::string path;
    int filterIndex = 0;
    try {
        KYV::GetOpenFilespec(nullptr, path, {{L"KYV video files", L"kyv"}}, filterIndex, L"Open", false,
                             dialog, error);
        ADD_FAILURE() << "no failure";
    } catch (const KYV::string& text) {
        EXPECT_EQ(text, KYV::FileDialogFailure(CDERR_INITIALIZATION));
    }
}

}  // namespace
