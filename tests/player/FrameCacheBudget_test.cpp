// The frame cache's size rule without a window: bytes a frame counts for, frames a budget holds,
// native-size copies, and the default budget of a machine.
#include <gtest/gtest.h>

#include "player/FrameCacheBudget.h"

namespace {

constexpr unsigned long long MiB = 1048576;
constexpr unsigned long long GiB = 1024 * MiB;

}  // namespace

TEST(FrameCacheBudget, AFrameCountsThreeBytesAPixelInRowsOfFourRaisedTo64KiB) {
    struct Case {
        int width, height;
        unsigned long long bytes;
    };
    const Case cases[] = {
        {1920, 1080, 6225920},   // 6,220,800 raised to 95 x 65,536
        {1920, 1088, 6291456},   // 6,266,880 raised to 96 x 65,536
        {1, 1, 65536},           // a 4-byte row, raised
        {5, 3, 65536},           // 15 bytes a row raised to 16
        {21846, 1, 131072},      // one row of 65,538 bytes, raised to 65,540, then to 2 x 65,536
        {0, 1080, 0},            // nothing to count
        {-4, 10, 0},
        {64, 48, 65536},
        {960, 540, 1572864},     // 1,555,200 raised to 24 x 65,536
        {3840, 2160, 24903680},  // 24,883,200 raised to 380 x 65,536
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::FrameBudgetBytes(c.width, c.height), c.bytes) << c.width << "x" << c.height;
}

