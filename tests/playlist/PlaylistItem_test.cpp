/*
 * Checks a single playlist entry: its default state, which references it accepts, when it counts
 * as dirty, what equality compares and how an end time of zero is treated. Two tables drive the
 * larger part: one gives a reference with the stored text or the error, the other gives two setter
 * calls with the dirty flag expected after the second. The flag reflects the latest setter call
 * and not the whole history, so the order of calls matters throughout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/kyv_error.h"
#include "playlist/PlaylistItem.h"
#include "support/playlist_test_support.h"

namespace {

using KYV::PlaylistItem;
using KYV::Time;

// Builds a time from one total, without spelling out the separate fields.
Time seconds(double s) {
    Time t;
    t.SetTotalSeconds(s);
    return t;
}

TEST(PlaylistItem, NewEntryIsEnabledFromZeroToTheEndAndNeitherSelectedNorDirty) {
    PlaylistItem item;
    EXPECT_TRUE(item.GetName().empty());
    EXPECT_TRUE(item.GetReference().empty());
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(item.GetStartTime().TotalNanoseconds(), 0u);
    EXPECT_TRUE(item.HasNoEndTime());
    EXPECT_FALSE(item.IsSelected());
    EXPECT_FALSE(item.IsDirty());
    // Compares the characters, not the pointers. The same text stands for a missing end time in
    // playlist files.
    EXPECT_STREQ(PlaylistItem::kNoEndTimeText, L"TIL_END");
}

struct ReferenceCase {
    const wchar_t* given;
    const wchar_t* stored;  // null: refused
    const wchar_t* description;
};

class PlaylistItemReference : public testing::TestWithParam<ReferenceCase> {};

// These strings must outlive the tests and stay unchanged, because the cases below hold raw
// pointers into them.
const std::wstring kBadType =
    L"Unknown file(62), SetReference: file type is not what was expected: I/O error: invalid file format for "
    L"playlist item";
const std::wstring kBadCharacters =
    L"Unknown file(65), SetReference: bad filename: I/O error: filespec contains illegal characters";

TEST_P(PlaylistItemReference, IsTrimmedCheckedAndStoredOrRefusedWithItsMessage) {
    const ReferenceCase& c = GetParam();
    PlaylistItem item;
    // A known reference and a clean flag come first, so a refusal can be shown to leave both
    // untouched.
    item.SetReference(L"C:\\before.mkv");
    item.SetDirty(false);
    if (c.stored != nullptr) {
        item.SetReference(c.given);
        EXPECT_EQ(item.GetReference(), c.stored);
        // An entry can also be used as a KYV::string, and that view must give the stored
        // reference.
        EXPECT_EQ(static_cast<const KYV::string&>(item), c.stored);
        EXPECT_TRUE(item.IsDirty());
        return;
    }
    try {
        item.SetReference(c.given);
        // FAIL leaves the test at once, so the checks after the handler run only when the
        // reference was refused.
        FAIL() << "accepted";
    } catch (const KYV::exception& e) {
        EXPECT_EQ(e.describe(), c.description);
    }
    // The checks come before the assignment: a refused reference changes neither the stored one
    // nor the flag.
    EXPECT_EQ(item.GetReference(), L"C:\\before.mkv");
    EXPECT_FALSE(item.IsDirty());
}

// Blanks, tabs and line breaks are trimmed at the ends but refused in the middle. The extension is
// compared without case, yet the text is stored as given. A reference that is empty after trimming
// is accepted without a type check.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistItemReference,
    testing::Values(ReferenceCase{L"  C:\\media\\clip.KYV  ", L"C:\\media\\clip.KYV", L""},
                    ReferenceCase{L"a.mkv", L"a.mkv", L""},
                    ReferenceCase{L"\tlists\\x.Playlist\r\n", L"lists\\x.Playlist", L""},
                    ReferenceCase{L"", L"", L""}, ReferenceCase{L"   ", L"", L""},
                    ReferenceCase{L"C:\\media\\clip.avi", nullptr, kBadType.c_str()},
                    ReferenceCase{L"C:\\media\\clip", nullptr, kBadType.c_str()},
                    ReferenceCase{L"a+b.kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"x[1].mkv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"say\"hi.kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"a|b<c>d,e;f=g].kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"a\tb.kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"a\r\nb.kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"a\x1b[0mb.kyv", nullptr, kBadCharacters.c_str()},
                    ReferenceCase{L"a\x7f.kyv", nullptr, kBadCharacters.c_str()}));

TEST(PlaylistItem, ReferenceWithAZeroCharacterInsideIsRefused) {
    PlaylistItem item;
    // Explicit lengths carry the zero into the string. Up to the zero this reads "a", with no
    // extension, so the test asks only for the general io_exception.
    EXPECT_THROW(item.SetReference(KYV::string(std::wstring(L"a\0b.kyv", 7))), KYV::io_exception);
    // This one ends in .kyv both up to the zero and as a whole, so the type check can't be what
    // stops it. Only the check for characters gives bad_filename.
    EXPECT_THROW(item.SetReference(KYV::string(std::wstring(L"a.kyv\0.kyv", 10))), KYV::bad_filename);
    EXPECT_TRUE(item.GetReference().empty());
}

// The flag is looked at after second; first only sets up the value that second meets.
struct DirtyCase {
    const char* name;
    std::function<void(PlaylistItem&)> first;
    std::function<void(PlaylistItem&)> second;
    bool dirty;
};

// A setter overwrites the flag, so a call that changes nothing also clears the mark of an earlier
// change. Values are compared with the current one, not the original: enabling again after
// disabling is a change. Times compare by their total, so 1 minute equals 60 seconds. Select is
// the exception and leaves the flag as it was.
TEST(PlaylistItem, EachSetterRecordsWhetherItsOwnCallChangedTheValue) {
    const DirtyCase cases[] = {
        {"same name after a change", [](PlaylistItem& i) { i.SetName(L"x"); },
         [](PlaylistItem& i) { i.SetName(L"x"); }, false},
        {"new name", [](PlaylistItem& i) { i.SetName(L"x"); }, [](PlaylistItem& i) { i.SetName(L"y"); },
         true},
        {"same reference after trim", [](PlaylistItem& i) { i.SetReference(L"a.kyv"); },
         [](PlaylistItem& i) { i.SetReference(L" a.kyv "); }, false},
        {"enable twice", [](PlaylistItem& i) { i.Enable(false); }, [](PlaylistItem& i) { i.Enable(false); },
         false},
        {"enable back", [](PlaylistItem& i) { i.Enable(false); }, [](PlaylistItem& i) { i.Enable(true); },
         true},
        {"equal start in other fields", [](PlaylistItem& i) { i.SetStartTime(Time(0, 0, 1, 0, 0, 0)); },
         [](PlaylistItem& i) { i.SetStartTime(Time(0, 0, 0, 60, 0, 0)); }, false},
        {"new end", [](PlaylistItem& i) { i.SetEndTime(seconds(3)); },
         [](PlaylistItem& i) { i.SetEndTime(seconds(4)); }, true},
        {"no end twice", [](PlaylistItem& i) { i.SetNoEndTime(); }, [](PlaylistItem& i) { i.SetNoEndTime(); },
         false},
        {"select leaves dirty", [](PlaylistItem& i) { i.SetName(L"q"); },
         [](PlaylistItem& i) { i.Select(true); }, true},
    };
    for (const DirtyCase& c : cases) {
        // A new entry per case, since any leftover value would decide whether the next call counts
        // as a change.
        PlaylistItem item;
        c.first(item);
        c.second(item);
        EXPECT_EQ(item.IsDirty(), c.dirty) << c.name;
    }
}

TEST(PlaylistItem, EqualityIgnoresSelectionAndDirtyButNotEnabledNameReferenceOrTimes) {
    PlaylistItem a = kyvtest::entry(L"Clip", L"C:\\v\\a.kyv");
    // b is set back to a before each change, so every inequality rests on a single difference.
    PlaylistItem b = a;
    b.Select(true);
    b.SetDirty(true);
    EXPECT_TRUE(a == b);
    b = a;
    b.Enable(false);
    EXPECT_TRUE(a != b);
    b = a;
    // Differs only in case, and so does the reference further down: equality is case-sensitive
    // although file types are not.
    b.SetName(L"clip");
    EXPECT_TRUE(a != b);
    b = a;
    b.SetReference(L"C:\\V\\a.kyv");
    EXPECT_TRUE(a != b);
    b = a;
    // One unit in the last field is enough, so equality doesn't round the times.
    b.SetStartTime(Time(0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(a != b);
    b = a;
    b.SetEndTime(seconds(1));
    EXPECT_TRUE(a != b);
}

TEST(PlaylistItem, ZeroEndTimeIsNoEndTime) {
    PlaylistItem item;
    // A real end time first, so that going to zero is a change and must mark the entry dirty.
    item.SetEndTime(seconds(2));
    EXPECT_FALSE(item.HasNoEndTime());
    item.SetEndTime(Time(0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(item.HasNoEndTime());
    EXPECT_TRUE(item.IsDirty());
}

TEST(PlaylistItem, IsPlaylistByExtensionIgnoringCase) {
    EXPECT_TRUE(kyvtest::entry(L"", L"a.PlayList").IsPlaylist());
    EXPECT_FALSE(kyvtest::entry(L"", L"a.kyv").IsPlaylist());
    // An entry without a reference has no extension and therefore isn't a playlist.
    EXPECT_FALSE(PlaylistItem().IsPlaylist());
}

}  // namespace
