#pragma once
// The main window's subtitle editing: adding, changing and deleting the subtitle (and its
// narration item) at the current position, the pairing check of the two lists, saving them to
// their side files, opening a side file in the configured helper application, and whether edits
// are waiting to be saved.
//
// Both lists belong to the player window; edits change them in memory only, and nothing reaches a
// side file before the save command.

#include <windows.h>

#include "app/window/OpenFileView.h"
#include "common/kyv_speech.h"
#include "common/kyv_string.h"
#include "common/kyv_time.h"

namespace KYV {
class SideFile;
class Subtitles;
class Window;
}  // namespace KYV

namespace KYV::shell {

class PlayerSubtitleOptions;

class SubtitleCommands {
public:
    // The owner window owns the dialogs and message boxes; the speech system is lent (may be null);
    // options name the helper application of the side files.
    SubtitleCommands(KYV::Window& owner, const OpenFileView& file, KYV::ITextToSpeechSystem* speech,
                     const PlayerSubtitleOptions& options);
    SubtitleCommands(const SubtitleCommands&) = delete;
    SubtitleCommands& operator=(const SubtitleCommands&) = delete;

    // Runs the command when the id is one of the subtitle commands; false otherwise.
    bool handle_command(int id);

    // A file of at least two frames is open.
    bool has_video() const;
    // The frame on screen as a time from the clip's start: frame 1 is at zero.
    KYV::Time current_player_position() const;
    // The current position in the lists' time: the clip's start plus current_player_position().
    KYV::Time subtitle_position() const;
    // An item of the subtitle list covers the current position.
    bool subtitle_present() const;
    // Throws a narrow text when the subtitles and the narration items do not pair up.
    void validate_subtitles() const;
    // The side file of the open file's subtitles (true) or narration (false).
    KYV::string side_file(bool subtitles) const;

    void command_add_subtitle();
    void command_edit_subtitle();
    void command_delete_subtitle();
    void command_save_subtitles();
    void command_access_subtitle_file(bool subtitles);

    // Subtitle or narration edits made since the file opened or the lists were last saved.
    bool has_unsaved_edits() const { return m_file.player() != nullptr && m_edits; }
    // Before the open file goes: asks whether to save its unsaved subtitle and narration edits
    // (Yes saves them as the save command does, No drops them). False when the file is to stay
    // open, which only a cancellable action offers: Cancel, or a Yes whose save left edits unsaved
    // (it failed, or a side file changed on disk was not to be replaced). An action that cannot
    // wait asks again after such a Yes, until the edits are saved or No lets them go.
    bool ask_to_save_edits(bool cancellable);
    // The lists the player holds carry edits that no side file has (a reopening put them back).
    void mark_edits() { m_edits = true; }
    // The player went: its edits with it.
    void player_closed() {
        m_edits = false;
        m_load_failures.clear();
        m_set_aside.clear();
    }

    // The player took in the lists read from the side files: they hold no edits, and lists that
    // do not pair up (validate_subtitles) are set aside, the video playing on without them and
    // their files left as they are (as files that failed to load). What there is to tell waits
    // for tell_side_file_failures.
    void take_side_files();
    // After the side files were taken in: a message box names each side file that failed to load,
    // with the line and the fault, and says it is left alone; another gives why lists that were
    // read were set aside. Each is told once.
    void tell_side_file_failures();

private:
    KYV::DovivozEravereWindow* player() const { return m_file.player(); }
    // Writes each list through its side file's record and clears its flag: a file that failed to
    // load is left alone (a list holding items then throws a text naming it, after the other list
    // was saved), a file changed on disk since is replaced only after a question answered Yes. The
    // edits are cleared unless a file was left alone.
    void save_subtitles();
    // The subtitles (true) or the narration (false): the list, and the record of its side file.
    KYV::Subtitles& list_of(bool subtitles);
    KYV::SideFile& file_of(bool subtitles);
    // Why a list was not saved: its file, which did not load, and the loader's message.
    KYV::string not_saved_text(const KYV::SideFile& file, bool subtitles) const;
    // Asks whether the changed file may be replaced (or deleted, for a list without items).
    bool replace_changed_file(const KYV::SideFile& file, const KYV::Subtitles& list, bool subtitles);
    // The text naming each side file that failed to load; empty when none did.
    KYV::string load_failures_text();
    // Puts the subtitles back at the frame on screen after an edit and draws the frame again.
    void show_subtitle_changes();

    KYV::Window& m_owner;
    const OpenFileView& m_file;
    KYV::ITextToSpeechSystem* m_speech;
    const PlayerSubtitleOptions& m_options;
    bool m_edits = false;  // goes with the player; see has_unsaved_edits
    // What tell_side_file_failures has yet to tell of the side files taken in.
    KYV::string m_load_failures;
    KYV::string m_set_aside;
};

}  // namespace KYV::shell
