// The notices of damage: the runs of frames that the frame account knows as lost or not decodable,
// told as the picture meets them (the last frame before them, the first after them, or a jump
// across them; runs that touch are met together), and told as soon as the account learns of a run
// next to the frame on screen, so that damage the picture never crosses (nothing after it can be
// shown) is told too; in a clip with nothing that can be shown, as soon as it is learned. A run
// learned a piece at a time is told once, its notice corrected in place. UI thread only.
#pragma once

#include <vector>

#include "common/kyv_string.h"
#include "player/FrameAccount.h"

namespace KYV {

class DamageNotices {
public:
    // What the part takes from its window.
    class Window {
    public:
        virtual ~Window() = default;
        // What is known of the clip's frames.
        virtual const FrameAccount& Account() const = 0;
        // A new notice, and one that takes the line of an earlier text while that shows.
        virtual void Show(const string& text) = 0;
        virtual void Replace(const string& earlier, const string& text) = 0;
        // Nothing draws the picture with its notices again on its own (paused, or at the end); the
        // window is asked to redraw then.
        virtual bool PictureStill() const = 0;
        virtual void Redraw() = 0;
    };

    // The picture shows frame drawn (from 1): the runs it has come next to, or jumped across, since
    // the last frame drawn are told.
    void PictureAt(Window& window, int drawn);
    // The runs the account has learned of since the last look that lie next to the frame on screen
    // (all of them while there is nothing to show) are told.
    void Learned(Window& window);

    // The text of a run's notice: "Frame 4 cannot be decoded", "The file is damaged at frames 3 to 5".
    static string Text(const FrameAccount::Run& run);

private:
    // The notice of one run; a run that grew from one told before takes over that one's line.
    void tell(Window& window, const FrameAccount::Run& run);

    // The frame drawn last, as the notices saw it.
    int m_watch_frame = 0;
    // The account's runs of damage at the last look, and its version then.
    std::vector<FrameAccount::Run> m_runs_seen;
    unsigned long long m_version_seen = 0;
    // The runs whose notices were shown, each once.
    std::vector<FrameAccount::Run> m_runs_told;
};

}  // namespace KYV
