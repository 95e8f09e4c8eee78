#pragma once
// The pieces of the crash diagnostics that the program does not call directly; tests use them.

#include <windows.h>

#include <cstdint>

namespace KYV::shell {

// The log's file name inside the temporary folder.
inline constexpr wchar_t kCrashDiagLogName[] = L"veloma_crash_diag.log";

// An entry that would take the log past this many bytes is dropped, so a crash loop cannot fill
// the disk.
inline constexpr uint64_t kCrashDiagLogLimit = uint64_t{1} << 20;

// Writes an "UNHANDLED EXCEPTION" entry, then asks the filter that was installed before ours (the
// C runtime's, which sends an uncaught C++ exception on to std::terminate) and returns its answer;
// with none, continue search.
LONG WINAPI CrashDiagUnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);

// Writes a "VECTORED (first-chance) EXCEPTION" entry for an access violation, stack overflow,
// illegal instruction, integer division by zero, stack buffer overrun or heap corruption; ignores
// every other code. Always continue search.
LONG CALLBACK CrashDiagVectoredHandler(EXCEPTION_POINTERS* pointers);

// Starts the thread that writes the entries of stack overflows (the overflowing thread has too
// little stack left to write them); installation does. Later calls do nothing. Without it, stack
// overflows leave no entry.
void StartCrashDiagOverflowWriter();

// Appends one entry (pointers may be null). Never fails outward and keeps the thread's last-error
// value. A call made while an entry is being written on the same thread (a fault inside the
// writer) writes nothing.
void WriteCrashDiagLog(const char* reason, EXCEPTION_POINTERS* pointers);

}  // namespace KYV::shell
