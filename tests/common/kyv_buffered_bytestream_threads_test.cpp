// The read-ahead stream with its real filler thread: stopping in every state, filler failures,
// and a randomized comparison with the plain file stream.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "support/kyv_gate_source.h"
#include "support/kyv_io_test_support.h"

namespace {

using kyvtest::Bytes;
using kyvtest::finishes;
using kyvtest::GateSource;

TEST(BufferedStop, WhileFillerWaitsForRoom) {
    auto stream = std::make_unique<KYV::BufferedByteStream>(new GateSource(kyvtest::pattern_bytes(1000)), 16);
    unsigned char byte;
    stream->Read(byte);  // the queue has been filled; the filler then waits for room
    EXPECT_TRUE(finishes([&] { stream.reset(); }));
}

TEST(BufferedStop, WhileDirectReadsAreOn) {
    auto stream = std::make_unique<KYV::BufferedByteStream>(new GateSource(kyvtest::pattern_bytes(1000)), 16);
    unsigned char byte;
    stream->Read(byte);
    stream->SetDirectReads(true);
    stream->Read(byte);
    EXPECT_TRUE(finishes([&] { stream.reset(); }));
}

TEST(BufferedStop, AtTheEndOfTheSource) {
    auto stream = std::make_unique<KYV::BufferedByteStream>(new GateSource(kyvtest::pattern_bytes(10)), 64);
    Bytes all(10);
    stream->Read(all.data(), all.size());
    EXPECT_TRUE(stream->IsEndOfFile());
    EXPECT_TRUE(finishes([&] { stream.reset(); }));
}

TEST(BufferedStop, RightAfterConstruction) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(
            finishes([] { KYV::BufferedByteStream stream(new GateSource(kyvtest::pattern_bytes(100)), 8); }));
    }
}

// The stream's end waits for a fill that is inside the source: it does not end, and the source is
// not deleted, while that read is held; once the read returns the end comes, and the source goes
// with no read inside it.
TEST(BufferedStop, WhileFillerIsInsideASourceRead) {
    GateSource::Witness witness;
    auto* source = new GateSource(kyvtest::pattern_bytes(1000), nullptr, &witness);
    source->arm();
    auto stream = std::make_unique<KYV::BufferedByteStream>(source, 16);
    source->wait_entered(1);
    std::atomic<bool> ending{false}, ended{false};
    std::thread destroyer([&] {
        ending = true;
        stream.reset();
        ended = true;
    });
    while (!ending) SwitchToThread();
    // Turns for the destroyer to get as far as it can; with the read held that is the wait for
    // the filler, and no further. (A correct end never gets further, whatever the turns.)
    for (int turn = 0; turn < 10000 && !witness.deleted && !ended; ++turn) Sleep(0);
    EXPECT_FALSE(ended.load()) << "the stream ended while its filler was inside a source read";
    const bool deletedUnderItsRead = witness.deleted;
    EXPECT_FALSE(deletedUnderItsRead) << "the source was deleted under its read";
    if (!deletedUnderItsRead) {
        EXPECT_EQ(source->entered(), 1);
        source->open();  // the read in progress completes, then the filler sees the stop
    }
    EXPECT_TRUE(finishes([&] { destroyer.join(); }));
    EXPECT_TRUE(ended.load());
    EXPECT_TRUE(witness.deleted.load());
    EXPECT_EQ(witness.readsInsideAtDeletion.load(), 0);
}

TEST(BufferedFailure, SmallReadGetsTheSourceError) {
    Bytes data = kyvtest::pattern_bytes(100);
    auto* source = new GateSource(data);
    source->fail_at(20);
    KYV::BufferedByteStream stream(source, 16);
    Bytes got(16);
    EXPECT_EQ(stream.Read(got.data(), 16), 16u);  // queued before the failure
    EXPECT_EQ(got, Bytes(data.begin(), data.begin() + 16));
    try {
        stream.Read(got.data(), 16);
        FAIL();
    } catch (const KYV::cant_read_stream_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"can't read stream: I/O error: disk gone");
    }
    EXPECT_EQ(stream.GetPosition(), 16u);
    EXPECT_EQ(stream.Read(got.data(), 4), 4u);  // what arrived before the failure is still served
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), Bytes(data.begin() + 16, data.begin() + 20));
    EXPECT_THROW(stream.IsEndOfFile(), KYV::cant_read_stream_exception);
}

