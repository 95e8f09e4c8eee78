#pragma once
// Shared by the diagnostics' source files only.
#include <windows.h>

#include <cstdint>

// dbgHelpLock, or a lock of our own while no context was ever made.
CRITICAL_SECTION* DebugHelpLock();
// Starts symbol help once; the caller holds DebugHelpLock().
void EnsureSymbolsLocked();
// GetSymFileLine for the current process under the Debug Help lock.
int LockedSymFileLine(uint64_t address, unsigned* line, char* fileName, char* symbolName);
const char* HeapStatusText(int status);
