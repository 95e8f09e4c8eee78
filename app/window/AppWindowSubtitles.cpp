// The main window's subtitle editing: adding, changing and deleting the subtitle (and its
// narration item) at the current position, the pairing check of the two lists, saving them to
// their side files, and opening a side file in the configured helper application.
//
// Both lists belong to the player window; edits change them in memory only, and nothing reaches a
// side file before the save command.
#include "app/window/AppCommandTables.h"
#include "app/program/AppGlobals.h"
#include "app/window/AppWindow.h"
#include "app/window/ShellOpen.h"
#include "app/dialogs/SubtitleDialog.h"
#include "app/resources/resource.h"
#include "common/kyv_filelib.h"
#include "ui/kyv_menu_helper.h"
#include "ui/kyv_message_box.h"

namespace KYV::shell {

namespace {

// A new item's length.
constexpr double kNewSubtitleSeconds = 5.0;

// Counts the items of `list` that overlap `item`, stopping at two.
int overlaps(const KYV::Subtitles& list, const KYV::VideoSubtitle& item) {
    int count = 0;
    for (int i = 0; i < list.Count() && count < 2; ++i) {
        if (list.GetConst(i).Intersects(item)) ++count;
    }
    return count;
}

// Each item of `items` overlaps at most one item of `others`.
bool pairs_up(const KYV::Subtitles& items, const KYV::Subtitles& others) {
    for (int i = 0; i < items.Count(); ++i) {
        if (overlaps(others, items.GetConst(i)) >= 2) return false;
    }
    return true;
}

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

bool AppWindow::handle_subtitle_command(int id) {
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

void AppWindow::update_subtitle_menu_items() {
    HMENU menu = m_menu;
    if (!menu) return;
    const bool video = has_video();
    const bool paused = video && m_player->IsPaused();
    const bool onSubtitle = paused && m_player->HasSubtitles() && subtitle_present();
    KYV::MenuHelper::SetEnable(menu, ID_SUBTITLE_ADD, paused);
    KYV::MenuHelper::SetEnable(menu, ID_SUBTITLE_EDIT, onSubtitle);
    KYV::MenuHelper::SetEnable(menu, ID_SUBTITLE_DELETE, onSubtitle);
    KYV::MenuHelper::SetEnable(
        menu, ID_SUBTITLES_SAVE,
        video && (m_player->GetSubtitles().IsDirty() || m_player->GetNarration().IsDirty()));
    KYV::MenuHelper::SetEnable(menu, ID_ACCESS_SUBTITLE_FILE, video && m_player->HasSubtitles());
    KYV::MenuHelper::SetEnable(menu, ID_ACCESS_NARRATION_FILE, video && m_player->HasNarration());
}

bool AppWindow::has_video() const { return m_player != nullptr && m_player->NumberOfVideoFrames() > 1; }

KYV::Time AppWindow::subtitle_position() const {
    // The lists are timed in the stream's time, as the player shows them: a clip that starts later
    // in the file (a playlist entry's range, a stream whose first frame is not at zero) adds its
    // start to the frame's place in the clip.
    return m_player->ClipStartTime() + current_player_position();
}

bool AppWindow::subtitle_present() const {
    return m_player->GetConstSubtitles().GetIndex(subtitle_position()) != -1;
}

void AppWindow::show_subtitle_changes() {
    if (!m_player) return;
    // An edit clears the list's current item, which hides the subtitle until the next seek: the
    // list is put back at the frame on screen and the frame drawn again with it, so a change made
    // while paused shows at once. The narration follows when the clock starts again.
    KYV::VisualSubtitles& subtitles = m_player->GetSubtitles();
    if (subtitles.Exists()) subtitles.Seek(subtitle_position());
    InvalidateRect(m_player->GetHwnd(), nullptr, FALSE);
}

void AppWindow::validate_subtitles() const {
    if (!file_is_open()) return;
    const KYV::Subtitles& subtitles = m_player->GetConstSubtitles();
    const KYV::Subtitles& narration = m_player->GetConstNarration();
    if (!subtitles.IsValid()) throw "Subtitle stream is invalid.";
    if (!narration.IsValid()) throw "Local narration stream is invalid.";
    if (!pairs_up(narration, subtitles)) throw "Two or more subtitles overlap a narration item.";
    if (!pairs_up(subtitles, narration)) throw "Two or more narration items overlap a subtitle.";
}

void AppWindow::command_add_subtitle() {
    // The command has a position only in a video: a still has no frame rate to place it by.
    if (!has_video()) return;
    VideoSubtitleWithNarration working;
    const KYV::Time start = subtitle_position();
    KYV::Time length;
    length.SetTotalSeconds(kNewSubtitleSeconds);
    working.subtitle.SetStartTime(start);
    working.subtitle.SetEndTime(start + length);
    for (;;) {
        // An error of the dialog's opening leaves the command: the next turn would fail alike.
        SubtitleDialog dialog;
        if (!dialog.Run(m_hWnd, IDD_SUBTITLE, L"Add New Subtitle", working, &m_speech)) break;
        working = dialog.item();
        bool added = false;
        try {
            m_player->AddSubtitle(working.subtitle);
            added = true;
            m_subtitle_edits = true;
            // The narration is an item of its own, so the working item keeps the subtitle's text
            // for the next turn.
            if (!working.narration.empty()) m_player->AddNarrationItem(narration_item(working));
            break;
        } catch (...) {
            KYV::ShowCurrentErrorMessage(m_hWnd);
            // Exactly the item just added goes; an item before it that ends where it starts also
            // covers its start time.
            if (added) {
                KYV::Subtitles& subtitles = m_player->GetSubtitles();
                subtitles.Remove(index_of(subtitles, working.subtitle));
            }
        }
    }
    show_subtitle_changes();
    validate_subtitles();
}

void AppWindow::command_edit_subtitle() {
    if (!has_video()) return;
    const KYV::Time position = subtitle_position();
    KYV::Subtitles& subtitles = m_player->GetSubtitles();
    KYV::Subtitles& narration = m_player->GetNarration();
    const KYV::VideoSubtitle old = subtitles.Get(position, nullptr);
    VideoSubtitleWithNarration working;
    working.subtitle = old;
    const int narrationIndex = narration.GetIndex(position);
    if (narrationIndex != -1) working.narration = narration.GetConst(narrationIndex).GetText();
    const KYV::string previousNarration = working.narration;
    // Every turn starts from the values before the edit.
    for (;;) {
        SubtitleDialog dialog;
        if (!dialog.Run(m_hWnd, IDD_SUBTITLE, L"Edit Subtitle", working, &m_speech)) break;
        const VideoSubtitleWithNarration& result = dialog.item();
        bool replaced = false;
        try {
            subtitles.Replace(old, result.subtitle);
            replaced = true;
            m_subtitle_edits = true;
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
            KYV::ShowCurrentErrorMessage(m_hWnd);
            // The edited subtitle stands where the old one stood; it makes way for the old one.
            if (replaced) subtitles.Replace(result.subtitle, old);
        }
    }
    show_subtitle_changes();
    validate_subtitles();
}

void AppWindow::command_delete_subtitle() {
    if (!has_video()) return;
    const KYV::Time position = subtitle_position();
    const int before = m_player->GetSubtitles().Count() + m_player->GetNarration().Count();
    m_player->GetSubtitles().Remove(position);
    if (m_player->HasNarration()) m_player->GetNarration().Remove(position);
    if (m_player->GetSubtitles().Count() + m_player->GetNarration().Count() != before)
        m_subtitle_edits = true;
    show_subtitle_changes();
    validate_subtitles();
}

void AppWindow::command_save_subtitles() {
    if (!file_is_open()) return;
    // A list without items deletes its side file; the first failure leaves both flags as they were.
    KYV::Subtitles& subtitles = m_player->GetSubtitles();
    subtitles.SaveSRT(subtitle_filespec(true));
    subtitles.SetDirty(false);
    KYV::Subtitles& narration = m_player->GetNarration();
    narration.SaveSRT(subtitle_filespec(false));
    narration.SetDirty(false);
    m_subtitle_edits = false;
}

bool AppWindow::ask_to_save_subtitle_edits(bool cancellable) {
    if (!has_unsaved_subtitle_edits()) return true;
    KYV::string text;
    text.format(L"The subtitles or narration of \"%s\" have changes that are not saved. Save them?",
                KYV::filename_from_filespec(m_file_path).c_str());
    const int answer = KYV::ShowMessageBox(m_hWnd, text.c_str(), L"Unsaved Subtitles",
                                           (cancellable ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONWARNING);
    if (answer == IDCANCEL && cancellable) return false;
    if (answer == IDYES) {
        try {
            command_save_subtitles();
        } catch (...) {
            // Nothing was lost yet: the file stays open when the action can wait.
            KYV::ShowCurrentErrorMessage(m_hWnd);
            if (cancellable) return false;
        }
    }
    m_subtitle_edits = false;
    return true;
}

void AppWindow::command_access_subtitle_file(bool subtitles) {
    if (!file_is_open()) return;
    const KYV::string helper = g_prefs.subtitles.editorApp;
    if (helper.empty() || !KYV::file_exists(helper))
        throw "No helper application has been defined for opening subtitle/narration files.";
    const KYV::string sideFile = subtitle_filespec(subtitles);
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
