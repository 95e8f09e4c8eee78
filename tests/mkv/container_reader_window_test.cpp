// The primitive reader's window of the file: the bytes it delivers are the file's whatever the
// order of reads, seeks and direct-read detours, and it spares the stream the small reads and
// the moves of the counter.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/kyv_error.h"
#include "common/kyv_memory_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerReader.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ReaderMemory.h"
#include "support/mkv_test_support.h"

using namespace mkvtest;

namespace {

constexpr unsigned long long kWindow = MKV::ContainerReader::kWindowSize;
constexpr unsigned long long kDirect = MKV::ContainerReader::kDirectReadSize;

Bytes Pattern(size_t size) {
    Bytes bytes(size);
    std::mt19937 random(1511);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// A memory stream that counts its calls and can refuse reads reaching past a position.
class CountingStream : public KYV::MemoryByteStream {
public:
    explicit CountingStream(Bytes bytes) : KYV::MemoryByteStream(std::move(bytes)) {}
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        ++reads;
        lastCount = count;
        if (GetPosition() + count > failPast) KYV_THROW(KYV::io_exception, L"bad sector");
        return KYV::MemoryByteStream::Read(buffer, count);
    }
    void SetPosition(unsigned long long position) override {
        ++seeks;
        KYV::MemoryByteStream::SetPosition(position);
    }
    void SetPosition(long long offset, KYV::SeekOrigin origin) override {
        ++seeks;
        KYV::MemoryByteStream::SetPosition(offset, origin);
    }
    void SetDirectReads(bool direct) override {
        ++switches;
        KYV::MemoryByteStream::SetDirectReads(direct);
    }
    int reads = 0;
    int seeks = 0;
    int switches = 0;  // of the direct reads
    unsigned long long lastCount = 0;
    unsigned long long failPast = ~0ULL;
};

class ReaderWindow : public testing::TestWithParam<StreamKind> {};

TEST_P(ReaderWindow, EveryReadDeliversTheFilesBytesWhateverTheOrder) {
    const Bytes file = Pattern(3 * kWindow + 12345);
    kyvtest::TempFolder folder;
    MKV::ContainerReader reader;
    reader.Open(MakeStream(GetParam(), folder, file, true));
    reader.SeekEOF();
    std::mt19937 random(20261213);
    const unsigned long long counts[] = {1, 2, 3, 8, 100, 4096, kDirect - 1, kDirect, kWindow - 1, kWindow,
                                         kWindow + 1, 2 * kWindow + 7};
    Bytes got;
    bool detour = false;
    bool kept = false;
    unsigned long long saved = 0;
    for (int step = 0; step < 400; ++step) {
        unsigned long long position = 0;
        switch (random() % 4) {
            case 0:  // at a window boundary, or just around it
                position = (random() % 4) * kWindow + (random() % 5) - 2;
                break;
            case 1:  // where the counter stands: sequential reading
                position = reader.GetCurrentPosition();
                break;
            case 2:  // near the end of the file
                position = file.size() - random() % 300;
                break;
            default:
                position = random() % file.size();
        }
        // A detour reads elsewhere with direct reads on and comes back, as a block's re-read does.
        if (!detour && random() % 10 == 0) {
            saved = reader.GetCurrentPosition();
            reader.SetDirectReads(true);
            detour = true;
        } else if (detour && random() % 3 == 0) {
            reader.SetBufferedByteStreamPosition(saved);
            reader.SetDirectReads(false);
            detour = false;
            position = saved;
        }
        // A verification far away keeps the window: its reads go through the side window.
        if (random() % 12 == 0) {
            kept = !kept;
            reader.KeepWindow(kept);
        }
        position = std::min<unsigned long long>(position, file.size());
        const unsigned long long count = counts[random() % std::size(counts)];
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << count << " bytes at " << position);
        reader.SetCurrentPosition(position, random() % 8 == 0);
        got.assign(count, 0xEE);
        const unsigned long long delivered = reader.Read(count, got.data());
        const unsigned long long expected = std::min<unsigned long long>(count, file.size() - position);
        ASSERT_EQ(delivered, expected);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long long>(delivered),
                               file.begin() + static_cast<long long>(position)));
        ASSERT_EQ(reader.GetCurrentPosition(), position + count);  // the count asked for
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderWindow,
                         testing::Values(StreamKind::kMemory, StreamKind::kFile, StreamKind::kBuffered),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                             return info.param == StreamKind::kMemory ? "Memory"
                                    : info.param == StreamKind::kFile ? "File"
                                                                      : "ReadAhead";
                         });

struct Counted {
    MKV::ContainerReader reader;
    CountingStream* stream = nullptr;
    explicit Counted(size_t size) {
        stream = new CountingStream(Pattern(size));
        reader.Open(stream);
        reader.SeekEOF();
        stream->reads = 0;
        stream->seeks = 0;
        stream->switches = 0;
    }
};

