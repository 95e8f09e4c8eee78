// Seeking and single steps. A fractal frame depends on the frames before it, so the content is
// positioned a little before the target and decoded forward on the UI thread, with the loader
// stopped; a short forward jump inside the cache only moves the cache's tail.
//
// Every move asks the content's account where it lands: on the frame it goes to when that can be
// shown, else on the nearest one that can in its direction (a step goes its way only; a jump to a
// frame, when nothing that way can be shown, the other way). A move with nowhere to land is
// refused and changes nothing. Decoding may teach the account that the frame it went for was lost
// or cannot be decoded; the move then asks again, from beyond that frame, so it always ends.
#include <algorithm>
#include <cstdio>

#include "common/kyv_geometry.h"
#include "common/kyv_reader_budget.h"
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
    position_content(position);
    return true;
}

void VovudivOvavaWindow::position_content(const Time& position) {
    content.SetVideoStreamPosition(position);
    // Decoding starts again where the content lands. At the clip's start the content's opening
    // rules chose that frame (unless damage took the clip's only key frame); elsewhere only a key
    // frame starts a chain that can be shown (see
    // fetch_from_key_frame: decoding starts at one, or at the first frame after damage).
    positioned_frame = content.FrameDueAt(position);
    const bool chainStart = positioned_frame <= 1 && content.start_decodable;
    chains.Restart(chainStart);
}

bool VovudivOvavaWindow::fetch_from_key_frame(Time position) {
    // Each time back goes twice as far as the last, so a reader that lands on the very frame asked
    // for costs a few positionings, not one a frame. What decoding then meets is the file's: no
    // frame fails or goes unshown because of where decoding started.
    for (int back = 1;; back *= 2) {
        position_content(position);
        if (!fetch_next()) return false;
        const int number = static_cast<int>(fetched_sample->GetNumber());
        if (positioned_frame <= 1 || number > positioned_frame || FrameChains::IsKeyFrame(*fetched_sample)) return true;
        video_frame_number_to_time(std::max(1, std::min(positioned_frame, number) - back), position);
    }
}

int VovudivOvavaWindow::landing(int wanted, int direction, bool jump) const {
    int frame = content.account.NearestShowable(wanted, direction);
    if (frame == 0 && jump) frame = content.account.NearestShowable(wanted, -direction);
    return frame;
}

void VovudivOvavaWindow::SeekHighLevel(double position) {
    trace(L"High-level seek requested to normalized frame %.3f\n", position);
    SeekToVideoFrameHighLevel(KYV::round(lerp(1, NumberOfVideoFrames(), position)));
}

void VovudivOvavaWindow::SeekToVideoFrameHighLevel(int frame) {
    trace(L"High-level seek requested to normalized frame number %d\n", frame);
    // A frame beyond the clip is its last.
    frame = std::clamp(frame, 1, std::max(1, NumberOfVideoFrames()));
    const int from = CurrentPhysicalVideoFrame();
    if (frame == from) return;
    const int direction = frame > from ? 1 : -1;
    const int target = landing(frame, direction, true);
    if (target == 0 || target == from) {
        trace(L"Seek to frame %d stays on frame %d: no other frame there can be shown\n", frame, from);
        return;
    }
    CancelSpeech();
    if (target > from && jump_within_cache(target)) return;
    enable_video_frames_loader_thread(false);
    if (decoder != nullptr) decoder->Flush();
    const int landed = move_by_decoding(frame, direction, true);
    // The loader goes on after the frame landed on (the one it stayed on, when there was no
    // other). Playing, that frame waits at the cache's tail for the clock, as after a jump inside
    // the cache: also the last frame of a clip is drawn before its end is told.
    fetched_sample.reset();
    empty_video_frames_cache();
    passes.SetReachedEnd(false);
    if (paused) {
        reset_clock(landed);
        NotifyListeners(PlayerNotification::kRedraw, this);
    } else {
        {
            resource_lock lock(frame_cache.Mutex());
            copy_prepared(current_frame, frame_cache.NewestFrame());
            frame_cache.NewestFrame().frame_type = current_frame.frame_type;
            frame_cache.MoveHead(1);
        }
        reset_clock(landed - 1);
    }
    enable_video_frames_loader_thread(true);
    refilling = true;
}

