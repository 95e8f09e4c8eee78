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

// The passes' rests are the thread's.
static_assert(LoaderPasses::kGoesOn == FrameLoader::kGoesOn &&
              LoaderPasses::kRestsUntilWoken == FrameLoader::kRestsUntilWoken);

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
    w.picture_maker.Start(w.frame_cache,
                          w.loader_pictures.Layout(w.NativeVideoFrameWidth(), w.NativeVideoFrameHeight()));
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

// What the synchronous decoding (player/SynchronousDecoding.h) asks of the window.
KYVDecoderEx& VovudivOvavaWindow::DecodingFace::Engine() const { return *w.decoder; }

IMediaSample* VovudivOvavaWindow::DecodingFace::NextVideoFrame() { return w.content.GetNextVideoFrame(); }

void VovudivOvavaWindow::DecodingFace::PositionAtStart() { w.position_content(Time()); }

void VovudivOvavaWindow::DecodingFace::WriteKept(PreparedVideoSample& target) { w.write_kept_picture(target); }

bool VovudivOvavaWindow::DecodingFace::MayKeep(const PreparedVideoSample& target) const {
    return &target != &w.current_frame && !w.frame_cache.KeepsUnscaled() && w.decoded_is_picture(target.frame);
}

void VovudivOvavaWindow::DecodingFace::Copy(IMediaSample& decoded, PreparedVideoSample& target) {
    w.copy(decoded, target);
}

void VovudivOvavaWindow::explicit_decode_fetched_video_frame(bool release) {
    // A frame that cannot be decoded leaves the picture as it was: it is the current frame's.
    make_current_picture();
    decoding.Decode(release, current_frame);
}

bool VovudivOvavaWindow::decode_fetched_or_pass(bool release) {
    make_current_picture();
    return decoding.DecodeOrPass(release, current_frame);
}

}  // namespace KYV
