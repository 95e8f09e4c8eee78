// Target "playlist": the playlist file's reader and the active playlist's flattening of it.
//
// Every entry the reader keeps, also before a failure, obeys the entry's rules: a trimmed name
// without a tab or line break, and a trimmed reference that is empty or names a "kyv", "mkv" or
// "playlist" file without a forbidden or control character; a based-on path is a playlist path of
// the same kind. A file read whole leaves the document clean, and our writer's copy of it reads
// back into the same entries.
//
// The input then stands as "list.playlist" in a folder of media files and nested playlists (a
// chain deeper than the nesting bound, one that names itself) and is opened as the active
// playlist, while the process's current folder holds decoys of the same names. Every entry
// played must be an enabled media file that exists inside the playlist's folder tree, under a full
// path: a relative reference resolved anywhere else, against the current folder above all, has
// escaped. A failed open leaves the active playlist empty.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_error.h"
#include "common/kyv_filelib.h"
#include "common/kyv_trace.h"
#include "fuzz/driver/FuzzTarget.h"
#include "fuzz/media/MediaFuzzSupport.h"
#include "playlist/PlaylistDocument.h"

namespace {

using KYV::fuzzsupport::Finding;

using KYV::fuzz::Bytes;
using KYV::fuzzsupport::ScratchFolder;

// An entry of a playlist file as plain values.
struct Row {
    const wchar_t* reference;
    bool enabled = true;
    const wchar_t* name = L"";
    KYV::Time start = KYV::Time();
    KYV::Time end = KYV::Time();
};

void WritePlaylist(const KYV::string& path, const std::vector<Row>& rows, const wchar_t* basedOn = L"") {
    KYV::PlaylistDocument document;
    for (const Row& row : rows) {
        KYV::PlaylistItem item;
        item.SetName(row.name);
        item.SetReference(row.reference);
        item.Enable(row.enabled);
        item.SetStartTime(row.start);
        item.SetEndTime(row.end);
        document.Add(item, false);
    }
    document.SetBasedOnFilespec(basedOn);
    document.SetFilespec(path);
    document.Archive(KYV::PlaylistDocument::kWrite);
}

void Touch(const KYV::string& path) {
    if (FILE* file = _wfopen(path.c_str(), L"wb")) std::fclose(file);
}

KYV::string FullPath(const KYV::string& path) {
    wchar_t full[4096];
    const DWORD length = GetFullPathNameW(path.c_str(), 4096, full, nullptr);
    return length == 0 || length >= 4096 ? KYV::string() : KYV::string(full);
}

bool Inside(const KYV::string& path, const KYV::string& folder) {
    const KYV::string prefix = folder + L"\\";
    return path.size() > prefix.size() &&
           CompareStringOrdinal(path.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// The same media files and nested playlists in a folder of their own and in the decoy folder.
void MakeTree(const KYV::string& folder) {
    KYV::create_folder(folder);
    KYV::create_folder(folder + L"\\sub");
    for (const wchar_t* name : {L"a.kyv", L"b.mkv", L"C.KYV", L"sub\\d.kyv"}) Touch(folder + L"\\" + name);
    WritePlaylist(folder + L"\\sub\\inner.playlist",
                  {{L"d.kyv", true, L"D"}, {L"..\\a.kyv"}, {L"..\\b.mkv", false}, {L"missing.kyv"}});
    WritePlaylist(folder + L"\\self.playlist", {{L"a.kyv"}, {L"self.playlist"}});
    // A chain one playlist deeper than the nesting bound.
    const int depth = KYV::shell::ActivePlaylist::kMaxNestingDepth + 1;
    for (int i = 1; i <= depth; ++i) {
        std::vector<Row> rows = {{L"d.kyv"}};
        const std::wstring next = L"deep" + std::to_wstring(i + 1) + L".playlist";
        if (i < depth) rows.push_back({next.c_str()});
        WritePlaylist(folder + L"\\sub\\deep" + std::to_wstring(i).c_str() + L".playlist", rows);
    }
}

// The playlist's folder tree, and the decoys, made the process's current folder, once.
class Fixture {
public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
    ~Fixture() { SetCurrentDirectoryW(m_before.c_str()); }

    const KYV::string& Root() const { return m_root; }
    KYV::string Input() const { return m_root + L"\\list.playlist"; }

private:
    Fixture() {
        const ScratchFolder& scratch = ScratchFolder::Get();
        m_root = FullPath(scratch.Path(L"lists"));
        m_decoys = FullPath(scratch.Path(L"decoys"));
        m_before = KYV::current_folder();
        MakeTree(m_root);
        MakeTree(m_decoys);
        for (const wchar_t* name : {L"list.playlist", L"sub\\list.playlist"})
            WritePlaylist(m_decoys + L"\\" + name, {{L"a.kyv"}});
        SetCurrentDirectoryW(m_decoys.c_str());
        // A fixture that flattens nothing would pass every input: it must play the tree's files.
        WritePlaylist(Input(), {{L"sub\\inner.playlist"}, {L"C.kyv"}});
        KYV::shell::ActivePlaylist active(false);
        active.Open(Input());
        if (active.Count() != 3 || !Inside(FullPath(active.GetConstAt(0).GetReference()), m_root)) Finding();
    }

    KYV::string m_root;
    KYV::string m_decoys;
    KYV::string m_before;
};

bool IsTrimmed(const KYV::string& text) {
    return text.empty() || (!KYV::is_whitespace(text.front()) && !KYV::is_whitespace(text.back()));
}

void CheckEntry(const KYV::PlaylistItem& entry) {
    const KYV::string& name = entry.GetName();
    if (!IsTrimmed(name) || name.find_first_of(std::wstring(L"\t\r\n\0", 4)) != KYV::string::npos) Finding();
    const KYV::string& reference = entry.GetReference();
    if (!IsTrimmed(reference) || KYV::check_reference(reference, KYV::PlaylistItem::kReferenceExtensions) !=
                                     KYV::ReferenceFault::kNone)
        Finding();
    if (entry.IsSelected()) Finding();
}

bool SameTime(const KYV::Time& a, const KYV::Time& b) {
    return a.Days() == b.Days() && a.Hours() == b.Hours() && a.Minutes() == b.Minutes() &&
           a.Seconds() == b.Seconds() && a.Milliseconds() == b.Milliseconds() &&
           a.Nanoseconds() == b.Nanoseconds();
}

bool SameEntry(const KYV::PlaylistItem& a, const KYV::PlaylistItem& b) {
    const bool sameEnd = a.HasNoEndTime() ? b.HasNoEndTime() : SameTime(a.GetEndTime(), b.GetEndTime());
    return a.GetName() == b.GetName() && a.GetReference() == b.GetReference() &&
           a.IsEnabled() == b.IsEnabled() && SameTime(a.GetStartTime(), b.GetStartTime()) && sameEnd;
}

// The family, a bad number's bare text and a formatting overflow's.
template <typename Action>
bool Succeeds(Action action) {
    try {
        action();
        return true;
    } catch (const KYV::exception&) {
    } catch (const KYV::string&) {
    } catch (const char*) {
    }
    return false;
}

void CheckDocument(const Fixture& fixture) {
    KYV::PlaylistDocument document;
    document.SetFilespec(fixture.Input());
    const bool whole = Succeeds([&] { document.Archive(KYV::PlaylistDocument::kRead); });
    for (int i = 0; i < document.Count(); ++i) CheckEntry(document.GetConstAt(i));
    const KYV::string& basedOn = document.GetBasedOnFilespec();
    if (!IsTrimmed(basedOn) || KYV::check_reference(basedOn, L"playlist") != KYV::ReferenceFault::kNone)
        Finding();
    if (!whole) return;
    if (document.IsDirty()) Finding();

    const KYV::string copy = fixture.Root() + L"\\copy.playlist";
    document.SetFilespec(copy);
    document.Archive(KYV::PlaylistDocument::kWrite);
    KYV::PlaylistDocument back;
    back.SetFilespec(copy);
    back.Archive(KYV::PlaylistDocument::kRead);
    if (back.Count() != document.Count() || back.GetBasedOnFilespec() != basedOn) Finding();
    for (int i = 0; i < document.Count(); ++i) {
        if (!SameEntry(back.GetConstAt(i), document.GetConstAt(i))) Finding();
    }
}

void CheckFlattening(const Fixture& fixture) {
    KYV::shell::ActivePlaylist active(false);
    if (!Succeeds([&] { active.Open(fixture.Input()); })) {
        if (active.Count() != 0) Finding();
        return;
    }
    if (active.Count() > KYV::shell::ActivePlaylist::kMaxEntries) Finding();
    for (int i = 0; i < active.Count(); ++i) {
        const KYV::PlaylistItem& entry = active.GetConstAt(i);
        const KYV::string& reference = entry.GetReference();
        if (!entry.IsEnabled() || entry.IsPlaylist() || !KYV::file_exists(reference)) Finding();
        // A full path, whatever the current folder.
        const bool full =
            reference.size() >= 3 && reference[1] == L':' && (reference[2] == L'\\' || reference[2] == L'/');
        const bool unc = reference.size() >= 2 && reference[0] == L'\\' && reference[1] == L'\\';
        if (!full && !unc) Finding();
        if (!Inside(FullPath(reference), fixture.Root())) Finding();
    }
}

void Run(const uint8_t* data, size_t size) {
    KYV::TraceVisibilityChange quiet(false);
    const Fixture& fixture = Fixture::Get();
    const KYV::string input = fixture.Input();
    if (FILE* file = _wfopen(input.c_str(), L"wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CheckDocument(fixture);
    CheckFlattening(fixture);
}

Bytes Narrow(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Playlists our writer writes, the same as 8-bit text and big-endian UTF-16, and damaged ones.
std::vector<Bytes> Seeds() {
    KYV::TraceVisibilityChange quiet(false);
    const KYV::string path = ScratchFolder::Get().Path(L"seed.playlist");
    std::vector<Bytes> seeds;
    WritePlaylist(path,
                  {{L"a.kyv", true, L"First", KYV::Time(0, 0, 1, 5, 250, 0)},
                   {L"sub\\inner.playlist", true, L"Nested"},
                   {L".\\b.mkv", false, L"Off", KYV::Time(0, 0, 0, 10, 0, 0), KYV::Time(0, 0, 0, 20, 0, 0)},
                   {L"sub\\..\\C.kyv", true, L""},
                   {L"", true, L"No file"},
                   {L"missing.mkv", true, L"Missing"}},
                  L"master.playlist");
    seeds.push_back(KYV::fuzzsupport::ReadFileBytes(path));
    Bytes bigEndian = seeds.back();
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    seeds.push_back(bigEndian);
    WritePlaylist(path, {{L"self.playlist"}});
    seeds.push_back(KYV::fuzzsupport::ReadFileBytes(path));
    WritePlaylist(path, {{L"sub\\deep1.playlist"}, {L"b.mkv", true, L"After the chain"}});
    seeds.push_back(KYV::fuzzsupport::ReadFileBytes(path));
    WritePlaylist(path, {});
    seeds.push_back(KYV::fuzzsupport::ReadFileBytes(path));
    const std::string header =
        "Playlist 0.3\r\n\r\nBasedOn: sub\\inner.playlist\r\n\r\nName\tReference\tEnabled\tStart\tEnd\r\n";
    for (const std::string& text :
         {header + "A\ta.kyv\ty\r\nD\tsub\\d.kyv\tY\t0:0:1:5.5\t0:00:00:00.000\r\n",
          // Damaged: a version too new, no column row, a reference of another kind or with a
          // forbidden character, too few fields, a version that is no number.
          std::string("Playlist 0.4\r\n\r\nName\tReference\tEnabled\tStart\tEnd\r\nA\ta.kyv\tY\r\n"),
          std::string("Playlist 0.3\r\nA\ta.kyv\tY\r\nB\tb.mkv\tY\r\n"),
          header + "A\ta.kyv\tY\r\nX\tx.avi\tY\r\n", header + "A\ta+b.kyv\tY\r\n", header + "A\ta.kyv\r\n",
          std::string("Playlist 00.x\r\n")})
        seeds.push_back(Narrow(text));
    return seeds;
}

// The readers' rule of a million units and 64 a byte, and for every line what its weights cost: the
// input is read three times (read, read back after it is written, flattened), and a row flattened
// is walked and may name a file looked up or a playlist read for the first time. Each line end
// byte counts as a line (a line of UTF-16 has two such bytes: the cap only grows).
uint64_t WorkCap(const uint8_t* data, size_t size) {
    using KYV::shell::ActivePlaylist;
    uint64_t lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\r' || data[i] == '\n';
    const uint64_t perLine = 3 * uint64_t{KYV::PlaylistDocument::kLineUnits} + ActivePlaylist::kRowUnits +
                             std::max(ActivePlaylist::kFileLookupUnits, ActivePlaylist::kPlaylistReadUnits);
    return ::KYV::fuzz::InputWorkCap(size) + lines * perLine;
}

KYV_FUZZ_TARGET(playlist,
                "playlist file: entries keep their rules, written back, flattened inside its folder", Run,
                Seeds, 1500, false, ::KYV::fuzz::kMemoryFixed, ::KYV::fuzz::kWorkFollowsInput, &WorkCap);

}  // namespace
