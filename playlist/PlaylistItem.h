// One playlist entry: a media file or another playlist, with an enabled flag and a time range.
#pragma once

#include "common/kyv_string.h"
#include "common/kyv_time.h"

namespace KYV {

class PlaylistItem {
public:
    // Shown in place of the end time of an entry without one.
    static const wchar_t* const kNoEndTimeText;
    // The extensions a reference may have.
    static const wchar_t* const kReferenceExtensions;

    PlaylistItem() = default;
    PlaylistItem(const PlaylistItem& other) = default;
    PlaylistItem& operator=(const PlaylistItem& other) = default;
    virtual ~PlaylistItem() = default;

    // Each setter leaves the dirty flag telling whether that call changed the stored value.
    void SetName(const string& name);
    const string& GetName() const { return m_name; }
    // Trims the path, then refuses a non-empty one whose extension is not kyv, mkv or playlist
    // (bad_filetype_exception "invalid file format for playlist item") or that holds a forbidden or
    // control character (bad_filename "filespec contains illegal characters"). A refused path
    // leaves the entry unchanged.
    void SetReference(const string& path);
    // A full path that the program resolved from a checked reference: the folders it was resolved
    // against are the file system's and may hold characters that a reference written in a
    // playlist may not, so only a control character (which would end the path early for callers
    // that take it as C text) is refused, with bad_filename as above.
    void SetResolvedReference(const string& fullPath);
    const string& GetReference() const { return m_reference; }
    operator const string&() const { return m_reference; }
    void Enable(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void SetStartTime(const Time& time);
    const Time& GetStartTime() const { return m_start; }
    // A zero end time means no end time: play to the end of the file.
    void SetEndTime(const Time& time);
    const Time& GetEndTime() const { return m_end; }
    void SetNoEndTime();
    bool HasNoEndTime() const;
    void Select(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    bool IsDirty() const { return m_dirty; }
    bool IsPlaylist() const;

    // Name, reference, times (by total nanoseconds) and enabled flag; not the selected and dirty flags.
    bool operator==(const PlaylistItem& other) const;
    bool operator!=(const PlaylistItem& other) const { return !(*this == other); }

private:
    string m_name;
    string m_reference;
    bool m_enabled = true;
    Time m_start;
    Time m_end;
    bool m_selected = false;
    bool m_dirty = false;
};

// Why a trimmed path may not be a reference with one of the given extensions ("|"-separated).
enum class ReferenceFault { kNone, kExtension, kCharacters };
ReferenceFault check_reference(const string& trimmedPath, const wchar_t* extensions);
// Characters below 32 and DEL.
bool has_control_characters(const string& text);

}  // namespace KYV
