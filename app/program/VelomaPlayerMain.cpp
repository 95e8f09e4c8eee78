// The program entry: crash diagnostics and symbol help, the preferences, COM and GDI+, the main
// window and its loop. Every error that reaches the entry is shown in one ownerless "Error" box.
#include <windows.h>

#include <dbghelp.h>

#include "app/prefs/AppSettings.h"
#include "app/window/AppWindow.h"
#include "app/crash/CrashDiag.h"
#include "common/kyv_drawing_scoped.h"
#include "common/kyv_trace.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_windows_com.h"

namespace {

constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 480;
// The exit code after an error reached the entry: a failed start must not look like success.
constexpr int kExitAfterError = 1;

int RunApplication(const wchar_t* commandLine, int& exitCode) {
    KYV::shell::init_prefs();
    KYV::shell::load_settings();
    KYV::WindowsCom com;
    KYV::GdiplusLibrary gdiplus;
    KYV::TraceVisibilityChange trace(true);
    KYV::shell::AppWindow window;
    trace.Release();
    window.version().set(1, 1, 9, 0);
    window.Create(commandLine ? commandLine : L"", kInitialWidth, kInitialHeight);
    exitCode = window.RunEventLoop();
    window.LeaveWindowToProcessEnd();
    // Once, with the windows' places; a failure reaches the entry's "Error" box.
    window.save_preferences_at_exit();
    return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    KYV::shell::InstallCrashDiagnostics();
    HANDLE process = GetCurrentProcess();
    SymSetOptions(0x50);
    SymInitializeW(process, nullptr, TRUE);  // a failure only costs symbol names in crash traces

    int exitCode = 0;
    try {
        RunApplication(commandLine, exitCode);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(nullptr);
        exitCode = kExitAfterError;
    }
    SymCleanup(process);
    return exitCode;
}
