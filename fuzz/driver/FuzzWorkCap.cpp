// The work cap of a worker: the work of the input under way is counted where it is done (the
// readers tell theirs through the common core's watch, the Matroska reader its element reads and
// other work through its own), and an input whose work passes its cap is a finding, reported and
// ended at once like an allocation over the memory cap, long before the watchdog would call it a
// hang.

#include <windows.h>

#include <atomic>

#include "common/kyv_reader_work.h"
#include "fuzz/driver/FuzzShared.h"
#include "fuzz/driver/FuzzTarget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"

namespace KYV::fuzz {

namespace {

std::atomic<uint64_t> g_cap{0};
std::atomic<uint64_t> g_work{0};
SharedState* g_report = nullptr;

void WatchMatroska(unsigned long long done) { CountWork(done); }

// A picture told widens the cap of the input under way (none is set: nothing to widen).
void AllowPicture() {
    uint64_t cap = g_cap.load(std::memory_order_relaxed);
    while (cap != 0 && !g_cap.compare_exchange_weak(cap, cap + kPictureWorkAllowance, std::memory_order_relaxed)) {
    }
}

}  // namespace

void SetInputWorkCap(uint64_t units, SharedState* report) {
    g_report = report;
    g_work.store(0, std::memory_order_relaxed);
    g_cap.store(units, std::memory_order_relaxed);
    MKV::ReaderMemory::SetWorkWatch(units == 0 ? nullptr : &WatchMatroska);
    SetReaderWorkWatch(units == 0 ? nullptr : &CountWork);
    SetReaderPictureWatch(units == 0 ? nullptr : &AllowPicture);
}

uint64_t InputWork() { return g_work.load(std::memory_order_relaxed); }

uint64_t CurrentInputWorkCap() { return g_cap.load(std::memory_order_relaxed); }

void CountWork(uint64_t units) {
    const uint64_t cap = g_cap.load(std::memory_order_relaxed);
    if (cap == 0) return;
    const uint64_t total = g_work.fetch_add(units, std::memory_order_relaxed) + units;
    if (total <= cap) return;
    if (g_report != nullptr) {
        g_report->workUnits = total;
        g_report->reason = kWork;
    }
    TerminateProcess(GetCurrentProcess(), kExitWork);
    for (;;) {
    }
}

}  // namespace KYV::fuzz
