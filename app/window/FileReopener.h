#pragma once
// Closes the open file and opens it again around a change that only takes effect at opening,
// carrying the statistics state, their font size and the zoom scale across, and optionally the
// player's rectangle, and the subtitle and narration edits not yet saved (the opening reads the
// side files again). The command calls Reopen() at its end, inside its own error handling, so a
// reopen that fails is reported like any other command error; the destructor never opens
// anything and never throws.

#include "app/window/AppWindow.h"
#include "common/kyv_time.h"
#include "player/VideoSubtitle.h"

namespace KYV::shell {

class FileReopener {
public:
    // Closes the file (and the active playlist).
    FileReopener(AppWindow& window, const KYV::Time& start, const KYV::Time& end, bool keepPlayerRect);
    FileReopener(const FileReopener&) = delete;
    FileReopener& operator=(const FileReopener&) = delete;
    ~FileReopener() = default;

    // Opens the file again from the start of its range and restores the carried state. Runs once;
    // a second call does nothing. Throws what the opening throws (no file is open then).
    void Reopen();
    bool Reopened() const { return m_reopened; }

private:
    AppWindow& m_window;
    bool m_keep_player_rect;
    KYV::Time m_start;
    KYV::Time m_end;
    bool m_stats_visible = false;
    double m_stats_font_size = 0.0;
    double m_zoom_scale = 1.0;
    bool m_reopened = false;
    // Copies of both lists, taken when they held unsaved edits.
    bool m_carry_edits = false;
    KYV::Subtitles m_subtitles;
    KYV::Subtitles m_narration;
};

}  // namespace KYV::shell
