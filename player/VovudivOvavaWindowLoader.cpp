// The frame loader: a thread that reads encoded samples from the content, keeps the decoding engine
// supplied and publishes finished frames at the frame cache's head; the synchronous fetch and decode
// that seeks, steps and layouts use while it is stopped; the engine's copy callback; the per-frame
// timing records; errors recorded for the UI thread.
#include <algorithm>
#include <cstdio>

#include "common/kyv_trace.h"
#include "player/ExceptionText.h"
#include "player/PlayerEngineSlots.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

namespace {

constexpr float kMebibyte = 1048576.0f;
// A cache full this long with no frame published since a slot was added gets the next slot.
constexpr double kSlotPauseSeconds = 0.1;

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

// ---- Thread control ----

void VovudivOvavaWindow::create_video_frames_loader_thread() {
    loader_thread.Start();
    try {
        loader_thread.Create(&thread_load_frames, this);
    } catch (...) {
        loader_thread.Stop();
        KYV_THROW(cant_create_thread, L"frame loading thread");
    }
    SetThreadName("player_frame_loader", static_cast<unsigned int>(loader_thread.GetThreadID()));
    if (output_to_console) std::printf("Frame loading thread created.\n");
}

void VovudivOvavaWindow::destroy_video_frames_loader_thread() {
    if (!loader_thread.Exists()) return;
    // The loader may be waiting for a frame that a worker is still decoding (a large frame can take
    // a good part of a second): told to stop, it leaves that wait at once.
    loader_thread.Stop();
    if (decoder != nullptr) decoder->WakeRetrieval();
    loader_thread.Destroy();
    if (output_to_console) std::printf("Frame loading thread destroyed.\n");
}

void VovudivOvavaWindow::enable_video_frames_loader_thread(bool enable) {
    if (!enable) {
        // Also joins a loader that stopped itself after an error.
        destroy_video_frames_loader_thread();
        return;
    }
    if (loader_thread.IsRunning()) return;
    destroy_video_frames_loader_thread();
    create_video_frames_loader_thread();
}

unsigned long thread_load_frames(void* argument) {
    auto* window = static_cast<VovudivOvavaWindow*>(argument);
    while (window->loader_thread.IsRunning()) {
        bool sleep = true;
        try {
            sleep = !window->load_frames_pass();
        } catch (...) {
            window->set_fatal_error(kFrameLoaderThread, CurrentExceptionText());
        }
        if (sleep) window->loader_thread.Sleep();
    }
    return 0;
}

void VovudivOvavaWindow::set_fatal_error(VovudivOvavaPlayerThreadID thread, const string& text) {
    error_messages[thread] = text;
    error_occurred.store(true, std::memory_order_release);
    if (thread == kPlayerThread)
        enable_video_frames_loader_thread(false);
    else
        loader_thread.Stop();  // a thread cannot join itself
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

bool VovudivOvavaWindow::load_frames_pass() {
    // Halted before a frame that cannot be decoded: the frames after it wait for a seek.
    if (undecodable_frame.load(std::memory_order_acquire) > 0) return false;
    stopwatch cycle;
    stopwatch pass;
    bool noMoreSamples = false;
    fetched_fresh = false;
    while (loader_thread.IsRunning() && decoder->IsAcceptingMoreSamples() && !noMoreSamples) {
        std::unique_ptr<IMediaSample> sample(fetched_sample.release());
        bool fresh = false;
        double readSeconds = 0.0;
        if (!sample) {
            pass.reset();
            sample.reset(content.GetNextVideoFrame());
            readSeconds = pass.elapsed();
            fresh = fetched_fresh = true;
        }
        if (!sample) {
            noMoreSamples = true;
            break;
        }
        if (FramePerformanceInfo* r =
                record_of(frame_statistics, static_cast<long long>(sample->GetNumber()) - 1);
            r != nullptr && sample->GetNumber() >= 1 && sample->GetNumber() <= frame_statistics.size())
            record_read(*r, *sample, fresh, readSeconds);
        sample.reset(owning_sample(sample.release()));
        const bool keyFrame = is_key_frame(*sample);
        if (decoder->SetNextSample(*sample)) {
            sample.release();
            count_fed_group(keyFrame);
        } else {
            fetched_sample = std::move(sample);  // kept for the next pass; nothing is lost
        }
    }
    grow_engine_slots();

    int cached = 0, room = 0;
    double feedSeconds = 0.0;
    {
        resource_lock lock(frame_cache.Mutex());
        feedSeconds = pass.elapsed();
        cached = NumberOfVideoFramesCached();
        room = MaxNumberOfVideoFramesCacheable();
    }
    if (cached >= room) {
        // A cache that stays full (paused, or a clock that does not draw) does not hold the
        // slots back for long.
        if (!slot_added_since_publish || since_slot_added.elapsed() >= kSlotPauseSeconds) slot_wanted = true;
        return false;
    }

    pass.reset();
    try {
        // Kept when the size is the same: no 8 MB allocation per frame.
        loader_frame.frame.create32(VideoFrameWidth(), VideoFrameHeight());
    } catch (const char*) {
    }
    if (!loader_frame.frame.exists()) return false;

    std::unique_ptr<BaseMediaSample> decoded;
    try {
        decoded.reset(decoder->GetNextSample(this, &loader_frame, &VovudivOvavaWindow::copy,
                                             [this] { return !loader_thread.IsRunning(); }));
    } catch (const frame_decoding_exception& e) {
        // Every frame before it is in the cache already (frames come out in order): the clock
        // plays them and stops on the last.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        const unsigned long long number = e.sample_number();
        undecodable_frame.store(number > 0 && number < 0x7FFFFFFF ? static_cast<int>(number) : last_loaded_frame + 2,
                                std::memory_order_release);
        // Nothing to do until a seek positions the content again (a thread cannot join itself).
        loader_thread.Stop();
        return false;
    }
    if (!decoded) {
        // Null also when the loader was told to stop while it waited: the frame stays in flight.
        if (loader_thread.IsRunning()) loader_reached_end = true;
        return false;
    }
    last_loaded_frame = static_cast<int>(decoded->GetNumber()) - 1;
    FramePerformanceInfo* r = record_of(frame_statistics, last_loaded_frame);
    if (r != nullptr) {
        record_decode(*r, *decoded, decoder->GetNumberOfActiveThread());
        r->frames_cached = static_cast<uint32_t>(cached);
    }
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
    hand_over(loader_frame.frame, slot.frame);
    if (frame_cache.KeepsUnscaled() && loader_frame.unscaled_frame.exists()) {
        slot.unscaled_frame.create32(loader_frame.unscaled_frame.width(),
                                     loader_frame.unscaled_frame.height());
        hand_over(loader_frame.unscaled_frame, slot.unscaled_frame);
    }
    slot.frame_number = loader_frame.frame_number;
    slot.frame_type = loader_frame.frame_type;
    frame_cache.MoveHead(1);
    slot_added_since_publish = false;
    take_retired_pictures();
    lock.unlock();
    note_frame_supply(cycle.elapsed() - (r != nullptr ? r->copy_ms.load() / 1000.0 : 0.0));
    return true;
}

void VovudivOvavaWindow::note_frame_supply(double seconds) {
    // The copy is left out: into untouched memory it costs what the pictures of retired frames,
    // which the loader takes once the clock runs, do not.
    seconds = std::max(seconds, 1e-6);
    const double before = frame_supply_seconds.load(std::memory_order_relaxed);
    frame_supply_seconds.store(before > 0.0 ? before + (seconds - before) / 8.0 : seconds,
                               std::memory_order_relaxed);
}

double VovudivOvavaWindow::measured_frame_supply_rate() const {
    const double seconds = frame_supply_seconds.load(std::memory_order_relaxed);
    return seconds > 0.0 ? 1.0 / seconds : 0.0;
}

// ---- The engine's slots ----

bool VovudivOvavaWindow::is_key_frame(IMediaSample& sample) {
    try {
        return sample.IsKeyFrame();
    } catch (const exception&) {
        return false;  // as the engine takes it: a frame that follows its predecessor
    }
}

void VovudivOvavaWindow::count_fed_group(bool keyFrame) {
    fed_group_length = keyFrame ? 1 : fed_group_length + 1;
    longest_group_fed = std::max(longest_group_fed, fed_group_length);
}

unsigned short VovudivOvavaWindow::engine_slots_for(KYVDecoderEx& engine, int longestGroup) const {
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    engine.BuildInitDecodeInfo(info, frameBytes);
    const unsigned long long budget = static_cast<unsigned long long>(std::max(cache_size_mb, 0)) * 1048576ULL;
    return PlayerEngineSlots(decoding_threads, longestGroup, frameBytes, budget);
}

void VovudivOvavaWindow::grow_engine_slots() {
    // Each new slot's frame buffer is memory written for the first time when a worker first
    // decodes into it, which some machines make slow (see write_drawing_pictures): with 4 workers
    // and groups of 8, 24 slots of a 1920 x 1088 clip are 200 MB, seconds of page faults on a
    // loaded one, during which the frame in a new slot holds up the frames after it. While the
    // cache first fills the clock waits on every such page, and decoding with twice the workers'
    // slots is far faster than that filling anyway; while it plays, a burst of new slots could
    // drain the cache. So a slot is added each time the loader finds the cache full, at most one
    // per frame published (or per tenth of a second while nothing is): its pages cost lead the
    // clock has to spare. A cache run dry while playing grows them all at once: more busy
    // workers may be what the loader lacks.
    if (longest_group_fed <= slots_group || decoder == nullptr) return;
    const bool atOnce = slots_grow_at_once.load(std::memory_order_relaxed);
    if (!atOnce && !slot_wanted) return;
    slot_wanted = false;
    try {
        const size_t target = engine_slots_for(*decoder, longest_group_fed);
        const size_t next = atOnce ? target : std::min(target, decoder->GetNumberOfSlots() + 1);
        decoder->ReserveSlots(next);
        slot_added_since_publish = true;
        since_slot_added.reset();
        if (next >= target) slots_group = longest_group_fed;
    } catch (const exception&) {
        // No memory for more: the engine decodes on with the slots it has.
        slots_group = longest_group_fed;
    }
}

// ---- Pictures changing hands ----

void VovudivOvavaWindow::hand_over(dibsection& from, dibsection& to) {
    // A slot's picture of the same format changes places with the loader's instead of being copied.
    if (to.exists() && to.width() == from.width() && to.height() == from.height() &&
        to.colbytes() == from.colbytes())
        to.swap(from);
    else
        to << from;
}

void VovudivOvavaWindow::take_retired_pictures() {
    // Caller holds the cache mutex. Writing into memory for the first time costs far more than
    // decoding into it on some machines (a fresh page per 4 KiB), so the loader decodes next into
    // the pictures of a frame the clock retired and leaves its own, maybe untouched, ones in that
    // free slot. Any retired frame's slot will do, not only the one the tail left last: a loader
    // that fell behind during one slow frame finds several, and were it to take only the newest,
    // it would decode every other frame into untouched memory and fall further behind. The two
    // slots just behind the tail keep their frames, the one on screen and the one before it, for
    // a step back, and the head's slot is the one published into next.
    const int size = frame_cache.Size();
    const int free = size - NumberOfVideoFramesCached();
    auto same = [](const dibsection& a, const dibsection& b) {
        return a.exists() && b.exists() && a.width() == b.width() && a.height() == b.height() &&
               a.colbytes() == b.colbytes();
    };
    for (int back = 3; back < free; ++back) {
        PreparedVideoSample& retired = frame_cache[(frame_cache.Tail() + size - back) % size];
        if (retired.frame_number < 0 || !same(retired.frame, loader_frame.frame)) continue;
        retired.frame.swap(loader_frame.frame);
        if (same(retired.unscaled_frame, loader_frame.unscaled_frame))
            retired.unscaled_frame.swap(loader_frame.unscaled_frame);
        retired.frame_number = -1;
        return;
    }
}

// ---- Copy callback ----

void VovudivOvavaWindow::copy(void* window, void* decoded, void* target) {
    static_cast<VovudivOvavaWindow*>(window)->copy(*static_cast<BaseMediaSample*>(decoded),
                                                   *static_cast<PreparedVideoSample*>(target));
}

void VovudivOvavaWindow::copy(IMediaSample& decoded, PreparedVideoSample& target) {
    DovivozEravereWindow::copy(decoded, target.frame);
    target.frame_number = static_cast<int32_t>(decoded.GetNumber()) - 1;
    if (frame_cache.KeepsUnscaled()) {
        target.unscaled_frame.create32(NativeVideoFrameWidth(), NativeVideoFrameHeight());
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
        content.SetVideoStreamPosition(Time());
        fetched_sample.reset(content.GetNextVideoFrame());
        if (!fetched_sample)
            KYV_THROW(unexpected_eof_exception,
                      L"video stream empty after wrapping around to read first frame");
    }
    const double seconds = watch.elapsed();
    last_loaded_frame = static_cast<int>(fetched_sample->GetNumber()) - 1;
    if (FramePerformanceInfo* r = record_of(frame_statistics, last_loaded_frame)) {
        record_read(*r, *fetched_sample, true, seconds);
        r->load_ms = 0.0f;
    }
}

void VovudivOvavaWindow::explicit_decode_fetched_video_frame(bool release) {
    if (!fetched_sample) KYV_THROW(exception, L"no fetched video frame to decode");
    std::map<AttributeID, LiberalVariant> info;
    MediaSampleDependency type = current_frame.frame_type;
    try {
        KYVDecoderEx::GetSampleInfo(*fetched_sample, info);
        type = static_cast<MediaSampleDependency>(static_cast<int>(info[kSampleInfoFrameType]));
    } catch (const exception&) {
        // A damaged frame: the engine fails on it too, and says which frame it was.
    }
    decoder->Flush();
    auto* base = dynamic_cast<BaseMediaSample*>(fetched_sample.get());
    if (base == nullptr) KYV_THROW(exception, L"fetched video frame is not a media sample");
    std::unique_ptr<IMediaSample> copy(new BaseMediaSample(*base, kCopyModeCopied));
    if (!decoder->SetNextSample(*copy)) KYV_THROW(exception, L"decoding engine refused the video frame");
    copy.release();
    std::unique_ptr<BaseMediaSample> decoded(
        decoder->GetNextSample(this, &current_frame, &VovudivOvavaWindow::copy));
    current_frame.frame_type = type;
    count_gop(current_frame.frame_type);
    if (release) fetched_sample.reset();
    if (!decoded) return;
    if (FramePerformanceInfo* r = record_of(frame_statistics, current_frame.frame_number)) {
        record_decode(*r, *decoded, decoder->GetNumberOfActiveThread());
        r->copy_ms = 0.0f;
    }
}

bool VovudivOvavaWindow::decode_fetched_or_pass(bool release) {
    try {
        explicit_decode_fetched_video_frame(release);
        return true;
    } catch (const frame_decoding_exception& e) {
        // current_frame keeps the last picture decoded; the decoders go on from their own state.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        if (release) fetched_sample.reset();
        return false;
    }
}

}  // namespace KYV
