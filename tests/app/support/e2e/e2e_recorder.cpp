// The editor the end-to-end scenarios configure in place of a real outside program: it only
// appends the arguments it was started with to a record and ends. The record is the file named by
// the environment variable KYV_E2E_RECORD (which the player passes on to the programs it starts),
// else "kyv_e2e_recorder.txt" beside this program. One call is written as UTF-8 lines:
//   call
//   commandline=<the whole command line>
//   argc=<number of arguments, the program's own name included>
//   arg=<each argument after the program's name>
//   end
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "e2e_text.h"

namespace {

using e2e::Utf8;

std::wstring RecordPath() {
    wchar_t path[MAX_PATH] = L"";
    const DWORD n = GetEnvironmentVariableW(L"KYV_E2E_RECORD", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return path;
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring beside = path;
    return beside.substr(0, beside.find_last_of(L'\\') + 1) + L"kyv_e2e_recorder.txt";
}

}  // namespace

// A windows program, so that being started from the player opens no console.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const wchar_t* commandLine = GetCommandLineW();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine, &argc);
    std::wstring record =
        L"call\ncommandline=" + std::wstring(commandLine) + L"\nargc=" + std::to_wstring(argc) + L"\n";
    for (int i = 1; argv != nullptr && i < argc; ++i) record += L"arg=" + std::wstring(argv[i]) + L"\n";
    record += L"end\n";
    if (argv != nullptr) LocalFree(argv);

    const HANDLE file =
        CreateFileW(RecordPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const std::string bytes = Utf8(record);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size() ? 0 : 1;
}
