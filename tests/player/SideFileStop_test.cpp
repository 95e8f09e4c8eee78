// Side files of many tiny entries, as the opening of a video reads them: a reading stopped at any
// point of its work (the file's read and digest, the text's decoding, its splitting into lines,
// the entries, their order) ends at the count where the stop is seen, having counted at most a
// chunk of work since the one before; and a whole reading counts at least what each of its steps
// costs, the memory of its entries too. What a stopped reading leaves, and lists a reading read and
// nobody took, are freed on the disposal thread: the thread that waits for the stop does not wait
// for their freeing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "common/kyv_disposal.h"
#include "common/kyv_reader_work.h"
#include "media/VideoSubtitle.h"
#include "player/SideFile.h"
#include "player/SideFileReading.h"
#include "tests/common/support/kyv_held_disposal.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;

namespace {

// The most one count may hold: the steps of a reading count a quarter MiB of bytes or characters
// at a time, or less.
constexpr uint64_t kMostPerCount = 256 * 1024 + 1;

// count entries of a tenth of a second each with the text "x", lines ended by LF.
std::string tiny_entries(size_t count) {
    std::string text;
    char entry[96];
    for (size_t i = 0; i < count; ++i) {
        const size_t ms = 200 * i;
        std::snprintf(entry, sizeof entry, "%u\n%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\nx\n\n",
                      static_cast<unsigned>(i + 1), static_cast<unsigned>(ms / 3600000),
                      static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                      static_cast<unsigned>(ms % 1000), static_cast<unsigned>((ms + 100) / 3600000),
                      static_cast<unsigned>((ms + 100) / 60000 % 60),
                      static_cast<unsigned>((ms + 100) / 1000 % 60),
                      static_cast<unsigned>((ms + 100) % 1000));
        text += entry;
    }
    return text;
}

// The watch of one stopped reading: it sets the stop once the work has reached a point, and counts
// what is counted from then on.
struct StopWatch {
    static inline std::atomic<bool>* stop = nullptr;
    static inline uint64_t at = 0;
    static inline uint64_t units = 0;
    static inline uint64_t largest = 0;
    static inline uint64_t after = 0;  // units counted once the stop was set
    static inline int countsAfter = 0;
    static inline bool set = false;

    static void Reset(std::atomic<bool>* flag, uint64_t point) {
        stop = flag;
        at = point;
        units = largest = after = 0;
        countsAfter = 0;
        set = false;
    }
    static void Watch(uint64_t n) {
        units += n;
        largest = std::max(largest, n);
        if (set) {
            after += n;
            ++countsAfter;
        } else if (units >= at) {
            // Set during this count: the count itself must throw.
            stop->store(true);
            set = true;
        }
    }
};

}  // namespace

TEST(SideFileStop, AReadingStoppedAnywhereEndsAtTheCountWhereTheStopIsSeen) {
    kyvtest::TempFolder folder;
    const std::wstring video = folder.path() + L"\\clip.hwo";
    const size_t entries = 30000;  // about a MB in each file
    const std::string text = tiny_entries(entries);
    folder.write(L"clip.srt", text);
    folder.write(L"clip.narration", text);

    uint64_t total = 0;
    {
        std::atomic<bool> never{false};
        StopWatch::Reset(&never, UINT64_MAX);
        SetReaderWorkWatch(&StopWatch::Watch);
        SideLists lists;
        ReadSideFiles(video, lists, &never);
        SetReaderWorkWatch(nullptr);
        ASSERT_EQ(lists.subtitles.Count(), static_cast<int>(entries)) << lists.subtitle_file.error().c_str();
        ASSERT_EQ(lists.narration.Count(), static_cast<int>(entries)) << lists.narration_file.error().c_str();
        total = StopWatch::units;
        EXPECT_LE(StopWatch::largest, kMostPerCount);
    }
    const int points = 31;  // no point falls on the end of the first file
    for (int k = 1; k < points; ++k) {
        std::atomic<bool> stop{false};
        StopWatch::Reset(&stop, total * k / points);
        SetReaderWorkWatch(&StopWatch::Watch);
        SideLists lists;
        ReadSideFiles(video, lists, &stop);
        SetReaderWorkWatch(nullptr);
        SCOPED_TRACE("stopped after " + std::to_string(StopWatch::at) + " of " + std::to_string(total) +
                     " units");
        ASSERT_TRUE(stop.load());
        // The file being read when the stop came fails with it; the other is not read on (its
        // first count throws) or was read before.
        const bool inSubtitles = StopWatch::at < total / 2;
        const SideFile& stopped = inSubtitles ? lists.subtitle_file : lists.narration_file;
        EXPECT_EQ(stopped.origin(), SideFile::Origin::kFailed);
        EXPECT_NE(stopped.error().find(L"reading stopped"), std::wstring::npos) << stopped.error().c_str();
        EXPECT_EQ((inSubtitles ? lists.subtitles : lists.narration).Count(), 0);
        // What was counted from the stop on: at most the narration's first count.
        EXPECT_LE(StopWatch::countsAfter, inSubtitles ? 1 : 0);
        EXPECT_LE(StopWatch::after, kMostPerCount);
        EXPECT_LE(StopWatch::largest, kMostPerCount);
    }
}

