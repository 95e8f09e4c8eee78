// A playlist reading told to stop (ActivePlaylist::Read with its stop flag set from elsewhere) ends
// with reader_work_stopped wherever the stop lands, the nested playlist's own reading and the
// narration's among them, and keeps nothing: a stop taken for an unreadable file would let the
// reading go on and end as if it had read everything. The narration is read by the reading, not by
// the adoption on the window's thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "support/playlist_fixtures.h"

using namespace KYV::shell;

namespace {

// The stop is set at the first count after the reading of the nth playlist file began: inside
// that file's own reading.
std::atomic<bool> g_stop{false};
int g_reads = 0;
int g_stopInRead = 0;
bool g_armed = false;

void stop_inside_read(uint64_t units) {
    if (g_armed) g_stop = true;
    if (units == ActivePlaylist::kPlaylistReadUnits && ++g_reads == g_stopInRead) g_armed = true;
}

// The units counted so far; the stop is set at the first count past g_stopAfter.
uint64_t g_units = 0;
uint64_t g_stopAfter = UINT64_MAX;

void stop_after_units(uint64_t units) {
    g_units += units;
    if (g_units > g_stopAfter) g_stop = true;
}

// count narration cues of a second each, two seconds apart.
std::vector<apptest::Cue> cues(int count) {
    std::vector<apptest::Cue> out;
    for (int i = 0; i < count; ++i) out.push_back({"said " + std::to_string(i), 2000 * i, 2000 * i + 1000});
    return out;
}

class StopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_stop = false;
        g_reads = 0;
        g_armed = false;
    }
    void TearDown() override { KYV::SetReaderWorkWatch(nullptr); }
    std::wstring at(const std::wstring& name) const { return folder.path(name); }

    apptest::TempFolder folder;
    ActivePlaylist active{false};
};

// The nested list is the outer one's last row: nothing counts after its reading, so a stop taken
// there for an unreadable file would never be seen.
TEST_F(StopTest, AStopInsideANestedPlaylistsReadingEndsTheReading) {
    apptest::touch(at(L"a.kyv"));
    apptest::touch(at(L"b.kyv"));
    apptest::write_playlist(at(L"inner.playlist"), {{L"b.kyv", true, L"B"}});
    apptest::write_playlist(at(L"outer.playlist"),
                            {{L"a.kyv", true, L"A"}, {L"inner.playlist", true, L"inner"}});
    g_stopInRead = 2;
    KYV::SetReaderWorkWatch(&stop_inside_read);
    EXPECT_THROW(active.Read(at(L"outer.playlist"), g_stop), KYV::reader_work_stopped);
    KYV::SetReaderWorkWatch(nullptr);
    EXPECT_TRUE(g_stop.load()) << "the stop was never set: the nested file's reading counted nothing";
    EXPECT_TRUE(active.IsEmpty());
}

TEST_F(StopTest, AStopSetBeforeTheReadingEndsItAtOnce) {
    apptest::touch(at(L"a.kyv"));
    apptest::write_playlist(at(L"one.playlist"), {{L"a.kyv", true, L"A"}});
    g_stop = true;
    EXPECT_THROW(active.Read(at(L"one.playlist"), g_stop), KYV::reader_work_stopped);
    EXPECT_TRUE(active.IsEmpty());
}

TEST_F(StopTest, AnUnstoppedReadingKeepsWhatOpenKeeps) {
    apptest::touch(at(L"a.kyv"));
    apptest::touch(at(L"b.kyv"));
    apptest::write_playlist(at(L"inner.playlist"), {{L"b.kyv", true, L"B"}});
    apptest::write_playlist(at(L"outer.playlist"),
                            {{L"a.kyv", true, L"A"}, {L"inner.playlist", true, L"inner"}});
    active.Read(at(L"outer.playlist"), g_stop);
    ActivePlaylist opened{false};
    opened.Open(at(L"outer.playlist"));
    EXPECT_EQ(apptest::references(active), apptest::references(opened));
    EXPECT_EQ(active.Count(), 2);
    ActivePlaylist adopted{false};
    adopted.Adopt(active);
    EXPECT_EQ(apptest::references(adopted), apptest::references(opened));
}

// The reading loads the narration beside the playlist; adopting it reads no file (the narration is
// gone from disk by then) and speaks what the reading loaded.
TEST_F(StopTest, TheNarrationIsReadByTheReadingAndAdoptedWithoutAFileRead) {
    apptest::touch(at(L"a.kyv"));
    apptest::write_playlist(at(L"told.playlist"), {{L"a.kyv", true, L"A"}});
    apptest::write_srt(at(L"told.narration"), cues(3));
    active.Read(at(L"told.playlist"), g_stop);
    ASSERT_EQ(DeleteFileW(at(L"told.narration").c_str()), TRUE);
    ActivePlaylist adopted{false};
    adopted.Adopt(active);
    EXPECT_EQ(adopted.Count(), 1);
    ASSERT_TRUE(adopted.NeedsAudio()) << "the narration was not read by the reading";
    ASSERT_NE(adopted.GetNarrator().CurrentElement(), nullptr);
    EXPECT_EQ(std::wstring(adopted.GetNarrator().CurrentElement()->GetText()), L"said 0");
    // Taken, not copied: the reading keeps no narration of its own.
    EXPECT_FALSE(active.NeedsAudio());
}

// A narration file's errors end the reading as Open's do, before anything is adopted.
TEST_F(StopTest, ANarrationThatFailsToLoadFailsTheReading) {
    apptest::touch(at(L"a.kyv"));
    apptest::write_playlist(at(L"told.playlist"), {{L"a.kyv", true, L"A"}});
    apptest::write_text(at(L"told.narration"), "");
    EXPECT_EQ(apptest::error_of([&] { active.Read(at(L"told.playlist"), g_stop); }),
              L"Playlist narration file is empty.");
    EXPECT_TRUE(active.IsEmpty());
    EXPECT_FALSE(active.NeedsAudio());
}

// The stop is set at the first count past the playlist's own work (what the same reading counts
// without a narration beside it): inside the narration's reading, which must end there.
TEST_F(StopTest, AStopDuringTheNarrationsReadingEndsTheReading) {
    apptest::touch(at(L"a.kyv"));
    apptest::write_playlist(at(L"told.playlist"), {{L"a.kyv", true, L"A"}});
    KYV::SetReaderWorkWatch(&stop_after_units);
    active.Read(at(L"told.playlist"), g_stop);
    const uint64_t playlistUnits = g_units;
    ASSERT_GT(playlistUnits, 0u);
    ASSERT_FALSE(g_stop.load());

    apptest::write_srt(at(L"told.narration"), cues(5000));
    ActivePlaylist reading{false};
    g_units = 0;
    g_stopAfter = playlistUnits;
    EXPECT_THROW(reading.Read(at(L"told.playlist"), g_stop), KYV::reader_work_stopped);
    KYV::SetReaderWorkWatch(nullptr);
    EXPECT_TRUE(g_stop.load()) << "the stop was never set: the narration's reading counted nothing";
    EXPECT_TRUE(reading.IsEmpty());
    EXPECT_FALSE(reading.NeedsAudio());
    ActivePlaylist adopted{false};
    adopted.Adopt(reading);
    EXPECT_FALSE(adopted.NeedsAudio());
}

}  // namespace
