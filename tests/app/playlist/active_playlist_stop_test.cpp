// A playlist reading told to stop (ActivePlaylist::Read with its stop flag set from elsewhere) ends
// with reader_work_stopped wherever the stop lands, the nested playlist's own reading among them,
// and keeps nothing: a stop taken for an unreadable file would let the reading go on and end as if
// it had read everything.
#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
