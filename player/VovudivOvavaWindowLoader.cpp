// The frame loader's passes, which its thread (the part FrameLoader) runs: they read encoded samples
// from the content, keep the decoding engine supplied (its slots grown by the part EngineSlotGrowth)
// and publish finished frames at the frame cache's head; what the two parts ask of the window; the
// synchronous fetch and decode that seeks, steps and layouts use while the loader is stopped; the
// engine's copy callback; the per-frame timing records; errors recorded for the UI thread.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "common/kyv_trace.h"
#include "player/ExceptionText.h"
#include "player/FrameCacheBudget.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

constexpr float kMebibyte = 1048576.0f;
// The smallest page the system maps: a write every this many bytes reaches every page.
constexpr size_t kPageBytes = 4096;

// Writes to every page of the picture without changing a byte, and returns the seconds it took.
// Memory written for the first time costs a page fault per page (on some machines far more than
// the write itself); this makes that cost a step of its own.
double fault_in(const dibsection& picture) {
    if (!picture.exists() || picture.rowbytes() <= 0) return 0.0;
    stopwatch watch;
    uint8_t* bytes = picture.pixel_addr();
    const size_t size = static_cast<size_t>(picture.rowbytes()) * static_cast<size_t>(picture.height());
    for (size_t at = 0; at < size; at += kPageBytes)
        std::atomic_ref<uint8_t>(bytes[at]).fetch_or(0, std::memory_order_relaxed);
    return watch.elapsed();
}

// The record of a zero-based frame, clamped to the records; null when there are none or no memory
// for its page.
FramePerformanceInfo* record_of(FrameRecords& records, long long frame) {
    if (records.empty()) return nullptr;
    const long long last = static_cast<long long>(records.size()) - 1;
    return records.Write(static_cast<size_t>(std::clamp(frame, 0LL, last)));
}

double attribute(const IMediaSample& sample, MediaSampleAttributeID id, double otherwise) {
    return sample.IsAttributeAvailable(id) ? static_cast<double>(sample.GetAttributeValue(id)) : otherwise;
}

void record_read(FramePerformanceInfo& record, const IMediaSample& sample, bool timed, double seconds) {
    record.data_size = sample.GetDataSize();
    if (timed) record.read_ms = static_cast<float>(seconds * 1000.0);
    const float readMs = record.read_ms;
    record.read_rate_mib = static_cast<float>(record.data_size) / (readMs / 1000.0f) / kMebibyte;
}

void record_decode(FramePerformanceInfo& record, const IMediaSample& decoded, int activeWorkers) {
    record.decode_start_seconds = attribute(decoded, kSampleDecodeStart, -1.0);
    record.decoding_thread_id = static_cast<uint16_t>(attribute(decoded, kSampleDecoderThreadId, 0xFFFF));
    record.active_decoding_threads = static_cast<int16_t>(activeWorkers);
    record.decode_ms = static_cast<float>(attribute(decoded, kSampleDecodeTime, 0.0));
}

}  // namespace

// What the growth of the engine's slots (player/EngineSlotGrowth.h) asks of the window.
class VovudivOvavaWindow::SlotsFace : public EngineSlotGrowth::Window {
public:
    explicit SlotsFace(const VovudivOvavaWindow& window) : w(window) {}

    KYVDecoderEx* Engine() const override { return w.decoder; }
    int ClipFrames() const override { return w.NumberOfVideoFrames(); }
    int Workers() const override { return w.decoding_threads; }
    size_t OwnSlots() const override { return w.own_engine_slots(*w.content.video.stream); }

private:
    const VovudivOvavaWindow& w;
};

// What the loader's thread (player/FrameLoader.h) asks of the window.
void VovudivOvavaWindow::LoaderFace::LoaderStarting() {
    w.picture_maker.Start(w.frame_cache, w.picture_layout());
    w.slot_growth.LoaderStarts(SlotsFace(w));
}

void VovudivOvavaWindow::LoaderFace::LoaderStopped() { w.picture_maker.Stop(); }

void VovudivOvavaWindow::LoaderFace::WakeForStop() {
    if (w.decoder != nullptr) w.decoder->WakeRetrieval();
    w.frame_cache.Wake();
}

// The draw sets it (DrawFrame), and so does a stop.
HANDLE VovudivOvavaWindow::LoaderFace::WakeEvent() const { return w.frame_cache.RoomEvent(); }

bool VovudivOvavaWindow::LoaderFace::FirstFrameDrawn() const {
    return w.first_frame_drawn.load(std::memory_order_acquire);
}

