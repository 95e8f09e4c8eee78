// Seeking and single steps. A fractal frame depends on the frames before it, so the content is
// positioned a little before the target and decoded forward on the UI thread, with the loader
// stopped; a short forward jump inside the cache only moves the cache's tail.
#include <algorithm>
#include <cstdio>

#include "common/kyv_geometry.h"
#include "common/kyv_trace.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

Time& VovudivOvavaWindow::normalized_position_to_time(double position, Time& time) const {
    const double seconds = content.GetVideoStreamDuration().TotalSeconds() -
                           content.video.stream->GetSampleDuration().TotalSeconds();
    time.SetTotalSeconds(position * seconds);
    return time;
}

Time& VovudivOvavaWindow::video_frame_number_to_time(int frame, Time& time) const {
    time.SetTotalSeconds(content.GetVideoStreamDuration().TotalSeconds() * (frame - 1) /
                         NumberOfVideoFrames());
    return time;
}

bool VovudivOvavaWindow::set_video_stream_position(const Time& position) {
    enable_video_frames_loader_thread(false);
    content.SetVideoStreamPosition(position);
    undecodable_frame = 0;  // the engine is flushed before the loader feeds it again
    return true;
}

void VovudivOvavaWindow::SeekHighLevel(double position) {
    trace(L"High-level seek requested to normalized frame %.3f\n", position);
    SeekToVideoFrameHighLevel(KYV::round(lerp(1, NumberOfVideoFrames(), position)));
}

void VovudivOvavaWindow::SeekToVideoFrameHighLevel(int frame) {
    trace(L"High-level seek requested to normalized frame number %d\n", frame);
    // A frame beyond the clip is its last.
    frame = std::clamp(frame, 1, std::max(1, NumberOfVideoFrames()));
    const int delta = frame - CurrentPhysicalVideoFrame();
    if (delta == 0) return;
    CancelSpeech();
    // The tail holds the frame after the one shown, so the target lies delta - 1 frames on.
    if (delta > 0 && delta <= NumberOfVideoFramesCached()) {
        // The tail holds the next frame to show: the jump is measured from the tail's own frame, so
        // the target is shown, not the one after. Paused, the target is shown at once and leaves
        // the cache; playing, it waits at the tail for the clock.
        bool moved = false;
        {
            resource_lock lock(frame_cache.Mutex());
            // The target is found by its number, not by its distance from the tail: the frames the
            // reader passed over as damage are not in the cache, and past them the distance lands
            // as many frames beyond the target.
            int move = -1;
            int slot = frame_cache.Tail();
            for (int i = 0; i < frame_cache.Count(); ++i, frame_cache.AdvanceQueueMark(slot, 1)) {
                if (frame_cache[slot].frame_number == frame - 1) {
                    move = i;
                    break;
                }
            }
            if (move >= 0) {
                frame_cache.MoveTail(move);
                if (paused) {
                    make_current(frame_cache.OldestFrame());
                    frame_cache.MoveTail(1);
                }
                moved = true;
            }
        }
        // The clock's reset pauses the sound, which may wait for its session: never under the
        // cache's lock, which the loader needs meanwhile.
        if (moved) {
            if (paused) {
                NotifyListeners(PlayerNotification::kRedraw, this);
                reset_clock(frame);
            } else {
                reset_clock(frame - 1);
            }
            return;
        }
    }
    enable_video_frames_loader_thread(false);
    decoder->Flush();
    // The stream may hold fewer frames than it counts, and the loader may not have met its end
    // yet: reading towards the target finds it, and the seek lands on the last frame there is.
    try {
        seek_slowly_to_video_frame(frame);
    } catch (const unexpected_eof_exception&) {
        if (NumberOfVideoFrames() >= frame) throw;
        seek_slowly_to_video_frame(NumberOfVideoFrames());
        return;
    }
    if (NumberOfVideoFrames() < frame) seek_slowly_to_video_frame(NumberOfVideoFrames());
}

