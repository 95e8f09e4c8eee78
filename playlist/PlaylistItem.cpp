/*
 * Implements the setters of a playlist entry and the checks that a reference must pass before it
 * is stored. Each setter compares the new value with the old one before overwriting it, since
 * afterwards the two could no longer differ. The reference setters validate first and throw before
 * changing a member, so a refused path leaves the entry as it was.
 */
#include "playlist/PlaylistItem.h"

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"

namespace KYV {

// The playlist file and the grid's end column both use this text, so changing it affects reading
// and writing in both.
const wchar_t* const PlaylistItem::kNoEndTimeText = L"TIL_END";
const wchar_t* const PlaylistItem::kReferenceExtensions = L"kyv|mkv|playlist";

// A tab (0x09) or 0x7F counts, a blank (0x20) does not.
bool has_control_characters(const string& text) {
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// The caller trims the path first. An empty path passes, so an entry may lack a reference. The
// extension is tested before the characters, so a path with both faults reports kExtension.
ReferenceFault check_reference(const string& trimmedPath, const wchar_t* extensions) {
    if (trimmedPath.empty()) return ReferenceFault::kNone;
    if (!filename_extension_is(trimmedPath, extensions)) return ReferenceFault::kExtension;
    // A control character would also end the path early for every caller that takes it as a C
    // text, and a tab or line break cannot be stored in a playlist file.
    if (path_has_illegal_characters(trimmedPath.c_str()) || has_control_characters(trimmedPath))
        return ReferenceFault::kCharacters;
    return ReferenceFault::kNone;
}

void PlaylistItem::SetName(const string& name) {
    m_dirty = name != m_name;
    m_name = name;
}

void PlaylistItem::SetReference(const string& path) {
    string trimmed = path;
    trim(trimmed);
    switch (check_reference(trimmed, kReferenceExtensions)) {
        case ReferenceFault::kExtension:
            throw_traced(bad_filetype_exception(L"invalid file format for playlist item", L"Unknown file", 62,
                                                "SetReference"));
        case ReferenceFault::kCharacters:
            throw_traced(
                bad_filename(L"filespec contains illegal characters", L"Unknown file", 65, "SetReference"));
        case ReferenceFault::kNone:
            break;
    }
    m_dirty = trimmed != m_reference;
    m_reference = std::move(trimmed);
}

// Unlike SetReference, this neither trims the path nor checks its extension; only control
// characters are refused.
void PlaylistItem::SetResolvedReference(const string& fullPath) {
    if (has_control_characters(fullPath))
        throw_traced(bad_filename(L"filespec contains illegal characters", L"Unknown file", 52,
                                  "SetResolvedReference"));
    m_dirty = fullPath != m_reference;
    m_reference = fullPath;
}

void PlaylistItem::Enable(bool enabled) {
    m_dirty = enabled != m_enabled;
    m_enabled = enabled;
}

void PlaylistItem::SetStartTime(const Time& time) {
    m_dirty = time != m_start;
    m_start = time;
}

void PlaylistItem::SetEndTime(const Time& time) {
    m_dirty = time != m_end;
    m_end = time;
}

void PlaylistItem::SetNoEndTime() { SetEndTime(Time()); }

// A zero end time means no end, so an end set explicitly to zero is also shown as TIL_END.
bool PlaylistItem::HasNoEndTime() const { return m_end.TotalNanoseconds() == 0; }

bool PlaylistItem::IsPlaylist() const { return filename_extension_is(m_reference, L"playlist"); }

// The selected and dirty flags are left out, so entries that differ only in selection are equal.
bool PlaylistItem::operator==(const PlaylistItem& other) const {
    return m_name == other.m_name && m_reference == other.m_reference && m_start == other.m_start &&
           m_end == other.m_end && m_enabled == other.m_enabled;
}

}  // namespace KYV