TEST(BufferedFailure, LargeReadKeepsPositionOfBytesTaken) {
    Bytes data = kyvtest::pattern_bytes(100);
    auto* source = new GateSource(data);
    source->fail_at(40);
    auto stream = std::make_unique<KYV::BufferedByteStream>(source, 16);
    stream->SetPartialReadPolicy(true);
    Bytes got(64);
    EXPECT_THROW(stream->Read(got.data(), 64), KYV::cant_read_stream_exception);
    EXPECT_EQ(stream->GetPosition(), 40u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 40), Bytes(data.begin(), data.begin() + 40));
    EXPECT_TRUE(finishes([&] { stream.reset(); }));  // the filler has already ended
}

// The end test after large reads have rested the filler, right after a seek back from the end
// (where the filler looks again every few milliseconds): the reader may find the filler between
// two looks, neither resting nor filling, and then sleeps until a fill brings it a byte. That
// fill must come although large reads rested the read-ahead.
TEST(BufferedStop, AnEndTestAfterLargeReadsIsAnswered) {
    const Bytes data = kyvtest::pattern_bytes(64);
    KYV::BufferedByteStream stream(new GateSource(data), 7);
    stream.SetPartialReadPolicy(true);
    auto rounds = [&] {
        Bytes large(20);
        for (int round = 0; round < 100000; ++round) {
            stream.SetPosition(0, KYV::kSeekEnd);
            ASSERT_TRUE(stream.IsEndOfFile());
            ASSERT_EQ(stream.Read(large.data(), large.size()), 0u);  // rests the filler
            stream.SetPosition(static_cast<unsigned long long>(round % 40));
            ASSERT_FALSE(stream.IsEndOfFile());
            ASSERT_EQ(stream.Read(large.data(), large.size()), large.size());
            ASSERT_EQ(large[0], data[static_cast<size_t>(round % 40)]);
            ASSERT_FALSE(stream.IsEndOfFile());
        }
    };
    EXPECT_TRUE(finishes(rounds));
}

// A memory source that records where its reads put their bytes and on which thread they ran.
class RecordingSource : public kyvtest::MemoryByteStream {
public:
    explicit RecordingSource(Bytes data) : MemoryByteStream(std::move(data)) {}
    using MemoryByteStream::Read;
    unsigned long long Read(unsigned char* buffer, unsigned long long count) override {
        const unsigned long long got = MemoryByteStream::Read(buffer, count);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads.push_back(Record{buffer, got, GetCurrentThreadId()});
        return got;
    }
    struct Record {
        const unsigned char* at;
        unsigned long long bytes;
        DWORD thread;
    };
    std::vector<Record> reads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::vector<Record> m_reads;
};

// Large reads go from the source straight into the caller's buffer once the queue has run dry,
// instead of through the queue and a second copy; the bytes and positions are the source's. From
// 32 KiB on a read is large: the size from which the Matroska reader reads a frame's payload whole.
TEST(BufferedLargeReads, GoStraightIntoTheCallersBuffer) {
    for (const size_t size : {size_t{32} << 10, size_t{48} << 10, size_t{64} << 10}) {
        SCOPED_TRACE(size);
        const Bytes data = kyvtest::pattern_bytes(4 << 20, 5);
        auto* source = new RecordingSource(data);
        KYV::BufferedByteStream stream(source, 1 << 20);
        stream.SetPartialReadPolicy(true);
        Bytes piece(size), all;
        for (unsigned long long got = 1; got != 0;) {
            got = stream.Read(piece.data(), piece.size());
            all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(got));
            ASSERT_EQ(stream.GetPosition(), all.size());
            if (got < piece.size()) break;
        }
        EXPECT_EQ(all, data);
        EXPECT_TRUE(stream.IsEndOfFile());
        unsigned long long direct = 0;
        for (const RecordingSource::Record& r : source->reads())
            if (r.at >= piece.data() && r.at < piece.data() + piece.size()) direct += r.bytes;
        // At most the queue's filling and a chunk in progress took the other way.
        EXPECT_GE(direct, data.size() - (1 << 20) - (256 << 10));
    }
}

