/*
 * Creates, re-initialises and closes decoding contexts. InitDecodeEX checks the geometry first,
 * then makes a context or empties the one it is given, sets the basic sizes, and only then
 * allocates tables, frame buffers and counters and derives the steps the passes use. Once a
 * context is counted as live, a failed allocation goes through Fail, which closes it and clears
 * the caller's handle. Tables and frame buffers must be freed with the size they were allocated
 * with. The count of live contexts governs the process-wide Debug Help lock.
 */
#include "decoder/InitDec.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/kyv_reader_work.h"
#include "decoder/ColourFill.h"
#include "decoder/DecodingTables.h"

namespace {

constexpr uint64_t kPageSize = 4096;
constexpr int32_t kFrameBufferExtra = 68;  // bytes every frame buffer carries beyond the frame
constexpr int32_t kMarginRows = 32;

// Process-wide, so it acts on whichever context allocates next; zero counters inject nothing.
KYVDecoderFaultInjection g_injection{};

// One process-wide lock for Debug Help. Contexts on several workers come and go, so it lives from the
// first live context to the last: never re-created or deleted while any context exists.
CRITICAL_SECTION dbgHelpLock;
// Covers g_liveContexts together with the creation and deletion of dbgHelpLock, so that no thread
// sees a count that disagrees with the state of the lock.
SRWLOCK g_lockGuard = SRWLOCK_INIT;
int g_liveContexts = 0;

// On failure the count stays unchanged, so the caller owes no release and the next context tries
// the creation again.
bool AcquireDbgHelpLock() {
    AcquireSRWLockExclusive(&g_lockGuard);
    bool ok = true;
    if (g_liveContexts == 0)
        ok = !g_injection.failLockCreation && InitializeCriticalSectionAndSpinCount(&dbgHelpLock, 1024);
    if (ok) ++g_liveContexts;
    ReleaseSRWLockExclusive(&g_lockGuard);
    return ok;
}

void ReleaseDbgHelpLock() {
    AcquireSRWLockExclusive(&g_lockGuard);
    // The test for a positive count keeps a surplus call from taking it below zero.
    if (g_liveContexts > 0 && --g_liveContexts == 0) DeleteCriticalSection(&dbgHelpLock);
    ReleaseSRWLockExclusive(&g_lockGuard);
}

// A counter of 3 lets two calls pass, fails the third and then stays at 0, so each setting causes
// one failure.
bool Injected(int& counter) {
    if (counter <= 0) return false;
    return --counter == 0;
}

void* HeapAlloc0(size_t size) {
    if (Injected(g_injection.failHeapAllocAt)) return nullptr;
    return std::calloc(1, size);
}

bool IsSupportedBlockWidth(int32_t w) { return w == 1 || w == 2 || w == 4 || w == 8 || w == 16; }

// The result is a multiple of 16, so adding it to an aligned pointer keeps the alignment. A stride
// of 2560 gives 32 * 2564 = 82048 bytes.
int32_t MarginBytes(int64_t framebufwidth) {
    return static_cast<int32_t>((kMarginRows * (framebufwidth + 4) + 15) & ~int64_t{15});
}

// Refuses geometry that no pass can serve or whose sizes leave 32 bits, before anything is made.
int CheckGeometry(const Init_decode_info_typeEX& info) {
    // Must come first: it keeps a block width of 0 away from the remainders below.
    if (!IsSupportedBlockWidth(info.maxBlockWidth)) return KYVDEC_INVALID_BLOCKWIDTH;
    if (info.width <= 0 || info.height <= 0) return KYVDEC_INVALID_BLOCKWIDTH;
    // The passes walk whole largest blocks, so with 16-pixel blocks a width of 96 is accepted and
    // 100 refused.
    if (info.width % info.maxBlockWidth != 0 || info.height % info.maxBlockWidth != 0)
        return KYVDEC_INVALID_BLOCKWIDTH;
    if (info.zoomFactor < 1 || info.zoomFactor > 8) return KYVDEC_INVALID_BLOCKWIDTH;
    const int64_t framebufwidth = int64_t{info.width} * 4;
    const int64_t area = framebufwidth * info.height;
    // Displacement products reach 256 rows of the zoomed frame.
    if (256 * framebufwidth * info.zoomFactor > INT32_MAX) return KYVDEC_MEMORY_ERROR;
    // The page added here covers the rounding up to whole pages in GuardedTableAlloc. Passing both
    // limits also means that the 32-bit Framebufwidth and Framebufarea computed later do not
    // overflow.
    if (MarginBytes(framebufwidth) + area + kFrameBufferExtra + kPageSize > INT32_MAX)
        return KYVDEC_MEMORY_ERROR;
    return KYVDEC_OK;
}

// Frees only the slots counted by Numallocs and clears each pointer, so a second call finds
// nothing to free.
void ReleaseOwnedFrameBuffers(KYVDecodingContext* c) {
    for (int i = 0; i < c->Numallocs && i < 2; ++i) {
        if (c->frameBufferSlots[i].ptr == nullptr) continue;
        GuardedTableFree(c->frameBufferSlots[i].ptr, c->frameBufferSlots[i].size);
        c->frameBufferSlots[i].ptr = nullptr;
    }
}

// Runs on re-initialisation too, so a pointer obtained from GetStatsBlock is no longer valid
// afterwards.
void ReleaseTablesAndStats(KYVDecodingContext* c) {
    ReleaseTables(c);
    std::free(c->stats);
    c->stats = nullptr;
}

// Closes the context and clears the caller's pointer; returns `result`.
int Fail(void** handle, int result) {
    // The context is freed here, so callers must return at once without touching it.
    CloseDecodeEX(*handle);
    *handle = nullptr;
    return result;
}

}  // namespace

