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
    room_frames.store(frames);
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
    if (frames < room_frames.load()) room_frames.store(frames);
}

bool FrameCache::TrimPictures() {
    // Caller holds the cache mutex. The ring needs pictures for the frames it may hold, the free
    // slot at the head and the two frames behind the tail that a step back shows; the pictures of
    // other free slots beyond those go, so that frames given up to the engine's slots give their
    // memory back. The frames cached are never touched: they go as the clock retires them.
    const int room = Room();
    const int size = ring.Size();
    if (room >= size - 1) return true;
    int pictures = 0;
    for (int i = 0; i < size; ++i)
        if (ring[i].frame.exists()) ++pictures;
    const int cached = ring.Count();
    const int free = size - cached;
    for (int back = 3; back < free && pictures > room + 3; ++back) {
        PreparedVideoSample& retired = ring[(ring.Tail() + size - back) % size];
        if (!retired.frame.exists()) continue;
        retired.frame.destroy();
        retired.unscaled_frame.destroy();
        retired.frame_number = -1;
        --pictures;
    }
    return cached <= room && pictures <= room + 3;
}

void FrameCache::TakeRetiredPictures(PreparedVideoSample& into) {
    // Caller holds the cache mutex. Writing into memory for the first time costs far more than
    // decoding into it on some machines (a fresh page per 4 KiB), so the loader decodes next into
    // the pictures of a frame the clock retired and leaves its own, maybe untouched, ones in that
    // free slot. Any retired frame's slot will do, not only the one the tail left last: a loader
    // that fell behind during one slow frame finds several, and were it to take only the newest,
    // it would decode every other frame into untouched memory and fall further behind. The two
    // slots just behind the tail keep their frames, the one on screen and the one before it, for
    // a step back, and the head's slot is the one published into next.
    const int size = ring.Size();
    const int free = size - ring.Count();
    auto same = [](const dibsection& a, const dibsection& b) {
        return a.exists() && b.exists() && a.width() == b.width() && a.height() == b.height() &&
               a.colbytes() == b.colbytes();
    };
    for (int back = 3; back < free; ++back) {
        PreparedVideoSample& retired = ring[(ring.Tail() + size - back) % size];
        if (retired.frame_number < 0 || !retired.frame.exists()) continue;
        if (into.frame.exists() && !same(retired.frame, into.frame)) continue;
        retired.frame.swap(into.frame);
        if (!into.unscaled_frame.exists() || same(retired.unscaled_frame, into.unscaled_frame))
            retired.unscaled_frame.swap(into.unscaled_frame);
        retired.frame_number = -1;
        return;
    }
}

}  // namespace KYV
