// Opening playlist files into the active playlist: flattening over fixture folders, cycles and
// depth, relative references, the based-on path and the narration side file.
#include <gtest/gtest.h>

#include "app/playlist/ActivePlaylist.h"
#include "playlist/PlaylistDocument.h"
#include "support/playlist_fixtures.h"
#include "tests/common/support/kyv_growth.h"

using namespace KYV::shell;

namespace {

using apptest::Row;
using apptest::write_playlist;
using Paths = std::vector<std::wstring>;

// The tests compare these messages as whole strings, so a change of wording where the error is
// raised has to be made here too.
constexpr const wchar_t* kCircular = L"circular playlist reference detected; playlist loading aborted";
constexpr const wchar_t* kTooDeep = L"playlists nested too deeply; playlist loading aborted";

// The fixture is built anew for each test, with its own folder and a closed playlist, so tests can
// reuse names such as a.kyv and top.playlist without meeting each other's files.
class OpenTest : public ::testing::Test {
protected:
    std::wstring at(const std::wstring& name) const { return folder.path(name); }
    // Creates the file as well as naming it. An entry whose file is not on disk is left out of the
    // opened list, so a test that expects an entry has to call this first.
    std::wstring media(const std::wstring& name) const { return apptest::touch(at(name)); }

    apptest::TempFolder folder;
    ActivePlaylist active;
};

TEST_F(OpenTest, OnlyEnabledEntriesOfExistingFilesArePlayed) {
    media(L"a.kyv");
    media(L"b.kyv");
    // A folder with the extension of a media file: a name that exists on disk is not enough, it
    // has to be a file.
    apptest::make_folder(at(L"folder.kyv"));
    // Each row but the first fails for one reason of its own: disabled, missing file, empty
    // reference, folder. b.kyv does exist, so only its disabled flag can keep it out.
    write_playlist(at(L"top.playlist"), {{L"a.kyv", true, L"A", 1.5, 4.25},
                                         {L"b.kyv", false, L"B"},
                                         {L"c.kyv", true, L"C (missing)"},
                                         {L"", true, L"no reference"},
                                         {L"folder.kyv", true, L"a folder"}});
    active.Open(at(L"top.playlist"));
    ASSERT_EQ(apptest::references(active), Paths({at(L"a.kyv")}));
    const KYV::PlaylistItem& a = active.GetConstAt(0);
    EXPECT_EQ(a.GetName(), L"A");
    EXPECT_DOUBLE_EQ(a.GetStartTime().TotalSeconds(), 1.5);
    EXPECT_DOUBLE_EQ(a.GetEndTime().TotalSeconds(), 4.25);
    EXPECT_TRUE(a.IsEnabled());
    EXPECT_FALSE(active.Enabled()) << "Open neither enables nor starts";
}

TEST_F(OpenTest, NestedPlaylistsBringInTheirEntriesAtTheirPlace) {
    for (const wchar_t* name : {L"a.kyv", L"b.kyv", L"x.kyv", L"y.kyv", L"z.kyv", L"w.kyv"}) media(name);
    write_playlist(at(L"inner.playlist"),
                   {{L"x.kyv", true, L"X"}, {L"y.kyv", false, L"Y"}, {L"z.kyv", true, L"Z"}});
    write_playlist(at(L"off.playlist"), {{L"w.kyv", true, L"W"}});
    // The nested entry's own name and times do not reach the entries it brings in.
    write_playlist(at(L"top.playlist"), {{L"a.kyv", true, L"A"},
                                         {L"inner.playlist", true, L"inner", 7.0, 9.0},
                                         {L"b.kyv", true, L"B"},
                                         {L"off.playlist", false, L"off"}});
    active.Open(at(L"top.playlist"));
    // X and Z stand between A and B, where the row naming their list stands. Y is disabled inside
    // its list, and W is lost because the row naming its whole list is disabled.
    EXPECT_EQ(apptest::names(active), Paths({L"A", L"X", L"Z", L"B"}));
    EXPECT_DOUBLE_EQ(active.GetConstAt(1).GetStartTime().TotalSeconds(), 0.0);
    EXPECT_TRUE(active.GetConstAt(1).HasNoEndTime());
}

TEST_F(OpenTest, ThePlaylistOpenedMayBeAMediaFile) {
    media(L"a.kyv");
    write_playlist(at(L"top.playlist"), {{L"a.kyv"}});
    // A media path given to Open makes a list of that single entry, without any playlist file
    // being read for it.
    active.Open(at(L"a.kyv"));
    EXPECT_EQ(apptest::references(active), Paths({at(L"a.kyv")}));
}

TEST_F(OpenTest, TheSamePlaylistTwiceSideBySideIsReadTwice) {
    media(L"x.kyv");
    media(L"y.kyv");
    write_playlist(at(L"inner.playlist"), {{L"x.kyv", true, L"X"}, {L"y.kyv", true, L"Y"}});
    // The second row names the same file by its full path and in another case. That is no cycle,
    // because the first reading of the list has ended by then: only a playlist met again inside
    // itself is refused.
    write_playlist(at(L"top.playlist"), {{L"inner.playlist"}, {at(L"INNER.playlist")}});
    active.Open(at(L"top.playlist"));
    EXPECT_EQ(apptest::names(active), Paths({L"X", L"Y", L"X", L"Y"}));
}

TEST_F(OpenTest, UnreadableNestedPlaylistsAreDroppedSilently) {
    media(L"a.kyv");
    media(L"b.kyv");
    // This file exists, so when C is absent from the result the cause can only be the bad line in
    // its playlist.
    media(L"c.kyv");
    apptest::write_text(at(L"garbage.playlist"), "\x01\xff\xfe\x80 not a playlist at all");
    // A file that fails after a good line contributes none of its entries.
    write_playlist(at(L"broken.playlist"), {{L"c.kyv", true, L"C"}});
    {
        std::string bytes;
        // Opened for appending, so the good line written before stays in front of the bad one.
        HANDLE file = CreateFileW(at(L"broken.playlist").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const wchar_t bad[] = L"n\tr.txt\tY\r\n";
        DWORD written = 0;
        // The size leaves out the terminating null of the literal, which would otherwise end up in
        // the file as one more character.
        WriteFile(file, bad, sizeof bad - sizeof(wchar_t), &written, nullptr);
        // The handle shares nothing, so it has to be closed before Open. While it is held the
        // playlist could not be read at all, and the test would pass without the bad line ever
        // being looked at.
        CloseHandle(file);
    }
    write_playlist(at(L"top.playlist"), {{L"a.kyv", true, L"A"},
                                         {L"garbage.playlist"},
                                         {L"broken.playlist"},
                                         {L"missing.playlist"},
                                         {L"b.kyv", true, L"B"}});
    // Three nested lists fail in three ways, and neither the error nor the gap shows: B follows A
    // directly.
    active.Open(at(L"top.playlist"));
    EXPECT_EQ(apptest::names(active), Paths({L"A", L"B"}));
}

TEST_F(OpenTest, AnUnreadableOrUnparsablePlaylistOpensEmpty) {
    // The length is passed because the bytes contain a zero, at which a string made from the bare
    // literal would end.
    apptest::write_text(at(L"random.playlist"), std::string("\x93\x11\x00\x7f\xfe garbage\r\n\t\t\x01", 17));
    apptest::write_text(at(L"future.playlist"), "Playlist 9.0\r\n");
    for (const wchar_t* name : {L"random.playlist", L"future.playlist", L"missing.playlist"}) {
        // Open reports no error for a playlist it cannot read or parse; the caller sees only an
        // empty list. Refused paths, cycles and exceeded bounds do raise one, as the tests further
        // down check.
        EXPECT_EQ(apptest::error_of([&] { active.Open(at(name)); }), L"") << name;
        EXPECT_TRUE(active.IsEmpty()) << name;
        EXPECT_FALSE(active.NeedsAudio()) << name;
    }
}

TEST_F(OpenTest, UnacceptablePlaylistPathsAreRefused) {
    struct Case {
        std::wstring path;
        const wchar_t* message;
    };
    // None of these files is created: the path itself is refused, before a missing file could lead
    // to the silent empty result. The messages are searched for as a part of the error, which may
    // say more.
    const std::vector<Case> cases = {
        {at(L"a,b\\list.playlist"), L"filespec contains illegal characters"},
        {at(L"[old]\\list.playlist"), L"filespec contains illegal characters"},
        {at(L"list.txt"), L"invalid file format for playlist item"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(apptest::error_of([&] { active.Open(c.path); }).find(c.message), std::wstring::npos)
            << c.path;
        EXPECT_TRUE(active.IsEmpty());
    }
}

// A playlist that reaches itself again, the reference written in some other way.
struct CycleCase {
    // Names the case in failure messages. Exactly one of the two strings below is filled in for
    // each case, and an empty fromSub selects the one that names itself.
    const char* what;
    // The reference to the top playlist, written by a playlist in "sub"; empty: top names itself
    // with `self`.
    std::wstring fromSub;
    std::wstring self;
};

void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.what; }

class Cycles : public OpenTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(Cycles, AreCaughtHoweverThePathIsWritten) {
    const CycleCase& c = GetParam();
    media(L"a.kyv");
    apptest::make_folder(at(L"sub"));
    if (c.fromSub.empty()) {
        // The temporary folder does not exist yet when the parameter values are built, so "<full>"
        // stands in them for a path that can only be made here. "<full upper>" below works the
        // same way.
        const std::wstring self = c.self == L"<full>" ? at(L"top.playlist") : c.self;
        write_playlist(at(L"top.playlist"), {{L"a.kyv"}, {self}});
    } else {
        // The cycle has two steps here: top names sub\b.playlist, which names top again. Relative
        // forms therefore begin with "..", as they are resolved from sub.
        write_playlist(at(L"sub\\b.playlist"),
                       {{c.fromSub == L"<full upper>" ? apptest::upper(at(L"top.playlist")) : c.fromSub}});
        write_playlist(at(L"top.playlist"), {{L"a.kyv"}, {L"sub/b.playlist"}});
    }
    // a.kyv stands before the reference that closes the circle, so the empty list shows that
    // entries gathered before the error are dropped too.
    EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"top.playlist")); }), kCircular) << c.what;
    EXPECT_TRUE(active.IsEmpty());
    // The same text, opened relatively from the folder, is caught too.
    apptest::CurrentFolder here(folder.path());
    EXPECT_EQ(apptest::error_of([&] { active.Open(L"top.playlist"); }), kCircular) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cycles,
    ::testing::Values(CycleCase{"itself, written exactly", L"", L"<full>"},
                      CycleCase{"itself, relative against the absolute path opened", L"", L"top.playlist"},
                      CycleCase{"itself, in another case", L"", L"TOP.Playlist"},
                      CycleCase{"itself, through a dot folder", L"", L".\\sub\\..\\top.playlist"},
                      CycleCase{"through another playlist, relative", L"..\\top.playlist", L""},
                      CycleCase{"through another playlist, forward slashes", L"../Top.playlist", L""},
                      CycleCase{"through another playlist, absolute in capitals", L"<full upper>", L""}));

