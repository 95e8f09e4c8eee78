/*
 * Tests KYV::BufferedByteStream, which reads ahead from a source it owns, together with its
 * CircularQueue and the ReadAheadWantsFill rule. Requests up to the buffer size are served from
 * the queue as a whole, while larger ones are gathered across refills; a size of 0 passes
 * everything straight to the source. GateSource is an in-memory source that counts seeks and
 * reports its deletion, which lets the tests tell a skip inside the queue from a real reposition.
 * Direct reads keep a position separate from the buffered one.
 */
#include "common/kyv_buffered_bytestream.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "common/kyv_file_bytestream.h"
#include "statistics/core/CoreStatistics.h"
#include "support/kyv_gate_source.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;
using kyvtest::GateSource;

std::wstring message_of(const KYV::exception& e) { return e.describe_simple(); }

TEST(CircularQueue, CapacityFourWrapsAndRefuses) {
    KYV::CircularQueue<unsigned char> queue(4);
    const unsigned char five[5] = {1, 2, 3, 4, 5};
    try {
        // A push over the capacity is refused as a whole. The push and pop of three below leave
        // the queue empty, so nothing of the five was kept.
        queue.push(five, 5);
        FAIL();
    } catch (const KYV::exception& e) {
        EXPECT_EQ(message_of(e), L"Array is too full to push that many elements");
    }
    unsigned char out[5] = {};
    queue.push(five, 3);
    queue.pop(3, out);
    EXPECT_TRUE(queue.empty());
    const unsigned char next[3] = {7, 8, 9};
    queue.push(next, 3);
    EXPECT_EQ(queue.size(), 3u);
    // Capacity 4 uses five slots. Three pushes and pops moved the start to slot 3, so the new
    // bytes land in 3, 4 and 0.
    EXPECT_EQ(queue.storage()[3], 7);
    EXPECT_EQ(queue.storage()[4], 8);
    EXPECT_EQ(queue.storage()[0], 9);
    try {
        // erase refuses a count equal to the size: with three queued, 3 throws and 2 leaves one.
        // Taking the last element goes through pop, or clear.
        queue.erase(3);
        FAIL();
    } catch (const KYV::exception& e) {
        EXPECT_EQ(message_of(e), L"Pop size larger than number of elements in array");
    }
    queue.erase(2);
    EXPECT_EQ(queue.size(), 1u);
    queue.pop(1, out);
    EXPECT_EQ(out[0], 9);
}

TEST(CircularQueue, PopRefusals) {
    KYV::CircularQueue<unsigned char> queue(4);
    unsigned char out[8];
    // Both run on an empty queue, so the first case shows that the capacity check comes before the
    // empty check.
    const struct {
        unsigned long long count;
        const wchar_t* message;
    } cases[] = {{5, L"Size larger than array"}, {1, L"Cannot pop array is empty"}};
    for (const auto& c : cases) {
        try {
            queue.pop(c.count, out);
            FAIL();
        } catch (const KYV::exception& e) {
            EXPECT_EQ(message_of(e), c.message);
        }
    }
    const unsigned char two[2] = {1, 2};
    queue.push(two, 2);
    // Within the capacity but more than is queued. The refusal must leave both elements in place.
    EXPECT_THROW(queue.pop(3, out), KYV::exception);
    queue.pop(0, out);  // nothing to do
    EXPECT_EQ(queue.size(), 2u);
    queue.clear();
    EXPECT_TRUE(queue.empty());
}

TEST(CircularQueue, MatchesAPlainFifo) {
    // The fixed seed makes each run repeat the same steps, so a reported step number can be
    // reproduced.
    std::mt19937 random(7);
    KYV::CircularQueue<unsigned char> queue(13);
    std::deque<unsigned char> reference;
    unsigned char next = 0;
    for (int step = 0; step < 2000; ++step) {
        // Ranges from 0 to 13, so a single operation can fill or drain the whole queue.
        unsigned long long n = random() % 14;
        // A push that would not fit falls through to the pop branch. With n at 0 the push receives
        // an empty vector's pointer, so it must accept a zero count.
        if (random() % 2 == 0 && reference.size() + n <= 13) {
            Bytes in(n);
            for (auto& b : in) reference.push_back(b = next++);
            queue.push(in.data(), n);
        } else if (n <= reference.size() && n > 0) {
            Bytes out(n);
            queue.pop(n, out.data());
            for (unsigned char b : out) {
                ASSERT_EQ(b, reference.front()) << "step " << step;
                reference.pop_front();
            }
        }
        ASSERT_EQ(queue.size(), reference.size());
    }
}

