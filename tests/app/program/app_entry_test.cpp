// The program itself: a file on the command line that cannot be opened ends the start with one
// ownerless "Error" box and exit code 1; the start-up trace, when asked for, names every step; the
// start loads no library that only a later feature uses; its image is mapped, not read, by Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/prefs/VelomaPlayerPrefs.h"
#include "app/program/DelayLoad.h"
#include "app/resources/resource.h"
#include "support/app_window_fixture.h"
#include "support/box_watcher.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/kyv_file_dialogs.h"

using namespace KYV::shell;

namespace {

// The program beside the test program's build folder: <build>/app/VelomaPlayer.exe.
std::wstring ProgramPath() {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of(L'\\'));
    return path + L"\\app\\VelomaPlayer.exe";
}

struct Started {
    PROCESS_INFORMATION process{};
    bool ok = false;
};

Started Start(const std::wstring& file) {
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" \"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    Started started;
    started.ok = CreateProcessW(ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, &startup, &started.process) != FALSE;
    return started;
}

struct MainWindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<MainWindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (process == search.process && wcscmp(name, L"ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV") == 0)
        search.found = window;
    return TRUE;
}

// The program's main window once it exists, or null when the program ended first.
HWND WaitForMainWindow(const PROCESS_INFORMATION& process) {
    HWND main = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 120000;  // guards a failing program only
    while (!main && GetTickCount64() < deadline && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        MainWindowSearch search{process.dwProcessId, nullptr};
        EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
        main = search.found;
        if (!main) Sleep(20);  // polling for the window, not timing anything
    }
    return main;
}

// Closes the program through its main window (when there is one) and returns its exit code, 99
// when it did not end.
DWORD CloseProgram(const PROCESS_INFORMATION& process, HWND main) {
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// The program started without a file, with an environment variable of this process set to value
// for it (null: as this process has it), standard output and error to output (null: none).
PROCESS_INFORMATION StartWithoutFile(const wchar_t* variable = nullptr, const std::wstring& value = {},
                                     HANDLE output = nullptr, const std::wstring& program = ProgramPath()) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    // The child takes the variable from this process's environment, which is put back at once.
    std::wstring previous(32768, L'\0');
    const DWORD had =
        variable ? GetEnvironmentVariableW(variable, previous.data(), DWORD(previous.size())) : 0;
    previous.resize(had);
    if (variable) SetEnvironmentVariableW(variable, value.empty() ? nullptr : value.c_str());
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                        output != nullptr, 0, nullptr, nullptr, &startup, &process);
    if (variable) SetEnvironmentVariableW(variable, had ? previous.c_str() : nullptr);
    EXPECT_TRUE(started) << GetLastError();
    return process;
}

TEST(ProgramEntry, TheProgramOpensTheSampleAndEndsWithExitCode0WhenClosed) {
    kyvtest::ProductKeyGuard key;
    const std::wstring& sample = apptest::Sample();
    Started started = Start(sample);
    ASSERT_TRUE(started.ok) << GetLastError();
    const std::wstring expected = L"VELOMA WQN 3.1 Video Player - " + sample;
    std::wstring caption;
    HWND main = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 120000;  // guards a failing program only
    while (GetTickCount64() < deadline && caption != expected &&
           WaitForSingleObject(started.process.hProcess, 0) == WAIT_TIMEOUT) {
        MainWindowSearch search{started.process.dwProcessId, nullptr};
        EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
        main = search.found;
        wchar_t text[512] = L"";
        if (main) GetWindowTextW(main, text, 512);
        caption = text;
        if (caption != expected) Sleep(20);  // polling for the window, not timing anything
    }
    EXPECT_EQ(caption, expected);
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(started.process.hProcess, 120000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(started.process.hProcess, 99);
    DWORD exitCode = 99;
    GetExitCodeProcess(started.process.hProcess, &exitCode);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 0u);
}

