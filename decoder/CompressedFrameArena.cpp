#include "decoder/CompressedFrameArena.h"

#include <windows.h>

#include <cstring>

#include "common/kyv_reader_work.h"
#include "decoder/CompressedFrame.h"

namespace Compression {
namespace {

constexpr uint64_t kPage = 4096;
// Growth keeps a little headroom so that frames of slowly rising size do
// not re-map the block every time.
constexpr uint64_t kMinArena = 256 * 1024;

}  // namespace

PayloadArena::~PayloadArena() { release(); }

void PayloadArena::release() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    base_ = nullptr;
    usable_ = 0;
}

uint8_t* PayloadArena::reserve(uint64_t bytes) {
    if (bytes > UINT64_MAX / 2) return nullptr;
    const uint64_t need = bytes + kUnpackPadding;
    if (base_ && usable_ >= need) return base_;
    // What the payload asks for is charged to the reading before the block is made (its headroom
    // and the smallest block are the arena's own choice, not the payload's).
    KYV::CountReaderMemory(need);
    release();
    uint64_t want = need < kMinArena ? kMinArena : need + need / 8;
    want = (want + kPage - 1) / kPage * kPage;
    if (want > SIZE_MAX - kPage) return nullptr;
    void* block =
        VirtualAlloc(nullptr, static_cast<SIZE_T>(want + kPage), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return nullptr;
    DWORD old = 0;
    if (!VirtualProtect(static_cast<uint8_t*>(block) + want, kPage, PAGE_NOACCESS, &old)) {
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    base_ = static_cast<uint8_t*>(block);
    usable_ = want;
    return base_;
}

uint8_t* PayloadArena::placeAtEnd(const uint8_t* src, uint64_t size) {
    uint8_t* const pad = base_ + usable_ - kUnpackPadding;
    uint8_t* const dst = pad - size;
    if (size && dst != src) std::memmove(dst, src, static_cast<size_t>(size));
    std::memset(pad, 0, kUnpackPadding);
    return dst;
}

uint8_t* PayloadArena::reserveAtEnd(uint64_t size) {
    if (!reserve(size)) return nullptr;
    uint8_t* const pad = base_ + usable_ - kUnpackPadding;
    std::memset(pad, 0, kUnpackPadding);
    return pad - size;
}

}  // namespace Compression
