// The start-up trace: with the environment variable KYV_STARTUP_TRACE set (to anything but "0"),
// every step of the program's start writes one line to standard error:
//   start-up    1234.5 ms  +    56.7 ms  main window shown
// the milliseconds since the process was created (the loader and the static objects included),
// the step's own milliseconds (since the line before) and its name. Without the variable a step
// costs the test of a flag. The same variable traces the program's end, each step a line of the
// same form that begins with "exit" (ExitMark): an exit that keeps a user waiting names the step
// that waited; and the opening of a file ("open", OpenMark). GUI thread only.
#pragma once

namespace KYV::shell {

// Whether the trace is on; read from the environment once.
bool StartupTraceEnabled();

// One line for a step that ended now and began at the previous line (or at the process's start).
void StartupMark(const wchar_t* step);

// One line for a step of the program's end, as StartupMark.
void ExitMark(const wchar_t* step);

// One line for a step of opening a file, each of the form "open ...": from the command (the file
// chosen) to the first frame drawn, so an opening that keeps a user waiting names the step that
// waited.
void OpenMark(const wchar_t* step);

}  // namespace KYV::shell
