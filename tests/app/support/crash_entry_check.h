#pragma once
// What one crash-log entry must say.

#include <windows.h>

#include <cstdint>
#include <string>

#include "support/crash_log.h"

namespace apptest {

// The reasons an entry's header gives.
inline constexpr const char* kVectored = "VECTORED (first-chance) EXCEPTION";
inline constexpr const char* kUnhandled = "UNHANDLED EXCEPTION";

struct ExpectedEntry {
    // The lines of the exception record and context record, when the first ones are given.
    explicit ExpectedEntry(const char* reason, DWORD threadId = 0, DWORD code = 0, uint64_t address = 0,
                           const char* access = nullptr, uint64_t accessAddress = 0)
        : reason(reason),
          threadId(threadId),
          code(code),
          address(address),
          access(access),
          accessAddress(accessAddress) {}

    const char* reason;
    DWORD threadId;      // 0: any
    DWORD code;          // exception code; 0: no record, so no code line
    uint64_t address;    // exception address; 0: not known in advance
    const char* access;  // "reading", "writing", "executing"; null: no access line
    uint64_t accessAddress;
    bool registers = true;             // a context record was given
    bool faultingInstruction = false;  // Rip is the exception address, and the back-trace,
                                       // which runs through the exception dispatch, passes it
    bool inThisProcess = false;        // the back-trace starts in this program's image
    std::string notBefore, notAfter;   // local time window ("HH:MM:SS.mmm"), empty for none
};

// Checks every line of the entry against the expectation (gtest failures).
void ExpectEntry(const CrashLogEntry& entry, const ExpectedEntry& expected);

// The local time as the log's header writes it.
std::string NowStamp();

// The thread id of an entry's header, or 0.
unsigned long EntryThread(const CrashLogEntry& entry);

}  // namespace apptest