void InitializeDumpFile(KYVDecodingContext* c) {
    wchar_t wide[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, wide, MAX_PATH);
    char path[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr);
    SYSTEMTIME t;
    GetLocalTime(&t);
    // A long path is cut so that the point, the 14 digits and ".dmp.txt" always survive.
    const int keep = static_cast<int>(sizeof c->dumpFileName) - 24;
    // The 24 bytes held back are 1 for the point, 14 for the digits, 8 for the suffix and 1 for
    // the terminating zero.
    std::snprintf(c->dumpFileName, sizeof c->dumpFileName, "%.*s.%04d%02d%02d%02d%02d%02d.dmp.txt", keep,
                  path, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

namespace {

// Takes either both buffers from the caller or none. On an error it has already called Fail, so
// the context no longer exists when it returns.
int SetUpFrameBuffers(KYVDecodingContext* c, const Init_decode_info_typeEX& info, void** handle) {
    const KYVFrameBufferSlot& first = info.frameBuffers[0];
    const KYVFrameBufferSlot& second = info.frameBuffers[1];
    const uint64_t need = static_cast<uint64_t>(c->Framebufarea) + kFrameBufferExtra;
    if ((first.ptr == nullptr) != (second.ptr == nullptr)) {
        c->frameBufferOwnerFlag = 1;  // the one given buffer is the caller's
        return Fail(handle, KYVDEC_MEMORY_ERROR);
    }
    if (first.ptr != nullptr) {
        // The caller's pointers are used as given, with no margin or alignment added, so only the
        // picture and the extra bytes are required.
        if (first.size < need || second.size < need)
            return Fail(handle, KYVDEC_INSUFFICIENT_FRAME_BUFFER_MEMORY);
        for (int i = 0; i < 6; ++i) c->frameBufferSlots[i] = info.frameBuffers[i];
        c->Current_framebufptr = first.ptr;
        c->Next_framebufptr = second.ptr;
        c->frameBufferOwnerFlag = 1;
        return KYVDEC_OK;
    }
    const int32_t margin = MarginBytes(c->Framebufwidth);
    for (int i = 0; i < 2; ++i) {
        KYVFrameBufferSlot& slot = c->frameBufferSlots[i];
        // The block ends at a page boundary, so its start is only as aligned as its size. If the
        // area is a multiple of 16, the pointer lies 12 past such a multiple and moves up 4 bytes;
        // they come out of the 68 extra ones, leaving 64 after the picture.
        slot.size = static_cast<uint64_t>(margin) + c->Framebufarea + kFrameBufferExtra;
        slot.ptr = static_cast<uint8_t*>(GuardedTableAlloc(slot.size));
        if (slot.ptr == nullptr) return Fail(handle, KYVDEC_MEMORY_ERROR);
        // The rows above the picture read as black: the pages come zero-filled from the system,
        // and are left untouched until a decode reads them (a first frame pays for no margin).
        uint8_t* aligned =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(slot.ptr) + 15) & ~uintptr_t{15});
        (i == 0 ? c->Current_framebufptr : c->Next_framebufptr) = aligned + margin;
        ++c->Numallocs;
    }
    c->frameBufferOwnerFlag = 0;
    return KYVDEC_OK;
}

void SetDerivedValues(KYVDecodingContext* c) {
    const int32_t bpp = c->Framebytesperpixel;
    c->Gray_dword = 0x80808080u;
    BuildDisplacementTables(c);
    const int32_t s = c->Maxcfblockwidth;
    // The colour-fill kernel leaves the destination s rows lower, so this step goes back up and
    // one block right: with a stride of 2560 and s of 16 it is 64 - 40960 = -40896.
    c->cf_nextblock_increment = s * (bpp - c->Framebufwidth);
    c->cf_nextrow_increment = c->Framebufwidth * (s - 1);
    c->cf_rowend_increment = c->Framebufwidth * s;
    c->cf_type = 5 + c->Log2maxblockwidth;  // position of the width in 1, 2, 4, 8, 16
    const int32_t b = c->Maxblockwidth;
    c->vidovud_nextblock_increment = b * bpp;
    // At the end of a block row the destination has already advanced one stride. With a stride of
    // 2560 and 16-pixel blocks, 38400 more makes 40960, which is the row-end step, so dest and
    // rowEnd stay in step.
    c->vidovud_nextrow_increment = c->Framebufwidth * (b - 1);
    c->vidovud_rowend_increment = c->Framebufwidth * b;
    // Divided by 4 this is 5, the fractal pass's offset into the colour-fill kernels: levels 0 to
    // 4 use entries 5 to 9.
    c->flg24_mult4maxnumlevels = 20;
    BuildSplitIncrements(c);
    // At zoom 1 this is one row up and one pixel left, -2564 for a stride of 2560.
    c->two_to_one2x2rangecorner_offset = c->Zoomflg > 1 ? 0 : -bpp - c->Framebufwidth;
}

}  // namespace