// A chain of playlist files p0 -> p1 -> ... -> p<levels-1> -> m.kyv.
void write_chain(const apptest::TempFolder& folder, int levels) {
    apptest::touch(folder.path(L"m.kyv"));
    for (int i = 0; i < levels; ++i) {
        // The last file names the media file instead of a further list. With levels 3, p0 names
        // p1, p1 names p2 and p2 names m.kyv: three playlist files, the opened one included.
        const std::wstring next = i + 1 < levels ? L"p" + std::to_wstring(i + 1) + L".playlist" : L"m.kyv";
        write_playlist(folder.path(L"p" + std::to_wstring(i) + L".playlist"), {{next, true, L"level"}});
    }
}

TEST_F(OpenTest, SixteenLevelsOfNestingAreRead) {
    // The opened file counts as the first level, so a chain of exactly kMaxNestingDepth files is
    // still read to its end and yields its one media entry.
    write_chain(folder, ActivePlaylist::kMaxNestingDepth);
    active.Open(at(L"p0.playlist"));
    EXPECT_EQ(apptest::references(active), Paths({at(L"m.kyv")}));
}

TEST_F(OpenTest, DeeperNestingEndsTheOpenWithAClearError) {
    // One level too many marks the exact limit, and 40 shows that a much longer chain ends with
    // the same error.
    for (int levels : {ActivePlaylist::kMaxNestingDepth + 1, 40}) {
        // A fresh folder for each length, so that no file of the shorter chain can take part in
        // the longer one.
        apptest::TempFolder chain;
        write_chain(chain, levels);
        EXPECT_EQ(apptest::error_of([&] { active.Open(chain.path(L"p0.playlist")); }), kTooDeep) << levels;
        EXPECT_TRUE(active.IsEmpty());
    }
}

