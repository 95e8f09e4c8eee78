/*
 * Turns a budget in MiB and a frame size into counts of frames by integer arithmetic alone, with
 * no state kept between calls. Sizes become bytes first, a frame's bytes then divide the budget,
 * and CacheableFrames bounds the quotient. The counts of pictures past the budget and of frames
 * beside lent bytes both go through that function, so its bounds hold for them too.
 */
#include "player/FrameCacheBudget.h"

#include <algorithm>

namespace KYV {

namespace {

constexpr unsigned long long kMebibyte = 1048576;
constexpr unsigned long long kFrameBoundary = 65536;
constexpr int kLeastDefaultMB = 512;
constexpr int kMostDefaultMB = 4096;
constexpr int kUnknownMemoryDefaultMB = 1024;

}  // namespace

unsigned long long FrameCacheBudgetBytes(long long sizeMB) {
    // Negative sizes are raised to 0 before the cast, which would otherwise turn them into a huge
    // unsigned budget.
    return static_cast<unsigned long long>(std::max(sizeMB, 0LL)) * kMebibyte;
}

unsigned long long FrameBudgetBytes(int width, int height) {
    // Widened before multiplying, so large sizes do not overflow an int. For 1918 x 1080 a row of
    // 5754 bytes becomes 5756, and the frame's 6216480 bytes become 95 blocks of 64 KiB, 6225920.
    const unsigned long long row = (3ULL * static_cast<unsigned long long>(std::max(width, 0)) + 3) / 4 * 4;
    const unsigned long long bytes = row * static_cast<unsigned long long>(std::max(height, 0));
    return (bytes + kFrameBoundary - 1) / kFrameBoundary * kFrameBoundary;
}

bool KeepsUnscaledCopies(bool wanted, int width, int height, int nativeWidth, int nativeHeight) {
    return wanted && width < nativeWidth && height < nativeHeight;
}

unsigned long long CachedFrameBytes(int width, int height, int nativeWidth, int nativeHeight, bool unscaled) {
    // A kept native-size copy is memory of the frame as well.
    unsigned long long bytes = FrameBudgetBytes(width, height);
    if (unscaled) bytes += FrameBudgetBytes(nativeWidth, nativeHeight);
    return bytes;
}

int CacheableFrames(unsigned long long budgetBytes, unsigned long long frameBytes, int clipFrames, int limit) {
    const unsigned long long fit =
        frameBytes > 0 ? budgetBytes / frameBytes : static_cast<unsigned long long>(kMaxCachedFrames) + 1;
    // One of the frames that fit is given up for the free slot: 512 MiB at 6225920 bytes fits 86,
    // so 85 remain. A budget below one frame gives -1 here, which the next step raises.
    long long frames = static_cast<long long>(std::min<unsigned long long>(fit, 0x7FFFFFFF)) - 1;
    frames = std::max<long long>(frames, std::min(2, clipFrames));
    frames = std::min<long long>(clipFrames, frames);
    // Applied after the minimum of two, so a limit of 1 gives one frame.
    if (limit != 0) frames = std::min<long long>(limit, frames);
    return static_cast<int>(std::min<long long>(kMaxCachedFrames, std::max<long long>(frames, 0)));
}

int CachePicturesPastBudget(unsigned long long budgetBytes, unsigned long long frameBytes, int clipFrames) {
    if (frameBytes == 0) return 0;  // no picture: nothing follows it
    const long long made =
        CacheableFrames(budgetBytes, frameBytes, clipFrames, 0) + 1LL + kCacheCompanionPictures;
    // Capped at made, so the difference is never negative. With 86 fitting and 85 cached, 88 are
    // made and 2 go past; a clip of 10 frames makes 13, all held.
    const long long held =
        static_cast<long long>(std::min<unsigned long long>(budgetBytes / frameBytes, made));
    return static_cast<int>(made - held);
}

int FrameCacheSizeForMemoryMB(bool memoryKnown, unsigned long long totalPhysicalBytes) {
    if (!memoryKnown) return kUnknownMemoryDefaultMB;
    // Bytes to MiB, then an eighth: 16 GiB gives 2048, while 2 GiB gives 256 and is raised to 512.
    const unsigned long long eighth = (totalPhysicalBytes >> 20) >> 3;
    return static_cast<int>(std::min<unsigned long long>(
        std::max<unsigned long long>(eighth, kLeastDefaultMB), kMostDefaultMB));
}

unsigned long long EngineSlotAllowance(unsigned long long budgetBytes, unsigned long long frameBytes,
                                       int clipFrames) {
    const unsigned long long half = budgetBytes / 2;
    const unsigned long long frames = static_cast<unsigned long long>(std::max(clipFrames, 0)) + 1;
    // Dividing first keeps the product below from overflowing and the unsigned subtraction from
    // wrapping: past this test the clip's frames fit the budget.
    if (frameBytes != 0 && frames > budgetBytes / frameBytes) return half;
    return std::max(half, budgetBytes - frames * frameBytes);
}

int CacheableFramesBeside(unsigned long long budgetBytes, unsigned long long lentBytes,
                          unsigned long long frameBytes, int clipFrames, int limit) {
    // Lent bytes at or above the budget leave 0 rather than a wrapped difference; CacheableFrames
    // still grants its minimum then.
    return CacheableFrames(budgetBytes > lentBytes ? budgetBytes - lentBytes : 0, frameBytes, clipFrames, limit);
}

}  // namespace KYV
