// The reader's memory account: the one allocation path (charged to the reading under way, released
// to the same account wherever it is freed), the bound that follows the file, and what the frame
// buffers, the header-stripping bytes and the visited Cues cost it.

#include <gtest/gtest.h>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_crafted_shapes.h"

using namespace mkvtest;
using MKV::ReaderMemory;

namespace {

constexpr unsigned long long kHeader = ReaderMemory::kHeaderBytes;

TEST(ReaderMemory, AnAllocationIsChargedToTheReadingUnderWayAndReleasedToItWhereverItIsFreed) {
    ReaderMemory a(1ULL << 30);
    ReaderMemory b(1ULL << 30);
    void* outside = ReaderMemory::Allocate(100);  // no reading under way: nobody's
    void* inA = nullptr;
    {
        ReaderMemory::Scope scope(&a);
        inA = ReaderMemory::Allocate(100);
        {
            ReaderMemory::Scope nested(&b);
            void* inB = ReaderMemory::Allocate(40);
            EXPECT_EQ(b.ObjectBytes(), 40 + kHeader);
            ReaderMemory::Free(inB);
        }
        EXPECT_EQ(ReaderMemory::Current(), &a);  // the nested scope gave it back
    }
    EXPECT_EQ(ReaderMemory::Current(), nullptr);
    EXPECT_EQ(a.ObjectBytes(), 100 + kHeader);
    EXPECT_EQ(b.ObjectBytes(), 0u);
    {
        // Freed under another reading, it goes back to the account it was charged to.
        ReaderMemory::Scope scope(&b);
        ReaderMemory::Free(inA);
        ReaderMemory::Free(outside);
    }
    EXPECT_EQ(a.ObjectBytes(), 0u);
    EXPECT_EQ(b.ObjectBytes(), 0u);
    EXPECT_EQ(a.PeakBytes(), 100 + kHeader);
}

TEST(ReaderMemory, TheReadersContainersAndValuesPassTheSamePath) {
    ReaderMemory account(1ULL << 30);
    auto values = std::make_unique<MKV::ReaderVector<unsigned long long>>();
    auto charge = std::make_unique<MKV::ReaderCharge>();
    {
        ReaderMemory::Scope scope(&account);
        values->reserve(1000);
        charge->Set(5000);
    }
    EXPECT_EQ(account.ObjectBytes(), 8000 + kHeader + 5000);
    {
        // A value charged again replaces its charge, on the account current then.
        ReaderMemory other(1ULL << 30);
        ReaderMemory::Scope scope(&other);
        charge->Set(70);
        EXPECT_EQ(other.ObjectBytes(), 70u);
        charge.reset();
        EXPECT_EQ(other.ObjectBytes(), 0u);
    }
    EXPECT_EQ(account.ObjectBytes(), 8000 + kHeader);
    values.reset();
    EXPECT_EQ(account.ObjectBytes(), 0u);
}

struct BoundCase {
    unsigned long long limit;
    unsigned long long length;
    unsigned long long bound;
};

TEST(ReaderMemory, TheBoundFollowsTheFileLengthUpToTheLimit) {
    const unsigned long long kMiB = 1ULL << 20;
    const unsigned long long limit = MKV::mkvReaderMemoryLimit;
    const BoundCase cases[] = {
        {limit, 0, 56 * kMiB},
        {limit, kMiB, 86 * kMiB},
        {limit, 10 * kMiB, 356 * kMiB},
        {limit, 22 * kMiB, limit},           // 56 + 660 MiB would pass the limit
        {limit, 1ULL << 40, limit},          // a length whose product would overflow
        {limit, MKV::UNKNOWN_VALUE, limit},  // a stream of unknown length
        {10 * kMiB, 0, 10 * kMiB},           // a limit below the base
    };
    for (const BoundCase& c : cases) {
        ReaderMemory memory(c.limit);
        EXPECT_EQ(memory.Bound(), c.limit);
        memory.SetFileLength(c.length);
        EXPECT_EQ(memory.Bound(), c.bound) << c.limit << " " << c.length;
    }
}

TEST(ReaderMemory, ObjectsPastTheBoundRefuseTheFileAtTheNextElement) {
    // 2000 track entries of a number each (10 kB) make more than 4 MB of objects: with all but
    // 1 MiB of the bound taken, the pre-parse stops at the bound and the file is refused.
    ParserOver parser(
        File({Element(kTracksId, shapes::Repeated(Master(kTrackEntryId, {Uint(0xD7, 1)}), 2000))}));
    parser->ChargeElementMemory(ReaderMemory::kBoundBase - (1ULL << 20), false);
    try {
        parser->Parse();
        ADD_FAILURE() << "not refused";
    } catch (const KYV::matroska_invalid_file_exception& e) {
        EXPECT_NE(e.describe().find(L"exceed the reader's memory limit"), std::wstring::npos);
    }
    // The bound the file's 10 kB give, and one track entry beyond it at most.
    EXPECT_LT(parser->ElementMemoryBound(), ReaderMemory::kBoundBase + (1ULL << 20));
    EXPECT_GT(parser->ElementMemoryUse(), parser->ElementMemoryBound());
    EXPECT_LE(parser->ElementMemoryUse(), parser->ElementMemoryBound() + sizeof(MKV::MkvTrackEntry) + 1024);
}

// Ten tracks that strip a 64 KiB header, each with 200 one-byte frames in front of the frame of the
// eleventh track, which is pulled first: the waiting frames hold their byte each, not the header.
TEST(FrameMemory, TheStrippedHeaderIsHeldOncePerTrackAndPutInFrontAsEachFrameGoesOut) {
    Puller puller(shapes::StrippedTracks(10));
    std::optional<Frame> first = puller.Pull(11);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes, Bytes{0x77});
    for (unsigned long long t = 1; t <= 10; ++t) EXPECT_EQ(puller.Entry(t)->FrameCount(), 200u) << t;
    EXPECT_EQ(puller->ReaderMemoryUse(), 10u * 200);
    // The objects: the tracks with their headers once, the 2000 waiting blocks.
    EXPECT_LE(puller->ElementMemoryUse(), 10 * 3 * 65536 + 2000 * 256 + 200000);
    const Bytes header(65536, 0x47);
    std::vector<Frame> frames = puller.PullAll(3);
    ASSERT_EQ(frames.size(), 200u);
    for (size_t f = 0; f < frames.size(); ++f) {
        ASSERT_EQ(frames[f].bytes.size(), header.size() + 1) << f;
        EXPECT_TRUE(std::equal(header.begin(), header.end(), frames[f].bytes.begin())) << f;
        EXPECT_EQ(frames[f].bytes.back(), static_cast<unsigned char>(f)) << f;
    }
}