void VovudivOvavaWindow::LoaderFace::FeedBesideKept() { w.feed_beside_kept_pictures(); }

void VovudivOvavaWindow::LoaderFace::CopyKept() {
    resource_lock lock(w.frame_cache.Mutex());
    w.write_kept_pictures();
}

unsigned long VovudivOvavaWindow::LoaderFace::Pass() { return w.load_frames_pass(); }

void VovudivOvavaWindow::LoaderFace::Failed(const string& text) { w.set_fatal_error(kFrameLoaderThread, text); }

// ---- Thread control ----

void VovudivOvavaWindow::enable_video_frames_loader_thread(bool enable) {
    if (enable && loader.Running()) return;
    // Also joins a loader that stopped itself after an error.
    if (loader.Stop() && output_to_console) std::printf("Frame loading thread destroyed.\n");
    if (!enable) return;
    loader.Start();
    if (output_to_console) std::printf("Frame loading thread created.\n");
}

void VovudivOvavaWindow::feed_beside_kept_pictures() {
    // A layout's first frame is still in its decoder's picture: copying it into the cache's picture
    // writes that picture for the first time, which on a large frame (7680 x 4320, 132 MB) takes a
    // good part of a second, longer on a busy machine. The frame after it decodes meanwhile, into
    // the decoder's other picture (itself written for the first time), and the maker writes the
    // picture it goes into: the three first writings run side by side, not one after another. Only
    // one frame: the decode after it would write over the kept picture and copy it out first. So
    // it never waits for the cache's lock, which the copy holds.
    if (!frame_kept_in_engine.exchange(false) || decoder == nullptr || !loader.Running()) return;
    decoder->ServeOldestFirst(refilling.load() && slot_growth.Playing());
    stopwatch reading;
    if (!read_frame_to_feed(reading) || !decoder->IsAcceptingMoreSamples() || engine_fed_enough()) return;
    const bool keyFrame = FrameChains::IsKeyFrame(*fetched_sample);
    if (!decoder->SetNextSample(*fetched_sample)) return;  // kept for the first pass
    fetched_sample.release();
    slot_growth.CountFed(keyFrame);
    ask_picture_for_refill();
}

void VovudivOvavaWindow::set_fatal_error(VovudivOvavaPlayerThreadID thread, const string& text) {
    error_messages[thread] = text;
    // The loader is told to stop before the error is published: whoever raises the error finds it
    // stopping.
    if (thread == kPlayerThread)
        enable_video_frames_loader_thread(false);
    else
        loader.TellStop();  // a thread cannot join itself
    error_occurred.store(true, std::memory_order_release);
    SetEvent(idle_wake);
}

// ---- One pass ----

IMediaSample* VovudivOvavaWindow::owning_sample(IMediaSample* sample) {
    // A reader may lend its own buffer, which the next read overwrites while the engine still
    // decodes the sample.
    auto* base = dynamic_cast<BaseMediaSample*>(sample);
    if (base == nullptr || !sample->IsAttributeAvailable(kSampleCopyMode) ||
        static_cast<int>(sample->GetAttributeValue(kSampleCopyMode)) != kCopyModeBorrowed)
        return sample;
    std::unique_ptr<IMediaSample> borrowed(sample);
    return new BaseMediaSample(*base, kCopyModeCopied);
}

void VovudivOvavaWindow::count_gop(MediaSampleDependency type) {
    if (type == kIFrameDependency) {
        last_gop_length = gop_frame_count.load();
        gop_frame_count = 0;
    } else if (type == kPFrameDependency) {
        ++gop_frame_count;
    }
}

