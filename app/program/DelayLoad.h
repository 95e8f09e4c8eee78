// The system libraries that the program loads when one of their functions is first called, not
// at its start: only later features use them (the dialogs' field hints, the file and colour
// dialogs, dropped files and the shell's openings, side audio through Media Foundation, the timer
// period of playback). One row per function the program calls: its library, its name, and what
// the call gives when the library, or the function in it, cannot be had: the function's own
// failure, which the feature reports as it reports any refusal of the system.
//
// app/CMakeLists.txt reads the rows (one a line, in this form) and makes, from each library's
// rows, the delay-import library that the program links in place of the system's: a function of
// these libraries that no row names does not link. The program's start loads none of them
// (ProgramEntry's tests). The tests' programs import them as usual.
#pragma once

#include <windows.h>

#include <cderr.h>
#include <delayimp.h>
#include <mmsystem.h>
#include <shellapi.h>

namespace KYV::shell {

// What a function returning an HRESULT gives: "The specified module could not be found".
constexpr HRESULT kLibraryNotLoaded = static_cast<HRESULT>(0x8007007EL);

// clang-format off
#define KYV_DELAY_LOADED_FUNCTIONS(row)                                \
    row("comctl32.dll", DefSubclassProc, 0)                            \
    row("comctl32.dll", RemoveWindowSubclass, FALSE)                   \
    row("comctl32.dll", SetWindowSubclass, FALSE)                      \
    row("comdlg32.dll", ChooseColorW, FALSE)                           \
    row("comdlg32.dll", CommDlgExtendedError, CDERR_INITIALIZATION)    \
    row("comdlg32.dll", GetOpenFileNameW, FALSE)                       \
    row("comdlg32.dll", GetSaveFileNameW, FALSE)                       \
    row("shell32.dll", DragFinish, 0)                                  \
    row("shell32.dll", DragQueryFileW, 0)                              \
    row("shell32.dll", SHCreateItemFromParsingName, kLibraryNotLoaded) \
    row("shell32.dll", ShellExecuteW, SE_ERR_DLLNOTFOUND)              \
    row("mf.dll", MFCreateAudioRendererActivate, kLibraryNotLoaded)    \
    row("mf.dll", MFCreateMediaSession, kLibraryNotLoaded)             \
    row("mf.dll", MFCreateSourceResolver, kLibraryNotLoaded)           \
    row("mf.dll", MFCreateTopology, kLibraryNotLoaded)                 \
    row("mf.dll", MFCreateTopologyNode, kLibraryNotLoaded)             \
    row("mf.dll", MFGetService, kLibraryNotLoaded)                     \
    row("mfplat.dll", MFShutdown, kLibraryNotLoaded)                   \
    row("mfplat.dll", MFStartup, kLibraryNotLoaded)                    \
    row("winmm.dll", timeBeginPeriod, TIMERR_NOCANDO)                  \
    row("winmm.dll", timeEndPeriod, TIMERR_NOCANDO)
// clang-format on

// The stand-in for a function of a row whose library or function cannot be had: it returns the
// row's failure, whatever it is given. Null for a function that no row names.
FARPROC DelayLoadFailure(const char* function);

// The delay-load helper's notification and failure hook (VelomaPlayerMain.cpp installs it as
// both). Before the helper loads a library for a function it tries the load itself: when the
// library cannot be loaded, or later the function is not found in it, the call goes to the row's
// stand-in instead of the helper raising an exception. Anything else: null, the helper's own way.
FARPROC WINAPI DelayLoadHook(unsigned reason, DelayLoadInfo* info);

}  // namespace KYV::shell