constexpr const wchar_t* kTooLarge = L"playlist too large; playlist loading aborted";

TEST_F(OpenTest, PlaylistsMultiplyingEachOtherEndWithAnErrorInsteadOfHolding) {
    // Each level names the next four times: without a bound, 4^11 files would be read.
    media(L"m.kyv");
    // Twelve levels stay within the nesting depth, so the refusal must come from the amount read
    // and not from the depth. Unbounded, the last level would bring in 4^12, or 16,777,216,
    // entries.
    const int levels = 12;
    for (int i = 0; i < levels; ++i) {
        const std::wstring next = i + 1 < levels ? L"p" + std::to_wstring(i + 1) + L".playlist" : L"m.kyv";
        write_playlist(at(L"p" + std::to_wstring(i) + L".playlist"), {{next}, {next}, {next}, {next}});
    }
    EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"p0.playlist")); }), kTooLarge);
    EXPECT_TRUE(active.IsEmpty());
}

TEST_F(OpenTest, ThePlaylistFilesReadInOneOpenAreBounded) {
    media(L"a.kyv");
    write_playlist(at(L"inner.playlist"), {{L"a.kyv"}});
    // The opened file is the first read.
    for (int inner : {ActivePlaylist::kMaxPlaylistReads - 1, ActivePlaylist::kMaxPlaylistReads}) {
        // The same list is named on each row, and each naming counts as a read. With
        // kMaxPlaylistReads - 1 rows the opened file makes the count exactly full; one more row
        // exceeds it.
        write_playlist(at(L"top.playlist"),
                       std::vector<Row>(static_cast<size_t>(inner), Row{L"inner.playlist"}));
        const std::wstring error = apptest::error_of([&] { active.Open(at(L"top.playlist")); });
        if (inner < ActivePlaylist::kMaxPlaylistReads) {
            EXPECT_EQ(error, L"");
            // Each naming of the inner list brings in its one entry, so the count of entries
            // equals the number of rows.
            EXPECT_EQ(active.Count(), inner);
        } else {
            EXPECT_EQ(error, kTooLarge);
            EXPECT_TRUE(active.IsEmpty());
        }
    }
}

