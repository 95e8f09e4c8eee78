#include "player/SubtitlesAndNarration.h"

#include <algorithm>

#include "common/kyv_geometry.h"

namespace KYV {

double SubtitlesAndNarration::FrameTime(int physicalFrame, double nativeRate, const Time& clipStart) {
    Time offset;
    const int elapsed = std::max(0, physicalFrame - 1);  // 0 before the first frame
    if (nativeRate > 0) offset.SetTotalSeconds(elapsed / nativeRate);
    // In whole nanoseconds like the items' times, so a frame that falls exactly on an item's start
    // or end compares as equal to it.
    return (clipStart + offset).TotalSeconds();
}

double SubtitlesAndNarration::frame_time(const Window& window) {
    return FrameTime(window.PhysicalFrame(), window.NativeFrameRate(), window.ClipStart());
}

bool SubtitlesAndNarration::SpeechAvailable(bool speech) const {
    if (!speech) return false;
    return (m_subtitles.visual_subtitles.Exists() && m_subtitles.visual_subtitles.speaking) ||
           m_narration.spoken_subtitles.Exists();
}

void SubtitlesAndNarration::AddSubtitle(const VideoSubtitle& item) {
    if (!m_subtitles.visual_subtitles.CanAdd(item))
        throw "Can't add subtitle; it overlaps an existing subtitle.";
    m_subtitles.visual_subtitles.Add(item);
}

void SubtitlesAndNarration::DeleteSubtitle(const Time& time) { m_subtitles.visual_subtitles.Remove(time); }

void SubtitlesAndNarration::AddNarrationItem(const VideoSubtitle& item) {
    if (!m_narration.spoken_subtitles.CanAdd(item))
        throw "Can't add narration item; it overlaps an existing item.";
    m_narration.spoken_subtitles.Add(item);
}

void SubtitlesAndNarration::Draw(Window& window, HDC dc, bool controlsVisible) {
    // The lists only move forward as frames are drawn. A frame before the last one drawn (the
    // looping clip started again, or a seek or step went back) puts the subtitles back at its time,
    // also while paused. The narration follows a seek when the clock starts again, which cancels the
    // speech and speaks the item there; a running clock that comes back to an earlier frame has
    // wrapped round a looping clip, whose new pass speaks its narration again as after a seek.
    const bool subtitles = m_subtitles.visual_subtitles.Exists();
    const bool narration = m_narration.spoken_subtitles.Exists();
    const int physical = window.PhysicalFrame();
    if (physical < m_followed_frame) {
        Time at;
        at.SetTotalSeconds(frame_time(window));
        if (subtitles) m_subtitles.visual_subtitles.Seek(at);
        if (window.FollowsPlayback() && narration) {
            m_narration.spoken_subtitles.Seek(at);
            m_narration.last_spoken = nullptr;
        }
    }
    m_followed_frame = physical;

    if (subtitles && m_subtitles.IsEnabled()) draw_subtitle(window, dc, controlsVisible);
    if (narration && m_narration.IsEnabled()) speak_narration(window);
}

void SubtitlesAndNarration::draw_subtitle(Window& window, HDC dc, bool controlsVisible) {
    VisualSubtitles& subtitles = m_subtitles.visual_subtitles;
    if (subtitles.current == nullptr) return;
    const RECT visible = window.Visible();
    const int visibleWidth = KYV::width(visible);
    const double t = frame_time(window);
    const bool spoken = subtitles.speaking && window.HasSpeech() &&
                        !(m_narration.spoken_subtitles.Exists() && m_narration.IsEnabled());
    // A new item cuts the one still being spoken short.
    if (subtitles.Render(dc, t, KYV::round(visibleWidth * 0.75)) && spoken) window.CancelSpeech();

    const VideoSubtitle* item = subtitles.current;
    if (item == nullptr || !item->Exists() || t < item->GetStartTime().TotalSeconds()) return;
    if (spoken && window.FollowsPlayback() && m_subtitles.last_spoken != item) {
        window.Speak(item->GetText().c_str());
        m_subtitles.last_spoken = item;
    }
    if (!subtitles.HasPicture()) return;

    const textual_dibsection& mask = subtitles.text_bitmap;
    // Above the play bar while the controls show at the bottom; a play bar not laid out (yet) has
    // no place to keep clear of.
    const RECT* bar = window.BottomPlayBar();
    const bool aboveBar = controlsVisible && bar != nullptr && bar->left != -1 && bar->bottom > bar->top;
    const int bottom = aboveBar ? bar->top - 10 : visible.bottom - 5;
    const int top = bottom - mask.height();
    const int left = visible.left + (visibleWidth - mask.width()) / 2;
    if (subtitles.protection == TextProtectionBlocked) {
        BitBlt(dc, left, top, mask.width(), mask.height(), mask.dc(), 0, 0, SRCCOPY);
        return;
    }
    BitBlt(dc, left, top, mask.width(), mask.height(), mask.dc(), 0, 0, SRCAND);
    BitBlt(dc, left, top, mask.width(), mask.height(), subtitles.color_bitmap.dc(), 0, 0, SRCPAINT);
}

void SubtitlesAndNarration::speak_narration(Window& window) {
    SpokenSubtitles& narration = m_narration.spoken_subtitles;
    if (narration.current == nullptr) return;
    const double t = frame_time(window);
    while (t > narration.current->GetEndTime().TotalSeconds()) {
        narration.current = narration.GetNext();
        if (narration.current == nullptr) return;
    }
    // The list's dirty flag is the editor's "changed since saved" and is left alone here.
    narration.last_rendered = narration.cursor - 1;
    const VideoSubtitle* item = narration.current;
    if (!item->Exists() || t < item->GetStartTime().TotalSeconds()) return;
    if (m_narration.last_spoken == item || !window.FollowsPlayback()) return;
    window.Speak(item->GetText().c_str());
    m_narration.last_spoken = item;
}

}  // namespace KYV
