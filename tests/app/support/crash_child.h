#pragma once
// Child processes of the test that install the crash diagnostics and then crash.
//
// The test program starts itself again with "--kyv-crash-child=<scenario>"; a static initialiser
// sees the argument, installs the handlers through the program's own call, runs the scenario and
// ends. The child inherits the environment, so a TempFolderOverride of the test applies to it.
//
// The system's part after the unhandled-exception filter is replaced by ending the process with
// the exception code as its exit code, as Windows does: Wine would start its crash debugger
// instead, whose dialog waits for a click on the test display.

#include <windows.h>

#include <string>

namespace apptest {

// Scenarios:
//   "read"       reads address 0x1234
//   "write"      writes address 0x5678
//   "execute"    calls address 0x9ABC
//   "thread"     starts a thread at address 0x9ABC and waits for it
//   "overflow"   recurses until the stack overflows
//   "raise"      raises the software exception 0xE0000042
//   "throw"      throws a C++ exception that nothing catches, on a thread of its own
//   "decoder"    faults inside the decoder's guard (its first use), then exits with 7 when the
//                guard turned the fault into its result, with 1 otherwise
struct ChildRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and error
};
ChildRun RunCrashChild(const char* scenario);

}  // namespace apptest