unsigned long VovudivOvavaWindow::load_frames_pass() {
    loader_passes.fetch_add(1, std::memory_order_relaxed);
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
    decoder->ServeOldestFirst(refilling.load() && slot_growth.Playing());
    ask_picture_for_refill();
    while (read_frame_to_feed(pass)) {
        if (!loader.Running() || !decoder->IsAcceptingMoreSamples()) break;
        if (engine_fed_enough()) {
            fedEnough = true;
            break;
        }
        if (fed && awaited_frame_ready()) break;
        const bool keyFrame = FrameChains::IsKeyFrame(*fetched_sample);
        if (!decoder->SetNextSample(*fetched_sample)) break;  // kept for the next pass
        fetched_sample.release();
        slot_growth.CountFed(keyFrame);
        fed = true;
    }
    slot_growth.Grow(SlotsFace(*this));

    int cached = 0, room = 0;
    double feedSeconds = 0.0;
    {
        resource_lock lock(frame_cache.Mutex());
        feedSeconds = pass.elapsed();
        cached = NumberOfVideoFramesCached();
        room = MaxNumberOfVideoFramesCacheable();
        cache.TrimPictures();
    }
    if (cached >= room) return slot_growth.CacheFull(SlotsFace(*this));

    // The cache's room was spoken for when the feeding stopped, and the clock has retired a frame
    // since: nothing is in flight, and a retrieval now would find nothing and take it for the
    // stream's end. The next pass feeds.
    if (fedEnough && decoder->GetNumberOfSamplesInFlight() == 0) return kLoaderGoesOn;
    pass.reset();
    const bool circulate = pictures_circulate();
    if (loader_frame.frame.width() != VideoFrameWidth() || loader_frame.frame.height() != VideoFrameHeight()) {
        loader_frame.frame.destroy();  // of a layout before
        loader_frame.unscaled_frame.destroy();
    }
    if (!loader_frame.frame.exists() && circulate) {
        resource_lock lock(frame_cache.Mutex());
        take_loader_picture();
        // Under the mutex the maker adds its spare under: it wakes this loader when it waits.
        frame_cache.SetSpareAwaited(!loader_frame.frame.exists());
    }
    if (!loader_frame.frame.exists()) {
        // The maker writes the next picture; a loader that wrote it itself would hold up the
        // frames behind this one for its pages. The loader makes its own only when the maker
        // cannot have one, or when its picture is of another size than the slots' (a player
        // window not of the frame's size), which it then keeps.
        if (circulate && !picture_maker.PictureFailed()) return kLoaderRestsUntilWoken;
        try {
            loader_frame.frame.create32(VideoFrameWidth(), VideoFrameHeight());
        } catch (const char*) {
        }
        if (!loader_frame.frame.exists()) return kNoPictureRetryMs;
        loader_pictures_made.fetch_add(1, std::memory_order_relaxed);
    }

    fresh_page_seconds = 0.0;
    std::unique_ptr<BaseMediaSample> decoded;
    try {
        decoded.reset(decoder->GetNextSample(this, &loader_frame, &VovudivOvavaWindow::copy,
                                             [this] { return !loader.Running(); }));
    } catch (const frame_decoding_exception& e) {
        // The engine has forgotten it: the frames after it come next, and the clock passes over it.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        chains.LearnDecoding(e.sample_number(), e.key_frame(), false);
        SetEvent(idle_wake);  // the account has news for the notices
        return kLoaderGoesOn;
    }
    if (!decoded) {
        // Null also when the loader was told to stop while it waited: the frame stays in flight.
        // At the stream's end nothing comes until the content is positioned again, which the UI
        // thread does with the loader stopped.
        if (loader.Running() && !loader_reached_end.exchange(true)) SetEvent(idle_wake);
        return kLoaderRestsUntilWoken;
    }
    loader_frames.fetch_add(1, std::memory_order_relaxed);
    // A frame of a group whose key frame could not be decoded decoded from pictures it was not
    // made from: it is not published.
    if (!chains.LearnDecoding(decoded->GetNumber(), FrameChains::IsKeyFrame(*decoded), true)) return kLoaderGoesOn;
    last_loaded_frame = static_cast<int>(decoded->GetNumber()) - 1;
    FramePerformanceInfo* r = record_of(frame_statistics, last_loaded_frame);
    if (r != nullptr) {
        record_decode(*r, *decoded, decoder->GetNumberOfActiveThread());
        r->frames_cached = static_cast<uint32_t>(cached);
    }
    // A decode that wrote its decoder's picture for the first time paid for fresh memory, once per
    // buffer of each worker, and the loader waited for it: that frame tells nothing of the supply
    // to come (as the first writing of the loader's own pictures, below).
    const bool firstWriting = attribute(*decoded, kSampleDecodeWroteFresh, 0.0) != 0.0;
    if (!firstWriting)
        slot_growth.NoteDecoding(SlotsFace(*this), attribute(*decoded, kSampleDecodeTime, 0.0) / 1000.0);
    pass.reset();
    // Every decoded frame carries its own type, also one fed in an earlier pass.
    loader_frame.frame_type =
        static_cast<MediaSampleDependency>(static_cast<int>(attribute(*decoded, kSampleFrameType, 0)));
    count_gop(loader_frame.frame_type);
    if (r != nullptr) r->copy_ms = static_cast<float>(attribute(*decoded, kSampleCopyCallbackTime, 0.0));

    stopwatch waiting;
    resource_lock lock(frame_cache.Mutex());
    if (r != nullptr) r->load_ms = static_cast<float>((waiting.elapsed() + feedSeconds) * 1000.0);
    PreparedVideoSample& slot = frame_cache.NewestFrame();
    publish_pictures(slot, circulate);
    slot.frame_number = loader_frame.frame_number;
    slot.frame_type = loader_frame.frame_type;
    frame_cache.MoveHead(1);
    slot_growth.Published();
    if (circulate) take_loader_picture();
    lock.unlock();
    // A refill's turn counts the frame, and a clock playing on a dry cache draws it. Playing
    // otherwise, the clock's turns come at the frames' times and a frame cached ahead changes none
    // of them: waking the UI thread for each would only cost it a turn with nothing to do.
    if (refilling.load() || clock.Starved()) SetEvent(idle_wake);
    // The frame's whole way, the copy included, less the first writing of fresh memory: that is
    // paid once per picture while the cache grows, and playing, the loader writes into the
    // pictures of retired frames.
    if (!firstWriting) supply.NoteFrame(cycle.elapsed() - fresh_page_seconds);
    return kLoaderGoesOn;
}

