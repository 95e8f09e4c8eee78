#pragma once
// Closes the open file and opens it again around a change that only takes effect at opening,
// carrying the statistics state, their font size and the zoom scale across, and optionally the
// player's rectangle, and the subtitle and narration edits not yet saved (the opening reads the
// side files again). The command calls Reopen() at its end, inside its own error handling, so a
// reopen that fails is reported like any other command error; the destructor never opens
// anything and never throws.

#include "app/window/OpenFileView.h"
#include "common/kyv_geometry.h"
#include "common/kyv_time.h"
#include "media/VideoSubtitle.h"
#include "player/SideFile.h"

namespace KYV::shell {

class FileReopener {
public:
    // What the reopening needs of the main window.
    class Host : public virtual OpenFileView {
    public:
        // The player's rectangle in the client area, as last remembered.
        virtual const KYV::PositionAndSize& player_position() const = 0;
        virtual void remember_player_position_and_size() = 0;
        // Closes the open file and the active playlist.
        virtual void command_close_file() = 0;
        // Takes the active playlist out of the way: the file opens as itself, not as its entry.
        virtual void disable_playlist() = 0;
        virtual void open_media_file(const KYV::string& path, const KYV::Time& start, const KYV::Time& end,
                                     bool fit, bool loop, bool show) = 0;
        virtual bool has_unsaved_subtitle_edits() const = 0;
        // The reopened player holds the carried edits, which no side file has.
        virtual void keep_subtitle_edits() = 0;

    protected:
        ~Host() = default;
    };

    // Closes the file (and the active playlist).
    FileReopener(Host& window, const KYV::Time& start, const KYV::Time& end, bool keepPlayerRect);
    FileReopener(const FileReopener&) = delete;
    FileReopener& operator=(const FileReopener&) = delete;
    ~FileReopener() = default;

    // Opens the file again from the start of its range and restores the carried state. Runs once;
    // a second call does nothing. Throws what the opening throws (no file is open then).
    void Reopen();
    bool Reopened() const { return m_reopened; }

private:
    Host& m_window;
    bool m_keep_player_rect;
    KYV::Time m_start;
    KYV::Time m_end;
    bool m_stats_visible = false;
    double m_stats_font_size = 0.0;
    double m_zoom_scale = 1.0;
    bool m_reopened = false;
    // Copies of both lists and their side files' records, taken when the lists held unsaved edits.
    bool m_carry_edits = false;
    KYV::Subtitles m_subtitles;
    KYV::Subtitles m_narration;
    KYV::SideFile m_subtitle_file;
    KYV::SideFile m_narration_file;
};

}  // namespace KYV::shell
