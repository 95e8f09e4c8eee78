#include "app/window/SubtitleCommands.h"

#include <utility>

#include "app/dialogs/SubtitleDialog.h"
#include "app/prefs/VelomaPlayerPrefs.h"
#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "app/window/ShellOpen.h"
#include "common/kyv_filelib.h"
#include "media/SubtitleOverlaps.h"
#include "player/DovivozEravereWindow.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_window.h"

namespace KYV::shell {

namespace {

// A new item's length.
constexpr double kNewSubtitleSeconds = 5.0;

// The index of the item with the same times, else -1.
int index_of(const KYV::Subtitles& list, const KYV::VideoSubtitle& item) {
    for (int i = 0; i < list.Count(); ++i) {
        const KYV::VideoSubtitle& candidate = list.GetConst(i);
        if (candidate.GetStartTime() == item.GetStartTime() && candidate.GetEndTime() == item.GetEndTime())
            return i;
    }
    return -1;
}

// The narration item of a subtitle: the same times, the narration as its text.
KYV::VideoSubtitle narration_item(const VideoSubtitleWithNarration& item) {
    KYV::VideoSubtitle spoken = item.subtitle;
    spoken.SetText(item.narration);
    return spoken;
}

}  // namespace

SubtitleCommands::SubtitleCommands(KYV::Window& owner, const OpenFileView& file,
                                   KYV::ITextToSpeechSystem* speech, const PlayerSubtitleOptions& options)
    : m_owner(owner), m_file(file), m_speech(speech), m_options(options) {}

bool SubtitleCommands::handle_command(int id) {
    switch (id) {
        case ID_SUBTITLE_ADD:
            command_add_subtitle();
            return true;
        case ID_SUBTITLE_EDIT:
            command_edit_subtitle();
            return true;
        case ID_SUBTITLE_DELETE:
            command_delete_subtitle();
            return true;
        case ID_SUBTITLES_SAVE:
            command_save_subtitles();
            return true;
        case ID_ACCESS_SUBTITLE_FILE:
        case ID_ACCESS_NARRATION_FILE:
            command_access_subtitle_file(id == ID_ACCESS_SUBTITLE_FILE);
            return true;
        default:
            return false;
    }
}

bool SubtitleCommands::has_video() const {
    return player() != nullptr && player()->NumberOfVideoFrames() > 1;
}

KYV::Time SubtitleCommands::current_player_position() const {
    const int frame = player()->CurrentPhysicalVideoFrame();
    const double seconds = double(frame > 1 ? frame - 1 : 0) / player()->NativeVideoFrameRate();
    KYV::Time position;
    position.SetTotalSeconds(seconds);
    return position;
}

KYV::Time SubtitleCommands::subtitle_position() const {
    // The lists are timed in the stream's time, as the player shows them: a clip that starts later
    // in the file (a playlist entry's range, a stream whose first frame is not at zero) adds its
    // start to the frame's place in the clip.
    return player()->ClipStartTime() + current_player_position();
}

KYV::string SubtitleCommands::side_file(bool subtitles) const {
    return KYV::SideFilePath(m_file.file_path(), subtitles ? L"srt" : L"narration");
}

bool SubtitleCommands::subtitle_present() const {
    return player()->GetConstSubtitles().GetIndex(subtitle_position()) != -1;
}

void SubtitleCommands::show_subtitle_changes() {
    if (!player()) return;
    // An edit clears the list's current item, which hides the subtitle until the next seek: the
    // list is put back at the frame on screen and the frame drawn again with it, so a change made
    // while paused shows at once. The narration follows when the clock starts again.
    KYV::VisualSubtitles& subtitles = player()->GetSubtitles();
    if (subtitles.Exists()) subtitles.Seek(subtitle_position());
    InvalidateRect(player()->GetHwnd(), nullptr, FALSE);
}

void SubtitleCommands::validate_subtitles() const {
    if (!player()) return;
    const KYV::Subtitles& subtitles = player()->GetConstSubtitles();
    const KYV::Subtitles& narration = player()->GetConstNarration();
    if (!subtitles.IsValid()) throw "Subtitle stream is invalid.";
    if (!narration.IsValid()) throw "Local narration stream is invalid.";
    if (!KYV::PairsUp(narration, subtitles)) throw "Two or more subtitles overlap a narration item.";
    if (!KYV::PairsUp(subtitles, narration)) throw "Two or more narration items overlap a subtitle.";
}

void SubtitleCommands::command_add_subtitle() {
    // Only at a paused frame of a video: a still has no frame rate to place the item by, and a
    // playing video no frame that stays where the item would start.
    if (!m_file.command_enabled(ID_SUBTITLE_ADD)) return;
    const unsigned long long file = m_file.file_serial();
    VideoSubtitleWithNarration working;
    const KYV::Time start = subtitle_position();
    KYV::Time length;
    length.SetTotalSeconds(kNewSubtitleSeconds);
    working.subtitle.SetStartTime(start);
    working.subtitle.SetEndTime(start + length);
    for (;;) {
        // An error of the dialog's opening leaves the command: the next turn would fail alike.
        SubtitleDialog dialog;
        if (!dialog.Run(m_owner.GetHwnd(), IDD_SUBTITLE, L"Add New Subtitle", working, m_speech)) break;
        m_file.require_file(file);
        working = dialog.item();
        bool added = false;
        try {
            player()->AddSubtitle(working.subtitle);
            added = true;
            m_edits = true;
            // The narration is an item of its own, so the working item keeps the subtitle's text
            // for the next turn.
            if (!working.narration.empty()) player()->AddNarrationItem(narration_item(working));
            break;
        } catch (...) {
            KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
            m_file.require_file(file);
            // Exactly the item just added goes; an item before it that ends where it starts also
            // covers its start time.
            if (added) {
                KYV::Subtitles& subtitles = player()->GetSubtitles();
                subtitles.Remove(index_of(subtitles, working.subtitle));
            }
        }
    }
    show_subtitle_changes();
    validate_subtitles();
}

void SubtitleCommands::command_edit_subtitle() {
    // Only paused on a subtitle: the item edited is the one on the screen.
    if (!m_file.command_enabled(ID_SUBTITLE_EDIT)) return;
    const unsigned long long file = m_file.file_serial();
    const KYV::Time position = subtitle_position();
    const KYV::VideoSubtitle old = player()->GetSubtitles().Get(position, nullptr);
    VideoSubtitleWithNarration working;
    working.subtitle = old;
    {
        const KYV::Subtitles& narration = player()->GetConstNarration();
        const int index = narration.GetIndex(position);
        if (index != -1) working.narration = narration.GetConst(index).GetText();
    }
    const KYV::string previousNarration = working.narration;
    // Every turn starts from the values before the edit.
    for (;;) {
        SubtitleDialog dialog;
        if (!dialog.Run(m_owner.GetHwnd(), IDD_SUBTITLE, L"Edit Subtitle", working, m_speech)) break;
        // The lists are read again after the dialog, from the file it was opened for.
        m_file.require_file(file);
        KYV::Subtitles& subtitles = player()->GetSubtitles();
        KYV::Subtitles& narration = player()->GetNarration();
        const int narrationIndex = narration.GetIndex(position);
        const VideoSubtitleWithNarration& result = dialog.item();
        bool replaced = false;
        try {
            subtitles.Replace(old, result.subtitle);
            replaced = true;
            m_edits = true;
            if (result.narration.empty()) {
                if (!previousNarration.empty()) narration.Remove(narrationIndex);
            } else if (previousNarration.empty()) {
                narration.Add(narration_item(result));
            } else {
                // The narration item whose text the dialog showed is the one replaced.
                narration.Replace(narration.GetConst(narrationIndex), narration_item(result));
            }
            break;
        } catch (...) {
            KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
            m_file.require_file(file);
            // The edited subtitle stands where the old one stood; it makes way for the old one.
            if (replaced) player()->GetSubtitles().Replace(result.subtitle, old);
        }
    }
    show_subtitle_changes();
    validate_subtitles();
}

void SubtitleCommands::command_delete_subtitle() {
    if (!m_file.command_enabled(ID_SUBTITLE_DELETE)) return;
    const KYV::Time position = subtitle_position();
    const int before = player()->GetSubtitles().Count() + player()->GetNarration().Count();
    player()->GetSubtitles().Remove(position);
    if (player()->HasNarration()) player()->GetNarration().Remove(position);
    if (player()->GetSubtitles().Count() + player()->GetNarration().Count() != before) m_edits = true;
    show_subtitle_changes();
    validate_subtitles();
}

void SubtitleCommands::command_save_subtitles() {
    if (m_file.command_enabled(ID_SUBTITLES_SAVE)) save_subtitles();
}

void SubtitleCommands::save_subtitles() {
    if (!player()) return;
    // Each list goes back through the record of its side file: a file that failed to load is never
    // written over, and one changed on disk since the player read or wrote it is replaced only when
    // the user agrees. A write that fails leaves the flags of the lists not yet saved.
    KYV::string refused;
    bool kept = false;  // a list whose file was left alone
    for (const bool subtitles : {true, false}) {
        KYV::Subtitles& list = list_of(subtitles);
        KYV::SideFile& file = file_of(subtitles);
        if (file.SaveStep(list) == KYV::SideFile::Step::kRefused) {
            // The list holds only what was added since: writing it would cut the file down to that.
            if (list.Exists()) {
                refused += not_saved_text(file, subtitles);
                kept = true;
            } else {
                list.SetDirty(false);
            }
            continue;
        }
        if (file.WouldReplaceUnseenChanges(list) && !replace_changed_file(file, list, subtitles)) {
            kept = true;
            continue;
        }
        file.Save(list);
        list.SetDirty(false);
    }
    m_edits = m_edits && kept;
    if (!refused.empty()) throw refused;
}

KYV::Subtitles& SubtitleCommands::list_of(bool subtitles) {
    if (subtitles) return player()->GetSubtitles();
    return player()->GetNarration();
}

KYV::SideFile& SubtitleCommands::file_of(bool subtitles) {
    return subtitles ? player()->GetSubtitleFile() : player()->GetNarrationFile();
}

KYV::string SubtitleCommands::not_saved_text(const KYV::SideFile& file, bool subtitles) const {
    KYV::string text;
    return text.format(
        L"The %s were not saved: \"%s\" could not be read when the file opened, and it is "
        L"left as it is.\n%s\n",
        subtitles ? L"subtitles" : L"narration items", file.path().c_str(), file.error().c_str());
}

bool SubtitleCommands::replace_changed_file(const KYV::SideFile& file, const KYV::Subtitles& list,
                                            bool subtitles) {
    const wchar_t* what = subtitles ? L"subtitles" : L"narration items";
    KYV::string action;
    if (list.Exists())
        action.format(L"Replace it with the %s being saved?", what);
    else
        action.format(L"Delete it, as no %s are left?", what);
    KYV::string text;
    text.format(
        L"\"%s\" has changed on disk since the player read or saved it (another program, or another copy "
        L"of the player, wrote to it). %s",
        file.path().c_str(), action.c_str());
    return KYV::ShowMessageBox(m_owner.GetHwnd(), text.c_str(), L"Side File Changed",
                               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void SubtitleCommands::take_side_files() {
    if (!player()) return;
    // Read as they stand on disk: no edits to save.
    player()->GetSubtitles().SetDirty(false);
    // Named before lists set aside join the files that failed.
    m_load_failures = load_failures_text();
    try {
        validate_subtitles();
    } catch (const char* text) {
        player()->SetAsideSideLists(KYV::string(text));
        m_set_aside = KYV::string(text);
    }
}

void SubtitleCommands::tell_side_file_failures() {
    if (!player()) return;
    const unsigned long long file = m_file.file_serial();
    if (const KYV::string text = std::exchange(m_load_failures, KYV::string()); !text.empty())
        KYV::ShowMessageBox(m_owner.GetHwnd(), text.c_str(), L"Side File Not Loaded", MB_OK | MB_ICONWARNING);
    // The box's loop ran the windows: the file may have gone.
    if (!player() || m_file.file_serial() != file) return;
    const KYV::string reason = std::exchange(m_set_aside, KYV::string());
    if (reason.empty()) return;
    KYV::string text;
    text.format(L"%s\n\nThe video plays without its subtitles and narration. The side files are left as "
                L"they are: saving does not write over them.",
                reason.c_str());
    KYV::ShowMessageBox(m_owner.GetHwnd(), text.c_str(), L"Side Files Not Used", MB_OK | MB_ICONWARNING);
}

KYV::string SubtitleCommands::load_failures_text() {
    KYV::string text;
    int failed = 0;
    for (const bool subtitles : {true, false}) {
        const KYV::SideFile& file = file_of(subtitles);
        if (file.origin() != KYV::SideFile::Origin::kFailed) continue;
        KYV::string part;
        text +=
            part.format(L"The %s file \"%s\" could not be read:\n%s\n\n",
                        subtitles ? L"subtitle" : L"narration", file.path().c_str(), file.error().c_str());
        ++failed;
    }
    if (failed == 0) return KYV::string();
    text +=
        failed == 1
            ? L"The video plays without it. The side file is left as it is: saving does not write over it."
            : L"The video plays without them. The side files are left as they are: saving does not "
              L"write over them.";
    return text;
}

bool SubtitleCommands::ask_to_save_edits(bool cancellable) {
    // The edits are the user's until a file holds them or the user lets them go (No). A Yes whose
    // save left a list unsaved (a changed side file the user chose not to replace, a write that
    // failed) has done neither: the action stops where it can wait, and is asked about again where
    // it cannot.
    while (has_unsaved_edits()) {
        KYV::string text;
        text.format(L"The subtitles or narration of \"%s\" have changes that are not saved. Save them?",
                    KYV::filename_from_filespec(m_file.file_path()).c_str());
        const int answer = KYV::ShowMessageBox(m_owner.GetHwnd(), text.c_str(), L"Unsaved Subtitles",
                                               (cancellable ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONWARNING);
        if (answer == IDCANCEL && cancellable) return false;
        // No drops the edits with the file when it goes (player_closed); until then the lists still
        // hold them, unsaved: a logoff answered No can be called off, and the session goes on.
        if (answer != IDYES) return true;
        try {
            // Whatever the lists' flags say: the edits counted here are what the question named.
            save_subtitles();
        } catch (...) {
            KYV::ShowCurrentErrorMessage(m_owner.GetHwnd());
        }
        if (has_unsaved_edits() && cancellable) return false;
    }
    return true;
}

void SubtitleCommands::command_access_subtitle_file(bool subtitles) {
    if (!m_file.command_enabled(subtitles ? ID_ACCESS_SUBTITLE_FILE : ID_ACCESS_NARRATION_FILE)) return;
    const KYV::string helper = m_options.editorApp;
    if (helper.empty() || !KYV::file_exists(helper))
        throw "No helper application has been defined for opening subtitle/narration files.";
    const KYV::string sideFile = side_file(subtitles);
    if (!KYV::file_exists(sideFile)) {
        KYV::string text;
        throw text.format(L"There is no %s file available.", subtitles ? L"subtitle" : L"narration");
    }
    // The side file is one quoted argument of the helper itself: nothing in its path can change
    // what is run.
    const KYV::string argument = QuoteCommandLineArgument(sideFile);
    const long long result =
        ShellOpen(nullptr, L"open", helper.c_str(), argument.c_str(), nullptr, SW_SHOWNORMAL);
    if (result <= 32) throw KYV::string(L"Could not open the subtitle editor: " + helper);
}

}  // namespace KYV::shell
