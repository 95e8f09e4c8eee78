// The playlist the player is playing: a playlist file flattened into its playable media entries,
// handed to the shell one at a time (kNextItemCode, the entry as data) each time the player reports
// that the current entry has no frames left (PlayerNotification::kNoFramesLeft), with the
// playlist's narration beside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/playlist/Narrator.h"
#include "common/kyv_notify.h"
#include "common/kyv_speech.h"
#include "playlist/Playlist.h"

namespace KYV {
class PlaylistDocument;
}

namespace KYV::shell {

// UI thread only; no locks. Changes, selection changes and the clean state all notify
// kChangedCode.
class ActivePlaylist : public KYV::Playlist, public KYV::Listener {
public:
    // Sent for every change of the list, its selection and its clean state (no data).
    static constexpr int kChangedCode = 0;
    // Sent with a pointer to the entry to play next; it stays valid only during the notification.
    static constexpr int kNextItemCode = 9;
    // Playlist files nested deeper than this (the opened file is level 1) stop the open.
    static constexpr int kMaxNestingDepth = 16;
    // Bounds of one open, so that playlists naming each other many times side by side (each
    // level multiplying the work) end with an error instead of holding the program: the rows
    // naming playlist files and the media entries looked at (missing, unresolvable and disabled
    // ones too).
    static constexpr int kMaxPlaylistReads = 4096;
    static constexpr int kMaxEntries = 100000;
    // The work units an open charges (common/kyv_reader_budget.h), each weighed by what it costs
    // under Wine, a unit being worth at most 7.5 ns (bench/app/open_shapes_bench.cpp times them):
    // a row walked (its path resolved and looked up among those seen, some microseconds), a media
    // file looked up on disk for the first time, and a playlist file opened for the first time
    // (a failed open costing a thrown and traced error, about 150 microseconds). Beside the files'
    // own bytes, the bounds above keep the heaviest valid open under the budget's constant.
    static constexpr uint64_t kRowUnits = 512;
    static constexpr uint64_t kFileLookupUnits = 4096;
    static constexpr uint64_t kPlaylistReadUnits = 24576;

    explicit ActivePlaylist(bool looping = true);
    ~ActivePlaylist() override = default;

    // Replaces the contents with the flattened playlist file and opens its narration side file
    // (the path with the extension "narration") when there is one. A path that is no acceptable
    // playlist reference, a circular or too deep nesting and the narrator's errors go to the
    // caller and leave the playlist closed; a playlist file that cannot be read or parsed gives an
    // empty playlist.
    void Open(const KYV::string& path);
    // The open's reading, for a thread of its own (the playlist then belongs to that thread until it
    // ends, and nothing may listen to it): the flattening, then the narration file beside the file
    // (loaded, not yet opened: Adopt opens it), each under a budget of its own. stop set (from any
    // thread) ends it at its next count with reader_work_stopped, the playlist left closed. The
    // narrator's errors go to the caller as Open's do.
    void Read(const KYV::string& path, const std::atomic<bool>& stop);
    // Takes the entries, the based-on path and the narration of a playlist that Read filled (read
    // is left without its narration); reads no file.
    void Adopt(ActivePlaylist& read);
    // Empties the list without notification and closes the narrator.
    void Close();
    // Restarts the narrator's clock and the hand-over at the first entry; hands that entry over
    // when enabled.
    void Start();
    // When enabled, hands over the entry at the index (brought inside the list) at once; playback
    // goes on from the entry after it.
    void Seek(int index);
    void Enable(bool enabled);
    bool Enabled() const { return m_enabled; }
    void SetLooping(bool looping) { m_looping = looping; }
    bool IsLooping() const { return m_looping; }
    // Not owned.
    void Set(KYV::ITextToSpeechSystem* speech) { m_narrator.Set(speech); }
    void HandleIdleEvent() { m_narrator.HandleIdleEvent(); }
    bool NeedsAudio() const { return m_narrator.Exists(); }
    // The based-on path of the opened file, or of its first nested playlist (depth first) that
    // has one, made full against the folder of the playlist that names it; what the playlist
    // editor is given. A path that cannot be made full is passed over; empty when none is left.
    const KYV::string& GetActualPlaylist() const { return m_actualPlaylist; }
    Narrator& GetNarrator() { return m_narrator; }
    // The position of the entry to hand over next.
    int NextIndex() const { return m_nextIndex; }

    // Adds a copy of the entry at the end without notification.
    void Append(const KYV::PlaylistItem& entry);
    // The flattening step for one entry. chain: the full paths of the playlist files being read,
    // outermost first; a relative reference resolves against the folder of the last of them (the
    // current folder when the chain is empty). Disabled, empty, unresolvable and missing entries
    // and unreadable playlist files are dropped; media entries are appended with their
    // references resolved. A playlist file is read once per open however often it is named, and
    // whether a media file exists is asked once. Throws the bare narrow texts "circular playlist reference detected;
    // playlist loading aborted", "playlists nested too deeply; playlist loading aborted" and,
    // beyond the bounds above (counted since the last Open or Close), "playlist too large;
    // playlist loading aborted".
    void Append(const KYV::PlaylistItem& entry, std::vector<KYV::string>& chain);

    // Acts on the player's PlayerNotification::kNoFramesLeft only: hands over the entry at the next
    // index and advances it.
    void OnNotify(KYV::Broadcaster& broadcaster, int code, void* data) override;

private:
    // Flattens the playlist file at path into the list; the reference as the open entry holds it.
    KYV::string flatten(const KYV::string& path);
    void OpenNarration(const KYV::string& playlistPath);
    // The playlist file at the full path as this open read it (read now when it is first named);
    // null when it cannot be read or parsed.
    std::shared_ptr<KYV::PlaylistDocument> playlist_read(const KYV::string& fullPath);
    // Whether a media file exists at the full path, asked of the file system once per open.
    bool media_present(const KYV::string& fullPath);
    // The full path of a reference read from the last playlist of the chain, made once per open
    // for each reference and folder; false when it cannot be made.
    bool resolved(const KYV::string& reference, const std::vector<KYV::string>& chain, KYV::string& full);
    void forget_files();
    // Takes the based-on path of a playlist just read unless an earlier one was taken.
    void take_based_on(const KYV::string& basedOn, const KYV::string& playlistPath);

    bool m_enabled = false;
    int m_nextIndex = 0;
    Narrator m_narrator;
    bool m_looping = true;
    KYV::string m_actualPlaylist;
    KYV::string m_readReference;                            // the file Read flattened, for Adopt
    std::unique_ptr<KYV::SpokenSubtitles> m_readNarration;  // what Read loaded, for Adopt
    // Since the last Open or Close: the rows naming playlists and the media entries looked at,
    // each playlist file read (null: it could not be read) and each media file's presence, by the
    // full path in lower case.
    int m_playlistReads = 0;
    int m_entriesExamined = 0;
    std::map<std::wstring, std::shared_ptr<KYV::PlaylistDocument>> m_readPlaylists;
    std::map<std::wstring, bool> m_mediaPresent;
    std::map<std::wstring, KYV::string> m_resolved;
};

}  // namespace KYV::shell