// Rows naming playlists that are passed over (disabled, not to be found, naming no file that can
// be made full) count toward the bound of playlist reads as a row that is followed does: a list of
// such rows named from every row of another list would otherwise be walked without end.
TEST_F(OpenTest, PlaylistRowsPassedOverCountTowardTheReads) {
    struct Kind {
        const char* what;
        Row row;
    };
    // Each kind is a row that brings in nothing. inner.playlist is written below, so the first
    // kind is passed over for being disabled alone, and a name of 400 characters cannot be turned
    // into a full path.
    const std::vector<Kind> kinds = {
        {"disabled", Row{L"inner.playlist", false}},
        {"missing", Row{L"missing.playlist"}},
        {"disabled and missing", Row{L"missing.playlist", false}},
        {"unresolvable", Row{std::wstring(400, L'a') + L".playlist"}},
    };
    media(L"a.kyv");
    write_playlist(at(L"inner.playlist"), {{L"a.kyv"}});
    for (const Kind& kind : kinds) {
        // The opened file is the first read.
        for (int rows : {ActivePlaylist::kMaxPlaylistReads - 1, ActivePlaylist::kMaxPlaylistReads}) {
            write_playlist(at(L"top.playlist"), std::vector<Row>(static_cast<size_t>(rows), kind.row));
            EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"top.playlist")); }),
                      rows < ActivePlaylist::kMaxPlaylistReads ? L"" : kTooLarge)
                << kind.what << ", " << rows << " rows";
            // The list is empty on both sides of the bound: below it because the rows bring in
            // nothing, above it because the open failed. Only the error tells the two apart.
            EXPECT_TRUE(active.IsEmpty()) << kind.what;
        }
    }
}

TEST_F(OpenTest, AListOfPassedOverPlaylistRowsNamedOnEveryRowEndsAtTheBound) {
    // Each of the outer list's rows names the inner list, whose rows name playlists that are
    // disabled or whose paths cannot be made full: without their count, 4,095 times 6,000 rows
    // were walked.
    std::vector<Row> inner;
    const std::wstring unresolvable = std::wstring(400, L'a') + L".playlist";
    for (int i = 0; i < 6000; ++i)
        inner.push_back(i % 2 == 0 ? Row{L"x.playlist", false} : Row{unresolvable});
    write_playlist(at(L"inner.playlist"), inner);
    // One row fewer than the bound, so naming the inner list does not exceed it by itself. It is
    // the rows inside the inner list that have to use up the count.
    write_playlist(
        at(L"outer.playlist"),
        std::vector<Row>(static_cast<size_t>(ActivePlaylist::kMaxPlaylistReads - 1), Row{L"inner.playlist"}));
    kyvtest::ReaderWorkCount count;
    EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"outer.playlist")); }), kTooLarge);
    EXPECT_TRUE(active.IsEmpty());
    // The rows of the two lists read once each (their bytes and lines), and the rows walked: no
    // more than the bound.
    const uint64_t lines = 6000 + ActivePlaylist::kMaxPlaylistReads + 8;
    // Three allowances are added: 4,194,304 units for the bytes, kLineUnits for each line read and
    // kRowUnits for each row walked up to the bound. Walking all the rows would mean about
    // 24,570,000 of them, far beyond the last allowance.
    EXPECT_LT(count.units(), (4u << 20) + lines * KYV::PlaylistDocument::kLineUnits +
                                 ActivePlaylist::kMaxPlaylistReads * ActivePlaylist::kRowUnits);
}

TEST_F(OpenTest, TheEntriesOfOneOpenAreBounded) {
    media(L"a.kyv");
    const int perFile = 1000;
    write_playlist(at(L"inner.playlist"), std::vector<Row>(perFile, Row{L"a.kyv"}));
    // The equality checked below needs kMaxEntries to be a multiple of perFile. If the bound is
    // changed to another value, the division rounds down and the count falls short of it.
    const int fits = ActivePlaylist::kMaxEntries / perFile;
    for (int copies : {fits, fits + 1}) {
        // Each copy adds 1,000 entries of the same media file: the bound counts entries, not
        // distinct files.
        write_playlist(at(L"top.playlist"),
                       std::vector<Row>(static_cast<size_t>(copies), Row{L"inner.playlist"}));
        const std::wstring error = apptest::error_of([&] { active.Open(at(L"top.playlist")); });
        if (copies == fits) {
            EXPECT_EQ(error, L"");
            EXPECT_EQ(active.Count(), ActivePlaylist::kMaxEntries);
        } else {
            EXPECT_EQ(error, kTooLarge);
            EXPECT_TRUE(active.IsEmpty());
        }
    }
}

TEST_F(OpenTest, AListNamedOnEveryLineIsReadOnceAndItsMissingEntriesCount) {
    // n lines naming one list of n files that do not exist: the list is read once, and each entry
    // looked at counts toward the bound of entries, so four times the lines cost at most the bound.
    const auto make = [&](size_t n) {
        // The size is part of the file names, so the files of the two sizes measured do not
        // overwrite each other.
        const std::wstring inner = L"inner_" + std::to_wstring(n) + L".playlist";
        std::vector<Row> missing;
        for (size_t i = 0; i < n; ++i) missing.push_back(Row{L"missing_" + std::to_wstring(i) + L".kyv"});
        write_playlist(at(inner), missing);
        const std::wstring outer = at(L"outer_" + std::to_wstring(n) + L".playlist");
        write_playlist(outer, std::vector<Row>(n, Row{inner}));
        // n rows that each walk n entries make n * n: 16,384 for 128 and 262,144 for 512. Which of
        // them is refused depends on the bound, so it is worked out here rather than written down.
        const bool refused = n * n > static_cast<size_t>(ActivePlaylist::kMaxEntries);
        // Writing the files is left outside the returned function, which only opens them. It
        // captures the path and the flag by value because both are locals of make and are gone
        // when it runs.
        return std::function<void()>([this, outer, refused] {
            EXPECT_EQ(apptest::error_of([&] { active.Open(outer); }), refused ? kTooLarge : L"");
            EXPECT_TRUE(active.IsEmpty());
        });
    };
    const kyvtest::Growth growth = kyvtest::MeasureGrowth(make, 128, 512);
    // The lines grow by four. Without the bound the entries looked at would grow by sixteen, from
    // 16,384 to 262,144, and the ratio would show it.
    EXPECT_LE(growth.WorkRatio(), kyvtest::kLinearBound) << growth;
    EXPECT_LE(growth.TimeRatio(), kyvtest::kLinearBound) << growth;
}