TEST(FrameCacheBudget, ABudgetHoldsItsFramesLessTheFreeSlotWithinTheClipAndTheCeiling) {
    struct Case {
        const char* what;
        unsigned long long budget, frameBytes;
        int clip, limit, frames;
    };
    const Case cases[] = {
        {"768 MiB of 1920 x 1080: 129 fit, one slot stays free", 768 * MiB, 6225920, 5000, 0, 128},
        {"the clip is shorter", 768 * MiB, 6225920, 10, 0, 10},
        {"the hard ceiling", 768 * MiB, 65536, 5000, 0, 1000},
        {"a limit", 768 * MiB, 65536, 5000, 17, 17},
        {"below one frame: still two", 5 * MiB, 6225920, 5000, 0, 2},
        {"one frame and a bit: still two", 12 * MiB, 6225920, 5000, 0, 2},
        {"... but never more than the clip", 5 * MiB, 6225920, 1, 0, 1},
        {"no budget at all", 0, 6225920, 5000, 0, 2},
        {"a frame that counts nothing", 768 * MiB, 0, 5000, 0, 1000},
        {"an empty clip", 768 * MiB, 6225920, 0, 0, 0},
        {"with native copies, 768 MiB of 960 x 540 over 1920 x 1080", 768 * MiB, 1572864 + 6225920, 5000, 0, 102},
        {"a budget far beyond the 32-bit count", 1ULL << 50, 65536, 5000, 0, 1000},
        {"one MiB of the smallest frames", MiB, 65536, 5000, 0, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::CacheableFrames(c.budget, c.frameBytes, c.clip, c.limit), c.frames) << c.what;
}

TEST(FrameCacheBudget, NativeCopiesOnlyForAnOutputSmallerBothWays) {
    struct Case {
        bool wanted;
        int width, height;
        bool keeps;
        unsigned long long frameBytes;  // of one cached frame of a 1920 x 1080 stream
    };
    const Case cases[] = {
        {true, 960, 540, true, 1572864 + 6225920},
        {true, 960, 1080, false, 3145728},  // only narrower
        {true, 1920, 540, false, 3145728},  // only lower
        {true, 1920, 1080, false, 6225920},
        {true, 3840, 2160, false, 24903680},
        {false, 960, 540, false, 1572864},  // not wanted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.wanted ? " wanted" : ""));
        const bool keeps = KYV::KeepsUnscaledCopies(c.wanted, c.width, c.height, 1920, 1080);
        EXPECT_EQ(keeps, c.keeps);
        EXPECT_EQ(KYV::CachedFrameBytes(c.width, c.height, 1920, 1080, keeps), c.frameBytes);
    }
}

TEST(FrameCacheBudget, TheDefaultIsAnEighthOfTheMemoryWithinItsBounds) {
    struct Case {
        bool known;
        unsigned long long bytes;
        int megabytes;
    };
    const Case cases[] = {
        {true, 8 * GiB, 1024},   {true, 2 * GiB, 512},     {true, 64 * GiB, 4096},
        {true, 16 * GiB, 2048},  {true, 1 * GiB, 512},     {true, 512 * GiB, 4096},
        {true, 23 * GiB, 2944},  {false, 8 * GiB, 1024},   {true, 0, 512},
        {true, ~0ULL, 4096},     {true, 8 * GiB - 1, 1023},  // whole MiB first, then the eighth
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::FrameCacheSizeForMemoryMB(c.known, c.bytes), c.megabytes) << c.bytes << (c.known ? "" : " unknown");
    EXPECT_EQ(KYV::FrameCacheBudgetBytes(768), 768 * MiB);
    EXPECT_EQ(KYV::FrameCacheBudgetBytes(-1), 0u);
    EXPECT_EQ(KYV::FrameCacheBudgetBytes(0x7FFFFFFF), 0x7FFFFFFFULL * MiB);
}

TEST(FrameCacheBudget, TheEnginesExtraSlotsTakeWhatTheClipLeavesAndAtLeastHalf) {
    constexpr unsigned long long frame = 6291456;  // 1920 x 1088 as the budget counts it
    struct Case {
        const char* what;
        unsigned long long budget, frameBytes;
        int clip;
        unsigned long long allowance;
    };
    const Case cases[] = {
        {"a clip longer than the cache: half", 768 * MiB, frame, 5000, 384 * MiB},
        {"60 frames and the free slot leave more than half", 768 * MiB, frame, 60, 768 * MiB - 61 * frame},
        {"100 frames leave less: half", 768 * MiB, frame, 100, 384 * MiB},
        {"a clip of exactly the budget: half", 61 * frame, frame, 60, 61 * frame / 2},
        {"no budget", 0, frame, 60, 0},
        {"frames that count nothing leave it all", 768 * MiB, 0, 60, 768 * MiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::EngineSlotAllowance(c.budget, c.frameBytes, c.clip), c.allowance) << c.what;
}

TEST(FrameCacheBudget, TheCacheHoldsWhatTheLentBytesLeave) {
    struct Case {
        const char* what;
        unsigned long long budget, lent;
        int frames;
    };
    const Case cases[] = {
        {"nothing lent: the rule", 768 * MiB, 0, 128},
        {"half lent: 64 fit, one free", 768 * MiB, 384 * MiB, 63},
        {"all of it lent: still two", 768 * MiB, 768 * MiB, 2},
        {"more than all: still two", 768 * MiB, 800 * MiB, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KYV::CacheableFramesBeside(c.budget, c.lent, 6225920, 5000, 0), c.frames) << c.what;
}

// The cache's pictures past its budget: the ring's slots and the two companions (the spare written
// ahead, the loader's own picture) less the frames the budget holds; at most the ring at its least
// and the companions, whatever the picture a header declares.
TEST(FrameCacheBudget, PicturesPastTheBudgetAreTheLeastRingAndItsCompanionsAtMost) {
    constexpr unsigned long long hd = 6225920;       // 1920 x 1080 as the budget counts it
    constexpr unsigned long long big = 201326592;    // 8192 x 8192
    constexpr unsigned long long huge = 1ULL << 40;  // a header's picture past any memory
    struct Case {
        const char* what;
        unsigned long long budget, frameBytes;
        int clip, past;
    };
    const Case cases[] = {
        {"768 MiB of 1920 x 1080: 128 frames and the free slot fit, the companions do not", 768 * MiB, hd,
         5000, 2},
        {"a short clip the budget holds with room to spare", 768 * MiB, hd, 10, 0},
        {"a clip that fills the budget but for the companions", 127 * hd, hd, 125, 1},
        {"768 MiB of 8192 x 8192: four fit, three frames and the free slot", 768 * MiB, big, 5000, 2},
        {"a frame past the budget: the least ring and the companions", 768 * MiB, huge, 5000, 5},
        {"no budget at all", 0, hd, 5000, 5},
        {"one frame of the least ring fits", big, big, 5000, 4},
        {"two fit", 2 * big, big, 5000, 3},
        {"a clip of one frame: its slot, the free one and the companions", 0, big, 1, 4},
        {"an empty clip: the free slot and the companions", 0, big, 0, 3},
        {"a frame that counts nothing", 768 * MiB, 0, 5000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KYV::CachePicturesPastBudget(c.budget, c.frameBytes, c.clip), c.past) << c.what;
        EXPECT_LE(c.past, KYV::kCachePicturesPastBudget) << c.what;
    }
    // Whatever the picture, the budget and the clip: no more than the least ring and companions past
    // the budget, and the ring with its companions is what the budget holds and those pictures.
    for (unsigned long long frame = 65536; frame <= huge; frame *= 4) {
        for (const unsigned long long budget : {0ULL, MiB, 512 * MiB, 4096 * MiB}) {
            for (const int clip : {1, 2, 3, 1000, 100000}) {
                const int past = KYV::CachePicturesPastBudget(budget, frame, clip);
                EXPECT_GE(past, 0);
                EXPECT_LE(past, KYV::kCachePicturesPastBudget) << frame << " " << budget << " " << clip;
                const unsigned long long made =
                    KYV::CacheableFrames(budget, frame, clip, 0) + 1ULL + KYV::kCacheCompanionPictures;
                EXPECT_LE(made * frame, budget + past * frame) << frame << " " << budget << " " << clip;
            }
        }
    }
}
