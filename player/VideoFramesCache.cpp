#include "player/VideoFramesCache.h"

#include <utility>

#include "common/kyv_disposal.h"
#include "common/kyv_error.h"

namespace KYV {

dibsection& operator<<(dibsection& to, const dibsection& from) {
    BitBlt(to.dc(), 0, 0, to.width(), to.height(), from.dc(), 0, 0, SRCCOPY);
    return to;
}

PreparedVideoSample& operator<<(PreparedVideoSample& to, const PreparedVideoSample& from) {
    to.frame << from.frame;
    to.kept.reset();  // written: its own pixels now
    to.frame_number = from.frame_number;
    to.frame_type = from.frame_type;
    return to;
}

VideoFramesCache::VideoFramesCache() {
    room = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (room == nullptr) KYV_THROW(exception, L"can't create video frames cache mutex");
}

VideoFramesCache::~VideoFramesCache() {
    // A full ring is hundreds of megabytes of pictures, whose pages take a good tenth of a second to
    // give back on a busy machine: the window's close or the program's end would wait for them, and
    // the engine's workers, deleted after the ring, would be told to stop only then. The pictures go
    // to the disposal thread; the frames kept in the engine are let go here, on the thread that
    // deletes the engine, as before.
    for (auto& slot : frames) slot->kept.reset();
    for (auto& spare : spares) spare->kept.reset();
    DisposeEach(frames);
    DisposeEach(spares);
    CloseHandle(room);
}

int VideoFramesCache::MoveTail(int delta) {
    const int moved = AdvanceQueueMark(tail, delta);
    Wake();
    return moved;
}

void VideoFramesCache::Wake() const { SetEvent(room); }

void VideoFramesCache::Resize(int n) {
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    if (count < frames.size()) frames.resize(count);
    while (frames.size() < count) frames.push_back(std::make_unique<PreparedVideoSample>());
}

void VideoFramesCache::Clear() {
    head = 0;
    tail = 0;
    Wake();
    for (auto& slot : frames) slot->kept.reset();
    if (keep_unscaled) return;
    for (auto& slot : frames) slot->unscaled_frame.destroy();
}

int VideoFramesCache::AdvanceQueueMark(int& mark, int delta) const {
    const int size = Size();
    if (size <= 0) return mark = 0;
    int moved = (mark + delta % size) % size;
    if (moved < 0) moved += size;
    return mark = moved;
}

int VideoFramesCache::AdvanceQueueMark(std::atomic<int>& mark, int delta) const {
    int value = mark.load();
    AdvanceQueueMark(value, delta);
    mark.store(value);
    return value;
}

bool VideoFramesCache::AddSpare(std::unique_ptr<PreparedVideoSample> spare) {
    if (spare) spares.push_back(std::move(spare));
    return std::exchange(spare_awaited, false);
}

bool VideoFramesCache::SpareToMake() {
    if (!spare_wanted || !spares.empty()) return false;
    spare_wanted = false;
    return true;
}

bool VideoFramesCache::TakeSpare(PreparedVideoSample& to) {
    if (spares.empty()) return false;
    PreparedVideoSample& spare = *spares.front();
    to.frame.swap(spare.frame);
    to.unscaled_frame.swap(spare.unscaled_frame);
    to.kept.reset();  // a picture of its own now
    spares.erase(spares.begin());
    return true;
}

int VideoFramesCache::Count() const {
    const int h = head.load();
    const int t = tail.load();
    return h >= t ? h - t : Size() + h - t;
}

}  // namespace KYV
