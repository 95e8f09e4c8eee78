// Damaged playlist files end in an error or in a shorter list, never in a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "playlist/PlaylistDocument.h"
#include "support/playlist_test_support.h"

namespace {

using KYV::PlaylistDocument;
using kyvtest::Bytes;

// How a read ended, told apart by the type that was thrown: KYV::exception, a bare KYV::string or
// a narrow C string. kRead means only that nothing was thrown, not that entries were found.
enum class Outcome { kRead, kException, kBareText, kNarrowText };

// Reads the file; anything but the system's own errors escapes and fails the test.
Outcome read_file(PlaylistDocument& doc, const std::wstring& path) {
    // Archive is given no path, so the document must know its file before the call.
    doc.SetFilespec(path);
    try {
        doc.Archive(PlaylistDocument::kRead);
        return Outcome::kRead;
    } catch (const KYV::exception&) {
        return Outcome::kException;
    } catch (const KYV::string&) {
        return Outcome::kBareText;
    } catch (const char*) {
        return Outcome::kNarrowText;
    }
}

// The entries differ on purpose: number 3 is disabled, and only the odd ones have an end. The
// start for i = 2 is 2 minutes and 12.250 seconds.
PlaylistDocument sample() {
    PlaylistDocument doc;
    doc.SetBasedOnFilespec(L"C:\\lists\\base.playlist");
    for (int i = 0; i < 6; ++i) {
        KYV::PlaylistItem item = kyvtest::entry(L"Entry number " + std::to_wstring(i),
                                                L"C:\\media\\clip" + std::to_wstring(i) + L".kyv", i != 3);
        item.SetStartTime(KYV::Time(0, 0, i, 10 + i, 250, 0));
        if (i % 2 == 1) item.SetEndTime(KYV::Time(0, 1, i, 0, 0, 0));
        doc.Add(item, false);
    }
    return doc;
}

TEST(PlaylistDamage, EveryTruncationReadsAPrefixOfTheEntriesOrFails) {
    kyvtest::TempFolder folder;
    PlaylistDocument whole = sample();
    whole.SetFilespec(folder.path(L"whole.playlist"));
    whole.Archive(PlaylistDocument::kWrite);
    const Bytes bytes = kyvtest::read_file(whole.GetFilespec());
    const std::wstring cut = folder.path(L"cut.playlist");
    int failures = 0;
    // The upper bound is included, so the last round writes the whole file. The read after the
    // loop relies on finding it there.
    for (size_t size = 0; size <= bytes.size(); ++size) {
        folder.write(L"cut.playlist", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        PlaylistDocument doc;
        // A failed read is only counted. The checks below still run, so entries taken in before
        // the error must be right as well.
        if (read_file(doc, cut) != Outcome::kRead) ++failures;
        ASSERT_LE(doc.Count(), whole.Count()) << size;
        // Every entry but the last one read is whole; the last may have lost the end of its times.
        for (int i = 0; i + 1 < doc.Count(); ++i) ASSERT_TRUE(doc[i] == whole[i]) << size << " " << i;
        if (doc.Count() > 0) {
            const KYV::PlaylistItem& last = doc[doc.Count() - 1];
            // A cut inside the name or the reference must not leave an entry with a shortened
            // text.
            EXPECT_EQ(last.GetName(), whole[doc.Count() - 1].GetName()) << size;
            EXPECT_EQ(last.GetReference(), whole[doc.Count() - 1].GetReference()) << size;
        }
    }
    // Makes sure that some of the cuts really led to an error.
    EXPECT_GT(failures, 0);
    PlaylistDocument doc;
    EXPECT_EQ(read_file(doc, cut), Outcome::kRead);
    EXPECT_EQ(doc.Count(), whole.Count());
}

TEST(PlaylistDamage, RandomBytesAndRandomLinesNeverCrash) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"random.playlist");
    // The seed is fixed and the standard defines the generator's sequence, so every run tests the
    // same files and a failure can be repeated.
    std::mt19937 random(20240611);
    const std::wstring alphabet = L"Playlist 0.3:.\t\r\nYN-+0123456789abc\\\"|,[]kyvmkvTIL_END";
    int read = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes bytes;
        // The size may be 0, so an empty file is a possible input too.
        const size_t size = random() % 600;
        if (round % 3 == 0) {
            for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(random()));
        } else {
            // Text from the format's own characters, often behind a valid head.
            std::wstring text = round % 3 == 1 ? L"Playlist 0.3\r\nName\tReference\r\n" : L"";
            for (size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
            // The encoding changes every second round and the kind of content every third, so text
            // with and without the head occurs in both encodings.
            bytes = round % 2 == 0 ? kyvtest::utf16le(text) : kyvtest::eight_bit(text);
        }
        folder.write(L"random.playlist", bytes);
        PlaylistDocument doc;
        if (read_file(doc, path) == Outcome::kRead) ++read;
    }
    // Without one successful read, the rounds would have tested nothing but refusals.
    EXPECT_GT(read, 0);
}

