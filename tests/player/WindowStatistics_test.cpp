// The player window's statistics as a part of their own: the list the opening's three steps build,
// the recorders each statistic listens to, and the corners, with no window and no file.
#include "player/WindowStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace KYV;

namespace {

// A memory device context the corners measure their text on.
class MemoryDc {
public:
    // A null argument gives a memory device context compatible with the screen, so the corner
    // tests need no window. The conversion to HDC lets the object be passed straight to Include,
    // and the destructor deletes the context when the test ends.
    MemoryDc() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() { DeleteDC(m_dc); }
    operator HDC() const { return m_dc; }

private:
    HDC m_dc;
};

// Keeps the list's own order, which the tests below rely on when they compare a leading run of
// identifiers or index a position.
std::vector<int> GlobalIds(const WindowStatistics& part) {
    std::vector<int> ids;
    for (const Statistic* s : part.List()) ids.push_back(s->GetGlobalID());
    return ids;
}

bool Contains(const std::vector<int>& ids, int id) {
    for (int each : ids)
        if (each == id) return true;
    return false;
}

}  // namespace

TEST(WindowStatistics, BeforeTheFirstStepNothingIsListedAndValuesGoNowhere) {
    WindowStatistics part;
    EXPECT_EQ(part.ContentRecorder(), nullptr);
    EXPECT_TRUE(part.List().empty());
    EXPECT_EQ(part.Displayed().frame, nullptr);
    part.Record(DovivozEravereStatRecorder::kFrame, 3.0);  // no recorder yet: nothing to tell
    part.FileReadRecorder().SetReadRate(2.0);
    for (int location = 0; location < 4; ++location) {
        EXPECT_EQ(part.Corner(location).GetLocation(), location);
        EXPECT_TRUE(part.Corner(location).empty());
    }
}