TEST(ReaderWindowCalls, SmallReadsAndMovesInsideTheWindowCostNoStreamCall) {
    Counted c(2 * kWindow);
    unsigned char byte = 0;
    // Measuring the end moved the stream: the first read seeks it back to the counter.
    for (int i = 0; i < 1000; ++i) c.reader.Read(1, &byte);
    EXPECT_EQ(c.stream->reads, 1);
    EXPECT_EQ(c.stream->seeks, 1);
    EXPECT_EQ(c.stream->lastCount, kWindow);
    // Moving the counter costs nothing; reading where the window holds the bytes neither.
    c.reader.SetCurrentPosition(17, false);
    c.reader.Read(1, &byte);
    c.reader.SetCurrentPosition(kWindow - 1, false);
    c.reader.Read(1, &byte);
    EXPECT_EQ(c.stream->reads, 1);
    EXPECT_EQ(c.stream->seeks, 1);
    // The next byte lies behind the window: the stream stands there already and is only read.
    c.reader.Read(1, &byte);
    EXPECT_EQ(c.stream->reads, 2);
    EXPECT_EQ(c.stream->seeks, 1);
    // Back to the start: sought once, read once.
    c.reader.SetCurrentPosition(0, false);
    c.reader.Read(1, &byte);
    EXPECT_EQ(c.stream->reads, 3);
    EXPECT_EQ(c.stream->seeks, 2);
    // A forced move seeks at once.
    c.reader.SetCurrentPosition(5, true);
    EXPECT_EQ(c.stream->seeks, 3);
}

TEST(ReaderWindowCalls, ALargeRestGoesToTheStreamInOneRead) {
    Counted c(4 * kWindow);
    unsigned char byte = 0;
    c.reader.Read(1, &byte);  // the window holds the file's first kWindow bytes
    const int reads = c.stream->reads;
    c.reader.SetCurrentPosition(kWindow - 10, false);
    Bytes frame(100000);
    EXPECT_EQ(c.reader.Read(frame.size(), frame.data()), frame.size());
    // What the window held is copied; the rest is one read of exactly its size.
    EXPECT_EQ(c.stream->reads, reads + 1);
    EXPECT_EQ(c.stream->lastCount, frame.size() - 10);
    const Bytes file = Pattern(4 * kWindow);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + static_cast<long long>(kWindow - 10)));
}

TEST(ReaderWindowCalls, WithoutAMeasuredEndEveryReadIsTheStreams) {
    auto* stream = new CountingStream(Pattern(1000));
    MKV::ContainerReader reader;
    reader.Open(stream);
    unsigned char byte = 0;
    reader.Read(1, &byte);
    reader.Read(1, &byte);
    EXPECT_EQ(stream->reads, 2);
    EXPECT_EQ(stream->seeks, 0);  // the counter starts where the stream stands
}

TEST(ReaderWindowCalls, AStreamFailingBehindTheRequestFailsNoRead) {
    Counted c(3 * kWindow);
    c.stream->failPast = 5000;  // the window's fill reaches past it, the request does not
    Bytes got(100);
    EXPECT_EQ(c.reader.Read(got.size(), got.data()), got.size());
    const Bytes file = Pattern(3 * kWindow);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin()));
    // A request that reaches the bad place fails as it would without the window.
    c.reader.SetCurrentPosition(4990, false);
    EXPECT_THROW(c.reader.Read(got.size(), got.data()), KYV::io_exception);
}

// A counting memory stream that lends its bytes, as a plain memory stream does.
class LendingStream : public CountingStream {
public:
    using CountingStream::CountingStream;
    const unsigned char* HeldBytes(unsigned long long& length) const override {
        length = data().size();
        return data().data();
    }
};

TEST(ReaderHeldBytes, AStreamThatLendsItsBytesIsNotReadInsideTheFile) {
    const Bytes file = Pattern(3 * kWindow + 12345);
    auto* stream = new LendingStream(file);
    stream->SetPartialReadPolicy(true);
    MKV::ContainerReader reader;
    reader.Open(stream);
    reader.SeekEOF();
    stream->seeks = 0;
    struct Piece {
        unsigned long long position, count;
    };
    // Small and large, across the window's size and the direct-read size, up to the last byte.
    const Piece pieces[] = {{0, 1},          {1, 3},           {kWindow - 10, 100000}, {17, kDirect - 1},
                            {5, kDirect},    {2 * kWindow, 1}, {0, file.size()},       {file.size() - 5, 5},
                            {kWindow, 4096}, {1000, kWindow + 1}};
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(testing::Message() << piece.count << " bytes at " << piece.position);
        reader.SetCurrentPosition(piece.position, false);
        Bytes got(piece.count, 0xEE);
        ASSERT_EQ(reader.Read(piece.count, got.data()), piece.count);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + static_cast<long long>(piece.position)));
        EXPECT_EQ(reader.GetCurrentPosition(), piece.position + piece.count);
    }
    EXPECT_EQ(stream->reads, 0);
    EXPECT_EQ(stream->seeks, 0);
    // Only what lies past the end goes to the stream, which has nothing there.
    reader.SetCurrentPosition(file.size() - 3, false);
    Bytes got(10, 0xEE);
    EXPECT_EQ(reader.Read(got.size(), got.data()), 3u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 3, file.end() - 3));
    EXPECT_EQ(stream->reads, 1);
    EXPECT_EQ(stream->lastCount, 7u);
}

}  // namespace

