// One side file beside the open video (its subtitles or its narration): what the opening found there,
// and the one way its list goes back to disk. A file that failed to load is never written over, and a
// new list with no items writes nothing; what a file holds is remembered as it was read or written,
// so that a change made since (by another program, or another copy of the player) can be asked about
// before the file is replaced. Loaded on the thread that reads the side files, used on the UI
// thread once handed over.
#pragma once

#include <cstdint>

#include "common/kyv_string.h"
#include "media/VideoSubtitle.h"

namespace KYV {

class SideFile {
public:
    enum class Origin {
        kNone,    // no file when the video opened: the list is new
        kRead,    // the list is what the file held
        kFailed,  // the file did not load; its list started empty
    };
    // What saving a list does to the file.
    enum class Step {
        kWrite,    // the list is written over the file (or as a new file)
        kDelete,   // a list read from the file has no items left: the file goes
        kNothing,  // a new list without items: there is no file of the list's own to write or delete
        kRefused,  // the file failed to load: it is left as it is
    };

    // Reads the file at path into list, which is empty. A missing file leaves it empty (kNone); a file
    // that fails to load leaves it empty too (kFailed), with the loader's message in error().
    void Load(const string& path, Subtitles& list);

    // A list read from the file that the player does not use (reason: why): the file is left as
    // one that failed to load, with reason as its error. Nothing for a file not read.
    void SetAside(const string& reason);

    Origin origin() const { return m_origin; }
    const string& path() const { return m_path; }
    // For kFailed: the loader's message, which names the file, the line and the fault.
    const string& error() const { return m_error; }

    Step SaveStep(const Subtitles& list) const;
    // Saving list would replace or delete a file that holds what this record never saw: a file that
    // changed, appeared or vanished since it was last read or written here (the list written would
    // bring back what another program or copy deleted). A file that cannot be read now
    // (another program holds it open) is not known to have changed: Save tells why it cannot go.
    bool WouldReplaceUnseenChanges(const Subtitles& list) const;
    // Carries out SaveStep through the list's own writer and notes what the file then holds. Throws
    // data_exception for kRefused, cant_write_file naming the cause for a file that cannot be read
    // now ("the file is in use by another program"), and what the writer throws (the record is
    // then unchanged in each case).
    void Save(Subtitles& list);

private:
    // What a file held: present or not, and its length and digest; for a file present that could
    // not be read, the system's code of the cause.
    struct Seen {
        bool present = false;
        unsigned long long size = 0;
        uint64_t digest = 0;
        unsigned long unreadable = 0;
        bool operator==(const Seen& other) const = default;
    };
    static Seen seen_now(const string& path);

    string m_path;
    Origin m_origin = Origin::kNone;
    string m_error;
    Seen m_seen;
};

}  // namespace KYV