// A stream's filler runs on a thread of the system's pool (one that starts in ntdll), which
// outlives the stream for the next job: opening file after file starts no thread each time.
TEST(BufferedLargeReads, TheFillerRunsOnThePoolsThreads) {
    DWORD filler = 0;
    {
        auto* source = new RecordingSource(kyvtest::pattern_bytes(1000));
        KYV::BufferedByteStream stream(source, 64);
        unsigned char byte;
        stream.Read(byte);
        // The first read that the filler made, waited for (the reader may fill too).
        for (int look = 0; look < 60000 && filler == 0; ++look) {
            for (const RecordingSource::Record& r : source->reads())
                if (r.thread != GetCurrentThreadId()) filler = r.thread;
            if (filler == 0) Sleep(1);
        }
    }
    ASSERT_NE(filler, 0u);
    HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, filler);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still there, idle
    using Query = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    ASSERT_NE(query, nullptr);
    void* start = nullptr;
    constexpr int kThreadQuerySetWin32StartAddress = 9;
    query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr);
    CloseHandle(thread);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(start), &module);
    EXPECT_EQ(module, GetModuleHandleW(L"ntdll.dll"));
}

// Random small and large reads, seeks from every origin, end tests and direct-read detours give
// the same bytes and positions as the plain file stream.
class BufferedVersusPlain : public testing::TestWithParam<unsigned long long> {
protected:
    kyvtest::TempFolder m_folder;
};

TEST_P(BufferedVersusPlain, RandomizedOperations) {
    const unsigned long long bufferSize = GetParam();
    const Bytes data = kyvtest::pattern_bytes(200000 + 17, 3);
    const std::wstring path = m_folder.write(L"data.bin", data);
    const long long size = static_cast<long long>(data.size());
    const char* seedText = getenv("KYV_IO_SEED");  // another sequence when set
    const unsigned seed = (seedText != nullptr ? static_cast<unsigned>(atoi(seedText)) : 1234u) +
                          static_cast<unsigned>(bufferSize);
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " buffer " << bufferSize);

    KYV::FileByteStream plain(path, KYV::bytestream::mode_read);
    plain.SetPartialReadPolicy(true);
    KYV::BufferedByteStream buffered(new KYV::FileByteStream(path, KYV::bytestream::mode_read), bufferSize);
    buffered.SetPartialReadPolicy(true);

    auto pick = [&](long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(random);
    };
    Bytes a, b;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        switch (pick(0, 7)) {
            case 0:
            case 1: {
                long long n = pick(0, static_cast<long long>(bufferSize));
                if (pick(0, 2) == 0)
                    n = pick(static_cast<long long>(bufferSize) + 1,
                             3 * static_cast<long long>(bufferSize) + 5);
                a.assign(n, 0);
                b.assign(n, 0);
                ASSERT_EQ(buffered.Read(b.data(), n), plain.Read(a.data(), n));
                ASSERT_EQ(b, a);
                break;
            }
            case 2: {
                unsigned long long target = static_cast<unsigned long long>(pick(0, size + 10));
                plain.SetPosition(target);
                buffered.SetPosition(target);
                break;
            }
            case 3: {
                long long position = static_cast<long long>(plain.GetPosition());
                long long offset = pick(-position, 3000);
                plain.SetPosition(offset, KYV::kSeekCurrent);
                buffered.SetPosition(offset, KYV::kSeekCurrent);
                break;
            }
            case 4: {
                long long offset = pick(-size, 0);
                plain.SetPosition(offset, KYV::kSeekEnd);
                buffered.SetPosition(offset, KYV::kSeekEnd);
                break;
            }
            case 5:
                ASSERT_EQ(buffered.IsEndOfFile(), plain.IsEndOfFile());
                break;
            case 6: {
                // The length probe of the Matroska reader, then a look elsewhere.
                buffered.SetDirectReads(true);
                buffered.SetPosition(0, KYV::kSeekEnd);
                ASSERT_EQ(buffered.GetPosition(), static_cast<unsigned long long>(size));
                long long at = pick(0, size - 100);
                buffered.SetPosition(static_cast<unsigned long long>(at));
                b.assign(100, 0);
                ASSERT_EQ(buffered.Read(b.data(), 100), 100u);
                ASSERT_EQ(b, Bytes(data.begin() + at, data.begin() + at + 100));
                buffered.SetDirectReads(false);
                break;
            }
            default:
                break;
        }
        ASSERT_EQ(buffered.GetPosition(), plain.GetPosition());
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, BufferedVersusPlain, testing::Values(1ull, 7ull, 4096ull, 65536ull));

}  // namespace
