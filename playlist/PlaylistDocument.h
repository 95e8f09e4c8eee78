// A playlist bound to a playlist file, which it writes and reads.
//
// The file: a byte-order mark and UTF-16 text, lines ending in CR LF; a version line
// "Playlist 0.3" and an empty line; optionally "BasedOn:<path>" and an empty line; the column row
// "Name\tReference\tEnabled\tStart\tEnd"; then one line of five tab-separated fields per entry
// (name, reference, Y or N, start, end or "TIL_END"; times as d:hh:mm:ss.mmm). Empty names and
// references are written as one blank, since the reader drops empty fields.
#pragma once

#include "common/kyv_dirlist.h"
#include "playlist/Playlist.h"

namespace KYV {

class PlaylistDocument : public Playlist {
public:
    static constexpr bool kWrite = true;
    static constexpr bool kRead = false;
    static constexpr int kMajorDocVer = 0;
    static constexpr int kMinorDocVer = 3;
    // The work units (common/kyv_reader_work.h) a line read costs beside its bytes: splitting it
    // into fields and making an entry of them takes some microseconds under Wine, and a unit may
    // cost at most 7.5 ns (bench/app/open_shapes_bench.cpp times whole readings).
    static constexpr unsigned kLineUnits = 512;

    PlaylistDocument() = default;
    ~PlaylistDocument() override = default;

    void SetFilespec(const string& path) { m_filespec = path; }
    const string& GetFilespec() const { return m_filespec; }
    void SetBasedOnFilespec(const string& path) { m_basedOn = path; }
    const string& GetBasedOnFilespec() const { return m_basedOn; }

    // kWrite writes the file and leaves the dirty flag; anything else reads it, replacing the entries.
    // A complete read marks the document clean (notifying the clean code); a failed one leaves the
    // entries read before the failing line. Read errors are data_exception with the function text
    // "Archive", or the errors of the text loader, of the integer conversion and of SetReference.
    void Archive(bool direction);

private:
    void Write();
    void Read();

    string m_filespec;
    string m_basedOn;
};

// Files with the extension kyv or playlist, no folders.
class playlist_filesystem_item_list : public filesystem_item_list {
public:
    bool filter(const filesystem_item& item) const override;
};

}  // namespace KYV
