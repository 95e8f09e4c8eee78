// q vectors: the packed colour offsets that the fractal kernels add to their source pixels.
#include <windows.h>

#include <algorithm>

#include "decoder/DecodingTables.h"

namespace {

struct Triple {
    int8_t a, b, c;
};

// Base triples by the code length of the q symbols that select them; each is followed by its
// negation, so q symbol 2k - 1 selects the k-th triple and 2k its negation.
constexpr Triple q15_items4bit[] = {{1, 1, 1}};
constexpr Triple q15_items6bit[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
constexpr Triple q15_items7bit[] = {{2, 2, 2}};
constexpr Triple q15_items8bit[] = {{2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 1}, {2, 1, 2},
                                    {1, 2, 2}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2},
                                    {0, 2, 1}, {0, 1, 2}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
constexpr Triple q15_items9bit[] = {{3, 3, 3}};
constexpr Triple q15_items10bit[] = {{3, 3, 2}, {3, 2, 3}, {2, 3, 3}, {3, 2, 2}, {2, 3, 2}, {2, 2, 3},
                                     {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
constexpr Triple q15_items12bit[] = {
    {4, 4, 4}, {5, 5, 5}, {6, 6, 6},  {3, 2, 1},  {3, 1, 2},  {2, 3, 1},  {2, 1, 3},  {1, 3, 2},
    {1, 2, 3}, {3, 1, 0}, {3, 0, 1},  {1, 3, 0},  {1, 0, 3},  {0, 3, 1},  {0, 1, 3},  {3, 0, 0},
    {0, 3, 0}, {0, 0, 3}, {1, -1, 0}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1},
};

struct Group {
    const Triple* items;
    int count;
};

template <int N>
constexpr Group G(const Triple (&items)[N]) {
    return Group{items, N};
}

// A two's-complement field of `bits` bits at `shift`.
int SignedField(uint32_t n, int shift, int bits) {
    const int v = static_cast<int>((n >> shift) & ((1u << bits) - 1u));
    return v >= (1 << (bits - 1)) ? v - (1 << bits) : v;
}

int UnsignedField(uint32_t n, int shift, int bits) {
    return static_cast<int>((n >> shift) & ((1u << bits) - 1u));
}

}  // namespace

void collect_indexed_qdata(int16_t a[kBaseQVectors], int16_t b[kBaseQVectors], int16_t c[kBaseQVectors]) {
    const Group groups[] = {G(q15_items4bit), G(q15_items6bit),  G(q15_items7bit), G(q15_items8bit),
                            G(q15_items9bit), G(q15_items10bit), G(q15_items12bit)};
    int i = 0;
    a[i] = b[i] = c[i] = 0;
    ++i;
    for (const Group& g : groups) {
        for (int k = 0; k < g.count; ++k) {
            const Triple& t = g.items[k];
            a[i] = t.a;
            b[i] = t.b;
            c[i] = t.c;
            ++i;
            a[i] = static_cast<int16_t>(-t.a);
            b[i] = static_cast<int16_t>(-t.b);
            c[i] = static_cast<int16_t>(-t.c);
            ++i;
        }
    }
}

uint32_t ComposeQVector32(int a, int b, int c, int order, int borrow) {
    int low = order == 1 ? c : a;
    int mid = b;
    int high = order == 1 ? a : c;
    if (borrow) {
        if (low < 0) mid = std::max(mid - 1, -128);
        if (mid < 0) high = std::max(high - 1, -128);
    }
    // Byte 3, the alpha lane, is never offset.
    return (static_cast<uint32_t>(low) & 0xFF) | ((static_cast<uint32_t>(mid) & 0xFF) << 8) |
           ((static_cast<uint32_t>(high) & 0xFF) << 16);
}

void BuildQVectorTables(int order, uint32_t* t, uint32_t* m4, uint32_t* x) {
    int16_t va[kBaseQVectors], vb[kBaseQVectors], vc[kBaseQVectors];
    collect_indexed_qdata(va, vb, vc);

    for (int k = 0; k <= 5; ++k) {
        const int scale = 8 << k;
        for (int i = 0; i < kBaseQVectors; ++i)
            t[kBaseQVectors * k + i] =
                ComposeQVector32(scale * va[i], scale * vb[i], scale * vc[i], order, 1);
    }
    // Escaped values: three equal two's-complement fields, coarser as the fields get shorter.
    struct Region {
        int base, bits, scale;
    };
    const Region regions[] = {{kQVec5BitBase, 5, 8},
                              {kQVec4BitBase, 4, 16},
                              {kQVec3BitBase, 3, 32},
                              {kQVec2BitBase, 2, 64},
                              {kQVec1BitBase, 1, 128}};
    for (const Region& r : regions) {
        for (uint32_t n = 0; n < (1u << (3 * r.bits)); ++n)
            t[r.base + n] = ComposeQVector32(r.scale * SignedField(n, 2 * r.bits, r.bits),
                                             r.scale * SignedField(n, r.bits, r.bits),
                                             r.scale * SignedField(n, 0, r.bits), order, 1);
    }
    t[kQVecZero] = 0;

    for (int i = 0; i < kBaseQVectors; ++i)
        m4[i] = ComposeQVector32(8 * va[i] - 4, 8 * vb[i] - 4, 8 * vc[i] - 4, order, 1);
    for (uint32_t n = 0; n < 32768; ++n) {
        auto f = [n](int shift) { return std::max(8 * SignedField(n, shift, 5) - 4, -128); };
        m4[kBaseQVectors + n] = ComposeQVector32(f(10), f(5), f(0), order, 1);
    }

    // Refinements: unsigned channel values 0 to 7, added to the m4 base vectors.
    for (uint32_t n = 0; n < 8; ++n)
        x[n] = ComposeQVector32(4 * UnsignedField(n, 2, 1), 4 * UnsignedField(n, 1, 1),
                                4 * UnsignedField(n, 0, 1), order, 0);
    for (uint32_t n = 0; n < 64; ++n)
        x[8 + n] = ComposeQVector32(2 * UnsignedField(n, 4, 2), 2 * UnsignedField(n, 2, 2),
                                    2 * UnsignedField(n, 0, 2), order, 0);
    for (uint32_t n = 0; n < 512; ++n)
        x[72 + n] = ComposeQVector32(UnsignedField(n, 6, 3), UnsignedField(n, 3, 3), UnsignedField(n, 0, 3),
                                     order, 0);
}

namespace {

// The q vector tables of one colour order, which every context of that order reads and none
// writes: the contexts alive share one set, made by the first and released with the last, so that
// a decoder made beside others (a worker's, a probe's) builds and writes none of their 280 KiB.
struct SharedQVectors {
    uint32_t* q1 = nullptr;
    uint32_t* q1m4 = nullptr;
    uint32_t* extra = nullptr;
    int users = 0;
};

SRWLOCK g_sharedLock = SRWLOCK_INIT;
SharedQVectors g_shared[2];  // by colour order

void FreeShared(SharedQVectors& s, const KYVDecodingContext* sizes) {
    GuardedTableFree(s.q1, sizes->size_q_vectortbl1);
    GuardedTableFree(s.q1m4, sizes->size_q_vectortbl1m4);
    GuardedTableFree(s.extra, sizes->size_extraq_vect1);
    s = SharedQVectors{};
}

}  // namespace

int AttachQVectors(KYVDecodingContext* ctx) {
    // Every context works on 32-bit pixels.
    if (ctx->Framebitsperpixel != 32) return KYVDEC_UNSUPPORTED_COLOR_DEPTH;
    SharedQVectors& s = g_shared[ctx->Framebgrflg != 0 ? 1 : 0];
    AcquireSRWLockExclusive(&g_sharedLock);
    if (s.users == 0) {
        // Made in the order the context's own tables were.
        s.q1 = static_cast<uint32_t*>(GuardedTableAlloc(ctx->size_q_vectortbl1));
        if (s.q1 != nullptr) s.q1m4 = static_cast<uint32_t*>(GuardedTableAlloc(ctx->size_q_vectortbl1m4));
        if (s.q1m4 != nullptr) s.extra = static_cast<uint32_t*>(GuardedTableAlloc(ctx->size_extraq_vect1));
        if (s.extra == nullptr) {
            FreeShared(s, ctx);
            ReleaseSRWLockExclusive(&g_sharedLock);
            return KYVDEC_MEMORY_ERROR;
        }
        BuildQVectorTables(ctx->Framebgrflg, s.q1, s.q1m4, s.extra);
    }
    ++s.users;
    ctx->q_vectortbl1 = s.q1;
    ctx->q_vectortbl1m4 = s.q1m4;
    ctx->extraq_vect1 = s.extra;
    ReleaseSRWLockExclusive(&g_sharedLock);
    return KYVDEC_OK;
}

void DetachQVectors(KYVDecodingContext* ctx) {
    if (ctx->q_vectortbl1 == nullptr) return;
    AcquireSRWLockExclusive(&g_sharedLock);
    for (SharedQVectors& s : g_shared) {
        if (s.q1 != ctx->q_vectortbl1) continue;
        if (--s.users == 0) FreeShared(s, ctx);
        break;
    }
    ReleaseSRWLockExclusive(&g_sharedLock);
    ctx->q_vectortbl1 = nullptr;
    ctx->q_vectortbl1m4 = nullptr;
    ctx->extraq_vect1 = nullptr;
}