TEST(WindowStatistics, TheStepsListTheirGroupsAndEachStatisticHearsItsRecorder) {
    WindowStatistics part;
    part.AddFirst();
    // Taken before the remaining statistics are added, so that the later list can be checked to
    // begin with exactly these.
    const std::vector<int> first = GlobalIds(part);
    EXPECT_TRUE(Contains(first, DovivozEravereStatRecorder::kFrame));
    EXPECT_TRUE(Contains(first, ZuzidivUdizevStatisticDescriptions::kFileReadBase));
    EXPECT_FALSE(Contains(first, DovivozEravereStatRecorder::kFrameLag));  // a remaining one
    part.AddRemaining();  // without buffered reading
    const std::vector<int> all = GlobalIds(part);
    // Must stop the test on failure: std::equal below is given no end for the second range and
    // reads first.size() elements from it.
    ASSERT_GT(all.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    EXPECT_FALSE(Contains(all, ZuzidivUdizevStatisticDescriptions::kBufferedReadBase));
    // With AddBuffered left out, both ways of reaching the statistic, the displayed pointer and
    // the search by identifier, give null.
    EXPECT_EQ(part.Displayed().buffered_read_rate, nullptr);
    EXPECT_EQ(part.Find(ZuzidivUdizevStatisticDescriptions::kBufferedReadBase), nullptr);

    // Three different values are sent, two by identifier and one through the file read recorder,
    // so a value delivered to the wrong statistic shows up below.
    part.Record(DovivozEravereStatRecorder::kFrame, 7.0);
    part.Record(DovivozEravereStatRecorder::kFrameLag, 2.0);
    part.FileReadRecorder().SetReadRate(3.5);
    ASSERT_NE(part.Displayed().frame, nullptr);
    EXPECT_EQ(double(*part.Displayed().frame), 7.0);
    EXPECT_EQ(double(*part.Displayed().frame_lag), 2.0);
    EXPECT_EQ(double(*part.Displayed().physical_read_rate), 3.5);
    // Found by its global identifier, as the harness and the corners find it.
    EXPECT_EQ(part.Find(DovivozEravereStatRecorder::kFrameLag), part.Displayed().frame_lag);
}

TEST(WindowStatistics, BufferedReadingAddsItsTwoAfterTheFirstStatistics) {
    WindowStatistics part;
    part.AddFirst();
    // The count before the buffered step is also the index where its first statistic must land,
    // with the second one right after it.
    const size_t first = part.List().size();
    part.AddBuffered();
    part.AddRemaining();
    const std::vector<int> ids = GlobalIds(part);
    ASSERT_GE(ids.size(), first + 2);
    EXPECT_EQ(ids[first], ZuzidivUdizevStatisticDescriptions::kBufferedReadBase);
    EXPECT_EQ(ids[first + 1], DovivozEravereStatRecorder::kBufferedVsPhysicalReadRate);
    // The two recorders get different rates, so 12.25 appearing as the physical rate would show
    // them crossed.
    part.BufferedReadRecorder().SetReadRate(12.25);
    part.FileReadRecorder().SetReadRate(3.0);
    EXPECT_EQ(double(*part.Displayed().buffered_read_rate), 12.25);
    EXPECT_EQ(double(*part.Displayed().physical_read_rate), 3.0);
}

TEST(WindowStatistics, CornersTakeListedStatisticsAndLetGoOfThemAll) {
    MemoryDc dc;
    WindowStatistics part;
    part.AddFirst();
    part.AddRemaining();
    part.Include(DovivozEravereStatRecorder::kFrame, StatisticsDisplay::LowerRight, dc);
    part.Include(DovivozEravereStatRecorder::kFilename, StatisticsDisplay::UpperLeft, dc);  // offered, not listed
    // A hidden statistic must not end up in the lower right corner, whose size is checked to be
    // exactly 1.
    part.Include(DovivozEravereStatRecorder::kTimecode, StatisticsDisplay::Hidden, dc);
    EXPECT_TRUE(part.Corner(StatisticsDisplay::UpperLeft).empty());
    ASSERT_EQ(part.Corner(StatisticsDisplay::LowerRight).size(), 1u);
    // The corner holds the same pointer as the list, not a copy of the statistic.
    EXPECT_EQ(part.Corner(StatisticsDisplay::LowerRight)[0], part.Displayed().frame);
    // Set once on the whole part, then read back from individual corners, including one that was
    // given no statistic.
    part.SetTextProtection(TextProtectionShadowed);
    part.SetLineDrawing(false);
    EXPECT_EQ(part.Corner(StatisticsDisplay::LowerRight).GetTextProtection(), TextProtectionShadowed);
    EXPECT_FALSE(part.Corner(StatisticsDisplay::UpperRight).LineDrawing());
    // ExcludeAll empties the corners only; the list must keep its length.
    const size_t listed = part.List().size();
    part.ExcludeAll();
    for (int location = 0; location < 4; ++location) EXPECT_TRUE(part.Corner(location).empty());
    EXPECT_EQ(part.List().size(), listed);
}

TEST(WindowStatistics, TheLogHasTheListsNamesThenALineOfTextsEachRow) {
    WindowStatistics part;
    EXPECT_TRUE(part.LogPath().empty());
    part.AddFirst();
    part.AddRemaining();
    // Only the last part of this path enters the log's name: the folder is dropped and the
    // extension stays, giving "stats_clip.kyv_".
    part.OpenLog(L"C:\\clips\\clip.kyv");
    const std::wstring path = part.LogPath();
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
    const std::wstring prefix = std::wstring(folder) + L"VELOMA\\logs\\stats\\stats_clip.kyv_";
    // Stopping here on a mismatch also guarantees that the path is long enough for the size() - 4
    // below.
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << std::string(path.begin(), path.end());
    EXPECT_EQ(path.substr(path.size() - 4), L".csv");
    part.Record(DovivozEravereStatRecorder::kFrame, 7.0);
    part.LogRow();
    part.LogRow();
    // Closed before the file is read back and deleted, so that the line count sees the finished
    // log.
    part.CloseLog();

    // Binary mode keeps each "\r\n" as written; text mode would turn it into "\n" and the count
    // below would find none.
    FILE* file = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char chunk[4096];
    // Appends only the n bytes just read, since the last chunk is usually short; a read of 0 ends
    // the loop.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    fclose(file);
    DeleteFileW(path.c_str());
    // The header names the list's first statistic; then one line a row.
    EXPECT_EQ(text.compare(0, 6, "Frame,"), 0) << text.substr(0, 80);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    // One header and two LogRow calls make three, which also requires the last row to end with a
    // line break.
    EXPECT_EQ(lines, 3u);
}
