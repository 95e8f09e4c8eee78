#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "decoder/ColourFill.h"
#include "decoder/FaultGuard.h"
#include "support/decoder_context.h"

using namespace KYV::test;

namespace {

// A table made by the guarded allocator, read one byte past its end.
struct PastTheEnd {
    const volatile uint8_t* table;
    uint64_t size;
};

int64_t ReadPastTheEnd(KYVDecodingContext*, void* arg) {
    const auto* p = static_cast<PastTheEnd*>(arg);
    const uint8_t last = p->table[p->size - 1];
    const uint8_t beyond = p->table[p->size];
    return last + beyond;
}

int64_t ReturnsFortyTwo(KYVDecodingContext*, void*) { return 42; }

int64_t FaultInKernelSite(KYVDecodingContext* ctx, void* arg) {
    ctx->faultSite = KYVFAULT_TWO24A_8;
    return ReadPastTheEnd(ctx, arg);
}

int ClassifyCritical(const void*, const void*) { return 0; }

class FaultGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ctx.Result(), 0);
        table = static_cast<uint8_t*>(GuardedTableAlloc(100));
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        GuardedTableFree(table, 100);
        KYVSetFaultClassifier(nullptr);
    }
    DecoderContext ctx{MakeInitInfo(16, 16, 16)};
    uint8_t* table = nullptr;
};

}  // namespace

TEST_F(FaultGuard, ReadPastAGuardedTableFaultsAtTheGuardPage) {
    PastTheEnd arg{table, 100};
    ctx->stats->xhandler_do_fractals = 0;
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadPastTheEnd, &arg), -7);
    EXPECT_EQ(ctx->exceptionCode, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_NE(ctx->exceptionAddress, nullptr);
    // rsp is recorded second.
    EXPECT_NE(ctx->exceptionRegisters[1], 0u);
    // The handler counts whatever statsEnabled says.
    EXPECT_EQ(ctx->statsEnabled, 0);
    EXPECT_EQ(ctx->stats->xhandler_do_fractals, 1u);
    EXPECT_EQ(ctx->faultSite, KYVFAULT_NONE);
}

TEST_F(FaultGuard, TheGuardedAllocationEndsExactlyAtThePage) {
    EXPECT_EQ((reinterpret_cast<uintptr_t>(table) + 100) % 4096, 0u);
    uint8_t* one = static_cast<uint8_t*>(GuardedTableAlloc(0));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(one) + 1) % 4096, 0u);
    one[0] = 7;
    EXPECT_EQ(one[0], 7);
    GuardedTableFree(one, 0);
    GuardedTableFree(nullptr, 5);
}

TEST_F(FaultGuard, WithoutAFaultTheBodysResultPasses) {
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_CFS, ReturnsFortyTwo, nullptr), 42);
    EXPECT_EQ(ctx->exceptionCode, 0u);
    EXPECT_EQ(ctx->stats->xhandler_do_cfs, 0u);
    // The caller's stack pointer is kept for the post-mortem.
    EXPECT_NE(ctx->savedRegisters[4], 0u);
}

TEST_F(FaultGuard, AKernelFaultCountsTheKernelsCounter) {
    PastTheEnd arg{table, 100};
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, FaultInKernelSite, &arg), -7);
    EXPECT_EQ(ctx->stats->xhandler_do_two24a_8, 1u);
    EXPECT_EQ(ctx->stats->xhandler_do_fractals, 0u);
}

TEST_F(FaultGuard, ColourFillFaultsJudgedCriticalGiveMinusFive) {
    PastTheEnd arg{table, 100};
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_CFS, ReadPastTheEnd, &arg), -7);
    KYVSetFaultClassifier(ClassifyCritical);
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_CFS, ReadPastTheEnd, &arg), -5);
    // Only the colour-fill pass tells the two apart.
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadPastTheEnd, &arg), -7);
    EXPECT_EQ(ctx->stats->xhandler_do_cfs, 2u);
}

TEST_F(FaultGuard, RepeatedFaultsAndNestedGuards) {
    PastTheEnd arg{table, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadPastTheEnd, &arg), -7);
    struct Outer {
        PastTheEnd* inner;
        int64_t innerResult = 0;
    } outer{&arg};
    auto body = [](KYVDecodingContext* c, void* a) -> int64_t {
        auto* o = static_cast<Outer*>(a);
        o->innerResult = KYVRunGuarded(c, KYVFAULT_ONE24_4, ReadPastTheEnd, o->inner);
        // Back in the outer guard, its site is restored.
        return c->faultSite == KYVFAULT_FRACTALS ? 5 : -100;
    };
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, body, &outer), 5);
    EXPECT_EQ(outer.innerResult, -7);
    EXPECT_EQ(ctx->stats->xhandler_do_one24_4, 1u);
}

TEST_F(FaultGuard, AFaultInAColourFillKernelEndsThePass) {
    // A kernel table whose 16 x 16 kernel runs into a guard page.
    static uint8_t* s_table = nullptr;
    s_table = table;
    static KYVColourFillKernel faulting[10];
    for (int i = 0; i < 10; ++i) faulting[i] = cf_function[i];
    faulting[9] = [](KYVDecodingContext*, uint8_t* dest, int64_t, int64_t) -> uint8_t* {
        volatile uint8_t sink = s_table[100];
        (void)sink;
        return dest;
    };
    ctx->cfProcs = faulting;
    // N = 1: one 1-bit entry and a 1-bit escape, then the block code 0.
    const uint8_t frame[] = {8, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    ctx->statsEnabled = 1;
    EXPECT_EQ(RunColourFillPass(ctx.get(), frame, 0), -7);
    EXPECT_EQ(ctx->exceptionCode, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(ctx->stats->xhandler_do_cfs, 1u);
    EXPECT_EQ(ctx->stats->do_cfs, 1u);
}

namespace {

int64_t ThrowsARefusal(KYVDecodingContext*, void*) { throw std::runtime_error("refused"); }

// Told of a fault that reaches it: one no guard took.
LONG CALLBACK UnguardedFault(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

TEST_F(FaultGuard, AnExceptionThrownInsideLeavesTheGuardAsAReturnDoes) {
    EXPECT_THROW(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ThrowsARefusal, nullptr), std::runtime_error);
    EXPECT_EQ(ctx->faultSite, KYVFAULT_NONE);
    // A fault after it on this thread, outside any guard, is no guard's: it reaches the handler
    // after the guard's and carries on from there (a guard left behind would take it and jump
    // into a frame that is gone).
    ctx->exceptionCode = 0;
    PVOID handler = AddVectoredExceptionHandler(0, UnguardedFault);
    ASSERT_NE(handler, nullptr);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(ctx->exceptionCode, 0u);
    // And a guard on it works as before.
    PastTheEnd arg{table, 100};
    EXPECT_EQ(KYVRunGuarded(ctx.get(), KYVFAULT_FRACTALS, ReadPastTheEnd, &arg), -7);
}
