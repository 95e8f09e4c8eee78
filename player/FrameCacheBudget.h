// The frame cache's size rule: how many display-ready frames a budget in MiB holds, the budget a
// machine's memory allows, and the part of it that the decoding engine's extra slots may take.
// Pure arithmetic: the video window and its loader ask it, and the shell's frame-cache preference
// starts from the machine's budget (MachineFrameCacheSizeMB, app/prefs/MemorySizing.h). A player
// told no budget has kDefaultFrameCacheSizeMB (player/PlayerDefaults.h).
#pragma once

namespace KYV {

// The most frames a cache holds, whatever its budget.
inline constexpr int kMaxCachedFrames = 1000;

// A budget of sizeMB MiB in bytes (a negative size is none).
unsigned long long FrameCacheBudgetBytes(long long sizeMB);

// Bytes one frame of width x height counts for: 3 bytes a pixel, rows raised to a multiple of 4
// bytes, the frame to a multiple of 64 KiB. The cache's pictures have 4 bytes a pixel, so it uses
// about 4/3 of its budget; the rule counts as it always has.
unsigned long long FrameBudgetBytes(int width, int height);

// Whether a layout for output frames of width x height keeps native-size copies: only when they
// are wanted and the output is smaller than the stream in both directions.
bool KeepsUnscaledCopies(bool wanted, int width, int height, int nativeWidth, int nativeHeight);

// Bytes one cached frame of that layout counts for: the output frame and its native copy, if kept.
unsigned long long CachedFrameBytes(int width, int height, int nativeWidth, int nativeHeight, bool unscaled);

// The frames a budget of budgetBytes holds at frameBytes each, one slot of the ring kept free; at
// least two of a clip that has two (below that the ring cannot show one frame and load the
// next), at most the clip's frames, limit (when not 0) and kMaxCachedFrames.
int CacheableFrames(unsigned long long budgetBytes, unsigned long long frameBytes, int clipFrames, int limit);

// Pictures the cache makes beside its ring's slots: the spare the picture maker writes ahead (one
// at most) and the loader's own picture, which it gives to the slot it publishes in.
inline constexpr int kCacheCompanionPictures = 2;
// The most pictures the cache makes past what its budget holds: a ring at its least (two frames and
// the free slot) and the companions.
inline constexpr int kCachePicturesPastBudget = 3 + kCacheCompanionPictures;

// The pictures a cache of budgetBytes makes past what that budget holds, at frameBytes a frame
// (CachedFrameBytes) for a clip of clipFrames: the ring's slots (CacheableFrames and the free slot)
// and the companions, less the frames the budget holds. Memory that follows the picture, not the
// budget the user chose: a header that declares a huge picture makes the ring no larger than its
// least, and no more than kCachePicturesPastBudget pictures go past the budget whatever the picture.
int CachePicturesPastBudget(unsigned long long budgetBytes, unsigned long long frameBytes, int clipFrames);

// The frame cache a machine's memory allows: an eighth of its physical memory in MiB, within 512
// and 4096; 1024 when the memory is unknown.
int FrameCacheSizeForMemoryMB(bool memoryKnown, unsigned long long totalPhysicalBytes);

// The engine's own slots (twice its workers), like its decoders, are its working memory. Slots
// beyond them hold frames decoded ahead, as the cache does, and the cache pays for them from its
// budget, so that the two together stay within it: they may take what a clip of clipFrames leaves
// of the budget (at frameBytes a frame, with the free slot), and at least half of it.
unsigned long long EngineSlotAllowance(unsigned long long budgetBytes, unsigned long long frameBytes,
                                       int clipFrames);

// The frames the cache may hold while the engine's extra slots take lentBytes of its budget.
int CacheableFramesBeside(unsigned long long budgetBytes, unsigned long long lentBytes,
                          unsigned long long frameBytes, int clipFrames, int limit);

}  // namespace KYV
