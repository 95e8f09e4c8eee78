// Every shell "open" goes through one replaceable function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/ShellOpen.h"

using namespace KYV::shell;

namespace {

struct Call {
    std::wstring verb, file, parameters, folder;
};
// Kept at namespace scope because Record is passed as a plain function pointer and can't carry
// state of its own.
std::vector<Call> g_calls;

long long Record(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                 const wchar_t* folder, int) {
    // A std::wstring must not be built from a null pointer, so a null argument is stored as empty
    // and can't be told from an empty one afterwards.
    g_calls.push_back(
        {verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", folder ? folder : L""});
    // ShellExecute reports success as a value above 32, so 33 is the smallest that reads as a
    // program started.
    return 33;
}

TEST(ShellOpen, AReplacementRecordsInsteadOfStartingAProgram) {
    g_calls.clear();
    // Null here means no replacement was already in place.
    EXPECT_EQ(KYV::shell::SetShellOpenFunction(&Record), nullptr);
    EXPECT_EQ(KYV::shell::ShellOpen(nullptr, L"open", L"C:\\editor.exe", L"\"C:\\a b.playlist\"", L"C:\\", SW_SHOW),
              33);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].verb, L"open");
    EXPECT_EQ(g_calls[0].file, L"C:\\editor.exe");
    EXPECT_EQ(g_calls[0].parameters, L"\"C:\\a b.playlist\"");
    EXPECT_EQ(g_calls[0].folder, L"C:\\");
    // Restoring gives the previous replacement back and the system's function again.
    EXPECT_EQ(KYV::shell::SetShellOpenFunction(nullptr), &Record);
    // The second reset returns null, which shows that the first one really removed Record.
    EXPECT_EQ(KYV::shell::SetShellOpenFunction(nullptr), nullptr);
}

}  // namespace