bool VovudivOvavaWindow::jump_within_cache(int target) {
    // The tail holds the next frame to show. The target is found by its number, not by its distance
    // from the tail: the frames that cannot be shown are not in the cache. Paused, the target is
    // shown at once and leaves the cache; playing, it waits at the tail for the clock.
    bool moved = false;
    {
        resource_lock lock(frame_cache.Mutex());
        int slot = frame_cache.Tail();
        for (int i = 0; i < frame_cache.Count(); ++i, frame_cache.AdvanceQueueMark(slot, 1)) {
            if (frame_cache[slot].frame_number != target - 1) continue;
            frame_cache.MoveTail(i);
            if (paused) {
                make_current(tail_picture());
                frame_cache.MoveTail(1);
            }
            moved = true;
            break;
        }
    }
    if (!moved) return false;
    // The clock's reset pauses the sound, which may wait for its session: never under the cache's
    // lock, which the loader needs meanwhile.
    if (paused) {
        NotifyListeners(PlayerNotification::kRedraw, this);
        reset_clock(target);
    } else {
        reset_clock(target - 1);
    }
    return true;
}

int VovudivOvavaWindow::move_by_decoding(int wanted, int direction, bool jump) {
    const int from = CurrentPhysicalVideoFrame();
    try {
        if (const int landed = land_by_decoding(wanted, direction, jump, from)) return landed;
    } catch (const reader_work_exceeded& e) {
        // Placing the reader took more work than a move may (a damaged file whose walk to the
        // place runs on): the move is given up and told, and the window stays where it was.
        trace(L"Move towards frame %d given up: %s\n", wanted, e.describe().c_str());
        string text;
        text.format(L"Frame %d cannot be reached: %s", wanted, e.describe().c_str());
        ShowTemporaryText(text, kNoticeSeconds);
    }
    // Nowhere else to land: the picture of the frame it stays on comes back.
    trace(L"Move towards frame %d stays on frame %d\n", wanted, from);
    const int again = from >= 1 ? decode_to(from, true, std::max(1, from - 2)) : 0;
    return again > 0 ? again : from;
}

int VovudivOvavaWindow::land_by_decoding(int wanted, int direction, bool jump, int from) {
    int way = direction;
    // Each attempt that does not land teaches the account that its target cannot be shown, and the
    // next one goes for a frame beyond it: at most one attempt a frame.
    for (int cursor = wanted, attempts = 0; attempts <= NumberOfVideoFrames() + 1; ++attempts) {
        int target = content.account.NearestShowable(cursor, way);
        if (target == 0 && jump && way == direction) {
            way = -direction;
            target = content.account.NearestShowable(cursor, way);
        }
        if (target == 0 || target == from) break;
        // Forward, the frames after the target are decoded on until one can be shown; back, the
        // target alone will do.
        const int start = jump ? target : std::max(1, target - 2);
        int landed = decode_to(target, way > 0, start);
        const auto done = [&] { return landed == target || (landed > target && way > 0); };
        // A reader that passes over damage may pass over more of it when it is positioned inside
        // it (a Matroska cluster whose start is damaged): from the target's own place it may do
        // better.
        if (!done() && start < target) landed = decode_to(target, way > 0, target);
        if (done()) return landed;
        // Forward, the stream ended before anything could be shown there (the clip is shorter
        // now); back, the target was lost or cannot be decoded.
        cursor = way > 0 ? target : target - 1;
    }
    return 0;
}

bool VovudivOvavaWindow::fetch_next() {
    try {
        decoding.Fetch(false);
        return true;
    } catch (const unexpected_eof_exception&) {
        return false;
    }
}