// May move the pointer by up to 15 bytes, which the allocation must have to spare.
uint8_t* ZDQ_PBM_Align_64bit_Pointer_To_16Byte_Boundary(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t{15});
}

// Places the block directly against a no-access page, so the first byte read or written past its
// end faults. For 5000 bytes, two pages and a guard are reserved and the pointer is 3192 bytes
// into the first page. The result is aligned only as far as the size is.
void* GuardedTableAlloc(uint64_t size) {
    if (Injected(g_injection.failGuardedAllocAt)) return nullptr;
    if (size == 0) size = 1;
    const uint64_t pages = (size + kPageSize - 1) / kPageSize;
    auto* block = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, (pages + 1) * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (block == nullptr) return nullptr;
    uint8_t* guard = block + pages * kPageSize;
    DWORD old;
    if (!VirtualProtect(guard, kPageSize, PAGE_NOACCESS, &old)) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    return guard - size;
}

void GuardedTableFree(void* ptr, uint64_t size) {
    if (ptr == nullptr) return;
    if (size == 0) size = 1;
    // Recovers the base address, which VirtualFree requires, from the size alone: 5000 rounds to
    // 8192, and going back 3192 bytes reaches the start. A different size would give a wrong
    // address.
    const uint64_t rounded = (size + kPageSize - 1) / kPageSize * kPageSize;
    VirtualFree(static_cast<uint8_t*>(ptr) + size - rounded, 0, MEM_RELEASE);
}

// The pointer stays usable only while some context is live; the shared lock covers just the look
// at the count.
void* KYVDbgHelpLock() {
    AcquireSRWLockShared(&g_lockGuard);
    void* lock = g_liveContexts > 0 ? &dbgHelpLock : nullptr;
    ReleaseSRWLockShared(&g_lockGuard);
    return lock;
}

void KYVSetDecoderFaultInjection(const KYVDecoderFaultInjection& injection) { g_injection = injection; }

