// The side files of the open file, read on a thread of their own and taken into the window's
// subtitle and narration lists on its own thread once read.
#include <algorithm>

#include "common/kyv_trace.h"
#include "player/DovivozEravereWindow.h"

namespace KYV {

void DovivozEravereWindow::start_side_file_reading() {
    side_lists_in = false;
    const HWND window = m_hWnd;
    // The thread touches nothing of the window's: it tells it through its message queue, which a
    // window already destroyed (its reading was stopped first) no longer has.
    side_reading = std::make_unique<SideFileReading>(
        content.file_spec, [window] { PostMessageW(window, kSideFilesReadMessage, 0, 0); });
}

void DovivozEravereWindow::take_side_lists() {
    if (!side_reading || !side_reading->Done()) return;
    content.TakeSideLists(side_reading->Take());
    side_reading.reset();
    side_lists_in = true;
    // At the frame on screen, so that a subtitle over it shows at once; the clock and the draws
    // move them on from there.
    Time at;
    const double rate = NativeVideoFrameRate();
    if (rate > 0) at.SetTotalSeconds(std::max(0, CurrentPhysicalVideoFrame() - 1) / rate);
    content.SeekSideLists(at);
    trace(L"Side files taken in: %d subtitles, %d narration items\n", GetConstSubtitles().Count(),
          GetConstNarration().Count());
    for (const string& failure : content.side_file_errors) ShowTemporaryText(failure, kNoticeSeconds);
    // Drawn again only when a subtitle may show: lists that draw nothing leave the picture alone.
    if (m_hWnd != nullptr && AreSubtitlesEnabled() && HasSubtitles()) InvalidateRect(m_hWnd, nullptr, FALSE);
    NotifyListeners(PlayerNotification::kSideFilesRead, this);
}

void DovivozEravereWindow::DropSideFileReading() {
    side_reading.reset();
    side_lists_in = true;
}

void DovivozEravereWindow::SetAsideSideLists(const string& reason) {
    for (Subtitles* list : {static_cast<Subtitles*>(&GetSubtitles()), static_cast<Subtitles*>(&GetNarration())}) {
        Subtitles none;
        list->TakeItems(none);
        // Nothing is left to save: the files are left as they are.
        list->SetDirty(false);
    }
    content.subtitles.last_spoken = nullptr;
    content.narration.last_spoken = nullptr;
    GetSubtitleFile().SetAside(reason);
    GetNarrationFile().SetAside(reason);
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

}  // namespace KYV
