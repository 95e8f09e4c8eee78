#include "decoder/FaultGuard.h"

#include <windows.h>
#include <malloc.h>

#include <atomic>

namespace {

// One guarded region on the current thread. Lives in KYVRunGuarded's frame.
struct GuardFrame {
    // Stack of the jump back: the faulting stack still holds the exception dispatch, and this
    // frame stays untouched by anything else until the jump.
    alignas(16) uint8_t recoveryStack[512];
    void* jmp[5];  // __builtin_setjmp buffer
    KYVDecodingContext* ctx;
    int64_t result;
    GuardFrame* outer;
};

DWORD g_tlsSlot = TLS_OUT_OF_INDEXES;
INIT_ONCE g_installOnce = INIT_ONCE_STATIC_INIT;
std::atomic<KYVFaultClassifier> g_classifier{KYVDefaultFaultClassifier};

bool IsProcessorFault(DWORD code) {
    switch (code) {
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
            return true;
        default:
            // Stack overflow is left alone: too little stack remains to recover on.
            return false;
    }
}

// Where a caught fault resumes: a fresh call frame below the guard, which jumps back into
// KYVRunGuarded. Reached by rewriting the faulting thread's context, so the exception dispatch
// completes normally before the jump.
[[noreturn]] __attribute__((noinline)) void ResumeAtGuard(GuardFrame* frame) {
    __builtin_longjmp(frame->jmp, 1);
}

void RecordFault(KYVDecodingContext* ctx, const EXCEPTION_RECORD* rec, const CONTEXT* r) {
    ctx->exceptionCode = rec->ExceptionCode;
    ctx->exceptionFlags = rec->ExceptionFlags;
    ctx->exceptionAddress = rec->ExceptionAddress;
    const DWORD64 regs[16] = {r->Rbp, r->Rsp, r->Rax, r->Rbx, r->Rcx, r->Rdx, r->Rsi, r->Rdi,
                              r->R8,  r->R9,  r->R10, r->R11, r->R12, r->R13, r->R14, r->R15};
    for (int i = 0; i < 16; ++i) ctx->exceptionRegisters[i] = regs[i];
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info) {
    const DWORD lastError = GetLastError();
    auto* frame = static_cast<GuardFrame*>(TlsGetValue(g_tlsSlot));
    SetLastError(lastError);
    if (frame == nullptr || !IsProcessorFault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;

    KYVDecodingContext* ctx = frame->ctx;
    RecordFault(ctx, info->ExceptionRecord, info->ContextRecord);
    if (uint32_t* counter = KYVFaultCounter(ctx->stats, ctx->faultSite)) ++*counter;
    frame->result = KYVDEC_MINOR_CONTINUABLE_ERROR;
    if (ctx->faultSite == KYVFAULT_CFS && !g_classifier.load()(info->ExceptionRecord, info->ContextRecord))
        frame->result = KYVDEC_CRITICAL_ERROR;

    // Resume in ResumeAtGuard as if it had been called (room left for its home area).
    CONTEXT* r = info->ContextRecord;
    const auto top = (reinterpret_cast<uintptr_t>(frame->recoveryStack) + sizeof frame->recoveryStack - 64) &
                     ~uintptr_t{15};
    r->Rsp = top - 8;
    r->Rip = reinterpret_cast<DWORD64>(&ResumeAtGuard);
    r->Rcx = reinterpret_cast<DWORD64>(frame);
    return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK Install(PINIT_ONCE, PVOID, PVOID*) {
    g_tlsSlot = TlsAlloc();
    if (g_tlsSlot == TLS_OUT_OF_INDEXES) return FALSE;
    // First in the chain: a caught fault is no crash, so later handlers never see it.
    return AddVectoredExceptionHandler(1, GuardHandler) != nullptr;
}

void SaveCallerRegisters(KYVDecodingContext* ctx, void* returnAddress) {
    CONTEXT r;
    RtlCaptureContext(&r);
    const uint64_t saved[10] = {r.Rbp, r.Rbx, r.Rsi, r.Rdi, r.Rsp, reinterpret_cast<uint64_t>(returnAddress),
                                r.R12, r.R13, r.R14, r.R15};
    for (int i = 0; i < 10; ++i) ctx->savedRegisters[i] = saved[i];
}

}  // namespace

__attribute__((noinline)) int64_t KYVRunGuarded(KYVDecodingContext* ctx, KYVFaultSite site,
                                                KYVGuardedBody body, void* arg) {
    if (!InitOnceExecuteOnce(&g_installOnce, Install, nullptr, nullptr)) {
        // Without the handler a fault would crash the process: refuse to run unguarded.
        return KYVDEC_CRITICAL_ERROR;
    }
    SaveCallerRegisters(ctx, __builtin_return_address(0));
    volatile GuardFrame frame;
    GuardFrame* f = const_cast<GuardFrame*>(&frame);
    f->ctx = ctx;
    f->result = KYVDEC_OK;
    f->outer = static_cast<GuardFrame*>(TlsGetValue(g_tlsSlot));
    const int32_t outerSite = ctx->faultSite;
    if (__builtin_setjmp(f->jmp) != 0) {
        // Back from a caught fault: the frames in between are abandoned.
        TlsSetValue(g_tlsSlot, frame.outer);
        frame.ctx->faultSite = outerSite;
        return frame.result;
    }
    TlsSetValue(g_tlsSlot, f);
    ctx->faultSite = site;
    int64_t result = 0;
    try {
        result = body(ctx, arg);
    } catch (...) {
        // A refusal thrown inside (the reading's work budget, counted at the end of a row) leaves
        // the guard like a return: a guard frame left behind would send a later fault on this
        // thread, guarded or not, back into a frame that is gone.
        ctx->faultSite = outerSite;
        TlsSetValue(g_tlsSlot, f->outer);
        throw;
    }
    ctx->faultSite = outerSite;
    TlsSetValue(g_tlsSlot, f->outer);
    return result;
}

void KYVSetFaultClassifier(KYVFaultClassifier classifier) {
    g_classifier.store(classifier != nullptr ? classifier : KYVDefaultFaultClassifier);
}

int KYVDefaultFaultClassifier(const void* exceptionRecord, const void*) {
    const auto* rec = static_cast<const EXCEPTION_RECORD*>(exceptionRecord);
    HMODULE module = nullptr;
    const BOOL inModule = GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        static_cast<LPCWSTR>(rec->ExceptionAddress), &module);
    if (!inModule) return 0;
    return _heapchk() == _HEAPOK ? 1 : 0;
}

uint32_t* KYVFaultCounter(KYVDecodingContextStats* s, int32_t site) {
    if (s == nullptr) return nullptr;
    switch (site) {
        case KYVFAULT_CFS:
            return &s->xhandler_do_cfs;
        case KYVFAULT_FRACTALS:
            return &s->xhandler_do_fractals;
        case KYVFAULT_ONE24_1:
            return &s->xhandler_do_one24_1;
        case KYVFAULT_ONE24_2:
            return &s->xhandler_do_one24_2;
        case KYVFAULT_ONE24_4:
            return &s->xhandler_do_one24_4;
        case KYVFAULT_ONE24_8:
            return &s->xhandler_do_one24_8;
        case KYVFAULT_ONE24_16:
            return &s->xhandler_do_one24_16;
        case KYVFAULT_TWO24A_1:
            return &s->xhandler_do_two24a_1;
        case KYVFAULT_TWO24A_2:
            return &s->xhandler_do_two24a_2;
        case KYVFAULT_TWO24A_4:
            return &s->xhandler_do_two24a_4;
        case KYVFAULT_TWO24A_8:
            return &s->xhandler_do_two24a_8;
        case KYVFAULT_TWO24A_16:
            return &s->xhandler_do_two24a_16;
        default:
            return nullptr;
    }
}
