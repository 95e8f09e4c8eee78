#pragma once
// What a worker process tells its supervisor through a shared page: the input it runs and since
// when, how far it got, and why it is about to end when it ends itself.

#include <cstdint>

namespace KYV::fuzz {

enum FindingKind : int32_t {
    kNoFinding = 0,
    kCrash = 1,      // a processor fault, an abort, or any unexpected exit
    kHang = 2,       // an input that ran longer than the watchdog allows
    kMemory = 3,     // an allocation over the memory cap
    kException = 4,  // an exception that the target does not expect
    kWork = 5,       // work over the input's work cap
};

const char* FindingName(FindingKind kind);

struct SharedState {
    volatile uint64_t iteration;       // the input being run
    volatile uint64_t startedTick;     // GetTickCount64 when it started
    volatile uint64_t completed;       // inputs finished so far (the next iteration to run)
    volatile int32_t running;          // 1 while an input runs
    volatile int32_t stop;             // set by the supervisor: end after the current input
    volatile int32_t reason;           // FindingKind, set before the worker ends itself
    volatile uint32_t exceptionCode;   // of a processor fault
    volatile uint64_t requestedBytes;  // of the allocation over the cap
    volatile uint64_t workUnits;       // the work done when it passed the cap
    volatile uint64_t peakWorkPpm;     // the largest share of its work cap an input took, in millionths
    volatile uint64_t peakWorkIteration;
};

// Exit codes of a worker that ends itself, and of one the supervisor ends.
constexpr uint32_t kExitMemory = 0x4B590002;
constexpr uint32_t kExitException = 0x4B590003;
constexpr uint32_t kExitHang = 0x4B590004;
constexpr uint32_t kExitWork = 0x4B590005;

// The memory cap of this process (0: none) and where to report when it is passed; counting starts.
void SetMemoryCap(uint64_t bytes, SharedState* report);
// The cap of the next input: bytes beyond what the process holds now (the cap must be set).
void SetInputMemoryCap(uint64_t bytes);
// The work cap of the next input (0: none) and where to report when it is passed; the count of
// work starts again. While a cap is set the readers' work (KYV::CountReaderWork) and the Matroska
// reader's are watched, and each picture a reading tells widens the cap (kPictureWorkAllowance).
void SetInputWorkCap(uint64_t units, SharedState* report);
// Work done for the input under way; past its cap, a finding: reported, and the process ends.
void CountWork(uint64_t units);
// The work counted for the input under way.
uint64_t InputWork();
// The work cap of the input under way, as the pictures it told widened it (0: none).
uint64_t CurrentInputWorkCap();
// Turns processor faults and aborts into a report and an immediate exit, with no debugger or
// dialog in between.
void InstallCrashReporting(SharedState* report);

}  // namespace KYV::fuzz