TEST(PlaylistDamage, VeryLongLinesAndFieldsAreReadOrRefused) {
    kyvtest::TempFolder folder;
    const std::wstring path = folder.path(L"long.playlist");
    // The column order the rows below rely on: the third case fills all five, while the first two
    // stop after Enabled.
    const std::wstring columns = L"Name\tReference\tEnabled\tStart\tEnd\r\n";
    const std::wstring head = L"Playlist 0.3\r\n" + columns;
    const std::wstring longName(2'000'000, L'n');
    const std::wstring digits(200'000, L'9');
    struct Case {
        std::wstring text;
        Outcome outcome;
    } cases[] = {
        {head + longName + L"\tC:\\a.kyv\tY\r\n", Outcome::kRead},
        {head + L"Name\t" + std::wstring(1'000'000, L'x') + L".kyv\tY\r\n", Outcome::kRead},
        {head + L"Name\tC:\\a.kyv\tY\t" + digits + L":" + digits + L"\t-" + digits + L"\r\n", Outcome::kRead},
        {head + std::wstring(1'000'000, L'\t') + L"\r\n", Outcome::kException},
        {L"Playlist " + digits + L"." + digits + L"\r\n", Outcome::kException},
        {L"Playlist 0.3\r\n" + std::wstring(1'000'000, L':') + L"\r\n" + columns, Outcome::kRead},
        {L"Playlist 00.3\r\n", Outcome::kBareText},
        // The conversion's own message cannot hold so long a text.
        {L"Playlist " + std::wstring(100'000, L'0') + L".3\r\n", Outcome::kNarrowText},
        {std::wstring(3'000'000, L'P'), Outcome::kException},
    };
    for (const Case& c : cases) {
        folder.write(L"long.playlist", kyvtest::utf16le(c.text));
        PlaylistDocument doc;
        EXPECT_EQ(read_file(doc, path), c.outcome) << c.text.substr(0, 40).size();
    }
    // The table is used by index from here on, so reordering the cases would put other inputs
    // under these checks.
    folder.write(L"long.playlist", kyvtest::utf16le(cases[0].text));
    PlaylistDocument doc;
    read_file(doc, path);
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc[0].GetName(), longName);
    folder.write(L"long.playlist", kyvtest::utf16le(cases[2].text));
    // The same document reads a second file. The count of 1 shows that the new entry replaces the
    // old one instead of joining it.
    read_file(doc, path);
    ASSERT_EQ(doc.Count(), 1);
    // The 200,000 nines are far beyond the range of an int, and the days are expected to stop at
    // its largest value.
    EXPECT_EQ(doc[0].GetStartTime().Days(), 2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit into an int.
    EXPECT_EQ(doc[0].GetEndTime().Days(), -2147483647 - 1);
}

TEST(PlaylistDamage, ManyEntriesReadInFull) {
    kyvtest::TempFolder folder;
    std::wstring text = L"Playlist 0.3\r\nName\tReference\tEnabled\tStart\tEnd\r\n";
    // Each row ends after the third of the five columns, so a missing start and end must be
    // accepted.
    for (int i = 0; i < 50'000; ++i)
        text += L"E" + std::to_wstring(i) + L"\tC:\\m\\" + std::to_wstring(i) + L".mkv\tY\r\n";
    PlaylistDocument doc;
    EXPECT_EQ(read_file(doc, folder.write(L"many.playlist", kyvtest::utf16le(text))), Outcome::kRead);
    EXPECT_EQ(doc.Count(), 50'000);
    EXPECT_EQ(doc[49'999].GetName(), L"E49999");
}

}  // namespace