TEST(SideFileStop, AWholeReadingCountsEachOfItsStepsAndTheMemoryOfItsEntries) {
    kyvtest::TempFolder folder;
    const size_t entries = 20000;
    const std::string text = tiny_entries(entries);
    const std::wstring path = folder.write(L"tiny.srt", text);
    kyvtest::ReaderWorkCount count;
    Subtitles list;
    SideFile file;
    file.Load(path, list);
    ASSERT_EQ(file.origin(), SideFile::Origin::kRead) << file.error().c_str();
    ASSERT_EQ(list.Count(), static_cast<int>(entries));
    const uint64_t bytes = text.size();
    // Each byte read from the file, digested, read again from memory, searched for the text's end
    // and decoded; each character searched for the entries' arrows, and walked for the lines' ends
    // with each line's end (one more line after the last LF); each of the three lines of an entry
    // looked at; the memory of each entry with its text ("x" and its end); and the looks at the
    // entries' order and overlaps, every entry a step in each (the order's look and the items'
    // numbering in the overlaps' check, each entry's reach there, the order's look before the sort
    // and the list's own Sort), counted 4,096 steps at a time (a last part short of that is not).
    constexpr uint64_t kStepChunk = 4096;
    const uint64_t least =
        5 * bytes + bytes + (bytes + 1) + 3 * entries +
        entries * ((sizeof(VideoSubtitle) + sizeof(int) + 2 * sizeof(wchar_t)) / kReaderMemoryBytesPerUnit) +
        (3 * entries - kStepChunk) + (entries - kStepChunk) + (entries - kStepChunk);
    EXPECT_GE(count.units(), least);
}

// Stopped at its very last count, a reading has made every entry: they go to the disposal thread
// (held here, so they are seen waiting there), not freed on the reading's thread before it ends.
TEST(SideFileStop, TheEntriesOfAReadingStoppedAtItsEndAreFreedOnTheDisposalThread) {
    kyvtest::TempFolder folder;
    const std::wstring video = folder.path() + L"\\clip.hwo";
    const size_t entries = 5000;
    folder.write(L"clip.srt", tiny_entries(entries));
    uint64_t total = 0;
    {
        std::atomic<bool> never{false};
        StopWatch::Reset(&never, UINT64_MAX);
        SetReaderWorkWatch(&StopWatch::Watch);
        SideLists lists;
        ReadSideFiles(video, lists, &never);
        SetReaderWorkWatch(nullptr);
        ASSERT_EQ(lists.subtitles.Count(), static_cast<int>(entries)) << lists.subtitle_file.error().c_str();
        total = StopWatch::units;
    }
    kyvtest::HeldDisposal held;
    const size_t waiting = PendingDisposals();
    std::atomic<bool> stop{false};
    StopWatch::Reset(&stop, total);
    SetReaderWorkWatch(&StopWatch::Watch);
    SideLists lists;
    ReadSideFiles(video, lists, &stop);
    SetReaderWorkWatch(nullptr);
    ASSERT_TRUE(stop.load());
    EXPECT_EQ(lists.subtitle_file.origin(), SideFile::Origin::kFailed);
    EXPECT_EQ(lists.subtitles.Count(), 0);
    EXPECT_EQ(PendingDisposals(), waiting + 1) << "the stopped reading's entries were freed where it stopped";
}

// A reading that read its files whole and is dropped before its lists were taken (the window closed
// as they came in) leaves them to the disposal thread: the window's close does not free them.
TEST(SideFileStop, ListsNobodyTookAreFreedOnTheDisposalThread) {
    kyvtest::TempFolder folder;
    const std::wstring video = folder.path() + L"\\clip.hwo";
    folder.write(L"clip.srt", tiny_entries(5000));
    folder.write(L"clip.narration", tiny_entries(4000));
    kyvtest::HeldDisposal held;
    const size_t waiting = PendingDisposals();
    {
        std::atomic<bool> told{false};
        SideFileReading reading(video, [&] { told = true; });
        // Told once both files are read, before the reading's thread ends.
        while (!told.load()) Sleep(1);
    }
    EXPECT_EQ(PendingDisposals(), waiting + 2);
}
