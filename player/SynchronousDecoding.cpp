// The synchronous fetch and decode (see the header).
#include "player/SynchronousDecoding.h"

#include <map>

#include "common/kyv_thread.h"
#include "common/kyv_trace.h"
#include "player/FrameTimings.h"

namespace KYV {

using namespace frame_timings;

void SynchronousDecoding::Fetch(bool wrap) {
    fetched.reset();
    stopwatch watch;
    fetched.reset(window.NextVideoFrame());
    if (!fetched) {
        if (!wrap) KYV_THROW(unexpected_eof_exception, L"");
        window.PositionAtStart();
        fetched.reset(window.NextVideoFrame());
        if (!fetched)
            KYV_THROW(unexpected_eof_exception,
                      L"video stream empty after wrapping around to read first frame");
    }
    const double seconds = watch.elapsed();
    // Kept in step for the loader, which reads on from here.
    chains.KeepReadingInStep(*fetched);
    const int loaded = static_cast<int>(fetched->GetNumber()) - 1;
    passes.NoteLoaded(loaded);
    if (FramePerformanceInfo* r = record_of(records, loaded)) {
        record_read(*r, *fetched, true, seconds);
        r->load_ms = 0.0f;
    }
}

void SynchronousDecoding::Decode(bool release, PreparedVideoSample& target) {
    KYVDecoderEx& engine = window.Engine();
    if (!fetched) KYV_THROW(exception, L"no fetched video frame to decode");
    std::map<AttributeID, LiberalVariant> info;
    MediaSampleDependency type = target.frame_type;
    try {
        KYVDecoderEx::GetSampleInfo(*fetched, info);
        type = static_cast<MediaSampleDependency>(static_cast<int>(info[kSampleInfoFrameType]));
    } catch (const exception&) {
        // A damaged frame: the engine fails on it too, and says which frame it was.
    }
    {
        // A frame that cannot be decoded leaves the target the picture decoded before.
        resource_lock lock(ring.Mutex());
        window.WriteKept(target);
    }
    engine.Flush();
    auto* base = dynamic_cast<BaseMediaSample*>(fetched.get());
    if (base == nullptr) KYV_THROW(exception, L"fetched video frame is not a media sample");
    std::unique_ptr<IMediaSample> copy(new BaseMediaSample(*base, kCopyModeCopied));
    if (!engine.SetNextSample(*copy)) KYV_THROW(exception, L"decoding engine refused the video frame");
    copy.release();
    // A layout's first frame, decoded into the cache, stays in the engine until it is on screen: the
    // way to the first picture writes the decoder's picture alone (DrawFrame draws from there). Only
    // a frame whose rows are the picture's (no crop, no scaling, no native-size copies) is kept.
    const bool keep = window.MayKeep(target);
    const KYVDecoderExCopyCallback copy_callback = &SynchronousDecoding::copy;
    std::unique_ptr<KeptDecodedFrame> kept;
    std::unique_ptr<BaseMediaSample> decoded(
        engine.GetNextSample(&window, &target, keep ? &SynchronousDecoding::note_number : copy_callback, {},
                             keep ? &kept : nullptr));
    if (kept) {
        resource_lock lock(ring.Mutex());
        target.kept = std::move(kept);
        passes.KeptInEngine();
    }
    target.frame_type = type;
    passes.CountGroup(target.frame_type);
    if (release) fetched.reset();
    if (!decoded) return;
    if (FramePerformanceInfo* r = record_of(records, target.frame_number)) {
        record_decode(*r, *decoded, engine.GetNumberOfActiveThread());
        r->copy_ms = 0.0f;
    }
}

bool SynchronousDecoding::DecodeOrPass(bool release, PreparedVideoSample& target) {
    if (!fetched) KYV_THROW(exception, L"no fetched video frame to decode");
    const unsigned long long number = fetched->GetNumber();
    const bool key = FrameChains::IsKeyFrame(*fetched);
    try {
        Decode(release, target);
    } catch (const frame_decoding_exception& e) {
        // The target keeps the last picture decoded; the decoders go on from their own state.
        trace(L"Frame %llu cannot be decoded: %s\n", e.sample_number(), e.describe().c_str());
        if (release) fetched.reset();
        return chains.LearnDecoding(number, key, false);
    }
    return chains.LearnDecoding(number, key, true);
}

void SynchronousDecoding::copy(void* window, void* decoded, void* target) {
    static_cast<Window*>(window)->Copy(*static_cast<BaseMediaSample*>(decoded),
                                       *static_cast<PreparedVideoSample*>(target));
}

void SynchronousDecoding::note_number(void*, void* decoded, void* target) {
    static_cast<PreparedVideoSample*>(target)->frame_number =
        static_cast<int32_t>(static_cast<BaseMediaSample*>(decoded)->GetNumber()) - 1;
}

}  // namespace KYV