TEST_F(OpenTest, EveryRowWalkedCountsAsWork) {
    // 200 rows naming one list of 400 rows: the files are read once (a few units a byte), and each
    // of the 80,000 rows walked counts.
    write_playlist(at(L"inner.playlist"), std::vector<Row>(400, Row{L"gone.kyv"}));
    write_playlist(at(L"outer.playlist"), std::vector<Row>(200, Row{L"inner.playlist"}));
    kyvtest::ReaderWorkCount count;
    EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"outer.playlist")); }), L"");
    // The least that has to be counted: 80,000 rows of the inner list, 200 of the outer and one
    // more, 80,201 in all. It is a lower limit because reading the two files adds units of its
    // own.
    EXPECT_GE(count.units(), (200u * 400u + 200u + 1u) * ActivePlaylist::kRowUnits);
}

// A file looked up on disk for the first time costs what the lookup does, far more than a row
// walked: a list of distinct files that are not there, or of distinct playlists that cannot be
// read, is charged for each lookup beside its rows.
TEST_F(OpenTest, EachFirstLookupOfAFileCountsItsWeight) {
    const uint64_t n = 300;
    struct Kind {
        const char* what;
        const wchar_t* extension;
        uint64_t units;
    };
    // The two kinds differ only in extension, which decides whether a missing name is charged as a
    // media lookup or as a playlist read.
    for (const Kind& kind : {Kind{"media", L".kyv", ActivePlaylist::kFileLookupUnits},
                             Kind{"playlist", L".playlist", ActivePlaylist::kPlaylistReadUnits}}) {
        std::vector<Row> rows;
        // The names are all different, so each of the 300 rows causes a first lookup. One name
        // repeated would not show a charge for each row.
        for (uint64_t i = 0; i < n; ++i) rows.push_back(Row{L"gone_" + std::to_wstring(i) + kind.extension});
        write_playlist(at(L"top.playlist"), rows);
        kyvtest::ReaderWorkCount count;
        EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"top.playlist")); }), L"") << kind.what;
        EXPECT_TRUE(active.IsEmpty()) << kind.what;
        EXPECT_GE(count.units(), n * (ActivePlaylist::kRowUnits + kind.units)) << kind.what;
    }
}

TEST_F(OpenTest, TheEntryPastTheBoundEndsTheOpen) {
    // Exactly the bound of media entries opens; one more does not, wherever it stands.
    media(L"a.kyv");
    const int perFile = 1000;
    write_playlist(at(L"inner.playlist"), std::vector<Row>(perFile, Row{L"a.kyv"}));
    // One inner list fewer than would fill the bound, that is kMaxEntries - 1,000 entries. The 999
    // rows added next bring it to one below the bound, so the last row decides.
    std::vector<Row> top(static_cast<size_t>(ActivePlaylist::kMaxEntries / perFile - 1),
                         Row{L"inner.playlist"});
    // Every other row is disabled. Such rows do not play but still count, otherwise the bound
    // would not be reached where the test expects it.
    for (int i = 0; i < perFile - 1; ++i) top.push_back(Row{L"a.kyv", i % 2 == 0});
    // The deciding row is once a playable entry and once a disabled one whose file is missing.
    // Both have to count alike.
    for (const Row& last : {Row{L"a.kyv"}, Row{L"gone.kyv", false}}) {
        for (int extra : {0, 1}) {
            std::vector<Row> rows = top;
            rows.push_back(last);
            // Without this second copy the list stands exactly at the bound and opens; with it the
            // list is one entry past and is refused.
            if (extra == 1) rows.push_back(last);
            write_playlist(at(L"top.playlist"), rows);
            EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"top.playlist")); }),
                      extra == 0 ? L"" : kTooLarge)
                << last.reference << " " << extra;
        }
    }
}