// The collection is shared by the whole process, so callers compare against a count taken
// beforehand instead of expecting absolute numbers.
size_t count_registered(KYV::StatName name) {
    size_t n = 0;
    for (const auto& entry : KYV::StatCollection::GetAllStats())
        n += entry.second->GetStatName() == name ? 1 : 0;
    return n;
}

// The filler's rule. A reader asleep for more than is queued is woken only by a fill, so it gets
// one in every state of the read-ahead that leaves room; otherwise the filler waits for a chunk's
// room, rests after large reads and runs only one chunk ahead before the first read.
TEST(ReadAheadRule, AWaitingReaderIsAlwaysFilledForWhileThereIsRoom) {
    struct Case {
        unsigned long long queued;
        bool readerWaiting, readerStreams, readerStarted;
        bool fill;
    };
    // Buffer 16, chunk 4.
    const Case cases[] = {
        {0, false, false, true, true},    // room for a chunk
        {12, false, false, true, true},   // exactly a chunk's room
        {13, false, false, true, false},  // less than a chunk: wait for the reader to take more
        {13, true, false, true, true},    // ... unless the reader waits
        {0, false, true, true, false},    // large reads rest the read-ahead
        {0, true, true, true, true},      // ... but not a reader waiting after them (end test)
        {15, true, true, true, true},
        {3, false, false, false, true},  // before the first read: one chunk ahead
        {4, false, false, false, false},
        {4, true, false, false, true},   // ... or what a waiting reader needs
        {16, true, false, true, false},  // full: nothing to fill, whoever waits
        {16, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "queued " << c.queued << " waiting " << c.readerWaiting
                                        << " streams " << c.readerStreams << " started " << c.readerStarted);
        // The literals are the capacity and the chunk size. With 12 queued, 12 + 4 just fits in
        // 16; with 13 it does not, so the fill depends on a waiting reader.
        EXPECT_EQ(KYV::ReadAheadWantsFill(KYV::ReadAheadState{c.queued, 16, 4, c.readerWaiting,
                                                              c.readerStreams, c.readerStarted}),
                  c.fill);
    }
}

TEST(BufferedByteStream, NullSourceIsRefused) {
    try {
        KYV::BufferedByteStream stream(nullptr, 16);
        FAIL();
    } catch (const KYV::null_pointer_exception& e) {
        // The whole text is compared, including the prefix that appears twice, so changing how
        // messages are composed breaks this test.
        EXPECT_EQ(message_of(e), L"the pointer is bad: the pointer is bad: Bytestream is null");
    }
}

TEST(BufferedByteStream, TakesOverSourceSettingsAndStatistics) {
    bool deleted = false;
    size_t rates = count_registered(KYV::kStatBufferedReadRate);
    size_t sizes = count_registered(KYV::kStatReadAheadBufferSize);
    // Size 0 is the pass-through mode. Settings, statistics and ownership must behave the same
    // there.
    for (unsigned long long size : {0ull, 64ull}) {
        auto* source = new GateSource(kyvtest::pattern_bytes(100), &deleted);
        // Set before wrapping, because the stream takes its byte order from the source.
        source->SetEndianType(KYV::kBigEndian);
        {
            KYV::BufferedByteStream stream(source, size);
            EXPECT_EQ(stream.GetEndianType(), KYV::kBigEndian);
            EXPECT_FALSE(stream.GetPartialReadPolicy());
            // The source is switched to allow short reads, so a fill near the end can return what
            // is left, while the stream itself stays strict towards its callers.
            EXPECT_TRUE(source->GetPartialReadPolicy());
            EXPECT_EQ(stream.GetStreamDetails().readAheadBufferSize, size);
            EXPECT_EQ(stream.GetFilename(), KYV::string(L"memory"));
            EXPECT_EQ(count_registered(KYV::kStatBufferedReadRate), rates + 1);
            EXPECT_EQ(count_registered(KYV::kStatReadAheadBufferSize), sizes + 1);
            // Checks each entry with this name, so it relies on no other buffered stream of a
            // different size being alive in the process.
            for (const auto& entry : KYV::StatCollection::GetAllStats()) {
                if (entry.second->GetStatName() == KYV::kStatReadAheadBufferSize) {
                    EXPECT_EQ(entry.second->GetValue().GetInt64Val(), static_cast<long long>(size));
                }
            }
            EXPECT_FALSE(deleted);
        }
        // The stream owns the raw pointer it was given and deletes the source when it is
        // destroyed.
        EXPECT_TRUE(deleted);
        // Both passes share the flag, so it is reset before the next source is created.
        deleted = false;
        EXPECT_EQ(count_registered(KYV::kStatBufferedReadRate), rates);
        EXPECT_EQ(count_registered(KYV::kStatReadAheadBufferSize), sizes);
    }
}

