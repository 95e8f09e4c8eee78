// Damage met while playing: frames that the file lost (told as the picture reaches them) and frames
// that cannot be decoded, before which playback stops on the last good frame; a seek or Play from
// there goes on after them.
#include <algorithm>

#include "common/kyv_trace.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

void VovudivOvavaWindow::tell_damage(int drawn) {
    // Told when the picture comes to a frame next to the damage (the last before it, the first
    // after it) or jumps across it, so the notice shows as the picture meets it, whichever way,
    // and not again while the same frame is drawn again.
    const int from = damage_watch_frame;
    // The frame the picture shows, not the current frame: a jump while playing moves the current
    // frame while the redraws before the clock's draw still show the frame on screen.
    const int to = drawn;
    damage_watch_frame = to;
    if (from == to) return;
    for (const DamagedFrames::Range& range : content.damaged.Ranges()) {
        const int before = range.first - 1, after = range.last + 1;
        const bool beside = to == before || to == after;
        const bool across = std::min(from, to) <= before && std::max(from, to) >= after;
        if (!beside && !across) continue;
        string text;
        if (range.first == range.last)
            text.format(L"The file is damaged at frame %d", range.first);
        else
            text.format(L"The file is damaged at frames %d to %d", range.first, range.last);
        ShowTemporaryText(text, kNoticeSeconds);
    }
}

void VovudivOvavaWindow::tell_undecodable(int frame) {
    string text;
    text.format(L"Frame %d cannot be decoded", frame);
    ShowTemporaryText(text, kNoticeSeconds);
}

void VovudivOvavaWindow::land_before_undecodable(int target) {
    trace(L"Seek to frame %d stays on frame %d\n", target, current_frame.frame_number + 1);
    reset_clock(std::max(current_frame.frame_number + 1, 0));
    tell_undecodable(target);
}

void VovudivOvavaWindow::stop_before_undecodable(int frame) {
    trace(L"Playback stops before frame %d, which cannot be decoded\n", frame);
    tell_undecodable(frame);  // before the pause's redraw, which shows it
    Pause();
    refilling = false;
    stopped_before = frame;
    // The cache held every frame before it, so the last of them is on screen. Not so when the
    // frame was a seek's target, which the loader decodes while playing: then the picture is
    // made again.
    if (frame >= 2 && (current_logical_frame != frame - 1 || current_frame.frame_number != frame - 2)) {
        enable_video_frames_loader_thread(false);
        seek_to_video_frame(frame - 1, false);  // the clock already names it: not released, decoded
        fetched_sample.reset();
    }
}

void VovudivOvavaWindow::play_past_undecodable(int frame) {
    if (CurrentPhysicalVideoFrame() != frame - 1) return;
    // Playing already: the seek makes the first frame after it the clock's next one.
    if (frame < NumberOfVideoFrames())
        SeekToVideoFrameHighLevel(frame + 1);
    else if (loop_playback)
        SeekToVideoFrameHighLevel(1);
}

}  // namespace KYV
