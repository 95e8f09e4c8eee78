// The memory cap of a worker: every malloc, calloc, realloc and free of the program (operator new
// included) passes here through the linker's --wrap. An allocation that would take the bytes in
// use over the cap is a finding: it is reported and the process ends before it happens. The cap
// counts from what the process held when it was set (for each input of a target whose cap follows
// its input: before that input runs).

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "fuzz/driver/FuzzShared.h"

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

namespace KYV::fuzz {

namespace {

std::atomic<uint64_t> g_cap{0};
std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_base{0};
SharedState* g_report = nullptr;

[[noreturn]] void OverCap(uint64_t requested) {
    if (g_report != nullptr) {
        g_report->requestedBytes = requested;
        g_report->reason = kMemory;
    } else {
        std::fprintf(stderr, "memory cap: an allocation of %llu bytes\n",
                     static_cast<unsigned long long>(requested));
    }
    TerminateProcess(GetCurrentProcess(), kExitMemory);
    for (;;) {
    }
}

void Check(uint64_t requested) {
    uint64_t cap = g_cap.load(std::memory_order_relaxed);
    if (cap == 0) return;
    int64_t inUse = g_inUse.load(std::memory_order_relaxed) - g_base.load(std::memory_order_relaxed);
    if (requested > cap || (inUse > 0 && static_cast<uint64_t>(inUse) > cap - requested)) OverCap(requested);
}

// Blocks freed here may come from allocations made before the cap counted; the count only
// drifts downwards then, never towards a false finding.
void Count(void* block, int64_t sign) {
    if (block != nullptr && g_cap.load(std::memory_order_relaxed) != 0)
        g_inUse.fetch_add(sign * static_cast<int64_t>(_msize(block)), std::memory_order_relaxed);
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
    DWORD code = info->ExceptionRecord->ExceptionCode;
    if (g_report != nullptr) {
        g_report->exceptionCode = code;
        g_report->reason = kCrash;
    }
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int) {
    if (g_report != nullptr) g_report->reason = kCrash;
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

void SetMemoryCap(uint64_t bytes, SharedState* report) {
    g_report = report;
    g_base.store(0, std::memory_order_relaxed);
    g_cap.store(bytes, std::memory_order_relaxed);
}

void SetInputMemoryCap(uint64_t bytes) {
    g_base.store(g_inUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
    g_cap.store(bytes, std::memory_order_relaxed);
}

void InstallCrashReporting(SharedState* report) {
    g_report = report;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(OnUnhandled);
    std::signal(SIGABRT, OnAbort);
}

}  // namespace KYV::fuzz

extern "C" {

void* __wrap_malloc(size_t size) {
    KYV::fuzz::Check(size);
    void* block = __real_malloc(size);
    KYV::fuzz::Count(block, 1);
    return block;
}

void* __wrap_calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    KYV::fuzz::Check(static_cast<uint64_t>(count) * size);
    void* block = __real_calloc(count, size);
    KYV::fuzz::Count(block, 1);
    return block;
}

void* __wrap_realloc(void* block, size_t size) {
    KYV::fuzz::Check(size);
    int64_t before = block != nullptr ? static_cast<int64_t>(_msize(block)) : 0;
    void* moved = __real_realloc(block, size);
    if ((moved != nullptr || size == 0) && KYV::fuzz::g_cap.load(std::memory_order_relaxed) != 0) {
        KYV::fuzz::g_inUse.fetch_sub(before, std::memory_order_relaxed);
        KYV::fuzz::Count(moved, 1);
    }
    return moved;
}

void __wrap_free(void* block) {
    KYV::fuzz::Count(block, -1);
    __real_free(block);
}

}  // extern "C"
