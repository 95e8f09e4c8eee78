// The command tests' fixture: the main window of the window tests, commands posted as WM_COMMAND,
// what the registry holds read into preferences of its own, and a shell "open" that records
// instead of starting a program.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "app/prefs/PreferencesStore.h"
#include "app/window/ShellOpen.h"
#include "support/app_window_fixture.h"

namespace apptest {

using namespace KYV::shell;

struct ShellCall {
    HWND owner;
    std::wstring verb, file, parameters, folder;
};

inline std::vector<ShellCall>& ShellCalls() {
    static std::vector<ShellCall> calls;
    return calls;
}
inline long long& ShellResult() {
    static long long result = 42;
    return result;
}
inline long long RecordShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file,
                                 const wchar_t* parameters, const wchar_t* folder, int) {
    ShellCalls().push_back(
        {owner, verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", folder ? folder : L""});
    return ShellResult();
}

// The arguments a program gets from the parameters of a shell call.
inline std::vector<std::wstring> Arguments(const std::wstring& parameters) {
    // A program name first, as a command line has it, so the parameters parse as arguments.
    const std::wstring line = L"editor.exe " + parameters;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out;
    for (int i = 1; i < count; ++i) out.push_back(argv[i]);
    LocalFree(argv);
    return out;
}

// The preferences as the registry holds them now.
inline VelomaPlayerPrefs& Stored() {
    static AppPreferences* prefs = new AppPreferences();
    LoadPreferences(prefs->values);
    return prefs->values;
}

class CommandTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        ShellCalls().clear();
        ShellResult() = 42;
        KYV::shell::SetShellOpenFunction(&RecordShellOpen);
    }
    void TearDown() override {
        AppWindowTest::TearDown();
        KYV::shell::SetShellOpenFunction(nullptr);
    }
    // Posted as a menu, accelerator or tool window would, then handled by the window's messages.
    void Command(unsigned int id) {
        PostMessageW(window->GetHwnd(), WM_COMMAND, id, 0);
        kyvtest::PumpMessages();
    }
    UINT State(unsigned int id) const { return GetMenuState(window->menu(), id, MF_BYCOMMAND); }
    bool Greyed(unsigned int id) const { return (State(id) & MF_GRAYED) != 0; }
    bool Checked(unsigned int id) const { return (State(id) & MF_CHECKED) != 0; }
    bool Exists(unsigned int id) const { return State(id) != UINT(-1); }
};

}  // namespace apptest
