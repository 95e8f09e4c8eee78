// The video window's on-screen notices (its temporary messages): short texts near the lower left
// of the picture, one per kind, drawn with each frame until they expire, one line each. Free texts
// (the window's own notices) are the exception: each text has a line of its own, so notices that
// arrive together (side files that fail, no audio device) are all read. Expired messages stay in
// the list and are reused by the next request of their kind. UI thread only.
#pragma once

#include <windows.h>

#include <vector>

#include "common/kyv_string.h"
#include "player/PlayerStopwatch.h"
#include "player/TemporaryMessage.h"

namespace KYV {

class OnScreenNotices {
public:
    // The messages requested from now on age on source (null: real time).
    void SetTimeSource(const IPlayerTimeSource* source) { m_time_source = source; }

    // A message of one of the kinds 0 to 5, with its kind's text (zoomScale: the Zerovur zoom, whose
    // percentage its message shows). Throws exception "unknown temporary message type" for another
    // kind. The window zoom kinds replace each other.
    void ShowMessage(TemporaryMessage::Kind kind, bool on, double seconds, double zoomScale);
    // A free text shows on its own line until it expires; a text already showing starts its time
    // again.
    void ShowText(const string& text, double seconds);
    // The free text shows in the line of the earlier text while that shows, else as a new notice.
    void ReplaceText(const string& earlier, const string& text, double seconds);

    // The messages still showing, in the list's order, one line each: from 10 pixels inside the
    // left of visible and 150 above its bottom (at least 10 from the top of the picture), lines
    // fontSize * 1.25 apart.
    void Draw(HDC dc, const RECT& visible, int fontSize) const;

    // Every message requested, expired ones included.
    const std::vector<TemporaryMessage>& Messages() const { return m_messages; }
    // Forgets every message.
    void Clear() { m_messages.clear(); }

private:
    void show(TemporaryMessage::Kind kind, bool on, const string& text, double seconds);

    std::vector<TemporaryMessage> m_messages;
    const IPlayerTimeSource* m_time_source = nullptr;
};

}  // namespace KYV
