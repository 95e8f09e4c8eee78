// What the loader's parts ask of the window: its thread (FrameLoader), its passes (LoaderPasses)
// and the growth of the engine's slots (EngineSlotGrowth); the synchronous fetch and decode that
// seeks, steps and layouts use while the loader is stopped; the engine's copy callback; errors
// recorded for the UI thread.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "common/kyv_trace.h"
#include "player/ExceptionText.h"
#include "player/FrameCacheBudget.h"
#include "player/FrameTimings.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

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

}  // namespace

using namespace frame_timings;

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

// What the loader's passes (player/LoaderPasses.h) ask of the window.
class VovudivOvavaWindow::PassesFace : public LoaderPasses::Window {
public:
    explicit PassesFace(VovudivOvavaWindow& window) : w(window), slots(window) {}

    KYVDecoderEx* Engine() const override { return w.decoder; }
    IMediaSample* NextVideoFrame() override { return w.content.GetNextVideoFrame(); }
    int ClipFrames() const override { return w.NumberOfVideoFrames(); }
    int FrameWidth() const override { return w.VideoFrameWidth(); }
    int FrameHeight() const override { return w.VideoFrameHeight(); }
    bool Refilling() const override { return w.refilling.load(); }
    bool ClockStarved() const override { return w.clock.Starved(); }
    bool Running() const override { return w.loader.Running(); }
    void Wake() override { SetEvent(w.idle_wake); }
    bool PicturesCirculate() const override { return w.pictures_circulate(); }
    bool EngineFedEnough() override { return w.engine_fed_enough(); }
    void Copy(IMediaSample& decoded, PreparedVideoSample& target) override { w.copy(decoded, target); }
    const EngineSlotGrowth::Window& Slots() const override { return slots; }

private:
    VovudivOvavaWindow& w;
    SlotsFace slots;
};

// What the loader's thread (player/FrameLoader.h) asks of the window.
void VovudivOvavaWindow::LoaderFace::LoaderStarting() {
    w.picture_maker.Start(w.frame_cache, w.loader_pictures.Layout(w.NativeVideoFrameWidth(), w.NativeVideoFrameHeight()));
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

void VovudivOvavaWindow::LoaderFace::FeedBesideKept() {
    PassesFace face(w);
    w.passes.FeedBesideKept(face);
}

void VovudivOvavaWindow::LoaderFace::CopyKept() {
    resource_lock lock(w.frame_cache.Mutex());
    w.write_kept_pictures();
}

unsigned long VovudivOvavaWindow::LoaderFace::Pass() {
    PassesFace face(w);
    return w.passes.Pass(face);
}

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

bool VovudivOvavaWindow::engine_fed_enough() { return passes.FedEnough(NumberOfVideoFrames(), *decoder); }

bool VovudivOvavaWindow::pictures_circulate() const {
    return loader_pictures.Circulate(VideoFrameWidth(), VideoFrameHeight());
}



double VovudivOvavaWindow::measured_frame_supply_rate() const { return supply.Rate(); }

double VovudivOvavaWindow::measured_chain_supply_rate() const { return supply.ChainRate(); }

// ---- The engine's slots ----

unsigned long long VovudivOvavaWindow::engine_lent_bytes(KYVDecoderEx& engine, size_t slots) const {
    return slot_growth.LentBytes(SlotsFace(*this), engine, slots);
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
    passes.AddFreshPages(fault_in(target.frame));
    DovivozEravereWindow::copy(decoded, target.frame);
    target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
    if (frame_cache.KeepsUnscaled()) {
        target.unscaled_frame.create32(NativeVideoFrameWidth(), NativeVideoFrameHeight());
        passes.AddFreshPages(fault_in(target.unscaled_frame));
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
    const int loaded = static_cast<int>(fetched_sample->GetNumber()) - 1;
    passes.NoteLoaded(loaded);
    if (FramePerformanceInfo* r = record_of(frame_statistics, loaded)) {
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
        passes.KeptInEngine();
    }
    target.frame_type = type;
    passes.CountGroup(target.frame_type);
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