namespace {

// A plain memory stream written to while the reader holds its bytes as the window: a write that
// grows the bytes moves them, and the next read inside the window must ask for them again.
TEST(ReaderHeldBytes, AWriteToTheStreamBetweenTwoReadsIsReadAfterIt) {
    const Bytes file = Pattern(5000);
    auto* stream = new KYV::MemoryByteStream(file);
    stream->SetPartialReadPolicy(true);
    MKV::ContainerReader reader;
    reader.Open(stream);
    reader.SeekEOF();
    Bytes got(4);
    reader.SetCurrentPosition(100, false);
    ASSERT_EQ(reader.Read(got.size(), got.data()), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + 100));
    // The bytes grow (and move), then change where the reader read.
    const Bytes more(1 << 20, 9);
    stream->SetPosition(file.size());
    stream->Write(more.data(), more.size());
    const Bytes written{1, 2, 3, 4};
    stream->SetPosition(100);
    stream->Write(written.data(), written.size());
    for (unsigned long long at : {100ULL, 98ULL}) {
        reader.SetCurrentPosition(at, false);
        ASSERT_EQ(reader.Read(got.size(), got.data()), got.size());
        Bytes expected(file.begin() + static_cast<long long>(at),
                       file.begin() + static_cast<long long>(at) + 4);
        std::copy(written.begin(), written.end() - static_cast<long long>(100 - at),
                  expected.begin() + (100 - at));
        EXPECT_EQ(got, expected) << at;
    }
}

// A verification reads a few bytes far away while the window is kept: the far bytes cost one small
// stream call, and the window still holds what it held, so the scan that goes on there costs none.
TEST(ReaderWindowCalls, AKeptWindowStaysWhileFarPlacesAreRead) {
    const size_t size = 4 * kWindow;
    Counted c(size);
    const Bytes file = Pattern(size);
    unsigned char bytes[16] = {};
    c.reader.SetCurrentPosition(100, false);
    c.reader.Read(8, bytes);
    ASSERT_EQ(c.stream->reads, 1);
    c.reader.KeepWindow(true);
    c.reader.KeepWindow(true);  // nested, as a verification inside another would
    for (unsigned long long place : {3 * kWindow + 5, 3 * kWindow + 13, 2 * kWindow + 999}) {
        c.reader.SetCurrentPosition(place, false);
        ASSERT_EQ(c.reader.Read(8, bytes), 8u);
        EXPECT_TRUE(std::equal(bytes, bytes + 8, file.begin() + static_cast<long long>(place))) << place;
        EXPECT_LE(c.stream->lastCount, MKV::ContainerReader::kSideWindowSize);
    }
    EXPECT_EQ(c.stream->reads, 3);  // the second place lay in the side window of the first
    c.reader.SetCurrentPosition(200, false);
    c.reader.Read(8, bytes);
    EXPECT_EQ(c.stream->reads, 3);
    EXPECT_TRUE(std::equal(bytes, bytes + 8, file.begin() + 200));
    // Let go (by both), a read far away moves the window again.
    c.reader.KeepWindow(false);
    c.reader.KeepWindow(false);
    c.reader.SetCurrentPosition(3 * kWindow + 5, false);
    c.reader.Read(8, bytes);
    EXPECT_EQ(c.stream->reads, 4);
    EXPECT_GT(c.stream->lastCount, MKV::ContainerReader::kSideWindowSize);  // a window's refill
}

