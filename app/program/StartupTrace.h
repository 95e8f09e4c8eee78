// The start-up trace: with the environment variable KYV_STARTUP_TRACE set (to anything but "0"),
// every step of the program's start writes one line to standard error:
//   start-up   1234.5 ms  +   56.7 ms  main window created
// the milliseconds since the process was created (the loader and the static objects included),
// the step's own milliseconds and its name. Without the variable a step costs one test of a flag.
// GUI thread only.
#pragma once

namespace KYV::shell {

// Whether the trace is on; read from the environment once.
bool StartupTraceEnabled();

// One line for a step that ended now and began at the previous line (or at the process's start).
void StartupMark(const wchar_t* step);

// A step of its own: its line is written when the scope ends, with the time since its start; the
// time between the previous line and its start shows as a line of its own, "(between)", when
// longer than a millisecond.
class StartupStep {
public:
    explicit StartupStep(const wchar_t* step);
    ~StartupStep();
    StartupStep(const StartupStep&) = delete;
    StartupStep& operator=(const StartupStep&) = delete;

private:
    const wchar_t* m_step;
    double m_start;
};

}  // namespace KYV::shell