int VovudivOvavaWindow::decode_to(int target, bool onward, int start) {
    Time position;
    if (!fetch_from_key_frame(video_frame_number_to_time(start, position))) return 0;
    bool shown = decode_fetched_or_pass(false);
    for (int previous = 0;;) {
        const int number = static_cast<int>(fetched_sample->GetNumber());
        // A looping clip whose stream ended early reads on from its first frame: the end came.
        if (number < previous) return 0;
        if (number >= target && (shown || !onward)) return shown ? number : 0;
        previous = number;
        if (!fetch_next()) return 0;
        shown = decode_fetched_or_pass(false);
    }
}

void VovudivOvavaWindow::settle_on(int landed, bool release) {
    // The stream ended before any frame there (the clip is shorter now): the last frame decoded
    // stays.
    const int reached = landed > 0 ? landed : current_frame.frame_number + 1;
    reset_clock(reached);
    if (release || landed == 0) fetched_sample.reset();
    empty_video_frames_cache();
    passes.SetReachedEnd(false);
    NotifyListeners(PlayerNotification::kRedraw, this);
    NotifyListeners(PlayerNotification::kUpdate, this);
}

void VovudivOvavaWindow::seek_to_video_frame(int frame, bool release) {
    const int frames = NumberOfVideoFrames();
    const int target = (frame - 1) % frames + 1;
    if (target == CurrentPhysicalVideoFrame() && release) return;
    // From a little before the target: a step back that misses the cache decodes a few frames, not
    // the whole group, since the content lands on a key frame at or before the position.
    settle_on(decode_to(target, true, std::max(1, target - 2)), release);
}

void VovudivOvavaWindow::single_step_video_frame(bool forward, bool notify, bool release) {
    {
        // Before the first picture the layout's first frame, at the cache's tail, counts as shown:
        // a step goes on from it as from any frame on screen.
        resource_lock lock(frame_cache.Mutex());
        if (current_logical_frame == 0 && NumberOfVideoFramesCached() > 0)
            current_logical_frame = frame_cache.OldestFrame().frame_number + 1;
    }
    const int physical = CurrentPhysicalVideoFrame();
    const int direction = forward ? 1 : -1;
    // Nothing that can be shown that way: the step is refused.
    const int target = landing(physical + direction, direction, false);
    if (target == 0) return;
    bool served = false;
    if (forward) {
        // The next frame is at the tail. Anything else (an empty cache, a ring the loader filled
        // from elsewhere) is decoded: the loader may have read ahead of the frame shown, and the
        // engine's decoders then hold a later picture, so the frame is rebuilt from just before
        // it, in order.
        resource_lock lock(frame_cache.Mutex());
        retire_shown_tail();
        if (NumberOfVideoFramesCached() >= 1 && frame_cache.OldestFrame().frame_number == target - 1 &&
            tail_picture().frame.exists()) {
            make_current(tail_picture());
            frame_cache.MoveTail(1);
            served = true;
        }
    } else {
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
        resource_lock lock(frame_cache.Mutex());
        if (frame_cache.Size() - cached > retiredUsed &&
            frame_cache[shownSlot].frame_number == physical - 1 &&
            frame_cache[targetSlot].frame_number == target - 1 && slot_picture(targetSlot).frame.exists()) {
            trace(L"Head at %d, tail moved from %d to %d\n", frame_cache.Head(), frame_cache.Tail(),
                  shownSlot);
            // The frame that was on screen comes next.
            if (!shownAtTail) frame_cache.MoveTail(-1);
            make_current(slot_picture(targetSlot));
            served = true;
        }
    }
    if (served) {
        reset_clock(target);
    } else {
        empty_video_frames_cache();
        settle_on(move_by_decoding(target, direction, false), release);
    }
    if (!forward && HasSubtitles()) {
        Time position;
        position.SetTotalSeconds(SubtitlesAndNarration::FrameTime(
            CurrentPhysicalVideoFrame(), NativeVideoFrameRate(), content.start_time));
        GetSubtitles().Seek(position);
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