TEST(ProgramEntry, AStartUpErrorGivesOneOwnerlessErrorBoxAndExitCode1) {
    kyvtest::ProductKeyGuard key;
    kyvtest::TempFolder folder;
    const std::wstring missing = folder.path(L"not here.kyv");
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" \"" + missing + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    DWORD exitCode = 0;
    std::vector<apptest::BoxWatcher::Box> boxes;
    {
        apptest::BoxWatcher watcher(process.dwProcessId, 0);
        // The limit only guards a failing program; the box is answered as soon as it shows.
        const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
        if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
        ASSERT_EQ(waited, WAIT_OBJECT_0);
        boxes = watcher.Boxes();
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_FALSE(boxes[0].text.empty());
}

// The program started without a file, its standard error into a file, the start-up trace's
// variable set to value (null: not set); closed once its main window shows. Returns the standard
// error's text.
std::string RunWithStartupTrace(const wchar_t* value, const std::wstring& errorPath) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE error = CreateFileW(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(error, INVALID_HANDLE_VALUE);
    if (error == INVALID_HANDLE_VALUE) return {};
    const PROCESS_INFORMATION process =
        StartWithoutFile(L"KYV_STARTUP_TRACE", value ? std::wstring(value) : std::wstring(), error);
    CloseHandle(error);
    if (!process.hProcess) return {};
    const HWND main = WaitForMainWindow(process);
    EXPECT_NE(main, nullptr);
    EXPECT_NE(CloseProgram(process, main), 99u);
    const kyvtest::Bytes bytes = kyvtest::read_file(errorPath);
    return std::string(bytes.begin(), bytes.end());
}

struct TraceLine {
    double since = 0, length = 0;
    std::string step;
};

// The lines of the trace whose phase is the first word: "start-up" or "exit".
std::vector<TraceLine> TraceLines(const std::string& text, const std::string& phase) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    const std::string form = phase + " %lf ms + %lf ms %n";
    while (std::getline(in, line)) {
        if (line.rfind(phase + " ", 0) != 0) continue;
        TraceLine t;
        int nameAt = 0;
        if (std::sscanf(line.c_str(), form.c_str(), &t.since, &t.length, &nameAt) != 2 || !nameAt) {
            ADD_FAILURE() << "a trace line out of form: " << line;
            continue;
        }
        t.step = line.substr(size_t(nameAt));
        while (!t.step.empty() && (t.step.back() == '\r' || t.step.back() == ' ')) t.step.pop_back();
        lines.push_back(t);
    }
    return lines;
}

TEST(ProgramEntry, TheStartUpTraceNamesEveryStepOfTheStartAndEndInOrderOnlyWhenAskedFor) {
    kyvtest::ProductKeyGuard key;
    kyvtest::TempFolder folder;
    // The steps that every start passes, in their order; no tool window is made at the start. Then
    // those of an end by closing the main window.
    const struct {
        std::string phase;
        std::vector<std::string> steps;
    } phases[] = {{"start-up",
                   {"program entry", "preferences loaded", "main window made", "main window shown", "command line",
                    "main loop"}},
                  {"exit",
                   {"quit asked", "main loop ended", "preferences saved", "main window destroyed",
                    "GDI+ and COM ended", "program end"}}};
    const struct {
        const wchar_t* value;
        bool traced;
    } cases[] = {{L"1", true}, {L"0", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : L"(not set)");
        const std::string text = RunWithStartupTrace(c.value, folder.path(L"error.txt"));
        double previous = 0;
        for (const auto& phase : phases) {
            SCOPED_TRACE(phase.phase);
            const std::vector<TraceLine> lines = TraceLines(text, phase.phase);
            if (!c.traced) {
                EXPECT_TRUE(lines.empty());
                continue;
            }
            size_t next = 0;
            for (const TraceLine& line : lines) {
                EXPECT_GE(line.since, previous) << line.step;
                EXPECT_GE(line.length, 0.0) << line.step;
                previous = line.since;
                if (next < phase.steps.size() && line.step == phase.steps[next]) ++next;
            }
            EXPECT_EQ(next, phase.steps.size())
                << "missing or out of order: " << (next < phase.steps.size() ? phase.steps[next] : "");
        }
    }
}

// The base names of the modules loaded in a process, in lower case.
std::vector<std::wstring> LoadedModules(HANDLE process) {
    std::vector<HMODULE> modules(512);
    DWORD bytes = 0;
    if (!EnumProcessModules(process, modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &bytes)) {
        ADD_FAILURE() << "EnumProcessModules: " << GetLastError();
        return {};
    }
    modules.resize(std::min<size_t>(modules.size(), bytes / sizeof(HMODULE)));
    std::vector<std::wstring> names;
    for (HMODULE module : modules) {
        wchar_t name[MAX_PATH] = L"";
        if (!GetModuleBaseNameW(process, module, name, MAX_PATH)) continue;
        CharLowerW(name);
        names.push_back(name);
    }
    return names;
}

// A start without a file loads none of the libraries that only later features use: the program
// is idle in its main loop with its window shown, and none of them is among its modules.
TEST(ProgramEntry, TheStartLoadsNoneOfTheLibrariesLoadedOnFirstUse) {
    kyvtest::ProductKeyGuard key;
    const PROCESS_INFORMATION process = StartWithoutFile();
    ASSERT_NE(process.hProcess, nullptr);
    EXPECT_EQ(WaitForInputIdle(process.hProcess, 120000), 0u);  // the limit guards a failing program only
    const HWND main = WaitForMainWindow(process);
    EXPECT_TRUE(main && IsWindowVisible(main));
    const std::vector<std::wstring> modules = LoadedModules(process.hProcess);
    EXPECT_NE(std::find(modules.begin(), modules.end(), L"user32.dll"), modules.end());  // the list is read
#define KYV_LIBRARY(library, function, result) L"" library,
    const std::set<std::wstring> later = {KYV_DELAY_LOADED_FUNCTIONS(KYV_LIBRARY)};
#undef KYV_LIBRARY
    std::wstring loaded;  // those of them that the start loaded
    for (const std::wstring& library : later)
        if (std::find(modules.begin(), modules.end(), library) != modules.end()) loaded += library + L" ";
    EXPECT_EQ(loaded, L"");
    EXPECT_EQ(CloseProgram(process, main), 0u);
}

