// The frame loader's passes, which its thread (FrameLoader) runs: each reads encoded samples from
// the content, passing over the frames that cannot be shown (FrameChains), keeps the decoding
// engine supplied (its slots grown by EngineSlotGrowth), and publishes the engine's oldest frame at
// the cache's head in the loader's picture (LoaderPictures), measuring the supply (LoaderSupply)
// and the per-frame records. The loader's start feeds the frame after a layout's first one, kept
// in the engine, beside its copy. What the passes take from the window is its face.
//
// Threads: the passes run on the loader's thread. The sample read ahead is shared with the
// window's synchronous decoding, which uses it only while the loader is stopped. The counts and
// the end found are atomics the UI thread and the tests read; the UI thread forgets the end with
// the loader stopped.
#pragma once

#include <atomic>
#include <memory>

#include "common/kyv_time.h"
#include "media/KYVDecoderEx.h"
#include "player/EngineSlotGrowth.h"
#include "player/FrameCache.h"
#include "player/FrameChains.h"
#include "player/FrameRecords.h"
#include "player/LoaderPictures.h"
#include "player/LoaderSupply.h"
#include "player/PlayerTypes.h"
#include "player/PreparedVideoSample.h"

namespace KYV {

class LoaderPasses {
public:
    // What the passes take from their window.
    class Window {
    public:
        virtual ~Window() = default;
        // The decoding engine, null while there is none (there while the loader runs).
        virtual KYVDecoderEx* Engine() const = 0;
        // The content's next encoded sample, null at the stream's end.
        virtual IMediaSample* NextVideoFrame() = 0;
        // The output frame's size.
        virtual int FrameWidth() const = 0;
        virtual int FrameHeight() const = 0;
        // The clock waits for frames: a refill counts them, or it plays on a dry cache.
        virtual bool Refilling() const = 0;
        virtual bool ClockStarved() const = 0;
        // The loader has not been told to stop.
        virtual bool Running() const = 0;
        // The UI thread has news to see (the idle turn's wake event).
        virtual void Wake() = 0;
        // The loader's pictures are of the slots' size (LoaderPictures::Circulate; tests may refuse).
        virtual bool PicturesCirculate() const = 0;
        // The cache and the engine hold every frame of a clip that fits (FedEnough; tests may look).
        virtual bool EngineFedEnough() = 0;
        // The engine's copy of a decoded frame into the loader's picture (tests may slow it).
        virtual void Copy(IMediaSample& decoded, PreparedVideoSample& target) = 0;
        // What the growth of the engine's slots takes from the window.
        virtual const EngineSlotGrowth::Window& Slots() const = 0;
    };

    // How long the loader rests after a pass (FrameLoader's).
    static constexpr unsigned long kGoesOn = EngineSlotGrowth::kGoOn;
    static constexpr unsigned long kRestsUntilWoken = EngineSlotGrowth::kUntilWoken;
    static constexpr unsigned long kNoPictureRetryMs = 1;

    // fetched: the sample read ahead, which the window's synchronous decoding shares.
    LoaderPasses(FrameCache& cache, PictureMaker& maker, EngineSlotGrowth& growth, LoaderSupply& supply,
                 LoaderPictures& pictures, FrameChains& chains, FrameRecords& records,
                 std::unique_ptr<IMediaSample>& fetched)
        : cache(cache),
          maker(maker),
          growth(growth),
          supply(supply),
          pictures(pictures),
          chains(chains),
          records(records),
          fetched(fetched) {}

    // One pass; how long the loader then rests: kGoesOn, kRestsUntilWoken (until something
    // changes), or milliseconds.
    unsigned long Pass(Window& window);
    // The loader's start, before the pictures kept in the engine are copied: feeds the next frame
    // and asks for the picture it goes into, taking no lock of the cache first. Only after
    // KeptInEngine, once.
    void FeedBesideKept(Window& window);
    // A layout's first frame was kept in the engine (set as it is kept): the loader starting next
    // feeds the frame after it before it copies it into the cache.
    void KeptInEngine() { frame_kept_in_engine.store(true); }
    // Reads on until the sample read ahead holds the next frame to feed, passing over the frames
    // that cannot be shown; false at the stream's end. feeding restarts at each read.
    bool ReadFrameToFeed(Window& window, stopwatch& feeding);
    // A clip of few frames fits the cache whole, and the frames cached and those in the engine fill
    // its room: a frame fed beyond it would be one of the pass the cache holds already.
    bool FedEnough(int clipFrames, KYVDecoderEx& engine) const;
    // A sample of the content that owns its bytes (the engine keeps it beyond the reader's buffer).
    static IMediaSample* OwningSample(IMediaSample* sample);
    // A frame of the type given was decoded: the group being counted grows or ends.
    void CountGroup(MediaSampleDependency type);
    // The zero-based number of the frame read or decoded last.
    void NoteLoaded(int frame) { last_loaded_frame = frame; }
    // The engine's copy callback (a: the window's face, b: the target).
    static void Copy(void* window, void* decoded, void* target);
    // The copy of the frame being delivered spent seconds writing fresh pages.
    void AddFreshPages(double seconds) { fresh_page_seconds += seconds; }

    // The loader found the stream's end (until the content is positioned again).
    bool ReachedEnd() const { return reached_end.load(); }
    void SetReachedEnd(bool reached) { reached_end = reached; }
    // The loader's work, for the tests: its passes, the samples it read from the content, the
    // frames it took from the engine, and the pictures it made itself.
    long long Passes() const { return passes.load(std::memory_order_relaxed); }
    long long Reads() const { return reads.load(std::memory_order_relaxed); }
    long long Frames() const { return frames.load(std::memory_order_relaxed); }
    long long PicturesMade() const { return pictures_made.load(std::memory_order_relaxed); }

private:
    // The clock waits for frames, the engine's oldest frame is decoded and a picture for it is at
    // hand (taken from the ring when the loader had none).
    bool awaited_frame_ready(const Window& window, KYVDecoderEx& engine);
    // While the clock waits for frames and the loader has no picture, takes one or asks the maker
    // for it before the pass reads.
    void ask_picture_for_refill(const Window& window);

    FrameCache& cache;
    PictureMaker& maker;
    EngineSlotGrowth& growth;
    LoaderSupply& supply;
    LoaderPictures& pictures;
    FrameChains& chains;
    FrameRecords& records;
    std::unique_ptr<IMediaSample>& fetched;
    // Set by the UI thread as a layout keeps its first frame, taken by the loader's start.
    std::atomic<bool> frame_kept_in_engine{false};
    std::atomic<bool> reached_end{false};
    // The frames of the group being decoded and the length of the last one a key frame ended.
    std::atomic<int> gop_frame_count{0};
    std::atomic<int> last_gop_length{0};
    std::atomic<int> last_loaded_frame{-1};
    std::atomic<long long> passes{0};
    std::atomic<long long> reads{0};
    std::atomic<long long> frames{0};
    std::atomic<long long> pictures_made{0};
    // Seconds the copy of the frame being delivered spent writing fresh pages (the copying thread's).
    double fresh_page_seconds = 0.0;
};

}  // namespace KYV
