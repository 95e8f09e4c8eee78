// Subtitles over the picture and narration through the speech interface, one step per drawn frame,
// and the window's edits of both lists.
//
// Both lists are timed in the video stream's time, so the frame on screen is placed there as the
// clip start plus its distance from the clip's first frame at the stream's own rate: the
// "Timecode" statistic's time base. The player's rate only changes how fast frames come, never
// which subtitle belongs to a frame.
#include <algorithm>

#include "common/kyv_geometry.h"
#include "player/VovudivOvavaWindow.h"

namespace KYV {

double VovudivOvavaWindow::subtitle_time() const {
    const double native = NativeVideoFrameRate();
    Time offset;
    const int elapsed = std::max(0, CurrentPhysicalVideoFrame() - 1);  // 0 before the first frame
    if (native > 0) offset.SetTotalSeconds(elapsed / native);
    // In whole nanoseconds like the items' times, so a frame that falls exactly on an item's start
    // or end compares as equal to it.
    return (content.start_time + offset).TotalSeconds();
}

bool VovudivOvavaWindow::IsNarrationAudioAvailable() const {
    if (speech_system == nullptr) return false;
    return (HasSubtitles() && GetConstSubtitles().speaking) || HasNarration();
}

void VovudivOvavaWindow::AddSubtitle(const VideoSubtitle& item) {
    if (!GetSubtitles().CanAdd(item)) throw "Can't add subtitle; it overlaps an existing subtitle.";
    GetSubtitles().Add(item);
}

void VovudivOvavaWindow::DeleteSubtitle(const Time& time) { GetSubtitles().Remove(time); }

void VovudivOvavaWindow::AddNarrationItem(const VideoSubtitle& item) {
    if (!GetNarration().CanAdd(item)) throw "Can't add narration item; it overlaps an existing item.";
    GetNarration().Add(item);
}

bool VovudivOvavaWindow::speech_follows_playback() const {
    // Frames drawn while paused or while the cache refills come before the clock (re)starts, and
    // its start cancels the speech and repositions the narration: an item spoken then would be cut
    // off at once and, for narration, spoken a second time.
    return !paused && !refilling;
}

void VovudivOvavaWindow::draw_subtitles_and_narration(HDC dc, bool controlsVisible) {
    // The lists only move forward as frames are drawn. A frame before the last one drawn (the
    // looping clip started again, or a seek or step went back) puts the subtitles back at its time,
    // also while paused. The narration follows a seek when the clock starts again, which cancels the
    // speech and speaks the item there; a running clock that comes back to an earlier frame has
    // wrapped round a looping clip, whose new pass speaks its narration again as after a seek.
    const int physical = CurrentPhysicalVideoFrame();
    if (physical < overlay_physical_frame) {
        Time at;
        at.SetTotalSeconds(subtitle_time());
        if (HasSubtitles()) GetSubtitles().Seek(at);
        if (speech_follows_playback() && HasNarration()) {
            GetNarration().Seek(at);
            content.narration.last_spoken = nullptr;
        }
    }
    overlay_physical_frame = physical;

    if (HasSubtitles() && AreSubtitlesEnabled()) draw_subtitle(dc, controlsVisible);
    if (HasNarration() && IsNarrationEnabled()) speak_local_narration_item();
}

void VovudivOvavaWindow::draw_subtitle(HDC dc, bool controlsVisible) {
    VisualSubtitles& subtitles = GetSubtitles();
    if (subtitles.current == nullptr) return;
    const int visibleWidth = KYV::width(visible_rect);
    const double t = subtitle_time();
    const bool spoken =
        subtitles.speaking && speech_system != nullptr && !(HasNarration() && IsNarrationEnabled());
    // A new item cuts the one still being spoken short.
    if (subtitles.Render(dc, t, KYV::round(visibleWidth * 0.75)) && spoken) CancelSpeech();

    const VideoSubtitle* item = subtitles.current;
    if (item == nullptr || !item->Exists() || t < item->GetStartTime().TotalSeconds()) return;
    if (spoken && speech_follows_playback() && content.subtitles.last_spoken != item) {
        Speak(item->GetText().c_str());
        content.subtitles.last_spoken = item;
    }
    if (!subtitles.HasPicture()) return;

    const textual_dibsection& mask = subtitles.text_bitmap;
    // Above the play bar while the controls show at the bottom; a play bar not laid out (yet) has
    // no place to keep clear of.
    const RECT* bar = drawn_controls.rectangles.size() > 2 ? &drawn_controls.rectangles[2] : nullptr;
    const bool aboveBar = controlsVisible && controls_position != kControlsAtTop && bar != nullptr &&
                          bar->left != -1 && bar->bottom > bar->top;
    const int bottom = aboveBar ? bar->top - 10 : visible_rect.bottom - 5;
    const int top = bottom - mask.height();
    const int left = visible_rect.left + (visibleWidth - mask.width()) / 2;
    if (subtitles.protection == TextProtectionBlocked) {
        BitBlt(dc, left, top, mask.width(), mask.height(), mask.dc(), 0, 0, SRCCOPY);
        return;
    }
    BitBlt(dc, left, top, mask.width(), mask.height(), mask.dc(), 0, 0, SRCAND);
    BitBlt(dc, left, top, mask.width(), mask.height(), subtitles.color_bitmap.dc(), 0, 0, SRCPAINT);
}

void VovudivOvavaWindow::speak_local_narration_item() {
    SpokenSubtitles& narration = GetNarration();
    if (narration.current == nullptr) return;
    const double t = subtitle_time();
    while (t > narration.current->GetEndTime().TotalSeconds()) {
        narration.current = narration.GetNext();
        if (narration.current == nullptr) return;
    }
    // The list's dirty flag is the editor's "changed since saved" and is left alone here.
    narration.last_rendered = narration.cursor - 1;
    const VideoSubtitle* item = narration.current;
    if (!item->Exists() || t < item->GetStartTime().TotalSeconds()) return;
    if (content.narration.last_spoken == item || !speech_follows_playback()) return;
    Speak(item->GetText().c_str());
    content.narration.last_spoken = item;
}

}  // namespace KYV