// A verification that keeps the window and reads inside it calls the stream for nothing: a
// read-ahead stream's switch to its direct reads seeks its source and wakes its filler, which a
// recovery that verifies every few bytes would pay at each place. The first read outside the
// window switches, and letting go switches back.
TEST(ReaderWindowCalls, AKeptWindowSwitchesToDirectReadsOnlyForAFarRead) {
    Counted c(4 * kWindow);
    const Bytes file = Pattern(4 * kWindow);
    unsigned char bytes[8] = {};
    c.reader.SetCurrentPosition(100, false);
    c.reader.Read(8, bytes);
    ASSERT_EQ(c.stream->reads, 1);
    for (int i = 0; i < 3; ++i) {
        c.reader.KeepWindow(true);
        c.reader.SetCurrentPosition(5000 + i, false);
        c.reader.Read(8, bytes);
        c.reader.KeepWindow(false);
    }
    EXPECT_EQ(c.stream->reads, 1);
    EXPECT_EQ(c.stream->switches, 0);
    c.reader.KeepWindow(true);
    c.reader.KeepWindow(true);  // nested
    for (unsigned long long place : {3 * kWindow + 5, 2 * kWindow + 999}) {
        c.reader.SetCurrentPosition(place, false);
        ASSERT_EQ(c.reader.Read(8, bytes), 8u);
        EXPECT_TRUE(std::equal(bytes, bytes + 8, file.begin() + static_cast<long long>(place))) << place;
    }
    EXPECT_EQ(c.stream->switches, 1);
    c.reader.KeepWindow(false);
    EXPECT_EQ(c.stream->switches, 1);
    c.reader.KeepWindow(false);
    EXPECT_EQ(c.stream->switches, 2);
    EXPECT_EQ(c.stream->reads, 3);
}

// Every byte a stream call copies is the reading's work, and each call its weight: a window
// refilled at another place costs its whole size again, and a place read far away again and again
// a call each time, whatever few bytes it copies.
TEST(ReaderWindowCalls, EachStreamCallIsChargedItsWeightAndItsBytes) {
    constexpr unsigned long long kCall = MKV::ContainerReader::kStreamCallWork;
    Counted c(4 * kWindow);
    MKV::ReaderMemory account(1ULL << 30);
    MKV::ReaderMemory::Scope scope(&account);
    unsigned char byte = 0;
    for (int i = 0; i < 8; ++i) {
        c.reader.KeepWindow(true);
        c.reader.SetCurrentPosition(3 * kWindow + (i % 2) * 4096, false);
        c.reader.Read(1, &byte);
        c.reader.KeepWindow(false);
    }
    // Each read fills a side window, with a switch to the direct reads and back.
    EXPECT_EQ(c.stream->reads, 8);
    EXPECT_EQ(c.stream->switches, 16);
    const unsigned long long side = MKV::ContainerReader::kSideWindowSize;
    EXPECT_GE(account.Work(), 8 * (side + 3 * kCall));
    EXPECT_LE(account.Work(), 8 * (side + 3 * kCall) + 16);
}

// Every byte a stream call copies is the reading's work: a window refilled at another place costs
// its whole size again.
TEST(ReaderWindowCalls, EachRefillIsChargedAtItsFullSize) {
    Counted c(4 * kWindow);
    MKV::ReaderMemory account(1ULL << 30);
    MKV::ReaderMemory::Scope scope(&account);
    unsigned char byte = 0;
    for (int i = 0; i < 4; ++i) {
        c.reader.SetCurrentPosition((i % 2) * 2 * kWindow, false);
        c.reader.Read(1, &byte);
    }
    EXPECT_EQ(c.stream->reads, 4);
    EXPECT_GE(account.Work(), 4 * (kWindow + MKV::ContainerReader::kStreamCallWork));
    EXPECT_LE(account.Work(), 4 * (kWindow + MKV::ContainerReader::kStreamCallWork) + 16);
}

// A look at bytes the window holds in part (a block's header across its end, looked at before it is
// read) fills the window from where the look starts: reading them next, and on from there, makes
// no further call, where a fill from the window's end would be followed by one more for the bytes
// in front of it.
TEST(ReaderWindowCalls, ALookAtBytesTheWindowHoldsInPartFillsItFromThere) {
    const Bytes file = Pattern(3 * kWindow);
    Counted c(file.size());
    unsigned char byte = 0;
    c.reader.Read(1, &byte);  // the window holds the file's first kWindow bytes
    const int reads = c.stream->reads;
    c.reader.SetCurrentPosition(100, false);
    Bytes looked(20);
    EXPECT_EQ(c.reader.Look(kWindow - 10, looked.size(), looked.data()), looked.size());
    EXPECT_TRUE(std::equal(looked.begin(), looked.end(), file.begin() + static_cast<long long>(kWindow - 10)));
    EXPECT_EQ(c.reader.GetCurrentPosition(), 100u);  // the counter stays
    EXPECT_EQ(c.stream->reads, reads + 1);
    EXPECT_EQ(c.stream->lastCount, kWindow);
    Bytes read(kWindow - 1000);
    c.reader.SetCurrentPosition(kWindow - 10, false);
    EXPECT_EQ(c.reader.Read(read.size(), read.data()), read.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), file.begin() + static_cast<long long>(kWindow - 10)));
    // A look inside the window is none either.
    EXPECT_EQ(c.reader.Look(kWindow + 5, looked.size(), looked.data()), looked.size());
    EXPECT_EQ(c.stream->reads, reads + 1);
}

}  // namespace
