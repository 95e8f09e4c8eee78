// The ring of display-ready frames between the frame loader, which publishes at the head, and the
// playback clock, which shows and retires the frame at the tail. One slot always stays free, so
// head == tail means empty.
//
// None of the operations locks: the two threads take the cache's Win32 mutex (Mutex()) around
// mark changes and slot copies that may race. The marks are atomic so that the UI thread may read
// the fill level without the mutex. Every move of the tail and every Clear sets the room event
// (RoomEvent, auto-reset), on which a loader that has nothing to do waits: a frame retired is the
// change that gives it work, and it is told of every one without anyone remembering to.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "player/PreparedVideoSample.h"

namespace KYV {

// Copies from's picture onto to's at (0, 0) over to's size; returns to.
dibsection& operator<<(dibsection& to, const dibsection& from);
// The picture, the frame number and the frame type, which belong together (the statistics show the
// type of the frame drawn); the native-size copy stays as it was.
PreparedVideoSample& operator<<(PreparedVideoSample& to, const PreparedVideoSample& from);

class VideoFramesCache {
public:
    // Throws exception "can't create video frames cache mutex" (also when its room event cannot be
    // made).
    VideoFramesCache();
    virtual ~VideoFramesCache();
    VideoFramesCache(const VideoFramesCache&) = delete;
    VideoFramesCache& operator=(const VideoFramesCache&) = delete;

    // n slots; new ones are empty, surplus ones destroyed. Slots never move in memory.
    void Resize(int n);
    int Size() const { return static_cast<int>(frames.size()); }
    // No slots at all (not: no frame cached).
    bool IsEmpty() const { return frames.empty(); }
    // Both marks to 0; every slot's frame kept in the engine is let go, and without kept copies,
    // every slot's native-size copy is released. Sets the room event.
    void Clear();
    // Moves mark by delta slots around the ring (result in 0 .. Size()-1) and returns it.
    int AdvanceQueueMark(int& mark, int delta) const;
    int AdvanceQueueMark(std::atomic<int>& mark, int delta) const;
    int MoveHead(int delta) { return AdvanceQueueMark(head, delta); }
    // Sets the room event.
    int MoveTail(int delta);
    // The next frame to show.
    PreparedVideoSample& OldestFrame() { return *frames[static_cast<size_t>(tail.load())]; }
    const PreparedVideoSample& OldestFrame() const { return *frames[static_cast<size_t>(tail.load())]; }
    // The free slot the loader writes next.
    PreparedVideoSample& NewestFrame() { return *frames[static_cast<size_t>(head.load())]; }
    PreparedVideoSample& operator[](int i) { return *frames[static_cast<size_t>(i)]; }
    // Frames cached: head - tail around the ring.
    int Count() const;

    // Pictures written ahead for frames the ring grows into (player/PictureMaker), in no slot yet.
    // A slot has no picture until a frame needs one: the loader gives its own to the slot it
    // publishes in and takes a retired frame's or a spare. Caller holds the mutex. AddSpare says
    // whether the loader waits for it (SetSpareAwaited), and the loader no longer does.
    bool AddSpare(std::unique_ptr<PreparedVideoSample> spare);
    void SetSpareAwaited(bool awaited) { spare_awaited = awaited; }
    // The loader's word, at each picture it takes or finds missing, on whether a spare should wait
    // for it next. The maker makes one only while that word stands and no spare waits, and so
    // spends it (SpareToMake). Both under the mutex: the maker answers the loader's latest word, and
    // a spare the loader asked for again while it was being made, then took wanting no more, is
    // made once.
    void WantSpare(bool wanted) { spare_wanted = wanted; }
    bool SpareToMake();
    // Exchanges to's pictures with the oldest spare's, which then goes; false when there is none.
    bool TakeSpare(PreparedVideoSample& to);
    // Whether a spare waits for the loader. Caller holds the mutex.
    bool HasSpare() const { return !spares.empty(); }
    void ClearSpares() {
        spares.clear();
        spare_awaited = false;
        spare_wanted = false;
    }

    HANDLE Mutex() const { return mutex; }
    // Set when the tail moves or the ring is cleared, and by Wake for any other news the loader
    // waits for.
    HANDLE RoomEvent() const { return room; }
    void Wake() const;
    int Head() const { return head.load(); }
    int Tail() const { return tail.load(); }
    bool KeepsUnscaled() const { return keep_unscaled; }
    void SetKeepUnscaled(bool keep) { keep_unscaled = keep; }

private:
    HANDLE mutex = nullptr;
    HANDLE room = nullptr;
    // Each slot on the heap: a slot's pictures stay where they are when the ring grows.
    std::vector<std::unique_ptr<PreparedVideoSample>> frames;
    std::vector<std::unique_ptr<PreparedVideoSample>> spares;
    std::atomic<int> head{0};
    std::atomic<int> tail{0};
    bool keep_unscaled = false;
    bool spare_awaited = false;  // guarded by mutex
    bool spare_wanted = false;   // guarded by mutex
};

}  // namespace KYV
