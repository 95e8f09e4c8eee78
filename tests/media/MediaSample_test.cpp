/*
 * Exercises BaseMediaSample, which keeps a sample's times, number, size and copy mode as keyed
 * variant attributes beside one data pointer. The copy mode decides who owns that pointer: a
 * borrowed buffer stays the caller's, a copied one is duplicated, and an adopted one passes to the
 * sample. Several tests therefore depend on the order in which samples go out of scope and buffers
 * are freed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "support/MediaAllocationProbe.h"
#include "media/MediaSample.h"
#include "support/MediaTestSupport.h"

using namespace KYV;
using mediatest::Bytes;
using mediatest::ExpectFailure;
using mediatest::Seconds;

namespace {

// The block comes from malloc because the tests that keep or regain it release it with std::free.
// The caller owns the result until an adopting sample takes it.
unsigned char* MallocCopy(const Bytes& bytes) {
    auto* p = static_cast<unsigned char*>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Uses EXPECT because gtest's fatal assertions need a function returning void; after a wrong kind
// is reported, the conversion still runs.
long long StoredInt(const IMediaSample& sample, MediaSampleAttributeID id) {
    LiberalVariant value = sample.GetAttributeValue(id);
    EXPECT_EQ(value.GetVariantType(), kVariantInt) << "key " << id;
    return static_cast<long long>(value);
}

}  // namespace

TEST(MediaSample, ValueConstructorStoresSixIntegerKeysInOrder) {
    unsigned char bytes[5] = {1, 2, 3, 4, 5};
    BaseMediaSample sample(Seconds(1.5), Seconds(0.04), 3, true, 5, bytes, kCopyModeBorrowed);
    EXPECT_EQ(sample.GetAttributeIdList(),
              (std::vector<MediaSampleAttributeID>{kSampleTimeStamp, kSampleDuration, kSampleNumber,
                                                   kSampleKeyFrame, kSampleDataSize, kSampleCopyMode}));
    EXPECT_EQ(StoredInt(sample, kSampleTimeStamp), 1500000000LL);
    EXPECT_EQ(StoredInt(sample, kSampleDuration), 40000000LL);
    EXPECT_EQ(StoredInt(sample, kSampleNumber), 3);
    EXPECT_EQ(StoredInt(sample, kSampleKeyFrame), 1);  // an integer, not a flag
    EXPECT_EQ(StoredInt(sample, kSampleDataSize), 5);
    EXPECT_EQ(StoredInt(sample, kSampleCopyMode), 0);
    EXPECT_EQ(sample.GetTimeStamp().TotalSeconds(), 1.5);
    EXPECT_EQ(sample.GetTimeStamp().TotalNanoseconds(), 1500000000u);
}

// Each key keeps its own value: the engine's keys set on a sample after the container's, each read
// back as set (two keys of one number would give one of them the other's value), and the copy mode
// each sample was made with is the one it stores.
TEST(MediaSample, EachKeyKeepsItsOwnValueAndTheCopyModeIsStored) {
    for (CopyMode mode : {kCopyModeBorrowed, kCopyModeCopied, kCopyModeAdopted}) {
        SCOPED_TRACE(int(mode));
        unsigned char* bytes = MallocCopy({1, 2, 3});
        unsigned char borrowed[3] = {1, 2, 3};
        BaseMediaSample sample(Seconds(2.0), Seconds(0.04), 7, false, 3,
                               mode == kCopyModeBorrowed ? borrowed : bytes, mode);
        // The borrowed sample was given the stack array and the copied one has its own bytes, so
        // in both cases the block is still the test's to free. An adopting sample owns it, and
        // freeing it here too would release it twice.
        if (mode != kCopyModeAdopted) std::free(bytes);
        EXPECT_EQ(StoredInt(sample, kSampleCopyMode), int(mode));
        const MediaSampleAttributeID added[] = {kSampleDecodeTime, kSampleFrameType, kSampleDisplayFlag,
                                               kSampleCopyCallbackTime, kSampleDecoderThreadId,
                                               kSampleDecodeStart};
        // The six keys get 100 to 105, no two alike, and are read back after the last one is
        // written. If the first two shared a number, the first would read 101 instead of 100.
        int value = 100;
        for (MediaSampleAttributeID id : added) {
            LiberalVariant v;
            v = value++;
            sample.SetAttributeValue(id, v);
        }
        value = 100;
        for (MediaSampleAttributeID id : added) EXPECT_EQ(StoredInt(sample, id), value++) << "key " << id;
        EXPECT_EQ(StoredInt(sample, kSampleNumber), 7);
        EXPECT_EQ(StoredInt(sample, kSampleDataSize), 3);
        EXPECT_EQ(StoredInt(sample, kSampleCopyMode), int(mode));
    }
}

TEST(MediaSample, CopiedModeKeepsItsOwnBytes) {
    Bytes source = {9, 8, 7, 6};
    BaseMediaSample sample(Time(), Time(), 1, false, 4, source.data(), kCopyModeCopied);
    ASSERT_NE(sample.GetData(), source.data());
    source[0] = 0;
    EXPECT_EQ(Bytes(sample.GetData(), sample.GetData() + 4), (Bytes{9, 8, 7, 6}));
}

// The inner scope destroys the borrowing sample before the array is read again; a sample that
// freed this stack memory would fail there. The adopted block has no free here because the sample
// releases it.
TEST(MediaSample, BorrowedAndAdoptedModesKeepThePointer) {
    unsigned char borrowed[3] = {1, 2, 3};
    {
        BaseMediaSample sample(Time(), Time(), 1, false, 3, borrowed, kCopyModeBorrowed);
        EXPECT_EQ(sample.GetData(), borrowed);
    }
    EXPECT_EQ(borrowed[2], 3);  // still the caller's
    unsigned char* adopted = MallocCopy({4, 5, 6});
    BaseMediaSample sample(Time(), Time(), 1, false, 3, adopted, kCopyModeAdopted);
    EXPECT_EQ(sample.GetData(), adopted);
}

TEST(MediaSample, SettingBorrowedModeHandsTheBufferBack) {
    unsigned char* buffer = MallocCopy({1, 2});
    {
        BaseMediaSample sample(Time(), Time(), 1, false, 2, buffer, kCopyModeAdopted);
        // Ownership has to be given up before the closing brace: the destructor acts on the mode
        // in force at that moment, and so leaves the buffer alone.
        sample.SetCopyMode(kCopyModeBorrowed);
    }
    EXPECT_EQ(buffer[1], 2);
    std::free(buffer);  // ours again: a second free would have crashed
}

TEST(MediaSample, AContainerSampleLacksTheEngineKeys) {
    BaseMediaSample sample(Time(), Time(), 1, true, 0, nullptr, kCopyModeBorrowed);
    ExpectFailure<exception>([&] { sample.GetAttributeValue(kSampleDecodeTime); }, L"Attribute not found",
                             "GetAttributeValue", 114);
    EXPECT_FALSE(sample.IsAttributeAvailable(kSampleDecodeTime));
}

// Both samples start with the same six keys and add one that the other lacks, so the union is 6 +
// 1 + 1 = 8. For shared keys the source wins: number 9 becomes 7 and 5 s becomes 2 s.
TEST(MediaSample, CopyAttributesOverwritesSharedKeysAndKeepsItsOwn) {
    BaseMediaSample source(Seconds(2), Seconds(1), 7, true, 0, nullptr, kCopyModeBorrowed);
    LiberalVariant decodeTime;
    decodeTime = 12.5;
    source.SetAttributeValue(kSampleDecodeTime, decodeTime);
    BaseMediaSample target(Seconds(5), Seconds(3), 9, false, 0, nullptr, kCopyModeBorrowed);
    LiberalVariant start;
    start = 99.0;
    target.SetAttributeValue(kSampleDecodeStart, start);
    target.CopyAttributes(source);
    EXPECT_EQ(target.GetNumber(), 7u);
    EXPECT_EQ(target.GetTimeStamp().TotalSeconds(), 2.0);
    EXPECT_TRUE(target.IsKeyFrame());
    EXPECT_EQ(static_cast<double>(target.GetAttributeValue(kSampleDecodeTime)), 12.5);
    EXPECT_EQ(static_cast<double>(target.GetAttributeValue(kSampleDecodeStart)), 99.0);
    EXPECT_EQ(target.GetAttributeIdList().size(), 8u);
}

// The value 4,294,967,303 needs 33 bits, and its low 32 hold 7. Neither the setter nor the getter
// throws on the wider value.
TEST(MediaSample, DataSizeKeepsTheLow32BitsOfAWiderValue) {
    BaseMediaSample sample(Time(), Time(), 1, false, 0, nullptr, kCopyModeBorrowed);
    LiberalVariant size;
    size = static_cast<long long>((1ull << 32) + 7);
    sample.SetAttributeValue(kSampleDataSize, size);
    EXPECT_EQ(sample.GetDataSize(), 7u);
}

// The constructor stores this key as an integer; a boolean variant replaces it here, so IsKeyFrame
// must convert the value and not insist on one kind.
TEST(MediaSample, KeyFrameReadsFromRealsAndFlagsToo) {
    BaseMediaSample sample(Time(), Time(), 1, false, 0, nullptr, kCopyModeBorrowed);
    LiberalVariant flag;
    flag = true;
    sample.SetAttributeValue(kSampleKeyFrame, flag);
    EXPECT_TRUE(sample.IsKeyFrame());
    sample.SetIsKeyFrame(false);
    EXPECT_EQ(static_cast<double>(sample.GetAttributeValue(kSampleKeyFrame)), 0.0);
}

TEST(MediaSample, CopyingConstructorModes) {
    Bytes bytes = {1, 2, 3, 4};
    BaseMediaSample source(Seconds(1), Seconds(1), 4, true, 4, bytes.data(), kCopyModeBorrowed);

    BaseMediaSample borrowed(source, kCopyModeBorrowed);
    EXPECT_EQ(borrowed.GetData(), bytes.data());
    EXPECT_EQ(borrowed.GetCopyMode(), kCopyModeBorrowed);
    EXPECT_EQ(borrowed.GetNumber(), 4u);

    BaseMediaSample copied(source, kCopyModeCopied);
    EXPECT_NE(copied.GetData(), bytes.data());
    EXPECT_EQ(Bytes(copied.GetData(), copied.GetData() + 4), bytes);
    EXPECT_EQ(copied.GetCopyMode(), kCopyModeCopied);

    // Adopting would give the source's buffer two owners: the copy holds its own bytes.
    BaseMediaSample adopted(source, kCopyModeAdopted);
    EXPECT_NE(adopted.GetData(), bytes.data());
    EXPECT_EQ(Bytes(adopted.GetData(), adopted.GetData() + 4), bytes);
    EXPECT_EQ(adopted.GetCopyMode(), kCopyModeCopied);
}

// Size 0 with a null pointer is a valid source even in copied mode: nothing is copied and the
// pointer stays null. With a size of 8 a null pointer is an error, as CopyingFromNoBytesIsRefused
// shows.
TEST(MediaSample, ACopyOfAnEmptySampleHoldsNoBuffer) {
    BaseMediaSample source(Time(), Time(), 1, false, 0, nullptr, kCopyModeBorrowed);
    BaseMediaSample copy(source, kCopyModeCopied);
    EXPECT_EQ(copy.GetData(), nullptr);
}

// SetData takes a pointer and no length, so a replacement must hold as many bytes as the sample's
// stored size, 3 here.
TEST(MediaSample, SetDataCopiesInCopiedModeAndReplacesTheOwnedBuffer) {
    Bytes first = {1, 2, 3};
    BaseMediaSample sample(Time(), Time(), 1, false, 3, first.data(), kCopyModeCopied);
    unsigned char* own = sample.GetData();
    sample.SetData(own);  // copies from the old buffer before freeing it
    // The new buffer is allocated while the old one is still live, so the two addresses must
    // differ.
    EXPECT_NE(sample.GetData(), own);
    EXPECT_EQ(Bytes(sample.GetData(), sample.GetData() + 3), first);
    Bytes second = {7, 8, 9};
    sample.SetData(second.data());
    EXPECT_EQ(Bytes(sample.GetData(), sample.GetData() + 3), second);
}

TEST(MediaSample, SetDataInAdoptedModeTakesTheNewBuffer) {
    BaseMediaSample sample(Time(), Time(), 1, false, 2, MallocCopy({1, 2}), kCopyModeAdopted);
    unsigned char* next = MallocCopy({3, 4});
    sample.SetData(next);  // the first buffer is freed, the second adopted
    EXPECT_EQ(sample.GetData(), next);
    sample.SetData(next);  // the same buffer again is not freed
    EXPECT_EQ(sample.GetData()[1], 4);
}

TEST(MediaSample, SetDataInBorrowedModeFreesNothing) {
    unsigned char a[2] = {1, 2};
    unsigned char b[2] = {3, 4};
    BaseMediaSample sample(Time(), Time(), 1, false, 2, a, kCopyModeBorrowed);
    sample.SetData(b);
    EXPECT_EQ(sample.GetData(), b);
}

TEST(MediaSample, AFailedCopyAllocationThrowsOutOfMemory) {
    Bytes bytes(64, 1);
    // The limit of 16 is below the 64 bytes that a copy needs here. It stays in force after a
    // failure, which is why the test ends by passing 0.
    SetMediaAllocationLimit(16);
    ExpectFailure<out_of_memory_exception>(
        [&] { BaseMediaSample sample(Time(), Time(), 1, false, 64, bytes.data(), kCopyModeCopied); },
        L"Failed to allocate sample data");
    BaseMediaSample source(Time(), Time(), 1, false, 64, bytes.data(), kCopyModeBorrowed);
    ExpectFailure<out_of_memory_exception>([&] { BaseMediaSample copy(source, kCopyModeCopied); },
                                           L"Failed to allocate sample data");
    BaseMediaSample target(Time(), Time(), 1, false, 64, bytes.data(), kCopyModeBorrowed);
    // SetCopyMode changes the mode without copying, so it succeeds under the limit and leaves the
    // borrowed pointer in place. The allocation comes with SetData.
    target.SetCopyMode(kCopyModeCopied);
    ExpectFailure<out_of_memory_exception>([&] { target.SetData(bytes.data()); },
                                           L"Failed to allocate sample data");
    EXPECT_EQ(target.GetData(), bytes.data());  // unchanged
    // The pointer still belongs to the vector. Left in copied mode, the sample would treat it as
    // its own buffer and free it on destruction.
    target.SetCopyMode(kCopyModeBorrowed);
    SetMediaAllocationLimit(0);
}

TEST(MediaSample, CopyingFromNoBytesIsRefused) {
    ExpectFailure<bad_pointer_exception>(
        [] { BaseMediaSample sample(Time(), Time(), 1, false, 8, nullptr, kCopyModeCopied); },
        L"data cannot be null");
}
