#include "player/FrameCache.h"

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "player/FrameCacheBudget.h"

namespace KYV {

bool FrameCache::KeepsUnscaled(const Picture& picture, int width, int height) {
    return KeepsUnscaledCopies(picture.unscaled_wanted, width, height, picture.native_width,
                               picture.native_height);
}

int FrameCache::FramesFor(const Picture& picture, int width, int height, int limit, int& frameBytes) const {
    const unsigned long long bytes = CachedFrameBytes(
        width, height, picture.native_width, picture.native_height, KeepsUnscaled(picture, width, height));
    frameBytes = static_cast<int>(std::min<unsigned long long>(bytes, 0x7FFFFFFF));
    return CacheableFrames(FrameCacheBudgetBytes(budget_mb), bytes, picture.clip_frames, limit);
}

int FrameCache::LayoutFrames(const Picture& picture, int width, int height) {
    int frameBytes = 0;
    const int frames = FramesFor(picture, width, height, 0, frameBytes);
    frame_bytes = static_cast<unsigned long long>(frameBytes);
    return frames;
}

int FrameCache::FramesBeside(int clipFrames, unsigned long long lentBytes) const {
    return CacheableFramesBeside(FrameCacheBudgetBytes(budget_mb), lentBytes, frame_bytes, clipFrames, 0);
}

unsigned long long FrameCache::EngineAllowance(int clipFrames) const {
    return EngineSlotAllowance(FrameCacheBudgetBytes(budget_mb), frame_bytes, clipFrames);
}

void FrameCache::ChargeOpening(const Picture& picture, int width, int height) const {
    // The frame cache's pictures past its budget follow the picture (the ring at its least and its
    // companions), not the file: the opening's budget is told them and charged them before the
    // first layout makes them, as it is the engine's, at the output size (and its native copy,
    // when kept) the layout lays them out at.
    const bool unscaled = KeepsUnscaled(picture, width, height);
    const auto area = [](int w, int h) {
        return 4ull * std::max(w, 0) * static_cast<unsigned>(std::max(h, 0));
    };
    const unsigned long long pictureBytes =
        area(width, height) + (unscaled ? area(picture.native_width, picture.native_height) : 0);
    const int picturesPastBudget = CachePicturesPastBudget(
        FrameCacheBudgetBytes(budget_mb),
        CachedFrameBytes(width, height, picture.native_width, picture.native_height, unscaled),
        picture.clip_frames);
    AllowReaderMemoryForPictureCount(pictureBytes, kCachePicturesPastBudget);
    CountReaderPictureMemory(pictureBytes * static_cast<unsigned long long>(std::max(picturesPastBudget, 0)));
}

void FrameCache::SetSize(int frames) {
    for (int i = 0; i < ring.Size(); ++i) {
        ring[i].frame.destroy();
        ring[i].frame_number = -1;
    }
    ring.ClearSpares();
    ring.Resize(frames + 1);
    room.store(frames);
}

void FrameCache::Allocate(const Picture& picture, int width, int height) {
    // The slots' pictures are made when frames first need them (the layout's first frame, the
    // loader's frames from the spares the maker writes), so that a layout writes no memory for
    // frames that may never come, and the first frame waits for its own pictures only.
    ring.SetKeepUnscaled(KeepsUnscaled(picture, width, height));
    slot_width = width;
    slot_height = height;
    for (int i = 0; i < ring.Size(); ++i) {
        ring[i].frame_number = -1;
        ring[i].unscaled_frame.destroy();
    }
}

void FrameCache::Lend(int clipFrames, unsigned long long lentBytes) {
    const int frames = FramesBeside(clipFrames, lentBytes);
    if (frames < room.load()) room.store(frames);
}

}  // namespace KYV