// A null *handle asks for a new context; otherwise the existing one is rebuilt at the same
// address. The checks up to the memory charge leave the handle and its context untouched.
int InitDecodeEX(const Init_decode_info_typeEX* info, void** handle) {
    if (info == nullptr) return KYVDEC_NO_DECODER_INFORMATION;
    if (info->maxBlockWidth > 32) return KYVDEC_INVALID_BLOCKWIDTH;
    if (handle == nullptr) return KYVDEC_INVALID_CONTEXT;
    if (const int r = CheckGeometry(*info); r != KYVDEC_OK) return r;
    // Two frame buffers of the declared picture, unless the caller gives its own: charged to the
    // reading before anything changes, so that a budget they pass refuses them and leaves the
    // context as it was.
    if (info->frameBuffers[0].ptr == nullptr && info->frameBuffers[1].ptr == nullptr) {
        const int64_t framebufwidth = int64_t{info->width} * 4;
        // Must match the slot size in SetUpFrameBuffers. A 640 by 480 picture needs 82048 +
        // 1228800 + 68 = 1310916 bytes per buffer.
        const uint64_t buffer =
            static_cast<uint64_t>(MarginBytes(framebufwidth)) + framebufwidth * info->height + kFrameBufferExtra;
        KYV::CountReaderPictureMemory(2 * buffer);
    }

    auto* c = static_cast<KYVDecodingContext*>(*handle);
    if (c == nullptr) {
        // Zero-filled: the largest level's lt5 lookups read a fewer-q-bits offset nothing writes.
        c = static_cast<KYVDecodingContext*>(HeapAlloc0(sizeof(KYVDecodingContext)));
        if (c == nullptr) return KYVDEC_MEMORY_ERROR;
        *handle = c;
        // The context is not counted yet, so it is freed directly; Fail would release a count that
        // was never taken.
        if (!AcquireDbgHelpLock()) {
            std::free(c);
            *handle = nullptr;
            return KYVDEC_LOCK_FAILED;
        }
        std::memset(c->frameBufferSlots, 0, sizeof c->frameBufferSlots);
        c->Numallocs = 0;
        c->frameBufferOwnerFlag = 0;
    } else {
        // Buffers given by the caller are left alone. The live count does not change, since the
        // same context carries on.
        if (c->frameBufferOwnerFlag == 0) {
            ReleaseOwnedFrameBuffers(c);
            c->frameBufferSlots[0] = c->frameBufferSlots[1] = KYVFrameBufferSlot{};
            c->Numallocs = 0;
        }
        ReleaseTablesAndStats(c);
    }

    c->Framebitsperpixel = 32;
    c->Framebytesperpixel = 4;
    // Only the low 8 bits of the value survive the shift; 255 gives 0xFF000000 and selects the
    // alpha kernels below.
    c->alpha = static_cast<uint32_t>(info->alphaValue) << 24;
    c->alphaIsMax = c->alpha == 0xFF000000u ? 1 : 0;
    c->alpha_bit_mask = 1;
    c->Subsampleflg = info->subsampleFlag;
    c->Zoomflg = info->zoomFactor;
    c->Framewidth = info->width;
    c->Frameheight = info->height;
    c->Framebgrflg = info->bgrFlag;
    c->Maxblockwidth = c->Maxcfblockwidth = info->maxBlockWidth;
    c->Framebufwidth = c->Framewidth * 4;
    c->Framebufarea = c->Framebufwidth * c->Frameheight;

    c->zoomProcs = c->alphaIsMax ? two_to_one_32_alpha_procs : two_to_one_32_procs;
    c->oneToOneProcs = c->alphaIsMax ? one_to_one_32_alpha_procs : one_to_one_32_procs;
    c->cfProcs = cf_function;
    c->faultSite = KYVFAULT_NONE;

    int n = 0;
    // Counts halvings: 16 goes through 8, 4, 2 and 1, giving 4, while a width of 1 gives 0.
    for (int r = c->Maxblockwidth / 2; r > 0; r /= 2) ++n;
    c->Log2maxblockwidth = n;
    c->Log2maxblockwidth_mult4 = 4 * n;

    if (const int r = AllocateTables(c); r != KYVDEC_OK) return Fail(handle, r);
    if (const int r = SetUpFrameBuffers(c, *info, handle); r != KYVDEC_OK) return r;

    c->stats = static_cast<KYVDecodingContextStats*>(HeapAlloc0(sizeof(KYVDecodingContextStats)));
    if (c->stats == nullptr) return Fail(handle, KYVDEC_MEMORY_ERROR);
    // Counting is off after every initialisation, so it must be enabled again after a
    // re-initialisation.
    c->statsEnabled = 0;

    // Needs the strides, block widths and level count set above.
    SetDerivedValues(c);
    BuildSpiral(c);
    BuildCodeLookupTables(c);
    // The tables come zero-filled, which would read as entry 0 of length 0.
    ForgetColourFillCode(c);
    BuildQBitTables(c);

    c->exceptionCode = c->exceptionFlags = 0;
    c->exceptionAddress = nullptr;
    c->totalBytesDecoded = 0;
    c->currentBitPosition = 0;
    InitializeDumpFile(c);
    return KYVDEC_OK;
}

// Accepts null. It cannot clear the caller's own pointer, which must not be used again.
void CloseDecodeEX(void* context) {
    auto* c = static_cast<KYVDecodingContext*>(context);
    if (c == nullptr) return;
    ReleaseDbgHelpLock();
    if (c->frameBufferOwnerFlag == 0) ReleaseOwnedFrameBuffers(c);
    ReleaseTablesAndStats(c);
    std::free(c);
}
