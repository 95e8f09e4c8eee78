#include "app/playlist/ActivePlaylist.h"

#include <windows.h>

#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"
#include "player/DovivozEravere.h"
#include "player/PlayerNotifications.h"
#include "playlist/PlaylistDocument.h"

namespace KYV::shell {

namespace {

const char* const kTooLarge = "playlist too large; playlist loading aborted";

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "X:\..." and "\\server\..." name the same file from any folder; everything else depends on a
// folder ("dir\a.kyv", "\dir\a.kyv" on the folder's drive, "X:a.kyv" on that drive's folder).
bool is_absolute(const KYV::string& path) {
    if (path.size() >= 3 && path[1] == L':' && is_separator(path[2])) return true;
    return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

// The folder of a full path, with its separator ("C:\" for a file in a drive's root).
KYV::string folder_of(const KYV::string& fullPath) {
    const size_t sep = fullPath.find_last_of(L"\\/");
    return sep == KYV::string::npos ? KYV::string() : KYV::string(fullPath.substr(0, sep + 1));
}

// The normalised full path of a reference read from the playlist that is last in the chain.
// Throws the exception family when the path cannot be made absolute (too long).
KYV::string full_path(const KYV::string& reference, const std::vector<KYV::string>& chain) {
    if (chain.empty()) return KYV::relative_pathspec_to_absolute(reference);
    return KYV::relative_pathspec_to_absolute(reference, folder_of(chain.back()));
}

// File names compare as the file system does: without regard to case.
bool same_file_path(const KYV::string& a, const KYV::string& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// One key for the spellings of a full path that differ in case only.
std::wstring file_key(const KYV::string& fullPath) {
    std::wstring key(fullPath);
    if (!key.empty()) CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

// Runs a reading under its budget: a refusal that a reader made into an error of its own is
// thrown as the refusal, and whatever is thrown runs failed first.
template <typename Reading, typename Failed>
void read_under(const KYV::ReaderWorkBudget& budget, Reading&& reading, Failed&& failed) {
    try {
        try {
            reading();
        } catch (...) {
            budget.Check();  // the refusal in place of what a reader made of it
            throw;
        }
        budget.Check();
    } catch (...) {
        failed();
        throw;
    }
}

}  // namespace

ActivePlaylist::ActivePlaylist(bool looping) : m_looping(looping) {
    SetMessageIDs(KYV::PlaylistMessageIDs(kChangedCode, kChangedCode, kChangedCode));
}

void ActivePlaylist::Open(const KYV::string& path) {
    Close();
    // Every playlist file the open reads widens its budget, and every entry looked at is charged.
    const KYV::ReaderWorkBudget budget(path);
    read_under(budget, [&] { OpenNarration(flatten(path)); }, [this] { Close(); });
    forget_files();
}

void ActivePlaylist::Read(const KYV::string& path, const std::atomic<bool>& stop) {
    Close();
    KYV::ReaderWorkBudget budget(path);
    budget.StopWhen(stop);
    read_under(budget, [&] { m_readReference = flatten(path); }, [this] { Close(); });
    forget_files();
    // The narration too is read here, not where it is spoken: a long one would hold the window that
    // waits for this reading, and a close or an exit meanwhile would wait for it. It has a budget of
    // its own, as an open of the file alone would.
    const KYV::string sideFile = KYV::SideFilePath(m_readReference, L"narration");
    if (!KYV::file_exists(sideFile)) return;
    KYV::ReaderWorkBudget narrationBudget(m_readReference);
    narrationBudget.StopWhen(stop);
    read_under(narrationBudget, [&] { m_readNarration = Narrator::Load(sideFile); }, [this] { Close(); });
}

void ActivePlaylist::Adopt(ActivePlaylist& read) {
    Close();
    for (int i = 0; i < read.Count(); ++i) Append(read.GetConstAt(i));
    m_actualPlaylist = read.m_actualPlaylist;
    if (read.m_readNarration) m_narrator.Open(std::move(read.m_readNarration));
}

KYV::string ActivePlaylist::flatten(const KYV::string& path) {
    KYV::PlaylistItem entry;
    entry.Enable(true);
    entry.SetReference(path);
    std::vector<KYV::string> chain;
    Append(entry, chain);
    return entry.GetReference();
}

void ActivePlaylist::forget_files() {
    m_readPlaylists.clear();
    m_mediaPresent.clear();
    m_resolved.clear();
}

void ActivePlaylist::OpenNarration(const KYV::string& playlistPath) {
    const KYV::string sideFile = KYV::SideFilePath(playlistPath, L"narration");
    if (KYV::file_exists(sideFile)) m_narrator.Open(sideFile);
}

void ActivePlaylist::Close() {
    Clear(false);
    m_nextIndex = 0;
    m_narrator.Close();
    m_actualPlaylist.clear();
    m_readReference.clear();
    if (m_readNarration) m_readNarration->DisposeItems();
    m_readNarration.reset();
    m_playlistReads = 0;
    m_entriesExamined = 0;
    forget_files();
}

void ActivePlaylist::Start() {
    m_narrator.Reset();
    m_nextIndex = 0;
    if (m_enabled) OnNotify(*this, PlayerNotification::kNoFramesLeft, nullptr);
}

void ActivePlaylist::Seek(int index) {
    if (!m_enabled) return;
    m_nextIndex = index;
    OnNotify(*this, PlayerNotification::kNoFramesLeft, nullptr);
}

void ActivePlaylist::Enable(bool enabled) {
    m_enabled = enabled;
    m_narrator.Enable(enabled);
}

void ActivePlaylist::Append(const KYV::PlaylistItem& entry) { Add(entry, false); }

void ActivePlaylist::Append(const KYV::PlaylistItem& entry, std::vector<KYV::string>& chain) {
    KYV::CountReaderWork(kRowUnits);
    // Each row counts before anything decides to pass it over: a list of rows that are disabled,
    // empty or name nothing that can be found, named from many rows of another list, would
    // otherwise be walked again and again without end. A row naming a playlist counts as a read
    // of it whether or not it is followed.
    if (entry.IsPlaylist()) {
        if (++m_playlistReads > kMaxPlaylistReads) throw kTooLarge;
    } else if (++m_entriesExamined > kMaxEntries) {
        throw kTooLarge;
    }
    if (!entry.IsEnabled() || entry.GetReference().empty()) return;
    const KYV::string& reference = entry.GetReference();
    KYV::string full;
    if (!resolved(reference, chain, full)) return;  // no file can be found under such a path

    if (!entry.IsPlaylist()) {
        if (!media_present(full)) return;
        KYV::PlaylistItem copy = entry;
        if (!is_absolute(reference)) {
            // The entry is played from the shell's current folder, which need not be the
            // playlist's: it keeps the path it was found under, whatever the folders are called.
            try {
                copy.SetResolvedReference(full);
            } catch (const KYV::exception&) {
                return;  // the folder holds a character no reference may hold
            }
        }
        Append(copy);
        return;
    }

    // Differently written paths of one file (relative and absolute, another case) are one file.
    for (const KYV::string& open : chain) {
        if (same_file_path(open, full))
            throw "circular playlist reference detected; playlist loading aborted";
    }
    if (static_cast<int>(chain.size()) >= kMaxNestingDepth)
        throw "playlists nested too deeply; playlist loading aborted";

    const std::shared_ptr<KYV::PlaylistDocument> document = playlist_read(full);
    if (!document) return;  // an unreadable or unparsable playlist contributes nothing
    take_based_on(document->GetBasedOnFilespec(), full);
    chain.push_back(full);
    try {
        for (int i = 0; i < document->Count(); ++i) Append(document->GetConstAt(i), chain);
    } catch (...) {
        chain.pop_back();
        throw;
    }
    chain.pop_back();
}

std::shared_ptr<KYV::PlaylistDocument> ActivePlaylist::playlist_read(const KYV::string& fullPath) {
    auto [place, added] = m_readPlaylists.try_emplace(file_key(fullPath));
    if (!added) return place->second;
    KYV::CountReaderWork(kPlaylistReadUnits);
    auto document = std::make_shared<KYV::PlaylistDocument>();
    document->SetFilespec(fullPath);
    try {
        document->Archive(KYV::PlaylistDocument::kRead);
    } catch (const KYV::reader_work_exceeded&) {
        throw;
    } catch (const KYV::reader_work_stopped&) {
        m_readPlaylists.erase(place);  // not read: nobody wants the open any more
        throw;
    } catch (...) {
        KYV::trace(L"playlist %s skipped: it cannot be read\n", fullPath.c_str());
        return nullptr;
    }
    place->second = document;
    return document;
}

bool ActivePlaylist::resolved(const KYV::string& reference, const std::vector<KYV::string>& chain,
                              KYV::string& full) {
    // A list named on many lines resolves the same references against the same folder each time.
    std::wstring key = chain.empty() ? std::wstring() : std::wstring(folder_of(chain.back()));
    key += L'\n';
    key += reference;
    auto [place, added] = m_resolved.try_emplace(std::move(key));
    if (added) {
        try {
            place->second = full_path(reference, chain);
        } catch (const KYV::exception&) {
            place->second.clear();  // a path that cannot even be made absolute
        }
    }
    full = place->second;
    return !full.empty();
}

bool ActivePlaylist::media_present(const KYV::string& fullPath) {
    auto [place, added] = m_mediaPresent.try_emplace(file_key(fullPath), false);
    if (added) {
        KYV::CountReaderWork(kFileLookupUnits);
        place->second = KYV::file_exists(fullPath);
    }
    return place->second;
}

void ActivePlaylist::take_based_on(const KYV::string& basedOn, const KYV::string& playlistPath) {
    if (basedOn.empty() || !m_actualPlaylist.empty()) return;
    // Written relative, it names a file beside the playlist, not in the shell's current folder.
    // One that cannot be made full is passed over like one the reading refused.
    try {
        m_actualPlaylist = KYV::relative_pathspec_to_absolute(basedOn, folder_of(playlistPath));
    } catch (const KYV::exception&) {
        m_actualPlaylist.clear();
        KYV::trace(L"playlist %s: based-on path cannot be made full\n", playlistPath.c_str());
    }
}

void ActivePlaylist::OnNotify(KYV::Broadcaster&, int code, void*) {
    if (!m_enabled || code != PlayerNotification::kNoFramesLeft || IsEmpty()) return;
    const int count = Count();
    // Rows removed in the playlist window can leave the index past the end.
    m_nextIndex = (m_nextIndex % count + count) % count;
    SelectNone(false);
    Select(m_nextIndex, true, false);
    KYV::PlaylistItem& entry = GetAt(m_nextIndex);
    m_nextIndex = (m_nextIndex + 1) % count;
    NotifyListeners(kNextItemCode, &entry);
    // The last entry was handed over: it still plays, but nothing follows it.
    if (m_nextIndex == 0 && !m_looping) Close();
}

}  // namespace KYV::shell