void VovudivOvavaWindow::seek_slowly_to_video_frame(int frame) {
    if (decoder != nullptr) decoder->Flush();
    Time position;
    video_frame_number_to_time(frame, position);
    if (output_to_console) {
        const long long seconds = static_cast<long long>(position.TotalSeconds());
        std::printf("Repositioning stream to time index %02d:%02d:%02d\n", static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }
    set_video_stream_position(position);
    explicit_get_next_raw_video_frame(false);
    long long i = static_cast<long long>(fetched_sample->GetNumber());
    if (output_to_console) std::printf("Repositioned to frame %d\n", static_cast<int>(i));
    // Frame numbers may jump where the file is damaged: a target lost to the damage becomes the
    // first frame after it.
    while (i < frame) {
        // A frame that cannot be decoded on the way is passed over.
        decode_fetched_or_pass(true);
        explicit_get_next_raw_video_frame(false);
        // A looping clip whose stream ended early reads on from its first frame: the target is
        // gone.
        if (NumberOfVideoFrames() < frame) return;
        i = static_cast<long long>(fetched_sample->GetNumber());
    }
    const int landed = static_cast<int>(i);
    // Playing, the target is the next frame the clock draws, as after a jump inside the cache: also
    // the last frame of a clip is drawn before its end is told.
    reset_clock(paused ? landed : landed - 1);
    if (paused) {
        if (!decode_fetched_or_pass(true)) land_before_undecodable(landed);
        NotifyListeners(PlayerNotification::kRedraw, this);
    }
    empty_video_frames_cache();
    loader_reached_end = false;
    enable_video_frames_loader_thread(true);
    refilling = true;
}

bool VovudivOvavaWindow::fetch_towards(int target) {
    try {
        explicit_get_next_raw_video_frame(false);
    } catch (const unexpected_eof_exception&) {
        if (NumberOfVideoFrames() >= target) throw;
        return false;
    }
    // A looping clip whose stream ended early reads on from its first frame.
    return NumberOfVideoFrames() >= target;
}

void VovudivOvavaWindow::seek_to_video_frame(int frame, bool release) {
    const int frames = NumberOfVideoFrames();
    const int target = (frame - 1) % frames + 1;
    if (target == CurrentPhysicalVideoFrame() && release) return;
    const int start = std::max(1, target - 2);
    Time position;
    content.SetVideoStreamPosition(video_frame_number_to_time(start, position));
    try {
        explicit_get_next_raw_video_frame(false);
    } catch (const unexpected_eof_exception&) {
        KYV_THROW(unexpected_eof_exception, L"video stream empty after seeking to frame");
    }
    // Frames that cannot be decoded on the way are passed over.
    bool decoded = decode_fetched_or_pass(false);
    bool ended = false;
    if (target > 1) {
        while (fetched_sample->GetNumber() < static_cast<unsigned long long>(target)) {
            if (!fetch_towards(target)) {
                ended = true;
                break;
            }
            decoded = decode_fetched_or_pass(false);
        }
    }
    int reached;
    if (ended) {
        // The stream ended before the target: the last frame decoded is the clip's new last frame,
        // and the sample kept, if any, is the one after it (a looping clip's first frame), which
        // the loader decodes first.
        reached = current_frame.frame_number + 1;
        reset_clock(reached);
    } else {
        reached = static_cast<int>(fetched_sample->GetNumber());
        reset_clock(reached);
        if (release) fetched_sample.reset();
    }
    empty_video_frames_cache();
    loader_reached_end = false;
    undecodable_frame = 0;
    if (!decoded) land_before_undecodable(reached);
    NotifyListeners(PlayerNotification::kRedraw, this);
    NotifyListeners(PlayerNotification::kUpdate, this);
}

void VovudivOvavaWindow::single_step_video_frame(bool forward, bool notify, bool release) {
    const int physical = CurrentPhysicalVideoFrame();
    if (forward) {
        if (physical == NumberOfVideoFrames()) return;
        // The next frame is physical (zero-based), at the tail. Anything else (an empty cache, a
        // ring the loader filled from elsewhere) is decoded: the loader may have read ahead of the
        // frame shown, and the engine's decoders then hold a later picture, so the next frame is
        // rebuilt from just before it, in order.
        resource_lock lock(frame_cache.Mutex());
        retire_shown_tail();
        bool served = false;
        if (NumberOfVideoFramesCached() >= 1 && frame_cache.OldestFrame().frame_number == physical) {
            make_current(frame_cache.OldestFrame());
            frame_cache.MoveTail(1);
            served = true;
        }
        lock.unlock();
        if (served)
            reset_clock(physical + 1);
        else
            seek_to_video_frame(physical + 1, release);
    } else {
        if (physical < 2) return;
        const int target = physical - 1;
        // The frame on screen sits just behind the tail, the next frame, or at the tail when it was
        // drawn without leaving the cache; the target lies in the retired slot behind it, unless the
        // loader has taken its pictures or the ring is too small to keep it apart from the head.
        const int cached = NumberOfVideoFramesCached();
        const bool shownAtTail = cached > 0 && frame_cache.OldestFrame().frame_number == physical - 1;
        int shownSlot = frame_cache.Tail();
        if (!shownAtTail) advance_queue_mark(shownSlot, -1);
        int targetSlot = shownSlot;
        advance_queue_mark(targetSlot, -1);
        const int retiredUsed = shownAtTail ? 1 : 2;
        bool served = false;
        {
            resource_lock lock(frame_cache.Mutex());
            if (frame_cache.Size() - cached > retiredUsed && frame_cache[shownSlot].frame_number == physical - 1 &&
                frame_cache[targetSlot].frame_number == target - 1) {
                trace(L"Head at %d, tail moved from %d to %d\n", frame_cache.Head(), frame_cache.Tail(), shownSlot);
                // The frame that was on screen comes next.
                if (!shownAtTail) frame_cache.MoveTail(-1);
                make_current(frame_cache[targetSlot]);
                served = true;
            }
        }
        if (served) {
            reset_clock(target);
        } else {
            empty_video_frames_cache();
            seek_to_video_frame(target, release);
        }
        if (HasSubtitles()) {
            Time position;
            position.SetTotalSeconds(subtitle_time());
            GetSubtitles().Seek(position);
        }
    }
    // A step that met the stream's end before the count tells the clip's new length with its
    // picture, as playing would.
    if (NumberOfVideoFrames() != frames_told) tell_early_end();
    if (notify) {
        NotifyListeners(PlayerNotification::kRedraw, this);
        NotifyListeners(PlayerNotification::kUpdate, this);
        NotifyListeners(PlayerNotification::kFrameAdvanced, this);
    }
}

}  // namespace KYV
