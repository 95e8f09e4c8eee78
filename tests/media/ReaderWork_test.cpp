// The media readers count their work where they do it (common/kyv_reader_work.h): the bytes their
// streams deliver, or that a library reads past them, and each unit of parsing that reads no bytes.
// Every case reads a fixture of some size and of four times the size: the work is at least what
// the reader must do (so a count left out shows) and grows no faster than the fixture.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "media/ContainerXMLHeader.h"
#include "media/HwoChunks.h"
#include "media/ReadOnlyMemoryByteStream.h"
#include "media/SrtText.h"
#include "media/StillImageProbes.h"
#include "media/VideoSubtitle.h"
#include "support/HeaderText.h"
#include "support/ImageFiles.h"
#include "support/MediaTestSupport.h"
#include "support/SubtitleTestSupport.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "tests/common/support/kyv_reader_work_count.h"

using namespace KYV;
using mediatest::Bytes;

namespace {

// A fixture of n units read by its reader: the work it must count at least.
struct Reading {
    uint64_t least;
    std::function<void()> read;
    // The file the reader opens itself, whose size widens the budget of an opening under way (none
    // for a header, whose file the opening has opened already as a byte stream).
    std::wstring file = {};
};

struct ReaderCase {
    const char* name;
    std::function<Reading(size_t n, const kyvtest::TempFolder& folder)> make;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// n entries: every byte read once and every line of index, times and text parsed.
Reading Srt(size_t n, const kyvtest::TempFolder&) {
    std::string text;
    for (size_t i = 1; i <= n; ++i)
        text += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nline " + std::to_string(i) + "\n\n";
    auto bytes = std::make_shared<Bytes>(AsBytes(text));
    return {bytes->size() + 3 * n, [bytes] {
                ReadOnlyMemoryByteStream stream(*bytes, L"work.srt");
                Subtitles list;
                try {
                    list.LoadSRT(stream);
                } catch (const exception&) {  // the items overlap: read all the same
                }
            }};
}

// A payload ending in a chain of n chunks after two bytes of data: each chunk is walked.
Reading HwoChain(size_t n, const kyvtest::TempFolder&) {
    auto payload = std::make_shared<Bytes>(2, 0x11);
    for (size_t i = 0; i < n; ++i) payload->insert(payload->end(), {'P', 'I', 'C', 'T', 2, 0, 0, 0, 9, 9});
    return {n, [payload] { EXPECT_TRUE(hwo::EndsWithChunks(payload->data(), payload->size())); }};
}

// A payload of 10 n bytes with no chunk id, searched for one to its end, and a chunk after it: each
// byte searched counts.
Reading HwoSearch(size_t n, const kyvtest::TempFolder&) {
    auto payload = std::make_shared<Bytes>(10 * n, 0x11);
    for (size_t i = 0; i < n; ++i) (*payload)[10 * i] = 'P';  // a letter of an id, never one
    payload->insert(payload->end(), {'P', 'I', 'C', 'T', 2, 0, 0, 0, 9, 9});
    return {10 * n, [payload] { EXPECT_TRUE(hwo::EndsWithChunks(payload->data(), payload->size())); }};
}

// A header of n streams, parsed by a library past the byte streams: its bytes, then each stream.
Reading XmlHeader(size_t n, const kyvtest::TempFolder& folder) {
    const std::string text = mediatest::HeaderXml(std::vector<mediatest::StreamText>(n));
    const std::wstring path = folder.write(L"work_" + std::to_wstring(n) + L".xml", AsBytes(text));
    return {text.size() + n, [path] {
                ContainerXMLHeader header;
                header.Read(path);
                for (BaseMediaStream* stream : header.GetMediaStreams()) delete stream;
            }};
}

// A still image whose header the probe's library reads through counted reads: at least its header
// chunk or its directory, and (TIFF) the n more entries of it.
Reading Png(size_t n, const kyvtest::TempFolder& folder) {
    const std::wstring path = folder.write(L"work.png", mediatest::PngBytes(8 * n, 4, PNG_COLOR_TYPE_RGB, 8));
    return {25, [path] { delete ContainerPNG().createVideoMediaStream(path); }, path};
}

Reading Tiff(size_t n, const kyvtest::TempFolder& folder) {
    // A grey picture of 4 by 2 in one strip after the directory, and n private tags.
    const uint32_t stripAt = uint32_t(8 + 2 + (9 + n) * 12 + 4);
    std::vector<mediatest::TiffEntry> entries = {{256, 4, 1, 4},       {257, 4, 1, 2}, {258, 3, 1, 8},
                                                 {259, 3, 1, 1},       {262, 3, 1, 1}, {273, 4, 1, stripAt},
                                                 {277, 3, 1, 1},       {278, 4, 1, 2}, {279, 4, 1, 8}};
    for (size_t i = 0; i < n; ++i) entries.push_back({uint16_t(40000 + i), 3, 1, 0});
    const std::wstring path = folder.write(L"work_" + std::to_wstring(n) + L".tif",
                                           mediatest::HandMadeTiff(entries, 8));
    return {8 + 12 * entries.size(), [path] { delete ContainerTiff().createVideoMediaStream(path); }, path};
}

class ReaderWork : public testing::TestWithParam<ReaderCase> {};

}  // namespace

TEST_P(ReaderWork, IsCountedWhereItIsDoneAndFollowsTheInput) {
    kyvtest::TempFolder folder;
    uint64_t work[2] = {};
    for (int i = 0; i < 2; ++i) {
        const size_t n = i == 0 ? 25 : 100;
        const Reading reading = GetParam().make(n, folder);
        kyvtest::ReaderWorkCount count;
        reading.read();
        work[i] = count.units();
        EXPECT_GE(work[i], reading.least) << n << " units";
    }
    EXPECT_LE(work[1], 4 * work[0] + 1024) << "four times the input, " << work[0] << " then " << work[1];
}

// A reader that opens a file itself tells the opening's budget its size before it reads it, so
// that a larger file may take more work: a file told twice or not at all shows here.
TEST_P(ReaderWork, TellsTheOpeningsBudgetTheFileItOpens) {
    kyvtest::TempFolder folder;
    const Reading reading = GetParam().make(100, folder);
    if (reading.file.empty()) GTEST_SKIP() << "opens no file of its own";
    const uint64_t size = std::filesystem::file_size(std::filesystem::path(reading.file));
    ReaderWorkBudget budget(reading.file);
    reading.read();
    EXPECT_GE(budget.Allowed(), ReaderWorkBudget::kConstant + size * ReaderWorkBudget::kPerFileByte);
}

INSTANTIATE_TEST_SUITE_P(, ReaderWork,
                         testing::Values(ReaderCase{"Srt", Srt}, ReaderCase{"HwoChain", HwoChain},
                                         ReaderCase{"HwoSearch", HwoSearch},
                                         ReaderCase{"XmlHeader", XmlHeader}, ReaderCase{"Png", Png},
                                         ReaderCase{"Tiff", Tiff}),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

namespace {

struct TextCase {
    const char* name;
    Bytes bytes;
    // What reading the text counts at least, for b bytes: the stream's bytes, and each pass over
    // them: the units of UTF-16, the search for a zero byte, the decoding as UTF-8 (a strict
    // attempt that fails counts its first chunk), the widening of 8-bit text.
    uint64_t (*least)(uint64_t b);
};

Bytes Repeated(std::initializer_list<unsigned char> start, unsigned char fill, size_t n) {
    Bytes bytes(start);
    bytes.resize(bytes.size() + n, fill);
    return bytes;
}

}  // namespace

// Each way a subtitle text is decoded counts the bytes it walks: a pass taken away shows here.
TEST(SrtTextWork, EachEncodingCountsEveryPassOverItsBytes) {
    const size_t n = 4000;  // under a chunk: a strict UTF-8 attempt counts all of it at once
    const TextCase cases[] = {
        {"UTF-16 LE", Repeated({0xFF, 0xFE}, 'a', 2 * n), [](uint64_t b) { return b + (b - 2); }},
        {"UTF-16 BE", Repeated({0xFE, 0xFF}, 'a', 2 * n), [](uint64_t b) { return b + (b - 2); }},
        {"UTF-8 with its mark", Repeated({0xEF, 0xBB, 0xBF}, 'a', n),
         [](uint64_t b) { return b + b + (b - 3); }},
        {"plain ASCII", Repeated({}, 'a', n), [](uint64_t b) { return b + b + b; }},
        {"8-bit", Repeated({}, 0xE9, n), [](uint64_t b) { return b + b + b + b; }},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOnlyMemoryByteStream stream(c.bytes, L"text.srt");
        kyvtest::ReaderWorkCount count;
        const string text = load_srt_text(stream);
        EXPECT_GE(text.size(), n);
        EXPECT_GE(count.units(), c.least(c.bytes.size()));
    }
}

// Entries out of order are put in order a step at a time, each step counted: the same entries
// read in reverse order of their times count at least the steps of the two sorts (one to find
// an overlap, one to keep), less what the counts in thousands leave uncounted, beyond those read
// in order (whose order is only checked).
TEST(SrtTextWork, PuttingEntriesInOrderCountsItsSteps) {
    const size_t n = 20000;
    auto entries = [n](bool reversed) {
        std::string text;
        char entry[96];
        for (size_t i = 0; i < n; ++i) {
            const size_t ms = 200 * (reversed ? n - 1 - i : i);
            std::snprintf(entry, sizeof entry, "%u\n%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\nx\n\n",
                          unsigned(i + 1), unsigned(ms / 3600000), unsigned(ms / 60000 % 60),
                          unsigned(ms / 1000 % 60), unsigned(ms % 1000), unsigned((ms + 100) / 3600000),
                          unsigned((ms + 100) / 60000 % 60), unsigned((ms + 100) / 1000 % 60),
                          unsigned((ms + 100) % 1000));
            text += entry;
        }
        return AsBytes(text);
    };
    uint64_t work[2] = {};
    for (const bool reversed : {false, true}) {
        const Bytes bytes = entries(reversed);
        ReadOnlyMemoryByteStream stream(bytes, L"order.srt");
        Subtitles list;
        kyvtest::ReaderWorkCount count;
        list.LoadSRT(stream);
        work[reversed] = count.units();
        ASSERT_EQ(list.Count(), static_cast<int>(n));
    }
    ASSERT_EQ(entries(false).size(), entries(true).size());
    // A sort compares at least n - 1 times; each count holds 4,096 steps.
    const uint64_t sorts = 2 * (n - 1) - 2 * 4095;
    const uint64_t orderChecked = n - 1;
    EXPECT_GE(work[1], work[0] + sorts - orderChecked);
}

namespace {

// A list whose items stand out of order, as no call of the list leaves them: n items of their own
// texts, 200 ms apart, shuffled.
class ShuffledSubtitles : public Subtitles {
public:
    ShuffledSubtitles(size_t n, unsigned seed) {
        for (size_t i = 0; i < n; ++i)
            items.push_back(kyvtest::item(L"x" + std::to_wstring(i), 200 * static_cast<long long>(i),
                                          200 * static_cast<long long>(i) + 100));
        std::shuffle(items.begin(), items.end(), std::mt19937(seed));
    }
};

// Counts every unit and sets g_stop once more than g_stopPast were counted.
std::atomic<uint64_t> g_counted{0};
std::atomic<uint64_t> g_stopPast{UINT64_MAX};
std::atomic<bool> g_stop{false};
void count_and_stop(uint64_t units) {
    if ((g_counted += units) > g_stopPast) g_stop = true;
}

}  // namespace

// The sort of a list out of order counts each of its comparisons at their weight: 5 units each,
// on top of the look at the order that found it unsorted. A shuffled list of n items takes at
// least log2(n!) comparisons (what telling its n! orders apart takes; the list's merge sort takes
// 8% more on these, so a weight of 4 falls short), so five times that at least, and the items end
// in the order of a plain stable sort of the same list.
TEST(SubtitlesSortWork, AListOutOfOrderCountsEachComparisonAtItsWeight) {
    for (const size_t n : {size_t(3000), size_t(20000)}) {
        SCOPED_TRACE(n);
        ShuffledSubtitles list(n, 7);
        std::vector<kyvtest::Entry> expected = kyvtest::entries(list);
        std::stable_sort(
            expected.begin(), expected.end(),
            [](const kyvtest::Entry& a, const kyvtest::Entry& b) { return std::get<1>(a) < std::get<1>(b); });
        kyvtest::ReaderWorkCount count;
        list.Sort();
        const uint64_t counted = count.units();
        EXPECT_EQ(kyvtest::entries(list), expected);
        const double leastComparisons = std::lgamma(static_cast<double>(n) + 1.0) / std::log(2.0);
        EXPECT_GE(static_cast<double>(counted), 5.0 * leastComparisons) << counted << " units";
    }
}

// A stop met within the sort (ReaderWorkBudget::StopWhen, as a close stops a reading) ends it at
// its next count and leaves the items as they were: a sort called on its own keeps their order,
// and an item added before them is taken away again.
TEST(SubtitlesSortWork, AStopWithinTheSortLeavesTheListAsItWas) {
    const size_t n = 20000;
    struct Case {
        const char* name;
        bool sortedFirst;  // the list put in order before the edit
        std::function<void(Subtitles&)> edit;
    };
    const Case cases[] = {
        {"a list out of order sorted", false, [](Subtitles& list) { list.Sort(); }},
        {"an item added in front of a list in order", true,
         [](Subtitles& list) { list.Add(kyvtest::item(L"first", 0, 50)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShuffledSubtitles edited(n, 11);
        if (c.sortedFirst) {
            edited.Sort();
            edited.Remove(0);
        }
        const std::vector<kyvtest::Entry> before = kyvtest::entries(edited);
        g_counted = 0;
        g_stop = false;
        // Past the look at the order (a unit an item at most), inside the sort.
        g_stopPast = 2 * n;
        SetReaderWorkWatch(&count_and_stop);
        bool stopped = false;
        {
            ReaderWorkBudget budget(L"edit.srt");
            budget.StopWhen(g_stop);
            try {
                c.edit(edited);
            } catch (const reader_work_stopped&) {
                stopped = true;
            }
        }
        SetReaderWorkWatch(nullptr);
        g_stopPast = UINT64_MAX;
        EXPECT_TRUE(stopped);
        EXPECT_EQ(kyvtest::entries(edited), before);
    }
}