TEST(BufferedByteStream, SinksAreKeptApart) {
    struct Sink : KYV::IByteStreamPerformanceStats {
        void SetReadRate(double) override {}
        void SetWriteRate(double) override {}
    } own;
    // Created after the sink, so it is destroyed first and does not outlive the object it points
    // to.
    KYV::BufferedByteStream stream(new GateSource(Bytes(10)), 16);
    EXPECT_EQ(stream.GetFromMemoryPerformanceStats(), nullptr);
    stream.SetPerformanceStats(&own);
    EXPECT_EQ(stream.GetFromMemoryPerformanceStats(), &own);
    EXPECT_EQ(stream.GetPerformanceStats(), nullptr);  // the source's
}

TEST(BufferedByteStream, PassThroughReachesSourceForEveryPositioning) {
    Bytes data = kyvtest::pattern_bytes(50);
    auto* source = new GateSource(data);
    KYV::BufferedByteStream stream(source, 0);
    stream.SetPosition(0ull);
    stream.SetPosition(0ull);
    // Two seeks for the same position show that pass-through mode does not skip a redundant one.
    EXPECT_EQ(source->seeks(), 2);
    unsigned char byte = 0;
    stream.Read(byte);
    EXPECT_EQ(byte, data[0]);
    // One byte was read and the source moved by one, so nothing was read ahead.
    EXPECT_EQ(source->GetPosition(), 1u);
    stream.SetPosition(0, KYV::kSeekEnd);
    EXPECT_TRUE(stream.IsEndOfFile());
    EXPECT_THROW(stream.Read(byte), KYV::partial_read_exception);
}

TEST(BufferedByteStream, ShortSmallReadFollowsPolicy) {
    Bytes data = kyvtest::pattern_bytes(4);
    KYV::BufferedByteStream strict(new GateSource(data), 16);
    unsigned char buffer[10];
    try {
        // Ten fits the buffer of 16, so the small path waits for the full amount, and the source
        // ends after 4.
        strict.Read(buffer, 10);
        FAIL();
    } catch (const KYV::unexpected_eof_exception& e) {
        EXPECT_EQ(
            message_of(e),
            L"unexpected end of file reached: I/O error: Can't refill buffer & read size > data in buffer.");
    }
    KYV::BufferedByteStream lenient(new GateSource(data), 16);
    lenient.SetPartialReadPolicy(true);
    EXPECT_EQ(lenient.Read(buffer, 10), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), data);
    // With partial reads allowed, the end of the data is a count of 0 instead of an exception.
    EXPECT_EQ(lenient.Read(buffer, 10), 0u);
    EXPECT_TRUE(lenient.IsEndOfFile());
}

TEST(BufferedByteStream, SmallAndLargePathsAtTheEnd) {
    Bytes data = kyvtest::pattern_bytes(10);
    KYV::BufferedByteStream stream(new GateSource(data), 4);
    Bytes got(5);
    EXPECT_EQ(stream.Read(got.data(), 4), 4u);  // exactly the buffer size: small path
    EXPECT_EQ(stream.Read(got.data(), 5), 5u);  // one more: large path across refills
    EXPECT_EQ(Bytes(got.begin(), got.end()), Bytes(data.begin() + 4, data.begin() + 9));
    try {
        // Nine of ten bytes are gone. The large path copies the last one out before it throws, so
        // the caller's buffer and the position have both changed despite the exception.
        stream.Read(got.data(), 5);
        FAIL();
    } catch (const KYV::unexpected_eof_exception& e) {
        EXPECT_EQ(message_of(e),
                  L"unexpected end of file reached: I/O error: At EOF, buffer empty, and did not "
                  L"fulfill read size request.");
    }
    EXPECT_EQ(got[0], data[9]);
    EXPECT_EQ(stream.GetPosition(), 10u);  // the byte taken counts
    EXPECT_TRUE(stream.IsEndOfFile());
}

