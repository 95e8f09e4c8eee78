// The per-track frame buffer: at most 200 blocks in file order, the eviction of a pulled track's
// oldest block, the refusal of a track never pulled, duplicates, and the data bytes it counts.

#include <gtest/gtest.h>

#include "mkv/ZUNK_VELOMA_KYV_MKV_InputFrameBuffer.h"

namespace {

using MKV::MkvInputBlock;
using MKV::MkvInputFrameBuffer;
using Result = MkvInputFrameBuffer::AddResult;

// A block at a position with data of some bytes (none for 0) that counts its deletion.
class Counted : public MkvInputBlock {
public:
    Counted(unsigned long long position, unsigned long long bytes, int* deleted) : m_deleted(deleted) {
        Position() = position;
        if (bytes != 0) AdoptBlockData(new MKV::MkvBlockDataVector(bytes));
    }
    ~Counted() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Fills a buffer with count blocks of 10 bytes at positions 100, 200, ...
void Fill(MkvInputFrameBuffer& buffer, int count, int* deleted) {
    for (int i = 1; i <= count; ++i)
        ASSERT_EQ(buffer.add(100ULL * i, new Counted(100ULL * i, 10, deleted)), Result::kStored);
}

TEST(FrameBuffer, KeepsItsBlocksInKeyOrderAndCountsTheirData) {
    int deleted = 0;
    MkvInputFrameBuffer buffer;
    EXPECT_EQ(buffer.add(300, new Counted(300, 5, &deleted)), Result::kStored);
    EXPECT_EQ(buffer.add(100, new Counted(100, 7, &deleted)), Result::kStored);
    EXPECT_EQ(buffer.add(200, new Counted(200, 0, &deleted)), Result::kStored);
    EXPECT_EQ(buffer.DataBytes(), 12u);
    EXPECT_FALSE(buffer.Pulled());
    EXPECT_EQ(buffer.front()->Position(), 100u);
    EXPECT_TRUE(buffer.Pulled());
    buffer.pop_front(true);
    EXPECT_EQ(buffer.DataBytes(), 5u);
    EXPECT_EQ(deleted, 1);
    // Taken out without deleting: the block is the caller's.
    MkvInputBlock* kept = buffer.front();
    buffer.pop_front(false);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(buffer.size(), 1u);
    delete kept;
    buffer.clear();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(buffer.DataBytes(), 0u);
    EXPECT_TRUE(buffer.Pulled());  // clear keeps it
    buffer.clear();                // an empty buffer: nothing happens
}

TEST(FrameBuffer, TheBlockOfATrackNeverPulledPastTwoHundredEmptiesItAndIsRefused) {
    int deleted = 0;
    MkvInputFrameBuffer buffer;
    Fill(buffer, 200, &deleted);
    EXPECT_EQ(buffer.DataBytes(), 2000u);
    Counted* next = new Counted(50000, 10, &deleted);
    EXPECT_EQ(buffer.add(50000, next), Result::kRefused);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.DataBytes(), 0u);
    EXPECT_EQ(deleted, 200);
    delete next;  // a refused block stays the caller's
}

TEST(FrameBuffer, APulledTrackLosesItsOldestBlockAndTheFirstFrameOfALaceCanGo) {
    int deleted = 0;
    MkvInputFrameBuffer buffer;
    // The oldest entries are the frames of a lace at 100: 100, 101, 102.
    for (unsigned long long i = 0; i < 3; ++i) buffer.add(100 + i, new Counted(100, 10, &deleted));
    for (int i = 2; i <= 198; ++i) buffer.add(100ULL * i, new Counted(100ULL * i, 10, &deleted));
    ASSERT_EQ(buffer.size(), 200u);
    buffer.front();  // pulled
    EXPECT_EQ(buffer.add(90000, new Counted(90000, 10, &deleted)), Result::kStored);
    EXPECT_EQ(buffer.size(), 200u);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(buffer.DataBytes(), 2000u);
    // The lace's first frame went; its second is now the oldest.
    buffer.pop_front(true);
    EXPECT_EQ(buffer.front()->Position(), 100u);
}

TEST(FrameBuffer, ADuplicateKeyIsNotStoredAndEvictsNothing) {
    int deleted = 0;
    MkvInputFrameBuffer buffer;
    Fill(buffer, 200, &deleted);
    buffer.front();
    Counted* twin = new Counted(100, 99, &deleted);
    EXPECT_EQ(buffer.add(100, twin), Result::kDuplicate);
    EXPECT_EQ(buffer.size(), 200u);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(buffer.DataBytes(), 2000u);
    delete twin;
}

TEST(FrameBuffer, ClearKeyFramesTouchesOnlyTheKeysAsked) {
    int deleted = 0;
    MkvInputFrameBuffer buffer;
    for (unsigned long long key : {10ULL, 20ULL, 21ULL, 30ULL}) {
        Counted* block = new Counted(key, 0, &deleted);
        block->KeyFrame() = true;
        buffer.add(key, block);
    }
    buffer.ClearKeyFrames(20, 30);
    std::vector<bool> keys;
    while (buffer.size() != 0) {
        keys.push_back(buffer.front()->KeyFrame());
        buffer.pop_front(true);
    }
    EXPECT_EQ(keys, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
