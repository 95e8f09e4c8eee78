#pragma once
// Fault guard of the decoding passes and their kernels. GCC has no __try/__except, so a
// process-wide vectored exception handler, active only on a thread that runs guarded code, records
// the fault in the decoding context and resumes the thread at the guard's recovery point.
#include <cstdint>

#include "decoder/InitDec.h"

using KYVGuardedBody = int64_t (*)(KYVDecodingContext* ctx, void* arg);

// Runs body(ctx, arg) with ctx->faultSite = site (restored afterwards) and returns its result.
// When a processor fault (access violation, illegal instruction, integer or floating-point fault,
// misalignment) happens inside it or anything it calls, the fault's code, flags, address and the
// 16 general registers go to the context's fault record, the handler counter of ctx->faultSite at
// that moment counts (when ctx->stats is set), and this returns -7 at once; for KYVFAULT_CFS a fault
// the classifier judges critical returns -5. Frames between the guard and the fault are abandoned
// without unwinding: guarded code must not own anything with a destructor. A C++ exception thrown
// inside passes out through the guard, which it leaves as a return does.
// Also stores the caller's non-volatile registers in ctx->savedRegisters.
int64_t KYVRunGuarded(KYVDecodingContext* ctx, KYVFaultSite site, KYVGuardedBody body, void* arg);

// Decides whether a caught colour-fill fault is continuable (1: result -7) or critical (0: -5).
// record and context are EXCEPTION_RECORD* and CONTEXT*. The default judges a fault critical when
// the faulting instruction lies in no loaded module or the run-time heap is damaged; the
// diagnostics module may install its own.
using KYVFaultClassifier = int (*)(const void* exceptionRecord, const void* faultContext);
void KYVSetFaultClassifier(KYVFaultClassifier classifier);
int KYVDefaultFaultClassifier(const void* exceptionRecord, const void* faultContext);

// Counter that a caught fault at `site` counts, or null.
uint32_t* KYVFaultCounter(KYVDecodingContextStats* stats, int32_t site);
