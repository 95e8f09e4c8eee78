// The video window's frame cache: the ring of display-ready frames (player/VideoFramesCache) with
// its budget and its layout. Its budget in MiB gives the frames a layout holds at the size shown
// (player/FrameCacheBudget), and whether native-size copies are kept; the engine's slots beyond
// its own are paid from the same budget, lowering the frames the cache may hold (its room) until
// the next layout. The window tells it the picture: the stream's native size, whether native
// copies are wanted, and the clip's frames.
//
// Threads: the layout (SetSize, Allocate) runs on the UI thread while the loader is stopped. The
// room is atomic: the loader lowers it (Lend) while the UI thread reads it. The loader's calls
// (EngineAllowance, Lend) are told the clip's frames alone. The ring's own rules
// (its mutex, marks and room event) are VideoFramesCache's.
#pragma once

#include <algorithm>
#include <atomic>

#include "player/PlayerDefaults.h"
#include "player/VideoFramesCache.h"

namespace KYV {

class FrameCache {
public:
    // What the cache's sizing takes from the picture.
    struct Picture {
        int native_width = 0;
        int native_height = 0;
        bool unscaled_wanted = false;  // native-size copies, for the magnifier
        int clip_frames = 0;
    };

    // The ring, which the loader, the clock and the drawing share under its mutex.
    VideoFramesCache& Ring() { return ring; }
    const VideoFramesCache& Ring() const { return ring; }

    // The budget in MiB; kDefaultFrameCacheSizeMB until set.
    void SetBudgetMB(int sizeMB) { budget_mb = sizeMB; }
    int BudgetMB() const { return budget_mb; }

    // Whether a layout for output frames of width x height keeps native-size copies.
    static bool KeepsUnscaled(const Picture& picture, int width, int height);
    // The frames the budget holds for output frames of width x height (limit: at most that many,
    // 0 for none), and in frameBytes the bytes one of them counts for.
    int FramesFor(const Picture& picture, int width, int height, int limit, int& frameBytes) const;
    // FramesFor for a layout: the bytes a frame counts for are the layout's from now on.
    int LayoutFrames(const Picture& picture, int width, int height);
    // The frames the budget holds for a clip of clipFrames at the layout's frame bytes beside
    // lentBytes the engine's extra slots take.
    int FramesBeside(int clipFrames, unsigned long long lentBytes) const;
    // The part of the budget the engine's extra slots may take beside the layout's frames.
    unsigned long long EngineAllowance(int clipFrames) const;
    // The opening's reader budget is told and charged the pictures a cache for output frames of
    // width x height makes past its budget, before the first layout makes them.
    void ChargeOpening(const Picture& picture, int width, int height) const;

    // frames + 1 slots (one stays free), every old picture let go: the room is frames.
    void SetSize(int frames);
    // The slots take frames of width x height (their pictures come when frames need them), with
    // native copies when the picture keeps them.
    void Allocate(const Picture& picture, int width, int height);
    // The frames the cache may hold: the ring's, less those whose budget the engine's extra slots
    // took since the layout.
    int Room() const { return std::min(ring.Size() - 1, room_frames.load()); }
    // Lowers the room to what the budget holds beside lentBytes (never raises it).
    void Lend(int clipFrames, unsigned long long lentBytes);
    // The ring's pictures; the caller holds the ring's mutex.
    // Lets go the pictures of free slots that the room does not need; true once the ring holds no
    // more frames and pictures than the room allows.
    bool TrimPictures();
    // into (the loader's picture) takes the pictures of a retired frame's free slot, which takes
    // into's: any but the two just behind the tail and the head's.
    void TakeRetiredPictures(PreparedVideoSample& into);
    // The size of the slots' pictures: the layout's.
    int SlotWidth() const { return slot_width; }
    int SlotHeight() const { return slot_height; }

private:
    VideoFramesCache ring;
    int budget_mb = kDefaultFrameCacheSizeMB;
    // Set by the layout, lowered by the loader.
    std::atomic<int> room_frames{0};
    // Bytes one cached frame of the layout counts for (FrameCacheBudget).
    unsigned long long frame_bytes = 0;
    int slot_width = 0;
    int slot_height = 0;
};

}  // namespace KYV
