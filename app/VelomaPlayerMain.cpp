// The program entry: crash diagnostics and symbol help, the preferences, COM and GDI+, the main
// window and its loop. Every error that reaches the entry is shown in one ownerless "Error" box.
// The libraries that only later features use are loaded when first called (app/program/DelayLoad.h).
#include <windows.h>

#include <dbghelp.h>

#include <memory>
#include <utility>

#include "app/prefs/AppPreferences.h"
#include "app/prefs/PreferencesStore.h"
#include "app/window/AppWindow.h"
#include "app/crash/CrashDiag.h"
#include "app/program/DelayLoad.h"
#include "app/program/StartupTrace.h"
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
    using KYV::shell::ExitMark;
    using KYV::shell::StartupMark;
    auto preferences = std::make_unique<KYV::shell::AppPreferences>();
    StartupMark(L"preferences bound, statistics listed");
    KYV::shell::LoadPreferences(preferences->values);
    StartupMark(L"preferences loaded");
    KYV::WindowsCom com;
    StartupMark(L"COM");
    KYV::GdiplusLibrary gdiplus;
    StartupMark(L"GDI+");
    {
        KYV::TraceVisibilityChange trace(true);
        KYV::shell::AppWindow window(std::move(preferences));
        trace.Release();
        StartupMark(L"main window constructed");
        window.version().set(1, 1, 9, 0);
        window.Create(commandLine ? commandLine : L"", kInitialWidth, kInitialHeight);
        exitCode = window.RunEventLoop();
        ExitMark(L"main loop ended");
        window.LeaveWindowToProcessEnd();
        // Once, with the windows' places; a failure reaches the entry's "Error" box.
        window.save_preferences_at_exit();
        ExitMark(L"preferences saved");
    }
    ExitMark(L"main window destroyed");
    return exitCode;
}

}  // namespace

// The delay-load helper of the libraries loaded on first use asks these (app/program/DelayLoad.h);
// defined in the program itself, so the run time's empty ones are not linked.
PfnDliHook __pfnDliNotifyHook2 = &KYV::shell::DelayLoadHook;
PfnDliHook __pfnDliFailureHook2 = &KYV::shell::DelayLoadHook;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    KYV::shell::StartupMark(L"program entry");
    KYV::shell::InstallCrashDiagnostics();
    KYV::shell::StartupMark(L"crash diagnostics");
    HANDLE process = GetCurrentProcess();
    // Line numbers and any module's symbols. Symbol help itself is started by its first user, the
    // decoder's fault diagnostics: starting it here read the debug information of every module of
    // the process and held the window back by seconds, for names that only a fault asks for.
    SymSetOptions(SYMOPT_LOAD_LINES | SYMOPT_LOAD_ANYTHING);
    KYV::shell::StartupMark(L"symbol options");

    int exitCode = 0;
    try {
        RunApplication(commandLine, exitCode);
    } catch (...) {
        KYV::ShowCurrentErrorMessage(nullptr);
        exitCode = kExitAfterError;
    }
    KYV::shell::ExitMark(L"GDI+ and COM ended");
    SymCleanup(process);  // when a fault's diagnostics started symbol help; nothing otherwise
    KYV::shell::ExitMark(L"program end");
    return exitCode;
}