bool VovudivOvavaWindow::read_frame_to_feed(stopwatch& feeding) {
    while (!fetched_sample) {
        feeding.reset();
        std::unique_ptr<IMediaSample> sample(content.GetNextVideoFrame());
        const double seconds = feeding.elapsed();
        loader_reads.fetch_add(1, std::memory_order_relaxed);
        if (!sample) return false;
        const unsigned long long number = sample->GetNumber();
        if (FramePerformanceInfo* r = record_of(frame_statistics, static_cast<long long>(number) - 1);
            r != nullptr && number >= 1 && number <= frame_statistics.size())
            record_read(*r, *sample, true, seconds);
        // Never decoded: nothing could show it.
        if (!chains.LearnReading(*sample)) continue;
        fetched_sample.reset(owning_sample(sample.release()));
    }
    return true;
}

bool VovudivOvavaWindow::awaited_frame_ready() {
    if (!refilling.load() && !clock.Starved()) return false;
    if (!decoder->IsNextSampleFinished()) return false;
    // A picture to take it into: the loader's own, which it makes itself when pictures do not
    // circulate, else one of the ring's (a retired frame's, or a spare the maker wrote). One of a
    // layout before is exchanged by the pass itself, after the feeding.
    if (!pictures_circulate()) return true;
    if (loader_frame.frame.exists())
        return loader_frame.frame.width() == VideoFrameWidth() && loader_frame.frame.height() == VideoFrameHeight();
    // Only a picture already there (the one asked for before the feeding, once the maker wrote it):
    // a spare asked for here, while the frames of a seek's refill are still being retired into the
    // ring, would be one more picture written than the refill needs.
    resource_lock lock(frame_cache.Mutex());
    return take_loader_picture(false);
}

void VovudivOvavaWindow::ask_picture_for_refill() {
    // While the clock waits for frames of a cache that grows into slots without pictures (the first
    // fill), the picture the next frame is taken into is asked for before the reading: the maker
    // writes it while the loader reads and feeds, and the first frame decoded is taken as soon as it
    // is ready (awaited_frame_ready) instead of after the reads of every slot and a wait for the
    // maker. The pass would ask for it after its feeding all the same. A refill into the ring's own
    // pictures (after a seek) gets them back from the slots it publishes into: a spare asked for
    // early there could be one more picture written than the refill needs.
    if (!refilling.load() && !clock.Starved()) return;
    if (!pictures_circulate() || loader_frame.frame.exists()) return;
    resource_lock lock(frame_cache.Mutex());
    if (NumberOfVideoFramesCached() < MaxNumberOfVideoFramesCacheable() && !frame_cache.NewestFrame().frame.exists())
        take_loader_picture();
}

bool VovudivOvavaWindow::engine_fed_enough() {
    // A clip of few frames fits the cache whole: fed on while the cache is full, the engine would
    // decode the pass the cache holds once more and keep it in its slots, a copy of every picture
    // of the clip (written there as their decoders write on). It is fed as the clock retires frames.
    const int frames = NumberOfVideoFrames();
    const int room = MaxNumberOfVideoFramesCacheable();
    if (frames <= 0 || room < frames) return false;
    const size_t held = static_cast<size_t>(std::max(NumberOfVideoFramesCached(), 0)) + decoder->GetNumberOfSamplesInFlight();
    return held >= static_cast<size_t>(room);
}

