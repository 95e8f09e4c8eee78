/*
 * Sends each open request through one process-wide function pointer, which starts out at
 * ShellExecuteW and can be swapped.
 */
#include "app/window/ShellOpen.h"

#include <shellapi.h>

namespace KYV::shell {
namespace {

long long SystemShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                          const wchar_t* folder, int show) {
    return reinterpret_cast<long long>(ShellExecuteW(owner, verb, file, parameters, folder, show));
}

ShellOpenFunction g_shellOpen = &SystemShellOpen;

}  // namespace

long long ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                    const wchar_t* folder, int show) {
    return g_shellOpen(owner, verb, file, parameters, folder, show);
}

ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function) {
    ShellOpenFunction previous = g_shellOpen;
    g_shellOpen = function ? function : &SystemShellOpen;
    // The default is reported as null, so handing the returned value back to this function puts
    // back whatever was in force before the call.
    return previous == &SystemShellOpen ? nullptr : previous;
}

}  // namespace KYV::shell
