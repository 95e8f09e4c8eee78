#pragma once
// Crash diagnostics: a trace of fatal faults in "veloma_crash_diag.log" in the user's temporary
// folder, appended to across runs and never read by the program.

namespace KYV::shell {

// Installs the process's unhandled-exception filter, then adds the first-chance handler of fatal
// faults first in the chain of vectored handlers. The program entry calls it before anything else.
// Both handlers only log and let the search for a handler go on, so error handling and the
// system's crash handling are unchanged. They use no Debug Help and take no lock, so the entry's
// symbol-help set-up may follow at once. It also starts one thread that sleeps until a stack
// overflow, whose entry it writes. Later calls do nothing.
void InstallCrashDiagnostics();

}  // namespace KYV::shell