TEST_F(OpenTest, AListNamedOnEveryLineIsReadOnce) {
    // n lines naming one list of a single row whose text grows with n: read once, the work grows
    // as the lines do; read on every line, it grows as their square.
    const auto make = [&](size_t n) {
        const std::wstring inner = L"long_" + std::to_wstring(n) + L".playlist";
        // The name takes n * 64 characters: 16,384 for 256 lines and 65,536 for 1,024. Reading the
        // list once makes the work grow by four, as the lines do, while reading it on each line
        // would make it grow by sixteen.
        write_playlist(at(inner), {Row{L"missing.kyv", true, std::wstring(n * 64, L'n')}});
        const std::wstring outer = at(L"many_" + std::to_wstring(n) + L".playlist");
        write_playlist(outer, std::vector<Row>(n, Row{inner}));
        return std::function<void()>([this, outer] {
            // The one entry names a file that does not exist, so the open succeeds with nothing in
            // the list.
            EXPECT_EQ(apptest::error_of([&] { active.Open(outer); }), L"");
            EXPECT_TRUE(active.IsEmpty());
        });
    };
    const kyvtest::Growth growth = kyvtest::MeasureGrowth(make, 256, 1024);
    EXPECT_LE(growth.WorkRatio(), kyvtest::kLinearBound) << growth;
    EXPECT_LE(growth.TimeRatio(), kyvtest::kLinearBound) << growth;
}

TEST_F(OpenTest, EntriesOfMissingFilesCountTowardTheBound) {
    const int perFile = 1000;
    std::vector<Row> missing;
    for (int i = 0; i < perFile; ++i) missing.push_back(Row{L"gone_" + std::to_wstring(i) + L".kyv"});
    write_playlist(at(L"inner.playlist"), missing);
    const int fits = ActivePlaylist::kMaxEntries / perFile;
    for (int copies : {fits, fits + 1}) {
        write_playlist(at(L"top.playlist"), std::vector<Row>(static_cast<size_t>(copies), Row{L"inner.playlist"}));
        // At the bound the open succeeds although not one entry can be played, and one copy more
        // is refused. Entries are therefore counted when they are looked at and not when they are
        // added.
        EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"top.playlist")); }), copies == fits ? L"" : kTooLarge)
            << copies;
        EXPECT_TRUE(active.IsEmpty());
    }
}

TEST_F(OpenTest, RelativeReferencesResolveAgainstTheFolderOfThePlaylistHoldingThem) {
    const std::wstring list = apptest::make_folder(at(L"list"));
    apptest::make_folder(at(L"list\\media"));
    apptest::make_folder(at(L"list\\nested"));
    apptest::make_folder(at(L"shared"));
    for (const wchar_t* name :
         {L"list\\a.kyv", L"list\\media\\b.kyv", L"shared\\c.kyv", L"list\\nested\\d.kyv"})
        media(name);
    const std::wstring absolute = media(L"Abs.kyv");
    // "..\a.kyv" is resolved from list\nested and so names list\a.kyv, which top.playlist names as
    // well. That is why this path appears twice in the expected list.
    write_playlist(at(L"list\\nested\\n.playlist"), {{L"d.kyv"}, {L"..\\a.kyv"}});
    write_playlist(
        at(L"list\\top.playlist"),
        {{L"a.kyv"}, {L"media\\b.kyv"}, {L"..\\shared\\c.kyv"}, {L"nested/n.playlist"}, {absolute}});
    // Decoys: the same relative names under the current folder must not be taken.
    apptest::TempFolder elsewhere;
    apptest::make_folder(elsewhere.path(L"media"));
    apptest::make_folder(elsewhere.path(L"nested"));
    // If a reference were resolved against the current folder, it would find a file here, and the
    // comparison below would show the wrong path instead of a missing entry.
    for (const wchar_t* name : {L"a.kyv", L"media\\b.kyv", L"nested\\d.kyv"})
        apptest::touch(elsewhere.path(name));
    apptest::CurrentFolder current(elsewhere.path());

    // In the order of the rows of top.playlist, with the two entries of the nested list, d.kyv and
    // a.kyv, at the place of the row naming it.
    const Paths expected = {at(L"list\\a.kyv"),         at(L"list\\media\\b.kyv"), at(L"shared\\c.kyv"),
                            at(L"list\\nested\\d.kyv"), at(L"list\\a.kyv"),        absolute};
    active.Open(at(L"list\\top.playlist"));
    EXPECT_EQ(apptest::references(active), expected);

    // A playlist named relatively is found from the current folder, its entries from its own.
    apptest::CurrentFolder parent(folder.path());
    active.Open(L"list\\top.playlist");
    EXPECT_EQ(apptest::references(active), expected);
}

TEST_F(OpenTest, AbsoluteReferencesAreKeptAsWritten) {
    // The path goes through sub and back and ends in capitals, while the file is created as
    // media.kyv. It is found because Windows ignores case in file names, and the text has to come
    // back unchanged, neither shortened nor put in the file's own case.
    const std::wstring written = folder.path() + L"\\sub\\..\\Media.KYV";
    apptest::make_folder(at(L"sub"));
    media(L"media.kyv");
    write_playlist(at(L"top.playlist"), {{written}});
    active.Open(at(L"top.playlist"));
    EXPECT_EQ(apptest::references(active), Paths({written}));
}

