// The video window's side of the notices of damage (player/DamageNotices): what the part asks of
// the window.
#include "player/VovudivOvavaWindow.h"

namespace KYV {

// Lives only for one call: both functions below build it on the stack, and it borrows the window
// by reference, so it must not be kept past the call.
class VovudivOvavaWindow::DamageFace : public DamageNotices::Window {
public:
    explicit DamageFace(VovudivOvavaWindow& window) : w(window) {}

    const FrameAccount& Account() const override { return w.content.account; }
    void Show(const string& text) override { w.ShowTemporaryText(text, kNoticeSeconds); }
    void Replace(const string& earlier, const string& text) override {
        w.notices.ReplaceText(earlier, text, kNoticeSeconds);
    }
    bool PictureStill() const override { return w.paused || !w.HasVideoFramesLeftToDraw(); }
    void Redraw() override { w.NotifyListeners(PlayerNotification::kRedraw, &w); }

private:
    VovudivOvavaWindow& w;
};

// The number passed is one-based: DrawFrame gives frame_number + 1, so frame 0 arrives here as 1.
// It calls this before blit, ahead of the notices being painted over that picture.
void VovudivOvavaWindow::tell_damage(int drawn) {
    DamageFace face(*this);
    damage_notices.PictureAt(face, drawn);
}

void VovudivOvavaWindow::tell_learned_damage() {
    DamageFace face(*this);
    damage_notices.Learned(face);
}

}  // namespace KYV