// A thousand tracks, each with one fixed-size lace of 200 one-byte frames: every lace waits in
// its track's buffer while the last track is pulled first, as one block that the account sees.
TEST(FrameMemory, WaitingFramesAreChargedAndALaceWaitsAsOneBlock) {
    const unsigned long long tracks = 1000;
    Puller puller(shapes::LacedTracks(tracks));
    const unsigned long long head = puller->ElementMemoryUse();
    ASSERT_TRUE(puller.Pull(tracks).has_value());
    const unsigned long long waiting = puller->ElementMemoryUse() - head;
    EXPECT_GE(waiting, (tracks - 1) * sizeof(MKV::MkvInputBlock));
    EXPECT_LE(waiting, (tracks - 1) * (sizeof(MKV::MkvInputBlock) + 256) + 65536);
    EXPECT_EQ(puller->ReaderMemoryUse(), tracks * 200);
    // In turn, every track gives its 200 frames.
    for (unsigned long long t = 1; t < tracks; ++t) {
        std::vector<Frame> frames = puller.PullAll(t);
        ASSERT_EQ(frames.size(), 200u) << t;
        EXPECT_EQ(frames.back().bytes, Bytes{static_cast<unsigned char>(t)}) << t;
        EXPECT_EQ(frames.back().time, 199u * 10) << t;
    }
    EXPECT_EQ(puller.PullAll(tracks).size(), 199u);
    EXPECT_EQ(puller->ReaderMemoryUse(), 0u);
    EXPECT_LE(puller->ElementMemoryUse() - head, 65536u);
}

// Every Cues element met is a place of the location index: kept, a node of an ordered set at
// least (its links, its place and the account's header), on the account.
TEST(FrameMemory, TheCuesPlacesAreCharged) {
    unsigned long long use[2] = {};
    const unsigned long long counts[2] = {2000, 8000};
    for (int i = 0; i < 2; ++i) {
        ParserOver parser(shapes::EmptyCues(counts[i]));
        parser->Parse();
        use[i] = parser->ElementMemoryUse();
    }
    const unsigned long long node = 4 * sizeof(void*) + sizeof(unsigned long long) + kHeader;
    EXPECT_GE(use[1] - use[0], (counts[1] - counts[0]) * node);
}

}  // namespace
