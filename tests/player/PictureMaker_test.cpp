// The picture maker's spares and the loader's rest: a spare the loader rests for wakes it, and one
// it does not wait for (it rests with nothing to do) leaves the cache's room event alone; and a
// spare is made only for the loader's latest word, however the maker's work and the loader's takes
// fall between each other.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "media/KYVDecoderEx.h"
#include "player/PictureMaker.h"
#include "player/VideoFramesCache.h"
#include "support/EngineTestSupport.h"
#include "support/playback_harness.h"
#include "support/spare_made.h"

using namespace KYV;

namespace {

// Pictures of 64 x 32, without native-size copies.
PictureMaker::Layout SmallLayout() {
    PictureMaker::Layout layout;
    layout.width = 64;
    layout.height = 32;
    return layout;
}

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
    maker.Start(cache, SmallLayout());
    ASSERT_TRUE(playertest::MakeOneSpareThenStop(maker, cache));
    // Nobody but the maker waits on the event here: it says whether the maker set it.
    EXPECT_EQ(WaitForSingleObject(cache.RoomEvent(), 0) == WAIT_OBJECT_0, c.awaited);
    resource_lock lock(cache.Mutex());
    EXPECT_EQ(playertest::SparesWaiting(cache), 1);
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

// The loader's and the maker's moves on the cache's spares, in the order they take its mutex:
// W the loader took a spare, or found none, and wants one more; N it took one and wants no more;
// T it takes the spare waiting; M the maker looks whether to make one; A it adds the one it made.
struct SpareCase {
    const char* name;
    const char* moves;
    int made;     // spares the maker's looks made
    int waiting;  // spares waiting at the end
};

void PrintTo(const SpareCase& c, std::ostream* os) { *os << c.name; }

class SpareWord : public testing::TestWithParam<SpareCase> {};

TEST_P(SpareWord, TheMakerMakesForTheLoadersLatestWordAlone) {
    const SpareCase& c = GetParam();
    VideoFramesCache cache;
    resource_lock lock(cache.Mutex());
    int made = 0, making = 0;
    for (const char move : std::string(c.moves)) {
        SCOPED_TRACE(std::string("move ") + move);
        PreparedVideoSample taken;
        switch (move) {
            case 'W':
                cache.WantSpare(true);
                break;
            case 'N':
                cache.WantSpare(false);
                break;
            case 'T':
                ASSERT_TRUE(cache.TakeSpare(taken));
                break;
            case 'M':
                if (cache.SpareToMake()) {
                    ++made;
                    ++making;
                }
                break;
            case 'A': {
                ASSERT_GT(making, 0);
                --making;
                auto spare = std::make_unique<PreparedVideoSample>();
                spare->frame.create32(8, 4);
                cache.AddSpare(std::move(spare));
                break;
            }
            default:
                FAIL() << "no such move";
        }
    }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(playertest::SparesWaiting(cache), c.waiting);
    // Nothing more is made for the words said.
    EXPECT_FALSE(cache.SpareToMake());
}

const SpareCase kSpareCases[] = {
    // The refill's last spare: asked for while the one before was being made, found missing, and
    // taken wanting no more.
    {"asked for again while made, then taken wanting no more", "WMWATNM", 1, 0},
    {"asked for again while made, then taken wanting more", "WMWATWMA", 2, 1},
    {"found missing twice before the maker looks", "WWMATNM", 1, 0},
    {"no second while a spare waits", "WMAWMM", 1, 1},
    {"the word standing while one waits is met once it is taken", "WMAWMTWMA", 2, 1},
    {"withdrawn before the maker looks", "WNM", 0, 0},
    {"said once, made once", "WMAMM", 1, 1},
    // The word is spent by the making, not by the spare's take: a spare taken before the loader
    // says its next word is not made again.
    {"said once, taken, looked at again", "WMATM", 1, 0},
    {"said once, taken, looked at again, then said again", "WMATMWMA", 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpareWord, testing::ValuesIn(kSpareCases));

TEST(PictureMaker, LooksAtTheLoadersLastWordAlone) {
    // The words are said while the maker cannot look (the cache's mutex held); the engine's slots,
    // the maker's work after its look for a spare, then tell that the look is done.
    struct Case {
        const char* what;
        bool first, last;  // the loader's words, in order
        int made;
    };
    const Case cases[] = {
        {"wanted, then not", true, false, 0},
        {"not, then wanted", false, true, 1},
    };
    enginetest::SmallStream s(enginetest::SmallStreamOptions(4, 4, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
        VideoFramesCache cache;
        PictureMaker maker;
        {
            resource_lock lock(cache.Mutex());
            maker.Start(cache, SmallLayout());
            maker.WantPicture(c.first);
            maker.WantPicture(c.last);
            maker.WantSlots(engine, 6);
        }
        // Nobody waits for a spare: the event is set for the slots alone.
        ASSERT_EQ(WaitForSingleObject(cache.RoomEvent(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(engine.GetNumberOfSlots(), 6u);
        maker.Stop();
        // Nobody takes spares here: each one made is still in the cache.
        EXPECT_EQ(playertest::SparesWaiting(cache), c.made);
    }
}

// The loader takes a spare and says its next word under one lock; the maker, looking after the
// take and before the word, makes nothing: the word it made the taken spare for is spent. The
// engine's slots, asked for after the take, wake the maker for a look and tell when it is done.
TEST(PictureMaker, MakesNoSpareAfterATakeUntilTheLoaderAsksAgain) {
    enginetest::SmallStream s(enginetest::SmallStreamOptions(4, 4, 1));
    KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
    VideoFramesCache cache;
    PictureMaker maker;
    maker.Start(cache, SmallLayout());
    {
        resource_lock lock(cache.Mutex());
        maker.WantPicture(true);
    }
    const auto spares = [&cache] {
        resource_lock lock(cache.Mutex());
        return playertest::SparesWaiting(cache);
    };
    for (int ms = 0; ms < 30000 && spares() == 0; ++ms) Sleep(1);
    ASSERT_EQ(spares(), 1);
    {
        resource_lock lock(cache.Mutex());
        PreparedVideoSample taken;
        ASSERT_TRUE(cache.TakeSpare(taken));
        maker.WantSlots(engine, 6);
    }
    ASSERT_EQ(WaitForSingleObject(cache.RoomEvent(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_EQ(engine.GetNumberOfSlots(), 6u);
    maker.Stop();
    // One made after the take would still be in the cache.
    EXPECT_EQ(playertest::SparesWaiting(cache), 0) << "a spare was made after the take with no word for it";
}

// A window closing waits for its maker: told to stop while it writes slots grown all at once
// (hundreds of megabytes, seconds of fresh pages on a loaded machine), the maker ends within a
// part of its writing and adds none of them.
TEST(PictureMaker, AStopWhileItWritesSlotsEndsTheWriting) {
    KYV::devkit::ZerovurStreamOptions o = enginetest::SmallStreamOptions(1, 1, 1);
    o.width = 1920;
    o.height = 1088;
    enginetest::SmallStream s(o);
    KYVDecoderEx engine(*s.stream, 1, 2, nullptr);
    VideoFramesCache cache;
    PictureMaker maker;
    maker.Start(cache, SmallLayout());
    const unsigned long long before = playertest::WorkingSetBytes();
    constexpr size_t kSlots = 34;  // 32 new slots of 8 MB
    maker.WantSlots(engine, kSlots);
    // The maker is writing once two slots' worth of fresh pages are in the working set.
    const unsigned long long writing = before + 16ull * 1048576;
    for (int i = 0; i < 30000 && playertest::WorkingSetBytes() < writing; ++i) Sleep(1);
    ASSERT_GE(playertest::WorkingSetBytes(), writing);
    maker.Stop();
    EXPECT_EQ(engine.GetNumberOfSlots(), 2u);
    EXPECT_LT(playertest::WorkingSetBytes(), before + 200ull * 1048576);
}

}  // namespace
