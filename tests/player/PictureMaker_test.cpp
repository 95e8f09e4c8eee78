// The picture maker's spares and the loader's rest: a spare the loader rests for wakes it, and one
// it does not wait for (it rests with nothing to do) leaves the cache's room event alone.
#include <gtest/gtest.h>

#include <windows.h>

#include "player/PictureMaker.h"
#include "player/VideoFramesCache.h"
#include "support/spare_made.h"

using namespace KYV;

namespace {

struct WakeCase {
    const char* name;
    bool awaited;  // the loader rests for a spare
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class PictureMakerWake : public testing::TestWithParam<WakeCase> {};

TEST_P(PictureMakerWake, WakesTheLoaderOnlyForTheSpareItRestsFor) {
    const WakeCase& c = GetParam();
    VideoFramesCache cache;
    ASSERT_EQ(WaitForSingleObject(cache.RoomEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    {
        resource_lock lock(cache.Mutex());
        cache.SetSpareAwaited(c.awaited);
    }
    PictureMaker maker;
    PictureMaker::Layout layout;
    layout.width = 64;
    layout.height = 32;
    maker.Start(cache, layout);
    ASSERT_TRUE(playertest::MakeOneSpareThenStop(maker, cache));
    // Nobody but the maker waits on the event here: it says whether the maker set it.
    EXPECT_EQ(WaitForSingleObject(cache.RoomEvent(), 0) == WAIT_OBJECT_0, c.awaited);
    resource_lock lock(cache.Mutex());
    EXPECT_EQ(cache.Spares(), 1);
    PreparedVideoSample spare;
    ASSERT_TRUE(cache.TakeSpare(spare));
    EXPECT_EQ(spare.frame.width(), 64);
    EXPECT_EQ(spare.frame.height(), 32);
    // The spare the loader rested for is there: it no longer waits.
    EXPECT_FALSE(cache.AddSpare(nullptr));
}

const WakeCase kWakeCases[] = {
    {"the loader rests for a spare", true},
    {"the loader rests with nothing to do", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PictureMakerWake, testing::ValuesIn(kWakeCases));

}  // namespace
