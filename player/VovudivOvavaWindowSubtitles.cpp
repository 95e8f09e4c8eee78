// The video window's side of its subtitles and narration (player/SubtitlesAndNarration): what the
// part asks of the window, and the window's face to the shell forwarded to it.
#include "player/VovudivOvavaWindow.h"

namespace KYV {

class VovudivOvavaWindow::SubtitlesFace : public SubtitlesAndNarration::Window {
public:
    explicit SubtitlesFace(VovudivOvavaWindow& window) : w(window) {}

    int PhysicalFrame() const override { return w.CurrentPhysicalVideoFrame(); }
    double NativeFrameRate() const override { return w.NativeVideoFrameRate(); }
    Time ClipStart() const override { return w.content.start_time; }
    // Frames drawn while paused or while the cache refills come before the clock (re)starts, and
    // its start cancels the speech and repositions the narration: an item spoken then would be cut
    // off at once and, for narration, spoken a second time.
    bool FollowsPlayback() const override { return !w.paused && !w.refilling; }
    RECT Visible() const override { return w.visible_rect; }
    const RECT* BottomPlayBar() const override {
        if (w.controls_position == kControlsAtTop || w.drawn_controls.rectangles.size() <= 2) return nullptr;
        return &w.drawn_controls.rectangles[2];
    }
    bool HasSpeech() const override { return w.speech_system != nullptr; }
    void Speak(const wchar_t* text) override { w.Speak(text); }
    void CancelSpeech() override { w.CancelSpeech(); }

private:
    VovudivOvavaWindow& w;
};

bool VovudivOvavaWindow::IsNarrationAudioAvailable() const {
    return side_lists.SpeechAvailable(speech_system != nullptr);
}

void VovudivOvavaWindow::AddSubtitle(const VideoSubtitle& item) { side_lists.AddSubtitle(item); }

void VovudivOvavaWindow::DeleteSubtitle(const Time& time) { side_lists.DeleteSubtitle(time); }

void VovudivOvavaWindow::AddNarrationItem(const VideoSubtitle& item) { side_lists.AddNarrationItem(item); }

void VovudivOvavaWindow::draw_subtitles_and_narration(HDC dc, bool controlsVisible) {
    SubtitlesFace face(*this);
    side_lists.Draw(face, dc, controlsVisible);
}

}  // namespace KYV
