#pragma once
// Every request that the shell hands to the system's "open" verb (the manual, a folder, a helper
// application) goes through one replaceable function, so that tests record what would be started
// instead of starting an outside program.

#include <windows.h>

namespace KYV::shell {

// The signature of ShellExecuteW's useful part: owner, verb, file, parameters, folder, show
// command; returns ShellExecuteW's result as an integer (32 or less is a failure).
using ShellOpenFunction = long long (*)(HWND owner, const wchar_t* verb, const wchar_t* file,
                                        const wchar_t* parameters, const wchar_t* folder, int show);

// Runs the current function (ShellExecuteW unless replaced).
long long ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                    const wchar_t* folder, int show);
// Replaces the function for the whole process; null restores ShellExecuteW. Returns the previous one.
ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function);

}  // namespace KYV::shell