TEST(BufferedByteStream, RepositioningSkipsInsideQueueOrReloads) {
    Bytes data = kyvtest::pattern_bytes(16);
    auto* source = new GateSource(data);
    KYV::BufferedByteStream stream(source, 32);
    stream.SetPartialReadPolicy(true);
    // Answering this needs the first fill, so the seek count taken next is a settled baseline.
    EXPECT_FALSE(stream.IsEndOfFile());  // the one fill holds all 16 bytes
    int seeks = source->seeks();
    stream.SetPosition(0ull);
    // Forward and still inside the queue, so five bytes are dropped without touching the source.
    stream.SetPosition(5ull);
    EXPECT_EQ(source->seeks(), seeks);
    unsigned char byte = 0;
    stream.Read(byte);
    EXPECT_EQ(byte, data[5]);
    // At position 6 there are 10 bytes queued. Skipping all 10 is no longer a skip inside the
    // queue, so the source is repositioned.
    stream.SetPosition(6 + 10, KYV::kSeekBegin);  // exactly past the queued bytes
    EXPECT_EQ(source->seeks(), seeks + 1);
    EXPECT_TRUE(stream.IsEndOfFile());
    // Bytes already consumed cannot be taken from the queue again, so going back costs another
    // seek.
    stream.SetPosition(-14, KYV::kSeekCurrent);  // back to 2
    EXPECT_EQ(source->seeks(), seeks + 2);
    stream.Read(byte);
    EXPECT_EQ(byte, data[2]);
    stream.SetPosition(-1, KYV::kSeekEnd);
    stream.Read(byte);
    EXPECT_EQ(byte, data[15]);
    EXPECT_EQ(stream.GetPosition(), 16u);
    // 2^63 is one more than a signed 64-bit offset can hold.
    EXPECT_THROW(stream.SetPosition(1ull << 63), KYV::null_pointer_exception);
    // From position 16 this would land at -84, before the start.
    EXPECT_THROW(stream.SetPosition(-100, KYV::kSeekCurrent), KYV::io_exception);
}

TEST(BufferedByteStream, DirectReadsLeaveBufferedStateAlone) {
    Bytes data = kyvtest::pattern_bytes(1000);
    KYV::BufferedByteStream stream(new GateSource(data), 64);
    Bytes got(10);
    // Leaves the buffered position at 10, which must survive everything done in direct mode.
    stream.Read(got.data(), 10);
    stream.SetDirectReads(true);
    stream.SetDirectReads(true);  // a second switch changes nothing
    EXPECT_TRUE(stream.AreWeDirectReading());
    stream.SetPosition(0, KYV::kSeekEnd);
    EXPECT_EQ(stream.GetPosition(), 1000u);
    stream.SetPosition(500ull);
    // Comes from offset 500, past the 64-byte buffer, so the bytes must be read from the source at
    // the direct position.
    stream.Read(got.data(), 10);
    EXPECT_EQ(got, Bytes(data.begin() + 500, data.begin() + 510));
    stream.SetDirectReads(false);
    stream.SetDirectReads(false);
    EXPECT_FALSE(stream.AreWeDirectReading());
    EXPECT_EQ(stream.GetPosition(), 10u);
    Bytes rest(990);
    // Far larger than the buffer, so it runs through many refills and shows that the read-ahead
    // resumed at byte 10 without a gap or repeat.
    stream.Read(rest.data(), rest.size());
    EXPECT_EQ(rest, Bytes(data.begin() + 10, data.end()));
}

TEST(BufferedByteStream, WriteGoesToTheSource) {
    auto* source = new GateSource(Bytes(4, 0));
    KYV::BufferedByteStream stream(source, 0);
    const unsigned char bytes[2] = {7, 8};
    EXPECT_EQ(stream.Write(bytes, 2), 2u);
    // The write starts at the source's current position and overwrites two bytes, leaving the rest
    // and the length as they were.
    EXPECT_EQ(source->data(), (Bytes{7, 8, 0, 0}));
}

}  // namespace
