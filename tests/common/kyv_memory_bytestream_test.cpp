// The in-memory byte stream: the block contract of the file stream over bytes in memory.

#include <gtest/gtest.h>

#include "common/kyv_error.h"
#include "common/kyv_memory_bytestream.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(MemoryByteStream, ShortReadsFollowThePartialReadPolicy) {
    KYV::MemoryByteStream stream({1, 2, 3});
    unsigned char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_THROW(stream.Read(buffer, 2), KYV::partial_read_exception);
    stream.SetPosition(1ULL);
    stream.SetPartialReadPolicy(true);
    EXPECT_EQ(stream.Read(buffer, 8), 2u);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_TRUE(stream.IsEndOfFile());
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
}

TEST(MemoryByteStream, WritesGrowTheBytes) {
    KYV::MemoryByteStream stream;
    const unsigned char bytes[] = {7, 8};
    stream.SetPosition(3ULL);
    stream.Write(bytes, 2);
    EXPECT_EQ(stream.data(), (Bytes{0, 0, 0, 7, 8}));
    stream.SetPosition(-1, KYV::kSeekEnd);
    EXPECT_EQ(stream.GetPosition(), 4u);
    stream.SetPosition(-2, KYV::kSeekCurrent);
    EXPECT_EQ(stream.GetPosition(), 2u);
    EXPECT_THROW(stream.SetPosition(-3, KYV::kSeekCurrent), KYV::io_exception);
    EXPECT_EQ(stream.GetPosition(), 2u);
}

TEST(MemoryByteStream, TypedReadsFollowTheByteOrder) {
    KYV::MemoryByteStream stream({0x01, 0x02}, KYV::kBigEndian);
    unsigned short value = 0;
    stream.Read(value);
    EXPECT_EQ(value, 0x0102);
}

// A memory stream that may deliver other bytes than it holds.
class Derived : public KYV::MemoryByteStream {
public:
    using KYV::MemoryByteStream::MemoryByteStream;
};

TEST(MemoryByteStream, LendsItsBytesButASubclassOnlyWhenItSaysSo) {
    KYV::MemoryByteStream stream({4, 5, 6});
    unsigned long long length = 99;
    EXPECT_EQ(stream.HeldBytes(length), stream.data().data());
    EXPECT_EQ(length, 3u);
    // Where the stream stands does not matter: the bytes are the whole stream's.
    stream.SetPosition(2ULL);
    EXPECT_EQ(stream.HeldBytes(length), stream.data().data());
    // A write may move them: asked again, they are where the stream holds them now.
    const unsigned char more[1000] = {};
    stream.Write(more, sizeof more);
    EXPECT_EQ(stream.HeldBytes(length), stream.data().data());
    EXPECT_EQ(length, 1002u);

    Derived derived({1, 2});
    length = 99;
    EXPECT_EQ(derived.HeldBytes(length), nullptr);
    EXPECT_EQ(length, 0u);
}

}  // namespace
