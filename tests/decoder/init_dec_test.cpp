/*
 * Checks how InitDecodeEX and CloseDecodeEX build, rebuild and release a decoding context. A
 * typical case fills a parameter record with MakeInitInfo, passes it to a DecoderContext or
 * straight to InitDecodeEX, then reads the result code, the handle and the derived fields.
 * InjectionScope makes one chosen allocation or the lock creation fail, which lets a test count
 * allocations and see what a failure leaves behind. Contexts share process-wide state, namely the
 * lock and the q vector tables of a colour order, so several tests need no other context to be
 * alive when they start.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/DecodingTables.h"
#include "decoder/InitDec.h"
#include "support/decoder_context.h"

using namespace KYV::test;

namespace {

// Clears the fault injection whatever the test does.
struct InjectionScope {
    // As the tests use them, the three fields are the ordinal of the heap allocation to fail, the
    // ordinal of the guarded allocation to fail, and a flag that makes the lock creation fail.
    // Ordinals start at 1, and 0 leaves that kind of allocation alone.
    explicit InjectionScope(const KYVDecoderFaultInjection& injection) {
        KYVSetDecoderFaultInjection(injection);
    }
    // Also runs when a failed ASSERT returns early, so one failing test cannot leave later ones
    // with failing allocations. The value-initialised record holds zeros and false, which injects
    // nothing.
    ~InjectionScope() { KYVSetDecoderFaultInjection(KYVDecoderFaultInjection{}); }
};

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

// Rows are measured in bytes: 16 pixels * 4 = 64, and 64 * 16 rows = 1024 for the frame.
TEST(InitDecodeEX, SixteenBySixteenGeometry) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    EXPECT_EQ(ctx->Framebufwidth, 64);
    EXPECT_EQ(ctx->Framebufarea, 1024);
    EXPECT_EQ(ctx->Framebitsperpixel, 32);
    EXPECT_EQ(ctx->Framebytesperpixel, 4);
    EXPECT_EQ(ctx->Log2maxblockwidth, 4);
    EXPECT_EQ(ctx->Log2maxblockwidth_mult4, 16);
    EXPECT_EQ(ctx->cf_type, 9);
    EXPECT_EQ(ctx->Numallocs, 2);
    EXPECT_EQ(ctx->frameBufferOwnerFlag, 0);
    // Margin 2176 + frame 1024 + 68 bytes: one page plus the guard page.
    EXPECT_EQ(ctx->frameBufferSlots[0].size, 3268u);
    EXPECT_EQ(ctx->frameBufferSlots[1].size, 3268u);
    for (uint8_t* frame : {ctx->Current_framebufptr, ctx->Next_framebufptr}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(frame) % 16, 0u);
        // The margin in front of the frame has to be zero too. Rounding the frame up to 16 bytes
        // takes its shift out of the 68 spare bytes at the end; a shift of 12 leaves exactly the
        // 56 checked here.
        EXPECT_TRUE(AllZero(frame - 2176, 2176 + 1024 + 56));
    }
    EXPECT_EQ(ctx->Gray_dword, 0x80808080u);
    // 16 * 4 - 16 * 64 = -960 bytes, which is 16 pixels right and 16 rows up: from just below one
    // block to the top of the next.
    EXPECT_EQ(ctx->cf_nextblock_increment, 16 * (4 - 64));
    EXPECT_EQ(ctx->cf_nextrow_increment, 64 * 15);
    EXPECT_EQ(ctx->cf_rowend_increment, 64 * 16);
    EXPECT_EQ(ctx->vidovud_nextblock_increment, 64);
    EXPECT_EQ(ctx->vidovud_nextrow_increment, 64 * 15);
    EXPECT_EQ(ctx->vidovud_rowend_increment, 64 * 16);
    EXPECT_EQ(ctx->flg24_mult4maxnumlevels, 20);
    // One pixel left and one row up, which centres the 4 x 4 source area on the 2 x 2 block it is
    // averaged into.
    EXPECT_EQ(ctx->two_to_one2x2rangecorner_offset, -4 - 64);
    EXPECT_EQ(ctx->alpha_bit_mask, 1u);
    EXPECT_EQ(ctx->statsEnabled, 0);
    // The statistics block exists even while statistics are off. This has to be an ASSERT, because
    // the next line reads through the pointer.
    ASSERT_NE(ctx->stats, nullptr);
    EXPECT_TRUE(AllZero(reinterpret_cast<const uint8_t*>(ctx->stats), sizeof(KYVDecodingContextStats)));
    // The largest blocks' lookups read an offset that nothing writes.
    EXPECT_EQ(ctx->fewerqbits16offset_div4, 0);
    EXPECT_EQ(ctx->cfProcs, cf_function);
}

// Width, height and block width go in already zoomed: 640 * 2 = 1280, 360 * 2 = 720 and 8 * 2 =
// 16. The zoom does not multiply the frame again, so a row is 1280 * 4 = 5120 bytes and the frame
// 5120 * 720 = 3686400.
TEST(InitDecodeEX, ZoomedStreamGeometry) {
    // A 640 x 360 stream at zoom 2 with 8-pixel blocks.
    DecoderContext ctx(MakeInitInfo(1280, 720, 16, 2));
    ASSERT_EQ(ctx.Result(), 0);
    EXPECT_EQ(ctx->Framebufwidth, 5120);
    EXPECT_EQ(ctx->Framebufarea, 3686400);
    // The margin grows with the row: 32 rows plus 128 bytes gives 32 * 5120 + 128 = 163968 here
    // and 32 * 64 + 128 = 2176 for the 16 x 16 frame.
    EXPECT_EQ(ctx->frameBufferSlots[0].size, 163968u + 3686400u + 68u);
    // With zoom the corner shift disappears, so the source area of a 2 x 2 block starts right at
    // the displaced block.
    EXPECT_EQ(ctx->two_to_one2x2rangecorner_offset, 0);
    EXPECT_EQ(ctx->Zoomflg, 2);
}

// A 32 x 32 frame divides evenly by each of the five widths, so none is refused for a partial
// block. Width 4, for example, is i = 2 and gives cf_type 7.
TEST(InitDecodeEX, Log2OfEveryBlockWidth) {
    const int widths[] = {1, 2, 4, 8, 16};
    for (int i = 0; i < 5; ++i) {
        DecoderContext ctx(MakeInitInfo(32, 32, widths[i]));
        ASSERT_EQ(ctx.Result(), 0) << widths[i];
        EXPECT_EQ(ctx->Log2maxblockwidth, i);
        EXPECT_EQ(ctx->cf_type, 5 + i);
    }
}

// The alpha byte ends up in the top byte of the pixel dword. Only 255 picks the alpha tables; 254
// is the nearest value that must already fall back to the plain ones.
TEST(InitDecodeEX, AlphaSelectsTheKernelTables) {
    struct Case {
        uint8_t alphaByte;
        uint32_t alpha;
        int alphaIsMax;
        const KYVFractalKernelEntry* zoomProcs;
        const KYVFractalKernelEntry* oneToOneProcs;
    };
    const Case cases[] = {
        {255, 0xFF000000u, 1, two_to_one_32_alpha_procs, one_to_one_32_alpha_procs},
        {254, 0xFE000000u, 0, two_to_one_32_procs, one_to_one_32_procs},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "alpha byte " << int{k.alphaByte});
        DecoderContext ctx(MakeInitInfo(16, 16, 16, 1, k.alphaByte));
        ASSERT_EQ(ctx.Result(), 0);
        EXPECT_EQ(ctx->alpha, k.alpha);
        EXPECT_EQ(ctx->alphaIsMax, k.alphaIsMax);
        // Compares table addresses, not contents: the context points at the process-wide tables
        // and holds no copy.
        EXPECT_EQ(ctx->zoomProcs, k.zoomProcs);
        EXPECT_EQ(ctx->oneToOneProcs, k.oneToOneProcs);
    }
}

TEST(InitDecodeEX, NullRecordIsNoDecoderInformation) {
    void* handle = nullptr;
    EXPECT_EQ(InitDecodeEX(nullptr, &handle), -9);
    EXPECT_EQ(handle, nullptr);
}

// Geometry that no pass serves is refused before anything is allocated.
struct BadGeometry {
    // The last field is the expected return code, not part of the geometry.
    int width, height, block, zoom, result;
};

// GoogleTest finds this by argument-dependent lookup and prints the geometry instead of the raw
// bytes of the struct.
void PrintTo(const BadGeometry& g, std::ostream* os) {
    *os << g.width << "x" << g.height << " block " << g.block << " zoom " << g.zoom;
}

class InitDecodeRefuses : public ::testing::TestWithParam<BadGeometry> {};

// A failed allocation returns -1, as the allocation tests below show, so a result of -2 under this
// injection means that the geometry check ran first.
TEST_P(InitDecodeRefuses, BeforeAllocating) {
    const BadGeometry g = GetParam();
    // Any allocation would fail: a refusal must come first.
    InjectionScope scope(KYVDecoderFaultInjection{1, 1, false});
    void* handle = nullptr;
    const Init_decode_info_typeEX info = MakeInitInfo(g.width, g.height, g.block, g.zoom);
    EXPECT_EQ(InitDecodeEX(&info, &handle), g.result);
    EXPECT_EQ(handle, nullptr);
}

// Width 32 is a power of two and is still refused, since the widest kernel covers 16 pixels. In
// the last entry a row takes 2^15 * 4 = 2^17 bytes, and 2^17 * 2^15 rows = 2^32 no longer fits in
// 32 bits.
INSTANTIATE_TEST_SUITE_P(Geometry, InitDecodeRefuses,
                         ::testing::Values(BadGeometry{64, 64, 33, 1, -2},           // wider than 32
                                           BadGeometry{64, 64, 32, 1, -2},           // no kernel serves 32
                                           BadGeometry{48, 48, 24, 1, -2},           // not a power of two
                                           BadGeometry{64, 64, 0, 1, -2},            //
                                           BadGeometry{0, 16, 16, 1, -2},            // empty frame
                                           BadGeometry{16, -16, 16, 1, -2},          //
                                           BadGeometry{24, 16, 16, 1, -2},           // partial block column
                                           BadGeometry{16, 24, 16, 1, -2},           // partial block row
                                           BadGeometry{16, 16, 16, 0, -2},           // zoom out of 1..8
                                           BadGeometry{16, 16, 16, 9, -2},           //
                                           BadGeometry{1 << 21, 16, 16, 1, -1},      // products overflow
                                           BadGeometry{1 << 15, 1 << 15, 16, 1, -1}  // frame overflows
                                           ));

// Bad geometry is found before the old context is touched, so the handle and its context live on.
// Compare FailedReinitialisationReleasesTheContext, where a later failure costs the caller the
// context.
TEST(InitDecodeEX, WiderThan32LeavesAnExistingContextAlone) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    KYVDecodingContext* before = ctx.get();
    const Init_decode_info_typeEX bad = MakeInitInfo(16, 16, 33);
    EXPECT_EQ(InitDecodeEX(&bad, ctx.handle()), -2);
    EXPECT_EQ(ctx.get(), before);
    EXPECT_EQ(ctx->Framebufwidth, 64);
}

// Buffers from the caller need no margin in front, just the frame and the 68 spare bytes: 1024 +
// 68 = 1092.
TEST(InitDecodeEX, CallerBuffersOfExactlyTheNeededSize) {
    std::vector<uint8_t> a(1024 + 68, 0x11), b(1024 + 68, 0x22);
    Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
    info.frameBuffers[0] = {a.data(), a.size()};
    info.frameBuffers[1] = {b.data(), b.size()};
    // Slot 4 is recorded but must not be used: the address is not mapped in a Windows process, so
    // any access through it would crash the test.
    info.frameBuffers[4] = {reinterpret_cast<uint8_t*>(0x1234), 7};
    DecoderContext ctx(info);
    ASSERT_EQ(ctx.Result(), 0);
    EXPECT_EQ(ctx->Current_framebufptr, a.data());
    EXPECT_EQ(ctx->Next_framebufptr, b.data());
    // The flag is 1 when the frames belong to the caller. No allocation is counted then, and
    // closing must not free them.
    EXPECT_EQ(ctx->frameBufferOwnerFlag, 1);
    EXPECT_EQ(ctx->Numallocs, 0);
    EXPECT_EQ(ctx->frameBufferSlots[4].size, 7u);
}

TEST(InitDecodeEX, CallerBufferOneByteShortIsRefused) {
    for (int shortOne = 0; shortOne < 2; ++shortOne) {
        // The comparison converts to 0 or 1, so the first round passes 1091 and 1092 bytes and the
        // second 1092 and 1091. Both sizes have to be checked for both rounds to fail.
        std::vector<uint8_t> a(1024 + 68 - (shortOne == 0)), b(1024 + 68 - (shortOne == 1));
        Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
        info.frameBuffers[0] = {a.data(), a.size()};
        info.frameBuffers[1] = {b.data(), b.size()};
        void* handle = nullptr;
        EXPECT_EQ(InitDecodeEX(&info, &handle), -11);
        EXPECT_EQ(handle, nullptr);
    }
}

// The two frame buffers come either both from the caller or both from the decoder. A mix is
// refused with -1, and the one buffer given stays the property of the caller.
TEST(InitDecodeEX, ExactlyOneCallerBufferIsAMemoryErrorAndTheBufferSurvives) {
    std::vector<uint8_t> a(1024 + 68, 0x5A);
    Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
    info.frameBuffers[1] = {a.data(), a.size()};
    void* handle = nullptr;
    EXPECT_EQ(InitDecodeEX(&info, &handle), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(a, std::vector<uint8_t>(1024 + 68, 0x5A));
}

// Every allocation of a new context: the record (heap 1), the tables and frame buffers (guarded
// 1..29), the statistics block (heap 2). Each failure is -1 with nothing left behind.
TEST(InitDecodeEX, EveryAllocationFailureIsAMemoryError) {
    // Relies on no other context of this colour order being alive. If one were, the three shared
    // tables would not be allocated again, and ordinals 27 to 29 would never be reached.
    for (int n = 1; n <= 29; ++n) {
        // A new scope for each round resets the injection before the next ordinal is set.
        InjectionScope scope(KYVDecoderFaultInjection{0, n, false});
        void* handle = nullptr;
        const Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
        EXPECT_EQ(InitDecodeEX(&info, &handle), -1) << "guarded allocation " << n;
        EXPECT_EQ(handle, nullptr);
    }
    for (int n = 1; n <= 2; ++n) {
        InjectionScope scope(KYVDecoderFaultInjection{n, 0, false});
        void* handle = nullptr;
        const Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
        EXPECT_EQ(InitDecodeEX(&info, &handle), -1) << "heap allocation " << n;
        EXPECT_EQ(handle, nullptr);
    }
    // 27 tables and 2 buffers: the 30th guarded allocation is never asked for.
    InjectionScope scope(KYVDecoderFaultInjection{0, 30, false});
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    EXPECT_EQ(ctx.Result(), 0);
}

// The q vector tables are only read: the contexts alive of one colour order share one set, made by
// the first (three of its guarded allocations) and released with the last.
TEST(InitDecodeEX, ContextsAliveShareTheirQVectorTables) {
    // A reference copy, built apart from any context, to compare the shared tables with after
    // their first owner is gone.
    std::vector<uint32_t> q1(kQVectorTbl1Entries), q1m4(kQVectorTbl1m4Entries), extra(kExtraQVectEntries);
    BuildQVectorTables(1, q1.data(), q1m4.data(), extra.data());
    // Held by pointer so that the test can choose when each context dies.
    auto first = std::make_unique<DecoderContext>(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(first->Result(), 0);
    auto second = std::make_unique<DecoderContext>();
    {
        // 24 tables of its own and 2 buffers: the 27th guarded allocation is never asked for.
        InjectionScope scope(KYVDecoderFaultInjection{0, 27, false});
        ASSERT_EQ(second->Init(MakeInitInfo(32, 16, 16)), 0);
    }
    EXPECT_EQ((*second)->q_vectortbl1, (*first)->q_vectortbl1);
    EXPECT_EQ((*second)->q_vectortbl1m4, (*first)->q_vectortbl1m4);
    EXPECT_EQ((*second)->extraq_vect1, (*first)->extraq_vect1);
    // Another colour order has a set of its own.
    DecoderContext rgb(MakeInitInfo(16, 16, 16, 1, 255, 0));
    ASSERT_EQ(rgb.Result(), 0);
    EXPECT_NE(rgb->q_vectortbl1, (*first)->q_vectortbl1);
    // The first goes: the second reads the whole set on.
    first.reset();
    // Compares contents and not just pointers, because the pointer would look the same after a
    // premature release.
    EXPECT_TRUE(std::equal(q1.begin(), q1.end(), (*second)->q_vectortbl1));
    EXPECT_TRUE(std::equal(q1m4.begin(), q1m4.end(), (*second)->q_vectortbl1m4));
    EXPECT_TRUE(std::equal(extra.begin(), extra.end(), (*second)->extraq_vect1));
    // With the last of its order gone, the next context makes the set anew.
    second.reset();
    // A third context now has to build the three shared tables again, which brings it back to 29
    // allocations, so the 27th fails. The rgb context is still alive but does not help, as its set
    // belongs to the other colour order.
    InjectionScope scope(KYVDecoderFaultInjection{0, 27, false});
    DecoderContext third(MakeInitInfo(16, 16, 16));
    EXPECT_EQ(third.Result(), -1);
    EXPECT_EQ(third.get(), nullptr);
}

TEST(InitDecodeEX, LockCreationFailureReleasesTheContext) {
    // The lock is created only when none exists. With another context alive the injected failure
    // would never be reached.
    ASSERT_EQ(KYVDbgHelpLock(), nullptr) << "another context is alive";
    {
        InjectionScope scope(KYVDecoderFaultInjection{0, 0, true});
        void* handle = nullptr;
        const Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
        EXPECT_EQ(InitDecodeEX(&info, &handle), -13);
        EXPECT_EQ(handle, nullptr);
    }
    // Succeeding here shows that the failed attempt left no half-made state that would block the
    // next context.
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    EXPECT_EQ(ctx.Result(), 0);
}

TEST(InitDecodeEX, OneLockLivesWhileAnyContextLives) {
    ASSERT_EQ(KYVDbgHelpLock(), nullptr);
    auto first = std::make_unique<DecoderContext>(MakeInitInfo(16, 16, 16));
    void* lock = KYVDbgHelpLock();
    ASSERT_NE(lock, nullptr);
    {
        DecoderContext second(MakeInitInfo(16, 16, 16));
        EXPECT_EQ(KYVDbgHelpLock(), lock);
        // Re-initialising does not make another one.
        const Init_decode_info_typeEX info = MakeInitInfo(32, 32, 8);
        EXPECT_EQ(InitDecodeEX(&info, second.handle()), 0);
        EXPECT_EQ(KYVDbgHelpLock(), lock);
    }
    // The second context has closed by now, but the first still needs the lock; only the reset
    // below drops the last user.
    EXPECT_EQ(KYVDbgHelpLock(), lock);
    first.reset();
    EXPECT_EQ(KYVDbgHelpLock(), nullptr);
}

TEST(InitDecodeEX, ReinitialisingOwnBuffersMakesFreshZeroedOnes) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    // Patterns that would show through if the old buffers were kept: the new frame is 32 * 4 * 16
    // = 2048 bytes and must be zero throughout.
    std::memset(ctx->Current_framebufptr, 0xAB, 1024);
    std::memset(ctx->Next_framebufptr, 0xCD, 1024);
    const Init_decode_info_typeEX info = MakeInitInfo(32, 16, 8);
    ASSERT_EQ(InitDecodeEX(&info, ctx.handle()), 0);
    EXPECT_EQ(ctx->Framebufarea, 2048);
    // Stays at 2 and does not climb to 4: the count covers the current buffers, not those of the
    // earlier initialisation.
    EXPECT_EQ(ctx->Numallocs, 2);
    EXPECT_EQ(ctx->frameBufferOwnerFlag, 0);
    EXPECT_TRUE(AllZero(ctx->Current_framebufptr, 2048));
    EXPECT_TRUE(AllZero(ctx->Next_framebufptr, 2048));
}

TEST(InitDecodeEX, ReinitialisingCallerBuffersWithoutBuffersAllocates) {
    std::vector<uint8_t> a(1024 + 68), b(1024 + 68);
    Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
    info.frameBuffers[0] = {a.data(), a.size()};
    info.frameBuffers[1] = {b.data(), b.size()};
    DecoderContext ctx(info);
    ASSERT_EQ(ctx.Result(), 0);
    const Init_decode_info_typeEX own = MakeInitInfo(16, 16, 16);
    ASSERT_EQ(InitDecodeEX(&own, ctx.handle()), 0);
    EXPECT_EQ(ctx->frameBufferOwnerFlag, 0);
    EXPECT_EQ(ctx->Numallocs, 2);
    // Both vectors are still alive, so a new allocation cannot land on the same address by chance.
    EXPECT_NE(ctx->Current_framebufptr, a.data());
}

// The geometry is valid, so the call gets past that check and fails on the buffers: 100 bytes
// where 1092 are needed. By then the old context is given up, and the handle is set to null so
// that the caller cannot close it twice.
TEST(InitDecodeEX, FailedReinitialisationReleasesTheContext) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    std::vector<uint8_t> a(100), b(100);
    Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
    info.frameBuffers[0] = {a.data(), a.size()};
    info.frameBuffers[1] = {b.data(), b.size()};
    EXPECT_EQ(InitDecodeEX(&info, ctx.handle()), -11);
    EXPECT_EQ(ctx.get(), nullptr);
}

TEST(CloseDecodeEX, LeavesCallerBuffersUntouched) {
    std::vector<uint8_t> a(1024 + 68, 1), b(1024 + 68, 2);
    Init_decode_info_typeEX info = MakeInitInfo(16, 16, 16);
    info.frameBuffers[0] = {a.data(), a.size()};
    info.frameBuffers[1] = {b.data(), b.size()};
    void* handle = nullptr;
    ASSERT_EQ(InitDecodeEX(&info, &handle), 0);
    CloseDecodeEX(handle);
    EXPECT_EQ(a, std::vector<uint8_t>(1024 + 68, 1));
    EXPECT_EQ(b, std::vector<uint8_t>(1024 + 68, 2));
    // Closing a null handle has to do nothing.
    CloseDecodeEX(nullptr);
}

TEST(InitDecodeEX, DumpFileNameIsTheExecutablePathAndTime) {
    DecoderContext ctx(MakeInitInfo(16, 16, 16));
    ASSERT_EQ(ctx.Result(), 0);
    const std::string name = ctx->dumpFileName;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // Path, one dot, 14 digits and the 8 characters of the suffix. A path of 20 characters gives a
    // name of 43.
    ASSERT_EQ(name.size(), std::strlen(exe) + 1 + 14 + 8);
    EXPECT_EQ(name.substr(0, std::strlen(exe)), exe);
    EXPECT_EQ(name[std::strlen(exe)], '.');
    for (size_t i = std::strlen(exe) + 1; i < name.size() - 8; ++i) EXPECT_TRUE(isdigit(name[i])) << name;
    EXPECT_EQ(name.substr(name.size() - 8), ".dmp.txt");
}

TEST(InitDecodeEX, AlignsFramesUpTo16Bytes) {
    // The array itself is aligned, so the offset added below is exactly the misalignment. Offsets
    // 1 and 15 are the two ends of the range that must move up to 16, and 0 must stay.
    alignas(16) static uint8_t block[64];
    EXPECT_EQ(ZDQ_PBM_Align_64bit_Pointer_To_16Byte_Boundary(block), block);
    EXPECT_EQ(ZDQ_PBM_Align_64bit_Pointer_To_16Byte_Boundary(block + 1), block + 16);
    EXPECT_EQ(ZDQ_PBM_Align_64bit_Pointer_To_16Byte_Boundary(block + 15), block + 16);
}
