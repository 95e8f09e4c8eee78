// The frame loader's passes (see the header).
#include "player/LoaderPasses.h"

#include <algorithm>

#include "common/kyv_thread.h"
#include "common/kyv_trace.h"
#include "player/FrameTimings.h"

namespace KYV {

using namespace frame_timings;

void LoaderPasses::FeedBesideKept(Window& window) {
    // A layout's first frame is still in its decoder's picture: copying it into the cache's picture
    // writes that picture for the first time, which on a large frame (7680 x 4320, 132 MB) takes a
    // good part of a second, longer on a busy machine. The frame after it decodes meanwhile, into
    // the decoder's other picture (itself written for the first time), and the maker writes the
    // picture it goes into: the three first writings run side by side, not one after another. Only
    // one frame: the decode after it would write over the kept picture and copy it out first. So
    // it never waits for the cache's lock, which the copy holds.
    KYVDecoderEx* decoder = window.Engine();
    if (!frame_kept_in_engine.exchange(false) || decoder == nullptr || !window.Running()) return;
    decoder->ServeOldestFirst(window.Refilling() && growth.Playing());
    stopwatch reading;
    if (!ReadFrameToFeed(window, reading) || !decoder->IsAcceptingMoreSamples() || window.EngineFedEnough())
        return;
    const bool keyFrame = FrameChains::IsKeyFrame(*fetched);
    if (!decoder->SetNextSample(*fetched)) return;  // kept for the first pass
    fetched.release();
    growth.CountFed(keyFrame);
    ask_picture_for_refill(window);
}

IMediaSample* LoaderPasses::OwningSample(IMediaSample* sample) {
    // A reader may lend its own buffer, which the next read overwrites while the engine still
    // decodes the sample.
    auto* base = dynamic_cast<BaseMediaSample*>(sample);
    if (base == nullptr || !sample->IsAttributeAvailable(kSampleCopyMode) ||
        static_cast<int>(sample->GetAttributeValue(kSampleCopyMode)) != kCopyModeBorrowed)
        return sample;
    std::unique_ptr<IMediaSample> borrowed(sample);
    return new BaseMediaSample(*base, kCopyModeCopied);
}

void LoaderPasses::CountGroup(MediaSampleDependency type) {
    if (type == kIFrameDependency) {
        last_gop_length = gop_frame_count.load();
        gop_frame_count = 0;
    } else if (type == kPFrameDependency) {
        ++gop_frame_count;
    }
}

unsigned long LoaderPasses::Pass(Window& window) {
    KYVDecoderEx* const decoder = window.Engine();
    passes.fetch_add(1, std::memory_order_relaxed);
    stopwatch cycle;
    stopwatch pass;
    // The frame fed next is read as soon as the one before it is fed, engine full or not: what
    // reading tells of the frames between them (frames lost, and the frames of their group after
    // them) is in the account before the frame fed before them can leave the engine, so the clock
    // never draws a frame next to damage that the account knows only in part.
    // While the clock waits for frames, a decoded frame goes to the cache before more are read: once
    // this pass has fed one, the slots are filled no further while the engine's oldest frame is ready
    // to be taken. Where reading a frame costs more than decoding it (an image sequence opens a file
    // for each), the first frames would otherwise wait for the reads of every slot.
    bool fed = false;
    bool fedEnough = false;
    // While the clock stands for its lead, the engine decodes the frame it waits for beside at most
    // one other: each worker has a group of its own, and the next frame in order, sharing the
    // processors with every group's, would come last. Playing, paused or on a dry cache, every
    // worker decodes at once: the frames to come need them all.
    decoder->ServeOldestFirst(window.Refilling() && growth.Playing());
    ask_picture_for_refill(window);
    while (ReadFrameToFeed(window, pass)) {
        if (!window.Running() || !decoder->IsAcceptingMoreSamples()) break;
        if (window.EngineFedEnough()) {
            fedEnough = true;
            break;
        }
        if (fed && awaited_frame_ready(window, *decoder)) break;
        const bool keyFrame = FrameChains::IsKeyFrame(*fetched);
        if (!decoder->SetNextSample(*fetched)) break;  // kept for the next pass
        fetched.release();
        growth.CountFed(keyFrame);
        fed = true;
    }
    growth.Grow(window.Slots());

    int cached = 0, room = 0;
    double feedSeconds = 0.0;
    {
        resource_lock lock(cache.Ring().Mutex());
        feedSeconds = pass.elapsed();
        cached = cache.Ring().Count();
        room = cache.Room();
        cache.TrimPictures();
    }
    if (cached >= room) return growth.CacheFull(window.Slots());

    // The cache's room was spoken for when the feeding stopped, and the clock has retired a frame
    // since: nothing is in flight, and a retrieval now would find nothing and take it for the
    // stream's end. The next pass feeds.
    if (fedEnough && decoder->GetNumberOfSamplesInFlight() == 0) return kGoesOn;
    pass.reset();
    const bool circulate = window.PicturesCirculate();
    pictures.LetGoOtherSize(window.FrameWidth(), window.FrameHeight());
    if (!pictures.Frame().frame.exists() && circulate) {
        resource_lock lock(cache.Ring().Mutex());
        pictures.Take();
        // Under the mutex the maker adds its spare under: it wakes this loader when it waits.
        cache.Ring().SetSpareAwaited(!pictures.Frame().frame.exists());
    }
    if (!pictures.Frame().frame.exists()) {
        // The maker writes the next picture; a loader that wrote it itself would hold up the
        // frames behind this one for its pages. The loader makes its own only when the maker
        // cannot have one, or when its picture is of another size than the slots' (a player
        // window not of the frame's size), which it then keeps.
        if (circulate && !maker.PictureFailed()) return kRestsUntilWoken;
        if (!pictures.MakeOwn(window.FrameWidth(), window.FrameHeight())) return kNoPictureRetryMs;
        pictures_made.fetch_add(1, std::memory_order_relaxed);
    }

    fresh_page_seconds = 0.0;
    std::unique_ptr<BaseMediaSample> decoded;
    try {
        decoded.reset(decoder->GetNextSample(&window, &pictures.Frame(), &LoaderPasses::Copy,
                                             [&window] { return !window.Running(); }));
    } catch (const frame_decoding_exception& e) {
        // The engine has forgotten it: the frames after it come next, and the clock passes over it.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        chains.LearnDecoding(e.sample_number(), e.key_frame(), false);
        window.Wake();  // the account has news for the notices
        return kGoesOn;
    }
    if (!decoded) {
        // Null also when the loader was told to stop while it waited: the frame stays in flight.
        // At the stream's end nothing comes until the content is positioned again, which the UI
        // thread does with the loader stopped.
        if (window.Running() && !reached_end.exchange(true)) window.Wake();
        return kRestsUntilWoken;
    }
    frames.fetch_add(1, std::memory_order_relaxed);
    // A frame of a group whose key frame could not be decoded decoded from pictures it was not
    // made from: it is not published.
    if (!chains.LearnDecoding(decoded->GetNumber(), FrameChains::IsKeyFrame(*decoded), true)) return kGoesOn;
    last_loaded_frame = static_cast<int>(decoded->GetNumber()) - 1;
    FramePerformanceInfo* r = record_of(records, last_loaded_frame);
    if (r != nullptr) {
        record_decode(*r, *decoded, decoder->GetNumberOfActiveThread());
        r->frames_cached = static_cast<uint32_t>(cached);
    }
    // A decode that wrote its decoder's picture for the first time paid for fresh memory, once per
    // buffer of each worker, and the loader waited for it: that frame tells nothing of the supply
    // to come (as the first writing of the loader's own pictures, below).
    const bool firstWriting = attribute(*decoded, kSampleDecodeWroteFresh, 0.0) != 0.0;
    if (!firstWriting)
        growth.NoteDecoding(window.Slots(), attribute(*decoded, kSampleDecodeTime, 0.0) / 1000.0);
    pass.reset();
    // Every decoded frame carries its own type, also one fed in an earlier pass.
    pictures.Frame().frame_type =
        static_cast<MediaSampleDependency>(static_cast<int>(attribute(*decoded, kSampleFrameType, 0)));
    CountGroup(pictures.Frame().frame_type);
    if (r != nullptr) r->copy_ms = static_cast<float>(attribute(*decoded, kSampleCopyCallbackTime, 0.0));

    stopwatch waiting;
    resource_lock lock(cache.Ring().Mutex());
    if (r != nullptr) r->load_ms = static_cast<float>((waiting.elapsed() + feedSeconds) * 1000.0);
    PreparedVideoSample& slot = cache.Ring().NewestFrame();
    pictures.Publish(slot, circulate);
    slot.frame_number = pictures.Frame().frame_number;
    slot.frame_type = pictures.Frame().frame_type;
    cache.Ring().MoveHead(1);
    growth.Published();
    if (circulate) pictures.Take();
    lock.unlock();
    // A refill's turn counts the frame, and a clock playing on a dry cache draws it. Playing
    // otherwise, the clock's turns come at the frames' times and a frame cached ahead changes none
    // of them: waking the UI thread for each would only cost it a turn with nothing to do.
    if (window.Refilling() || window.ClockStarved()) window.Wake();
    // The frame's whole way, the copy included, less the first writing of fresh memory: that is
    // paid once per picture while the cache grows, and playing, the loader writes into the
    // pictures of retired frames.
    if (!firstWriting) supply.NoteFrame(cycle.elapsed() - fresh_page_seconds);
    return kGoesOn;
}

bool LoaderPasses::ReadFrameToFeed(Window& window, stopwatch& feeding) {
    while (!fetched) {
        feeding.reset();
        std::unique_ptr<IMediaSample> sample(window.NextVideoFrame());
        const double seconds = feeding.elapsed();
        reads.fetch_add(1, std::memory_order_relaxed);
        if (!sample) return false;
        const unsigned long long number = sample->GetNumber();
        if (FramePerformanceInfo* r = record_of(records, static_cast<long long>(number) - 1);
            r != nullptr && number >= 1 && number <= records.size())
            record_read(*r, *sample, true, seconds);
        // Never decoded: nothing could show it.
        if (!chains.LearnReading(*sample)) continue;
        fetched.reset(OwningSample(sample.release()));
    }
    return true;
}

bool LoaderPasses::awaited_frame_ready(const Window& window, KYVDecoderEx& engine) {
    if (!window.Refilling() && !window.ClockStarved()) return false;
    if (!engine.IsNextSampleFinished()) return false;
    // A picture to take it into: the loader's own, which it makes itself when pictures do not
    // circulate, else one of the ring's (a retired frame's, or a spare the maker wrote). One of a
    // layout before is exchanged by the pass itself, after the feeding.
    if (!window.PicturesCirculate()) return true;
    if (pictures.Frame().frame.exists()) return pictures.Fits(window.FrameWidth(), window.FrameHeight());
    // Only a picture already there (the one asked for before the feeding, once the maker wrote it):
    // a spare asked for here, while the frames of a seek's refill are still being retired into the
    // ring, would be one more picture written than the refill needs.
    resource_lock lock(cache.Ring().Mutex());
    return pictures.Take(false);
}

void LoaderPasses::ask_picture_for_refill(const Window& window) {
    // While the clock waits for frames of a cache that grows into slots without pictures (the first
    // fill), the picture the next frame is taken into is asked for before the reading: the maker
    // writes it while the loader reads and feeds, and the first frame decoded is taken as soon as it
    // is ready (awaited_frame_ready) instead of after the reads of every slot and a wait for the
    // maker. The pass would ask for it after its feeding all the same. A refill into the ring's own
    // pictures (after a seek) gets them back from the slots it publishes into: a spare asked for
    // early there could be one more picture written than the refill needs.
    if (!window.Refilling() && !window.ClockStarved()) return;
    if (!window.PicturesCirculate() || pictures.Frame().frame.exists()) return;
    resource_lock lock(cache.Ring().Mutex());
    if (cache.Ring().Count() < cache.Room() && !cache.Ring().NewestFrame().frame.exists()) pictures.Take();
}

bool LoaderPasses::FedEnough(int clipFrames, KYVDecoderEx& engine) const {
    // A clip of few frames fits the cache whole: fed on while the cache is full, the engine would
    // decode the pass the cache holds once more and keep it in its slots, a copy of every picture
    // of the clip (written there as their decoders write on). It is fed as the clock retires frames.
    const int room = cache.Room();
    if (clipFrames <= 0 || room < clipFrames) return false;
    const size_t held =
        static_cast<size_t>(std::max(cache.Ring().Count(), 0)) + engine.GetNumberOfSamplesInFlight();
    return held >= static_cast<size_t>(room);
}

void LoaderPasses::Copy(void* window, void* decoded, void* target) {
    static_cast<Window*>(window)->Copy(*static_cast<BaseMediaSample*>(decoded),
                                       *static_cast<PreparedVideoSample*>(target));
}

}  // namespace KYV