double VovudivOvavaWindow::measured_frame_supply_rate() const { return supply.Rate(); }

double VovudivOvavaWindow::measured_chain_supply_rate() const { return supply.ChainRate(); }

// ---- The engine's slots ----

unsigned long long VovudivOvavaWindow::engine_lent_bytes(KYVDecoderEx& engine, size_t slots) const {
    return slot_growth.LentBytes(SlotsFace(*this), engine, slots);
}

// ---- Pictures changing hands ----

void VovudivOvavaWindow::publish_pictures(PreparedVideoSample& slot, bool circulate) {
    // Caller holds the cache mutex. Pictures of the slots' size change places instead of being
    // copied: the slot takes the loader's, the loader its (none, for a slot the ring grows into;
    // it then takes a retired frame's or a spare). Another size is copied into the slot's own.
    const bool unscaled = frame_cache.KeepsUnscaled();
    if (circulate) {
        slot.frame.swap(loader_frame.frame);
        if (unscaled) slot.unscaled_frame.swap(loader_frame.unscaled_frame);
        return;
    }
    if (!slot.frame.exists() && frame_cache.TakeSpare(slot)) picture_maker.WantPicture(true);
    slot.frame.create32(cache.SlotWidth(), cache.SlotHeight());  // kept when it has that size
    slot.frame << loader_frame.frame;
    if (unscaled && loader_frame.unscaled_frame.exists()) {
        slot.unscaled_frame.create32(loader_frame.unscaled_frame.width(), loader_frame.unscaled_frame.height());
        slot.unscaled_frame << loader_frame.unscaled_frame;
    }
}

bool VovudivOvavaWindow::pictures_circulate() const {
    return cache.SlotWidth() == VideoFrameWidth() && cache.SlotHeight() == VideoFrameHeight();
}

bool VovudivOvavaWindow::take_loader_picture(bool askWhenNone) {
    cache.TakeRetiredPictures(loader_frame);
    if (loader_frame.frame.exists()) return true;
    const bool spare = frame_cache.TakeSpare(loader_frame);
    if (!spare && !askWhenNone) return false;
    // The next spare is made now, while the loader decodes into this one, unless this one's frame
    // fills the cache: the frames after it take the pictures of the frames the clock retires. Said
    // at every take, also when no more is wanted: a spare the loader asked for while the one it
    // takes now was still being made is no longer wanted.
    picture_maker.WantPicture(!spare || NumberOfVideoFramesCached() + 1 < MaxNumberOfVideoFramesCacheable());
    return spare && loader_frame.frame.exists();
}

PictureMaker::Layout VovudivOvavaWindow::picture_layout() const {
    PictureMaker::Layout layout;
    layout.width = cache.SlotWidth();
    layout.height = cache.SlotHeight();
    layout.unscaled = frame_cache.KeepsUnscaled();
    layout.unscaled_width = NativeVideoFrameWidth();
    layout.unscaled_height = NativeVideoFrameHeight();
    return layout;
}

// ---- Copy callback ----

void VovudivOvavaWindow::copy(void* window, void* decoded, void* target) {
    static_cast<VovudivOvavaWindow*>(window)->copy(*static_cast<BaseMediaSample*>(decoded),
                                                   *static_cast<PreparedVideoSample*>(target));
}

void VovudivOvavaWindow::note_number(void*, void* decoded, void* target) {
    static_cast<PreparedVideoSample*>(target)->frame_number =
        static_cast<int32_t>(static_cast<BaseMediaSample*>(decoded)->GetNumber()) - 1;
}

void VovudivOvavaWindow::copy(IMediaSample& decoded, PreparedVideoSample& target) {
    fresh_page_seconds += fault_in(target.frame);
    DovivozEravereWindow::copy(decoded, target.frame);
    target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
    if (frame_cache.KeepsUnscaled()) {
        target.unscaled_frame.create32(NativeVideoFrameWidth(), NativeVideoFrameHeight());
        fresh_page_seconds += fault_in(target.unscaled_frame);
        DovivozEravereWindow::copy(decoded, target.unscaled_frame);
    }
}

// ---- Synchronous path ----

