/*
 * Keeps one process-wide hook in an atomic pointer, which SetFileFaults swaps and file_fault asks
 * for an error code.
 */
#include "common/kyv_file_faults.h"

#include <atomic>

namespace KYV {

namespace {
std::atomic<IFileFaults*> g_faults{nullptr};
}  // namespace

IFileFaults* SetFileFaults(IFileFaults* faults) { return g_faults.exchange(faults); }

unsigned long file_fault(FileStep step, const string& path) {
    // Loaded once, so the null test and the call use the same pointer.
    IFileFaults* faults = g_faults.load();
    return faults == nullptr ? 0 : faults->Fail(step, path);
}

}  // namespace KYV