TEST_F(OpenTest, TheActualPlaylistIsTheFirstBasedOnPathDepthFirst) {
    struct Case {
        const char* what;
        // They belong, in order, to top.playlist, n1.playlist, deep.playlist (named by n1) and
        // n2.playlist. An empty string means that the file gives no based-on path.
        std::wstring top, first, firstNested, second;  // based-on paths of the files
        bool firstEnabled;
        std::wstring expected;
    };
    // The second case shows the order: top and n1 give nothing, and deep is reached through n1
    // before n2 is looked at, so deep's path is taken although n2 has one of its own.
    const std::vector<Case> cases = {
        {"the opened file's own", L"C:\\edit\\top.playlist", L"C:\\edit\\n1.playlist", L"", L"", true,
         L"C:\\edit\\top.playlist"},
        {"depth first", L"", L"", L"C:\\edit\\deep.playlist", L"C:\\edit\\n2.playlist", true,
         L"C:\\edit\\deep.playlist"},
        {"first nested file", L"", L"C:\\edit\\n1.playlist", L"C:\\edit\\deep.playlist", L"", true,
         L"C:\\edit\\n1.playlist"},
        {"a disabled playlist is not read", L"", L"C:\\edit\\n1.playlist", L"", L"C:\\edit\\n2.playlist",
         false, L"C:\\edit\\n2.playlist"},
        {"none at all", L"", L"", L"", L"", true, L""},
    };
    media(L"a.kyv");
    for (const Case& c : cases) {
        write_playlist(at(L"deep.playlist"), {{L"a.kyv"}}, c.firstNested);
        write_playlist(at(L"n1.playlist"), {{L"deep.playlist"}}, c.first);
        write_playlist(at(L"n2.playlist"), {{L"a.kyv"}}, c.second);
        // All four files are written again for each case, so no based-on path is left over from
        // the case before.
        write_playlist(at(L"top.playlist"), {{L"n1.playlist", c.firstEnabled}, {L"n2.playlist"}}, c.top);
        active.Open(at(L"top.playlist"));
        EXPECT_EQ(active.GetActualPlaylist(), c.expected) << c.what;
    }
    active.Close();
    EXPECT_EQ(active.GetActualPlaylist(), L"");
}

TEST_F(OpenTest, ARelativeBasedOnPathNamesAFileBesideThePlaylistNamingIt) {
    apptest::make_folder(at(L"lists"));
    apptest::make_folder(at(L"lists\\nested"));
    media(L"lists\\nested\\a.kyv");
    // The based-on path is resolved from lists\nested, the folder of this file, and not from that
    // of top.playlist. No edit folder is made, so the path is reported whether or not its file
    // exists.
    write_playlist(at(L"lists\\nested\\inner.playlist"), {{L"a.kyv"}}, L"edit\\inner.playlist");
    write_playlist(at(L"lists\\top.playlist"), {{L"nested\\inner.playlist"}});
    apptest::TempFolder elsewhere;
    apptest::CurrentFolder current(elsewhere.path());
    active.Open(at(L"lists\\top.playlist"));
    EXPECT_EQ(active.GetActualPlaylist(), at(L"lists\\nested\\edit\\inner.playlist"));

    // One too long to be made full is passed over for the next.
    const std::wstring tooLong = std::wstring(40000, L'x') + L".playlist";
    write_playlist(at(L"lists\\long.playlist"), {{L"nested\\a2.kyv"}}, tooLong);
    write_playlist(at(L"lists\\outer.playlist"), {{L"long.playlist"}, {L"nested\\inner.playlist"}});
    active.Open(at(L"lists\\outer.playlist"));
    EXPECT_EQ(active.GetActualPlaylist(), at(L"lists\\nested\\edit\\inner.playlist"));
    // With no other playlist to take a path from, the result is empty, and the open still ends
    // without an error.
    active.Open(at(L"lists\\long.playlist"));
    EXPECT_EQ(active.GetActualPlaylist(), L"");
}