void VovudivOvavaWindow::explicit_get_next_raw_video_frame(bool wrap) {
    fetched_sample.reset();
    stopwatch watch;
    fetched_sample.reset(content.GetNextVideoFrame());
    if (!fetched_sample) {
        if (!wrap) KYV_THROW(unexpected_eof_exception, L"");
        position_content(Time());
        fetched_sample.reset(content.GetNextVideoFrame());
        if (!fetched_sample)
            KYV_THROW(unexpected_eof_exception,
                      L"video stream empty after wrapping around to read first frame");
    }
    const double seconds = watch.elapsed();
    // Kept in step for the loader, which reads on from here.
    chains.KeepReadingInStep(*fetched_sample);
    last_loaded_frame = static_cast<int>(fetched_sample->GetNumber()) - 1;
    if (FramePerformanceInfo* r = record_of(frame_statistics, last_loaded_frame)) {
        record_read(*r, *fetched_sample, true, seconds);
        r->load_ms = 0.0f;
    }
}

void VovudivOvavaWindow::explicit_decode_fetched_video_frame(bool release) {
    // A frame that cannot be decoded leaves the picture as it was: it is the current frame's.
    make_current_picture();
    explicit_decode_fetched_video_frame(release, current_frame);
}

void VovudivOvavaWindow::explicit_decode_fetched_video_frame(bool release, PreparedVideoSample& target) {
    if (!fetched_sample) KYV_THROW(exception, L"no fetched video frame to decode");
    std::map<AttributeID, LiberalVariant> info;
    MediaSampleDependency type = target.frame_type;
    try {
        KYVDecoderEx::GetSampleInfo(*fetched_sample, info);
        type = static_cast<MediaSampleDependency>(static_cast<int>(info[kSampleInfoFrameType]));
    } catch (const exception&) {
        // A damaged frame: the engine fails on it too, and says which frame it was.
    }
    {
        // A frame that cannot be decoded leaves the target the picture decoded before.
        resource_lock lock(frame_cache.Mutex());
        write_kept_picture(target);
    }
    decoder->Flush();
    auto* base = dynamic_cast<BaseMediaSample*>(fetched_sample.get());
    if (base == nullptr) KYV_THROW(exception, L"fetched video frame is not a media sample");
    std::unique_ptr<IMediaSample> copy(new BaseMediaSample(*base, kCopyModeCopied));
    if (!decoder->SetNextSample(*copy)) KYV_THROW(exception, L"decoding engine refused the video frame");
    copy.release();
    // A layout's first frame, decoded into the cache, stays in the engine until it is on screen: the
    // way to the first picture writes the decoder's picture alone (DrawFrame draws from there). Only
    // a frame whose rows are the picture's (no crop, no scaling, no native-size copies) is kept.
    const bool keep =
        &target != &current_frame && !frame_cache.KeepsUnscaled() && decoded_is_picture(target.frame);
    const KYVDecoderExCopyCallback copy_callback = &VovudivOvavaWindow::copy;
    std::unique_ptr<KeptDecodedFrame> kept;
    std::unique_ptr<BaseMediaSample> decoded(decoder->GetNextSample(
        this, &target, keep ? &VovudivOvavaWindow::note_number : copy_callback, {},
        keep ? &kept : nullptr));
    if (kept) {
        resource_lock lock(frame_cache.Mutex());
        target.kept = std::move(kept);
        frame_kept_in_engine.store(true);
    }
    target.frame_type = type;
    count_gop(target.frame_type);
    if (release) fetched_sample.reset();
    if (!decoded) return;
    if (FramePerformanceInfo* r = record_of(frame_statistics, target.frame_number)) {
        record_decode(*r, *decoded, decoder->GetNumberOfActiveThread());
        r->copy_ms = 0.0f;
    }
}

bool VovudivOvavaWindow::decode_fetched_or_pass(bool release) {
    make_current_picture();
    return decode_fetched_or_pass(release, current_frame);
}

bool VovudivOvavaWindow::decode_fetched_or_pass(bool release, PreparedVideoSample& target) {
    if (!fetched_sample) KYV_THROW(exception, L"no fetched video frame to decode");
    const unsigned long long number = fetched_sample->GetNumber();
    const bool key = FrameChains::IsKeyFrame(*fetched_sample);
    try {
        explicit_decode_fetched_video_frame(release, target);
    } catch (const frame_decoding_exception& e) {
        // The target keeps the last picture decoded; the decoders go on from their own state.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        if (release) fetched_sample.reset();
        return chains.LearnDecoding(number, key, false);
    }
    return chains.LearnDecoding(number, key, true);
}

}  // namespace KYV
