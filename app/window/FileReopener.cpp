#include "app/window/FileReopener.h"

#include "player/DovivozEravereWindow.h"

namespace KYV::shell {

FileReopener::FileReopener(Host& window, const KYV::Time& start, const KYV::Time& end, bool keepPlayerRect)
    : m_window(window), m_keep_player_rect(keepPlayerRect), m_start(start), m_end(end) {
    if (KYV::DovivozEravereWindow* player = m_window.player()) {
        m_stats_visible = player->StatisticsVisible();
        if (m_stats_visible) m_stats_font_size = player->StatisticsFontSize();
        m_zoom_scale = player->CurrentZoomScale();
        m_carry_edits = m_window.has_unsaved_subtitle_edits();
        if (m_carry_edits) {
            m_subtitles = player->GetConstSubtitles();
            m_narration = player->GetConstNarration();
            m_subtitle_file = player->GetSubtitleFile();
            m_narration_file = player->GetNarrationFile();
        }
    }
    m_window.remember_player_position_and_size();
    m_window.command_close_file();
}

void FileReopener::Reopen() {
    if (m_reopened) return;
    m_reopened = true;
    m_window.disable_playlist();
    // Copied: the opening overwrites the window's own path and range with the same values.
    const KYV::string path = m_window.file_path();
    m_window.open_media_file(path, m_start, m_end, !m_keep_player_rect, true, true);
    KYV::DovivozEravereWindow* player = m_window.player();
    // A message box of the opening ran the windows, and something may have closed the file.
    if (player == nullptr) return;
    player->ShowStatistics(m_stats_visible);
    if (m_stats_visible) player->SetStatisticsFontSize(m_stats_font_size);
    player->SetCurrentZoomScale(m_zoom_scale);
    if (m_carry_edits) {
        // The items replace what the side files would give: their reading, still under way, is
        // no longer wanted. Playback stands at the clip's start.
        player->DropSideFileReading();
        KYV::Subtitles* lists[] = {&player->GetSubtitles(), &player->GetNarration()};
        const KYV::Subtitles* copies[] = {&m_subtitles, &m_narration};
        for (int i = 0; i < 2; ++i) {
            *lists[i] = *copies[i];
            lists[i]->current = nullptr;
            lists[i]->SetDirty(true);
            if (lists[i]->Exists()) lists[i]->Seek(player->ClipStartTime());
        }
        // The side files as first read: a change made on disk since is still one to ask about, and a
        // file that did not load then is still not written over.
        player->GetSubtitleFile() = m_subtitle_file;
        player->GetNarrationFile() = m_narration_file;
        m_window.keep_subtitle_edits();
    }
    if (m_keep_player_rect) {
        const KYV::PositionAndSize& p = m_window.player_position();
        MoveWindow(player->GetHwnd(), p.x, p.y, p.width, p.height, FALSE);
    }
    player->RelationshipToParentHasChanged();
}

}  // namespace KYV::shell
