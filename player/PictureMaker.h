// Memory the frame loader is about to need, written on a thread of its own. On some machines (virtual
// ones, small laptops) memory written for the first time costs far more than decoding into it, a
// fault for every 4 KiB page; the loader and the engine's workers decode for the clock, and a frame
// due must not wait while one of them meets such pages for a frame the clock does not need yet. So the
// pictures of the frames the cache grows into are made and written here and wait as the cache's
// spares until the loader takes one (one spare at most, made again when the loader took it and
// wants another: VideoFramesCache::WantSpare), and the engine's slots beyond its own join it
// written (KYVDecoderEx::ReserveSlots writes them).
//
// Threads: the maker's thread makes pictures and slots; the loader asks for them. The spares are the
// cache's, under the cache's mutex; the maker sets the cache's room event when a spare the loader
// rests for (VideoFramesCache::SetSpareAwaited), a failure or new slots are there. The UI thread starts and
// stops the maker with the loader (both stopped, the layout, the cache and the engine are the UI thread's
// alone).
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

#include "common/kyv_thread.h"
#include "media/KYVDecoderEx.h"
#include "player/VideoFramesCache.h"

namespace KYV {

class PictureMaker {
public:
    // The pictures of one layout: the output size, and the native size when copies are kept.
    struct Layout {
        int width = 0;
        int height = 0;
        bool unscaled = false;
        int unscaled_width = 0;
        int unscaled_height = 0;
    };

    // Throws exception "can't create picture maker event".
    PictureMaker();
    ~PictureMaker();
    PictureMaker(const PictureMaker&) = delete;
    PictureMaker& operator=(const PictureMaker&) = delete;

    // Starts the thread, for spares of the layout into cache, which must outlive it until Stop.
    // Throws cant_create_thread "picture maker thread".
    void Start(VideoFramesCache& cache, const Layout& layout);
    // Joins the thread, also one busy making a picture or slots; spares made stay the cache's.
    void Stop();

    // The loader took the spare, or found none, and says whether one more should wait for it;
    // caller holds the cache's mutex. One is made while that word stands and none waits
    // (VideoFramesCache::WantSpare).
    void WantPicture(bool wanted);
    // The engine is to have count slots; it must live until Stop.
    void WantSlots(KYVDecoderEx& engine, size_t count);

    // A picture, or slots, could not be had (no memory); cleared by Start.
    bool PictureFailed() const { return picture_failed.load(std::memory_order_acquire); }
    bool SlotsFailed() const { return slots_failed.load(std::memory_order_acquire); }
    // The trace line written for each spare made: the trace tells how much picture memory the
    // maker wrote while a clip played.
    static constexpr const wchar_t* kSpareMadeTrace = L"Picture maker: a spare picture made";
    // The trace line, followed by the count, written for each request of slots that asks for more
    // than the one before (or for another engine).
    static constexpr const wchar_t* kSlotsAskedTrace = L"Picture maker: engine slots asked for: ";

private:
    static unsigned long Run(void* maker);
    void Loop();
    // One picture of the layout and its native-size copy, every byte written.
    bool MakeSpare();
    void MakeSlots();

    Thread thread;
    HANDLE wake = nullptr;  // auto-reset: work asked for, or a stop
    VideoFramesCache* cache = nullptr;
    Layout layout;
    std::atomic<bool> picture_failed{false};
    std::atomic<bool> slots_failed{false};
    std::mutex slots_lock;  // the two below
    KYVDecoderEx* engine = nullptr;
    size_t slots_wanted = 0;
};

}  // namespace KYV