// The player under a name of its own in a scratch folder, for which alone Wine is told to refuse a
// library (the prefix's application defaults: Wine takes no overrides from a child's environment).
class ProgramRefused {
public:
    ProgramRefused(const std::wstring& name, const wchar_t* library)
        : m_path(m_folder.path(name)), m_key(L"Software\\Wine\\AppDefaults\\" + name) {
        if (!CreateHardLinkW(m_path.c_str(), ProgramPath().c_str(), nullptr))
            CopyFileW(ProgramPath().c_str(), m_path.c_str(), TRUE);
        const wchar_t refused[] = L"disabled";
        RegSetKeyValueW(HKEY_CURRENT_USER, (m_key + L"\\DllOverrides").c_str(), library, REG_SZ, refused,
                        sizeof(refused));
    }
    ~ProgramRefused() {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
    }
    ProgramRefused(const ProgramRefused&) = delete;
    ProgramRefused& operator=(const ProgramRefused&) = delete;

    const std::wstring& path() const { return m_path; }

private:
    kyvtest::TempFolder m_folder;
    std::wstring m_path, m_key;
};

// A library loaded on first use that cannot be loaded (the file dialogs' one) costs its feature
// only: the program starts, File > Open shows the dialog's failure in the "Error" box where the
// dialog would be, and the program goes on and ends as usual.
TEST(ProgramEntry, ALibraryLoadedOnFirstUseThatCannotBeLoadedFailsItsFeatureOnly) {
    kyvtest::ProductKeyGuard key;
    const ProgramRefused program(L"kyv_player_without_comdlg32.exe", L"comdlg32");
    const PROCESS_INFORMATION process = StartWithoutFile(nullptr, {}, nullptr, program.path());
    ASSERT_NE(process.hProcess, nullptr);
    const HWND main = WaitForMainWindow(process);
    ASSERT_NE(main, nullptr);
    std::vector<apptest::BoxWatcher::Box> boxes;
    {
        apptest::BoxWatcher watcher(process.dwProcessId, 0);
        PostMessageW(main, WM_COMMAND, ID_FILE_OPEN, 0);
        const ULONGLONG deadline = GetTickCount64() + 120000;  // guards a failing program only
        while (watcher.Count() == 0 && GetTickCount64() < deadline &&
               WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            Sleep(20);
        boxes = watcher.Boxes();
    }
    EXPECT_EQ(CloseProgram(process, main), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].owner, main);
    EXPECT_EQ(boxes[0].text, std::wstring(KYV::FileDialogFailure(CDERR_INITIALIZATION).c_str()));
}

// Every section of a program image starts on a page of its file: Wine maps such a section from the
// file, where it reads any other one whole into fresh memory at every start. Both the player and
// this test program, so every program of the build.
TEST(ProgramEntry, EveryProgramsSectionsStartOnAPageOfItsFile) {
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const std::wstring& path : {ProgramPath(), std::wstring(self)}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        // The headers: the first 64 KiB hold them, not the program's 100 MB.
        kyvtest::Bytes image(64 * 1024);
        std::ifstream file(std::filesystem::path(path), std::ios::binary);
        file.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
        image.resize(size_t(file.gcount()));
        ASSERT_GE(image.size(), sizeof(IMAGE_DOS_HEADER));
        IMAGE_DOS_HEADER dos;
        std::memcpy(&dos, image.data(), sizeof(dos));
        ASSERT_LE(size_t(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), image.size());
        IMAGE_NT_HEADERS64 nt;
        std::memcpy(&nt, image.data() + dos.e_lfanew, sizeof(nt));
        const size_t sections = size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                nt.FileHeader.SizeOfOptionalHeader;
        ASSERT_LE(sections + nt.FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER), image.size());
        std::string offPage;  // the sections that start inside a page
        for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            std::memcpy(&section, image.data() + sections + i * sizeof(section), sizeof(section));
            if (section.SizeOfRawData == 0 || section.PointerToRawData % 4096 == 0)
                continue;  // .bss has no bytes
            offPage +=
                std::string(reinterpret_cast<const char*>(section.Name),
                            strnlen(reinterpret_cast<const char*>(section.Name), sizeof(section.Name))) +
                " ";
        }
        EXPECT_EQ(offPage, "");
    }
}

}  // namespace