TEST_F(OpenTest, RelativeEntriesOfAPlaylistOpenedRelativelyPlayWhateverTheFolderIsCalled) {
    // Brackets and commas are refused in a path handed to Open, as an earlier test checks. Here
    // they belong only to the current folder, so the path given is plain, and the full references
    // made from it must be accepted.
    for (const wchar_t* name : {L"lists [old]", L"a+b=c, d;e"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const std::wstring list = apptest::make_folder(at(name));
        const std::wstring clip = media(std::wstring(name) + L"\\a.kyv");
        write_playlist(list + L"\\top.playlist", {{L"a.kyv"}});
        apptest::CurrentFolder current(list);
        active.Open(L"top.playlist");
        EXPECT_EQ(apptest::references(active), Paths({clip}));
    }
}

// Based-on paths go to an outside program; none of these may survive the reading.
class HostileBasedOn : public OpenTest, public ::testing::WithParamInterface<std::wstring> {};

// Only the based-on value is dropped. The playlist holding it still opens and its entry still
// plays.
TEST_P(HostileBasedOn, LeavesTheActualPlaylistEmptyAndThePlaylistPlayable) {
    media(L"a.kyv");
    write_playlist(at(L"top.playlist"), {{L"a.kyv"}}, GetParam());
    active.Open(at(L"top.playlist"));
    EXPECT_EQ(active.GetActualPlaylist(), L"");
    EXPECT_EQ(apptest::references(active), Paths({at(L"a.kyv")}));

    // A hostile value does not hide a later good one.
    write_playlist(at(L"bad.playlist"), {{L"a.kyv"}}, GetParam());
    write_playlist(at(L"good.playlist"), {{L"a.kyv"}}, L"C:\\edit\\good.playlist");
    // The playlist with the bad value comes first. If that value were kept in any form, it would
    // be the first found and good.playlist's path would not be reported.
    write_playlist(at(L"outer.playlist"), {{L"bad.playlist"}, {L"good.playlist"}});
    active.Open(at(L"outer.playlist"));
    EXPECT_EQ(active.GetActualPlaylist(), L"C:\\edit\\good.playlist");
}

// The values vary what is wrong: quotation marks, text after the extension, another extension,
// characters such as | = + , ; and brackets, and control characters. Each is tried alone, so a
// check that lets one of them through fails under that value.
INSTANTIATE_TEST_SUITE_P(Values, HostileBasedOn,
                         ::testing::Values(L"C:\\x.playlist\" & calc.exe & \"", L"\"C:\\x.playlist\"",
                                           L"C:\\x.playlist\" /S", L"C:\\tools\\evil.exe", L"C:\\x.bat",
                                           L"C:\\x.playlist -silent", L"C:\\x.playlist;del",
                                           L"C:\\a|b.playlist", L"C:\\a=b.playlist", L"C:\\a+b.playlist",
                                           L"C:\\[a].playlist", L"C:\\<a>.playlist", L"C:\\a,b.playlist",
                                           L"C:\\a\x01.playlist", L"C:\\a\x1b[2J.playlist",
                                           L"C:\\a\x7f.playlist", L"C:\\a\x0b.playlist"));

TEST_F(OpenTest, ANarrationFileBesideThePlaylistIsOpened) {
    media(L"a.kyv");
    write_playlist(at(L"tour.playlist"), {{L"a.kyv"}});
    // The side file is found by name: the playlist's path with narration in place of its
    // extension.
    apptest::write_srt(at(L"tour.narration"), {{"Welcome", 0, 2000}});
    active.Open(at(L"tour.playlist"));
    EXPECT_TRUE(active.NeedsAudio());

    apptest::RecordingSpeech speech;
    apptest::DrivenClock clock;
    active.Set(&speech);
    active.GetNarrator().SetTimeSource(clock.source());
    active.Enable(true);
    // Start sets the narrator's time to 0, and the cue begins at 0, so it is due at the first idle
    // event without the clock being moved. Speaking happens in HandleIdleEvent and not in Start.
    active.Start();
    active.HandleIdleEvent();
    EXPECT_EQ(speech.spoken, Paths({L"Welcome"}));

    active.Close();
    EXPECT_FALSE(active.NeedsAudio());
}

TEST_F(OpenTest, NarrationErrorsFailTheOpenAndCloseThePlaylist) {
    media(L"a.kyv");
    write_playlist(at(L"tour.playlist"), {{L"a.kyv"}});
    // An unreadable playlist opens empty and without a word, but a narration file that is present
    // and cannot be used makes the whole open fail, and the entries already read are dropped with
    // it.
    apptest::write_text(at(L"tour.narration"), "");
    EXPECT_EQ(apptest::error_of([&] { active.Open(at(L"tour.playlist")); }),
              L"Playlist narration file is empty.");
    EXPECT_TRUE(active.IsEmpty());
    EXPECT_FALSE(active.NeedsAudio());

    // A cue with a number and times but no text. Only the presence of an error is checked, not its
    // wording.
    apptest::write_text(at(L"tour.narration"), "1\r\n00:00:01,000 --> 00:00:02,000\r\n");
    EXPECT_NE(apptest::error_of([&] { active.Open(at(L"tour.playlist")); }), L"");
    EXPECT_TRUE(active.IsEmpty());
}

// A side file is found at any length: a playlist path of 259 characters, the longest the
// playlist's reading takes, opens the narration beside it, whose path is 260 characters.
TEST_F(OpenTest, APlaylistPathOfTheLongestLengthOpensItsNarration) {
    const std::wstring name = L"n.playlist";
    // The 2 stands for the separators before and after the new folder. With a temporary path of 60
    // characters the folder name gets 259 - 60 - 2 - 10 = 187.
    const size_t folderLength = 259 - folder.path().size() - 2 - name.size();
    // The subtraction is unsigned, so a temporary path that is too long would wrap to a huge
    // number. This stops the test in that case, and also keeps the name below the 255 characters
    // Windows allows for one folder.
    ASSERT_LT(folderLength, 250u);
    const std::wstring deep = apptest::make_folder(at(std::wstring(folderLength, L'd')));
    const std::wstring playlist = deep + L"\\" + name;
    ASSERT_EQ(playlist.size(), 259u);
    apptest::touch(deep + L"\\a.kyv");
    write_playlist(playlist, {{L"a.kyv"}});
    // One character longer than the playlist's name, which takes the path to 260, the length at
    // which the usual Windows path limit is reached.
    apptest::write_srt(deep + L"\\n.narration", {{"Welcome", 0, 1000}});

    EXPECT_EQ(apptest::error_of([&] { active.Open(playlist); }), L"");
    EXPECT_EQ(apptest::references(active), Paths({deep + L"\\a.kyv"}));
    EXPECT_TRUE(active.NeedsAudio());

    // A playlist that is not there: nothing can be read, and nothing fails either.
    const std::wstring longer = deep + L"\\" + std::wstring(60, L'x') + L".playlist";
    EXPECT_EQ(apptest::error_of([&] { active.Open(longer); }), L"");
    EXPECT_TRUE(active.IsEmpty());
}

}  // namespace
